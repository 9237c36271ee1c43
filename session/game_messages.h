// The game messages between the seats of a room: each method's argument types and who may send it. A
// received call is checked here before the session acts on it; a call that fails a check is dropped.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/room_service.h"

namespace gr {

enum class ArgType { Int, Bool, Float, Text, Seat, TextList };

// Whose calls a receiver acts on.
enum class SenderRule {
    Anyone,           // any seat of the room (the content is checked where it is used)
    Master,           // the room's current master only
    ToMaster,         // acted on only by the master (answers and requests addressed to it)
    Mover,            // the seat whose move it is, or the master for a computer-played seat
    MasterOrKnocker,  // the master, or the seat that knocked this round
};

struct MessageShape {
    std::string_view method;
    std::vector<ArgType> args;
    SenderRule sender;
    int selfArg = -1;  // the argument that must be the sender's own actor number, if any
};

// The catalogue, by method name; none for a method the game does not know.
const MessageShape* findMessage(std::string_view method);
std::span<const MessageShape> allMessages();

// Why call does not fit its method's argument list (count and types), or none when it does.
std::optional<std::string> checkArguments(const MessageShape& shape, const RemoteCall& call);

// A deck order that is exactly one pack: 52 distinct card codes.
bool isOnePack(const std::vector<std::string>& cards);
bool isCardCode(std::string_view code);

// Readable form of a call for logs and transcripts: method(arg, arg, ...).
std::string describeCall(const RemoteCall& call);

}  // namespace gr
