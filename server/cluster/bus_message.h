// The messages the nodes of a cluster send each other on the Redis bus (chat presence, private messages,
// push notifications for devices on another node) and their text form. The reader takes bytes from the bus
// as outside input: anything malformed, too large or of an unknown kind is refused with the reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "server/chat/chat_rules.h"
#include "server/push/push_rules.h"

namespace gr::server::cluster {

// A node joined the bus (or came back after losing it): the others forget what it told before and tell it
// their own users' presence.
struct NodeHello {};

// A node is alive; a node silent for a few beats is taken for dead and what it told is forgotten.
struct NodeBeat {};

using BusBody = std::variant<NodeHello, NodeBeat, ChatPresence, ChatPrivate, PushRelay>;

struct BusMessage {
    std::string origin;  // the sending node's name
    BusBody body;
};

inline constexpr std::size_t kMaxBusMessageBytes = 64 * 1024;
inline constexpr std::size_t kMaxNodeNameBytes = 64;

std::string encodeBusMessage(const BusMessage& message);

struct BusDecoded {
    std::optional<BusMessage> message;
    std::string error;  // why there is none
};
BusDecoded decodeBusMessage(std::string_view bytes);

// A node name: 1 to 64 letters, digits, '-', '_' or '.' (it becomes part of a channel name).
bool isNodeName(std::string_view name);

}  // namespace gr::server::cluster
