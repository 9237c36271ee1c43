// The field lists of every message and record, in wire order. The codec walks these, so a message's wire
// form is its fields in this order; adding a field at the end keeps older fields where they were.
#pragma once

#include <tuple>

#include "protocol/messages.h"

namespace gr::protocol::wire {

// Records
inline auto fields(RoomOptions& m) {
    // std::tie makes a tuple of references to the members, so one list serves both directions: the
    // encoder reads through it and the decoder writes through it. The record must outlive the
    // tuple.
    return std::tie(m.maxSeats, m.visible, m.open, m.cleanupCacheOnLeave, m.properties, m.lobbyProperties);
}
inline auto fields(SeatInfo& m) { return std::tie(m.actor, m.nickName, m.userId, m.properties); }
inline auto fields(RoomSnapshot& m) {
    // The wire order is the one given here, not the declaration order in the struct. Swapping two
    // fields of the same type would still decode, but into the wrong members.
    return std::tie(m.name, m.maxSeats, m.open, m.visible, m.properties, m.lobbyProperties, m.masterActor,
                    m.seats);
}
inline auto fields(RoomListing& m) {
    return std::tie(m.name, m.seatCount, m.maxSeats, m.open, m.lobbyProperties);
}

// Client -> server
inline auto fields(Hello& m) { return std::tie(m.revision, m.appVersion, m.userId, m.nickName, m.sessionTicket); }
// No fields, so the frame is only the kind: [1].
inline auto fields(JoinLobby&) { return std::tie(); }
inline auto fields(LeaveLobby&) { return std::tie(); }
inline auto fields(JoinRandomRoom& m) { return std::tie(m.expected, m.maxSeats); }
// options is a record and nests as an array without a kind: [4, name, [six option fields]].
inline auto fields(CreateRoom& m) { return std::tie(m.name, m.options); }
inline auto fields(JoinRoom& m) { return std::tie(m.name); }
inline auto fields(LeaveRoom&) { return std::tie(); }
inline auto fields(SetNickName& m) { return std::tie(m.nickName); }
inline auto fields(SetPlayerProperties& m) { return std::tie(m.properties); }
// Each flag has three states, so [9, 0, 1] keeps open as it is and turns visible off.
inline auto fields(SetRoomFlags& m) { return std::tie(m.open, m.visible); }
inline auto fields(SetMaster& m) { return std::tie(m.actor); }
// Each field is sent even when it has no use, as targetActor has none unless target is Seat.
// Positions are fixed, and readFields accepts no shorter form.
inline auto fields(SendCall& m) { return std::tie(m.method, m.target, m.targetActor, m.args, m.selfCopyDone); }
inline auto fields(Ping& m) { return std::tie(m.token); }
inline auto fields(SetSurvivalTime& m) { return std::tie(m.seconds); }
inline auto fields(ChatAuthenticate& m) { return std::tie(m.appVersion, m.userId, m.parameters, m.sessionTicket); }
inline auto fields(ChatSubscribe& m) { return std::tie(m.channels); }
inline auto fields(ChatUnsubscribe& m) { return std::tie(m.channels); }
inline auto fields(ChatPublish& m) { return std::tie(m.channel, m.message); }
inline auto fields(ChatSendPrivate& m) { return std::tie(m.to, m.message); }
// hasMessage tells an absent message from an empty one, as message is written in both cases.
inline auto fields(ChatSetStatus& m) { return std::tie(m.status, m.hasMessage, m.message); }
inline auto fields(ChatFollow& m) { return std::tie(m.users); }
inline auto fields(ChatUnfollow& m) { return std::tie(m.users); }
inline auto fields(PushRegister& m) { return std::tie(m.deviceKey, m.sessionTicket); }
inline auto fields(PushPost& m) { return std::tie(m.requestId, m.contents, m.data, m.pushIds); }
// The position of a function in this file does not matter; the kind comes from the order of the
// variant in messages.h.
inline auto fields(RejoinRoom& m) { return std::tie(m.name, m.actor, m.secret); }
inline auto fields(KeepSeat& m) { return std::tie(m.on); }

// Server -> client
inline auto fields(Failure& m) { return std::tie(m.operation, m.code, m.message); }
inline auto fields(Welcome& m) { return std::tie(m.userId); }
inline auto fields(LobbyJoined&) { return std::tie(); }
inline auto fields(LobbyLeft&) { return std::tie(); }
inline auto fields(RoomList& m) { return std::tie(m.rooms); }
// The deepest message: the frame, room, seats, one seat, its properties and a text list among them
// make six levels, exactly the default maxDepth. One more level of nesting needs a higher limit.
inline auto fields(RoomJoined& m) { return std::tie(m.room, m.localActor, m.created); }
inline auto fields(RoomLeft&) { return std::tie(); }
inline auto fields(SeatEntered& m) { return std::tie(m.seat); }
inline auto fields(SeatLeft& m) { return std::tie(m.actor, m.cause); }
inline auto fields(MasterSwitched& m) { return std::tie(m.actor, m.cause); }
inline auto fields(SeatUpdated& m) { return std::tie(m.actor, m.hasNickName, m.nickName, m.properties); }
inline auto fields(RoomFlagsChanged& m) { return std::tie(m.open, m.visible); }
inline auto fields(CallDelivered& m) { return std::tie(m.sender, m.method, m.args); }
inline auto fields(Pong& m) { return std::tie(m.token); }
inline auto fields(Disconnected& m) { return std::tie(m.cause, m.message); }
inline auto fields(ChatReady& m) { return std::tie(m.userId); }
inline auto fields(ChatSubscribed& m) { return std::tie(m.channels, m.results); }
inline auto fields(ChatUnsubscribed& m) { return std::tie(m.channels); }
// senders and messages travel as two separate arrays, so whoever fills them has to keep them
// paired by index.
inline auto fields(ChatChannelMessages& m) { return std::tie(m.channel, m.senders, m.messages); }
inline auto fields(ChatPrivateMessage& m) { return std::tie(m.sender, m.message, m.channel); }
inline auto fields(ChatStatusUpdate& m) { return std::tie(m.user, m.status, m.gotMessage, m.message); }
inline auto fields(PushRegistered& m) { return std::tie(m.pushId); }
inline auto fields(PushPostResult& m) { return std::tie(m.requestId, m.accepted, m.error); }
inline auto fields(PushNotification& m) { return std::tie(m.contents, m.data, m.queued); }
inline auto fields(SeatTicket& m) { return std::tie(m.actor, m.secret); }
inline auto fields(SeatAway& m) { return std::tie(m.actor, m.keptSeconds); }
inline auto fields(SeatReturned& m) { return std::tie(m.actor); }
inline auto fields(RoomElsewhere& m) { return std::tie(m.operation, m.address); }

// How many values an enum on the wire may take.
template <typename E>
constexpr unsigned enumCount();
// The highest value plus one: OthersKept is 4, so 5. This works only for enums numbered from 0
// without gaps. An enum used in a message needs a specialization here, because the primary
// template has no body.
template <> constexpr unsigned enumCount<TargetGroup>() { return 5; }
template <> constexpr unsigned enumCount<Operation>() { return kOperationCount; }
// Follows the last enumerator, NotAuthenticated, and not Other. An error code added after it must
// move kErrorCodeCount along.
template <> constexpr unsigned enumCount<ErrorCode>() { return kErrorCodeCount; }
// Written by hand, like the other plain numbers here: a new enumerator is refused by the decoder
// until its count is raised.
template <> constexpr unsigned enumCount<LeaveCause>() { return 3; }
template <> constexpr unsigned enumCount<MasterCause>() { return 2; }
template <> constexpr unsigned enumCount<DisconnectCause>() { return 8; }
template <> constexpr unsigned enumCount<FlagChange>() { return 3; }

}  // namespace gr::protocol::wire
