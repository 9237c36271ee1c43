/*
 * Keeps one fixed table of game messages and tests received calls against it. A caller looks a
 * method up by name with findMessage, then passes the shape it gets to checkArguments, which
 * compares the number and types of the arguments. The sender rule and selfArg are only stored
 * here; these functions do not apply them. isCardCode and isOnePack test card contents, which the
 * argument types cannot express, and describeCall turns a call into text. The table is built on
 * first use and stays unchanged, so pointers and spans into it remain valid while the program
 * runs.
 */
#include "session/game_messages.h"

#include <algorithm>
#include <sstream>

#include "cards/card.h"
#include "cards/deck.h"

namespace gr {

namespace {
using A = ArgType;
using S = SenderRule;

// Each row gives the method, its argument types in sending order, the sender rule and, where
// present, the zero-based selfArg. For onPublishBetAmount selfArg is 1: the second argument must
// be the sender's own actor number, which is where OnJoinedRoom puts it. Rows without a fourth
// value keep the default of -1, meaning no such argument.
const std::vector<MessageShape>& catalogue() {
    static const std::vector<MessageShape> shapes = {
        {"onPublishBetAmount", {A::Int, A::Int}, S::Anyone, 1},
        {"onProfileInfoUpdate", {A::Int, A::Text, A::Text, A::Int, A::Text}, S::Anyone, 0},
        {"onWaitTimeOver", {}, S::Master},
        {"onStartFakePlay", {}, S::Master},
        {"setDeck", {A::TextList}, S::Master},
        {"dealACK", {A::Seat}, S::ToMaster, 0},
        {"setNextPlayerTurn", {A::Int}, S::Master},
        {"onAddNewCardToPlayer", {A::Int, A::Text, A::Int}, S::Mover},
        {"onCardDiscardedByOtherPlayer", {A::Int, A::Text, A::Bool}, S::Mover},
        {"onPassByPlayer", {}, S::Mover},
        {"onAckTurnOver", {A::Int}, S::Anyone, 0},
        {"onKnockByOtherPlayer", {A::Int}, S::Mover},
        {"onGameOverNotification", {}, S::MasterOrKnocker},
        {"onGameFinished", {A::Text, A::Bool, A::Bool}, S::Anyone},
        {"stopTimer", {A::Int}, S::Master},
        {"onTimeOutForYou", {}, S::Master},
        {"getRemainingTime", {A::Int}, S::ToMaster, 0},
        {"onRecvRemaininTime", {A::Float, A::Int, A::Int}, S::Master},
        {"onOtherPlayerPaused", {A::Int, A::Bool}, S::Anyone, 0},
        {"onPublishChatMessage", {A::Text, A::Text}, S::Anyone},
        {"onNotifyFriendAdded", {A::Text}, S::Anyone},
        {"onRequestOthersForRematch", {A::Int, A::Text}, S::ToMaster, 0},
        {"onPlayAgain", {A::Int, A::Text}, S::Master},
        {"onAcceptRematchReq", {}, S::ToMaster},
        {"onDeclineRematchReq", {}, S::Anyone},
        {"updateAccDecCount", {A::Int, A::Int}, S::Master},
        {"updateRoomPlayers", {A::Int}, S::Master},
        {"isOpponentActive", {}, S::Master},
        {"onOpponentActive", {}, S::ToMaster},
        {"setDeckForNextRound", {A::TextList}, S::Master},
        // A seat back from a broken connection: the table as the master has it, for that seat only.
        {"onTableState", {A::Int, A::Int, A::TextList, A::TextList, A::TextList, A::Int, A::Float, A::Int}, S::Master},
        {"onSeatHandedBack", {A::Int}, S::Master},
    };
    return shapes;
}

// Compares the alternative held by the variant, without converting anything. Float is the one type
// with two accepted alternatives, so code that reads a Float argument after this check must be
// ready to find an int32 there.
bool hasType(const RoomValue& arg, ArgType type) {
    switch (type) {
        case ArgType::Int: return std::holds_alternative<std::int32_t>(arg);
        case ArgType::Bool: return std::holds_alternative<bool>(arg);
        // A whole-number float may travel as an int.
        case ArgType::Float: return std::holds_alternative<float>(arg) || std::holds_alternative<std::int32_t>(arg);
        case ArgType::Text: return std::holds_alternative<std::string>(arg);
        case ArgType::Seat: return std::holds_alternative<protocol::Seat>(arg);
        case ArgType::TextList: return std::holds_alternative<std::vector<std::string>>(arg);
    }
    // Reached when type holds a value outside the enumerators; such an argument is refused.
    return false;
}

const char* typeName(ArgType type) {
    switch (type) {
        case ArgType::Int: return "int";
        case ArgType::Bool: return "bool";
        case ArgType::Float: return "float";
        case ArgType::Text: return "text";
        case ArgType::Seat: return "seat";
        case ArgType::TextList: return "text list";
    }
    return "?";
}
}  // namespace

// The comparison is exact, including case, and the first matching row wins, so a second row of the
// same name would have no effect. The result is null for an unknown method and must be tested
// before use.
const MessageShape* findMessage(std::string_view method) {
    const auto& shapes = catalogue();
    auto it = std::find_if(shapes.begin(), shapes.end(), [&](const MessageShape& s) { return s.method == method; });
    return it == shapes.end() ? nullptr : &*it;
}

std::span<const MessageShape> allMessages() {
    return catalogue();
}

// The count is compared first, which keeps call.args[i] within range in the loop below. Only the
// first mismatch is reported, with positions counted from one: a dealACK carrying an int gives
// "argument 1 is not seat".
std::optional<std::string> checkArguments(const MessageShape& shape, const RemoteCall& call) {
    if (call.args.size() != shape.args.size())
        return "expects " + std::to_string(shape.args.size()) + " arguments, got " +
               std::to_string(call.args.size());
    for (size_t i = 0; i < shape.args.size(); ++i)
        if (!hasType(call.args[i], shape.args[i]))
            return "argument " + std::to_string(i + 1) + " is not " + typeName(shape.args[i]);
    return std::nullopt;
}

bool isCardCode(std::string_view code) {
    auto parsed = parseCardCode(code);
    // The blank card parses but is never part of a pack.
    return parsed && parsed->faceValue >= 1 && parsed->faceValue <= 13;
}

// Sorting copies of both lists makes the deck's order irrelevant while duplicates still count: 52
// cards with one doubled and another missing differ from the pack. The caller's list keeps its
// order.
bool isOnePack(const std::vector<std::string>& cards) {
    std::vector<std::string> sorted = cards;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> pack = packCodes();
    std::sort(pack.begin(), pack.end());
    return sorted == pack;
}

std::string describeCall(const RemoteCall& call) {
    std::ostringstream out;
    out << call.method << '(';
    for (size_t i = 0; i < call.args.size(); ++i) {
        if (i) out << ", ";
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // Bool needs its own branch, as the final one would print 1 or 0. That final
                // branch takes the plain numbers.
                if constexpr (std::is_same_v<T, bool>) {
                    out << (v ? "true" : "false");
                } else if constexpr (std::is_same_v<T, std::string>) {
                    out << '"' << v << '"';
                } else if constexpr (std::is_same_v<T, protocol::Seat>) {
                    out << "seat " << v.actor;
                } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                    out << '[';
                    for (size_t j = 0; j < v.size(); ++j) out << (j ? " " : "") << v[j];
                    out << ']';
                } else {
                    out << v;
                }
            },
            call.args[i]);
    }
    out << ')';
    return out.str();
}

}  // namespace gr
