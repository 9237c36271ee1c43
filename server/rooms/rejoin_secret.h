// The secret a room gives each seat so that only the connection that held the seat can take it back after
// its connection broke: 128 random bits from the system's generator, as hex.
#pragma once

#include <string>
#include <string_view>

namespace gr::server {

std::string makeRejoinSecret();
// Compares in time independent of where the texts differ.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace gr::server
