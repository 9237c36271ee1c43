// One filled-in sample of every message, for round trips and fuzz seeds.
#pragma once

#include <vector>

#include "protocol/messages.h"

namespace gr::protocol::testing {

// Holds one message for each client kind, and the codec test fails if a kind is missing, so a new
// message needs an entry here. The values matter less than their variety: messages without fields,
// nested maps and lists, and an empty text all take different paths through the codec.
inline std::vector<ClientMessage> clientSamples() {
    RoomOptions options;
    options.maxSeats = 2;
    options.visible = false;
    options.cleanupCacheOnLeave = false;
    // The texts are written as std::string so that it is plain which alternative of the property
    // value holds them.
    options.properties = {{"RT", std::string("knock")}, {"Private", std::string("1")}};
    // Names just one of the two properties above, so the two members cannot be mixed up without
    // the round trip noticing.
    options.lobbyProperties = {"RT"};
    // Some values sit at the edges on purpose of coverage: the Ping token has its top bit set and
    // needs all 64 unsigned bits, and SendCall carries a float, a negative int, a seat, a text
    // list, an empty text and a bool in one argument list.
    return {
        Hello{kProtocolRevision, "v4.1", "PF-1234", "Robin"},
        JoinLobby{},
        LeaveLobby{},
        JoinRandomRoom{{{"RT", std::string("noKnock")}}, 3},
        CreateRoom{"QZRoom0.0166", options},
        JoinRoom{"5312"},
        LeaveRoom{},
        SetNickName{"Robin"},
        SetPlayerProperties{{{"isRealPlayer", true}, {"avatar", std::int32_t{3}}, {"pfid", std::string("P")}}},
        SetRoomFlags{FlagChange::Off, FlagChange::On},
        SetMaster{2},
        SendCall{"onRecvRemaininTime", TargetGroup::Seat, 2,
                 {2.0f, std::int32_t{-1}, Seat{2}, TextList{"a,d,", "10,s,"}, std::string(""), false}, true},
        Ping{0xfedcba9876543210ull},
        SetSurvivalTime{240.0f},
        ChatAuthenticate{"1", "PF-1", {{"username", "Robin"}, {"Token", "PF-1"}}},
        ChatSubscribe{{"friends_7", "roomChat_5312"}},
        ChatUnsubscribe{{"roomChat_5312"}},
        ChatPublish{"friends_7", "hi"},
        ChatSendPrivate{"PF-2", "Robin|FRIENDREQUEST"},
        ChatSetStatus{2, true, "in a game"},
        ChatFollow{{"PF-2", "PF-3"}},
        ChatUnfollow{{"PF-3"}},
        PushRegister{"0123456789abcdef0123456789abcdef"},
        PushPost{7, {{"en", "Robin inviting you to play"}}, {{"data", "{ gameMode :2}"}}, {"push-1"}},
        RejoinRoom{"QZRoom0.016", 2, "00112233445566778899aabbccddeeff"},
        KeepSeat{true},
    };
}

// The server's counterpart, under the same rule of one entry for each kind.
inline std::vector<ServerMessage> serverSamples() {
    // Used twice below, inside the room snapshot and alone in SeatEntered, so the same seat is
    // encoded both nested and as a field of its own.
    SeatInfo seat{2, "Robin", "PF-2", {{"avatar", std::int32_t{1}}, {"isRealPlayer", true}}};
    // One seat has no properties and the other has two, which covers an empty and a filled map in
    // the same list.
    RoomSnapshot room{"5312", 2, true, false, {{"PRT", std::string("knock")}}, {"PRT"}, 1,
                      {{1, "Ann", "PF-1", {}}, seat}};
    // CallDelivered includes 2147483647, the largest 32-bit signed int, which must come back as an
    // int and not as a float or a refusal.
    return {
        Failure{Operation::JoinRoom, ErrorCode::RoomFull, "the room is full"},
        Welcome{"PF-1"},
        LobbyJoined{},
        LobbyLeft{},
        RoomList{{{"5312", 1, 2, true, {{"PRT", std::string("knock")}}}, {"QZ", 2, 3, true, {}}}},
        RoomJoined{room, 2, false},
        RoomLeft{},
        SeatEntered{seat},
        SeatLeft{2, LeaveCause::TimedOut},
        MasterSwitched{3, MasterCause::MasterLeft},
        SeatUpdated{2, true, "Robin", {{"pfid", std::string("P")}}},
        RoomFlagsChanged{false, true},
        CallDelivered{2, "setDeck", {TextList{"a,d,", "2,d,"}, 0.5f, std::int32_t{2147483647}, Seat{1}}},
        Pong{42},
        Disconnected{DisconnectCause::TimedOut, "silent for too long"},
        ChatReady{"PF-1"},
        ChatSubscribed{{"a", "b"}, {true, false}},
        ChatUnsubscribed{{"a"}},
        ChatChannelMessages{"friends_7", {"PF-1", "PF-2"}, {"hi", "there"}},
        ChatPrivateMessage{"PF-2", "Robin|ACCEPTED", "PF-1:PF-2"},
        ChatStatusUpdate{"PF-2", 2, true, "in a game"},
        PushRegistered{"push-1"},
        PushPostResult{7, false, "no such push id"},
        PushNotification{{{"en", "Robin inviting you"}}, {{"data", "{}"}}, true},
        SeatTicket{2, "00112233445566778899aabbccddeeff"},
        SeatAway{2, 60.5f},
        SeatReturned{2},
        RoomElsewhere{Operation::JoinRandomRoom, "127.0.0.1:47801"},
    };
}

}  // namespace gr::protocol::testing
