// Any header values into the upgrade checks: no crash, and a request they accept always carries a key that
// decodes to 16 bytes, so the accept value is always made from a well-formed key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/crypto.h"
#include "server/net/ws_handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input is split at NUL bytes into: method, connection, upgrade, version, key.
    std::string parts[5];
    std::size_t at = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && at < 4) {
            ++at;
            continue;
        }
        parts[at].push_back(static_cast<char>(data[i]));
    }
    const std::map<std::string, std::string> headers = {{"connection", parts[1]},
                                                        {"upgrade", parts[2]},
                                                        {"sec-websocket-version", parts[3]},
                                                        {"sec-websocket-key", parts[4]}};
    (void)gr::server::net::wantsWebSocket(headers);
    if (!gr::server::net::upgradeRefusal(parts[0], headers)) {
        std::string key = parts[4];
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(0, 1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        auto decoded = gr::base64Decode(key);
        if (!decoded || decoded.value().size() != 16) std::abort();
        if (gr::server::net::websocketAccept(parts[4]).size() != 28) std::abort();
    }
    return 0;
}
