// One connection serves one service, named by its first message: Hello opens the rooms, ChatAuthenticate
// the chat, PushRegister the push service. The server and the in-process hub both choose this way.
#pragma once

#include <optional>
#include <variant>

#include "protocol/messages.h"

namespace gr::server {

enum class ServiceKind { Rooms, Chat, Push };

// Nothing when the first message opens no service (the connection is then closed with ProtocolError).
inline std::optional<ServiceKind> serviceOpenedBy(const protocol::ClientMessage& first) {
    if (std::holds_alternative<protocol::Hello>(first)) return ServiceKind::Rooms;
    if (std::holds_alternative<protocol::ChatAuthenticate>(first)) return ServiceKind::Chat;
    if (std::holds_alternative<protocol::PushRegister>(first)) return ServiceKind::Push;
    return std::nullopt;
}

}  // namespace gr::server
