// The opening handshake: the accept value of the RFC's own example, and which upgrade requests are refused.
#include "server/net/ws_handshake.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace gr::server::net {
namespace {

using Headers = std::map<std::string, std::string>;

Headers good() {
    return {{"connection", "keep-alive, Upgrade"},
            {"upgrade", "WebSocket"},
            {"sec-websocket-version", "13"},
            {"sec-websocket-key", "dGhlIHNhbXBsZSBub25jZQ=="}};
}

TEST(WsHandshake, AcceptValueOfTheStandardsExample) {
    EXPECT_EQ(websocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WsHandshake, RefusesWhatIsNotAWellFormedUpgrade) {
    struct Case {
        const char* name;
        std::string method;
        std::string header;
        std::string value;  // empty: the header is removed
        bool refused;
    };
    const std::vector<Case> cases = {
        {"well formed", "GET", "", "", false},
        {"POST", "POST", "", "", true},
        {"no upgrade token in Connection", "GET", "connection", "keep-alive", true},
        {"another protocol", "GET", "upgrade", "h2c", true},
        {"version 8", "GET", "sec-websocket-version", "8", true},
        {"no key", "GET", "sec-websocket-key", "", true},
        {"key of 15 bytes", "GET", "sec-websocket-key", "dGhlIHNhbXBsZSBub25jZQ", true},
        {"key not Base64", "GET", "sec-websocket-key", "!!!!!!!!!!!!!!!!!!!!!!==", true},
    };
    for (const Case& c : cases) {
        Headers h = good();
        if (!c.header.empty()) {
            if (c.value.empty())
                h.erase(c.header);
            else
                h[c.header] = c.value;
        }
        EXPECT_EQ(upgradeRefusal(c.method, h).has_value(), c.refused) << c.name;
    }
    EXPECT_TRUE(wantsWebSocket(good()));
    EXPECT_FALSE(wantsWebSocket({{"connection", "upgrade"}}));
}

}  // namespace
}  // namespace gr::server::net
