// Session tickets and player ids: random from the system's generator, tickets kept only as their hash.
#pragma once

#include <string>
#include <string_view>

namespace gr::server::backend {

std::string newSessionTicket();                   // 32 random bytes, base64url without padding (43 chars)
std::string newPlayerId();                        // 8 random bytes as 16 upper-case hex digits
std::string ticketHash(std::string_view ticket);  // SHA-256 as 64 lower-case hex digits

}  // namespace gr::server::backend
