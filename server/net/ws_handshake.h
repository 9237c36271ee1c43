// The server's half of the WebSocket opening handshake (RFC 6455, section 4.2): which upgrade requests it
// accepts and the key it answers with.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gr::server::net {

// Whether the request asks for a WebSocket at all (an Upgrade: websocket header); such a request is never
// handed to the HTTP handler.
bool wantsWebSocket(const std::map<std::string, std::string>& headers);

// Why an upgrade request cannot be accepted, or nothing when it can. Header names are in lower case.
std::optional<std::string> upgradeRefusal(std::string_view method,
                                          const std::map<std::string, std::string>& headers);

// The Sec-WebSocket-Accept value for a client's Sec-WebSocket-Key.
std::string websocketAccept(std::string_view clientKey);

}  // namespace gr::server::net
