// Signs a player in on a test's server over its real HTTP port, as the game's backend client does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/server_backend/server_process.h"

namespace gr::server::net::testing {

struct SignedIn {
    std::string playerId;
    std::string ticket;
};

inline SignedIn signIn(int port, const std::string& customId) {
    const auto answer = backend::testing::httpPost(port, "/backend/login",
                                                   nlohmann::json{{"customId", customId}}.dump());
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    return SignedIn{answer.body.value("playerId", ""), answer.body.value("sessionTicket", "")};
}

}  // namespace gr::server::net::testing
