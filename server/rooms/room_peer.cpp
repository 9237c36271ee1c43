/*
 * Turns each decoded message of one connection into a PeerStep: replies to send, at most one task
 * for a room, and whether to close afterwards. A greeting must come first; it fixes the version
 * string that later directory lookups use. Joining sets room_ before the room has answered, and
 * settle() clears it again on a failed join or a leave, so the caller must feed every outcome
 * back. Requests for the current room become tasks and never touch the Room here. Silence and
 * disconnects both end in close(), which hands out the seat's leave at most once.
 */
#include "server/rooms/room_peer.h"

#include <cmath>
#include <utility>

namespace gr::server {

using protocol::ErrorCode;
using protocol::Operation;

// limits_ is a reference into the directory, so the directory must outlive the peer. The silence
// clock starts at construction: a connection that never sends anything expires once the default 10
// seconds are exceeded.
RoomPeer::RoomPeer(ConnectionId id, RoomDirectory& directory, double now)
    : id_(id),
      directory_(directory),
      limits_(directory.limits()),
      survival_(limits_.defaultSurvivalSeconds),
      lastHeard_(now),
      messages_(limits_.messagesPerSecond, limits_.messagesPerSecond * 2),
      calls_(limits_.callsPerSecond, limits_.callsPerSecond * 2),
      creates_(limits_.roomsCreatedPerSecond, 10) {}

PeerStep RoomPeer::refuse(Operation operation, ErrorCode code, std::string why) const {
    PeerStep step;
    // Qualified because the member of the same name would otherwise hide the free function.
    server::refuse(step.replies, id_, operation, code, std::move(why));
    return step;
}

// An address in `elsewhere` wins over the error code: the client is then told where to go and gets
// no failure.
PeerStep RoomPeer::notHere(Operation operation, const RoomDirectory::Found& found) const {
    if (found.elsewhere.empty()) return refuse(operation, found.error, found.why);
    PeerStep step;
    post(step.replies, id_, protocol::RoomElsewhere{operation, found.elsewhere});
    return step;
}

bool RoomPeer::nameFits(const std::string& name) const { return name.size() <= limits_.maxNameBytes; }

PeerStep RoomPeer::receive(const protocol::ClientMessage& message, double now) {
    if (closed_) return {};
    // Set before any check, so a message that ends up refused or rate limited still counts as a
    // sign of life.
    lastHeard_ = now;
    // Handled ahead of the rate limit and the greeting check; a second Hello also lands in
    // hello(), which closes the connection.
    if (const auto* h = std::get_if<protocol::Hello>(&message)) return hello(*h);
    if (!greeted_) {
        PeerStep step;
        post(step.replies, id_, protocol::Disconnected{protocol::DisconnectCause::ProtocolError, "say hello first"});
        step.closeConnection = true;
        return step;
    }
    // A message over the rate is dropped whole, whatever its kind, and the failure names
    // Operation::Other rather than the operation asked for.
    if (!messages_.take(now)) return refuse(Operation::Other, ErrorCode::RateLimited, "too many messages per second");
    return std::visit(
        [&](const auto& m) -> PeerStep {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, protocol::Hello>) {
                return {};
            } else if constexpr (std::is_same_v<M, protocol::JoinLobby>) {
                PeerStep step;
                inLobby_ = true;
                post(step.replies, id_, protocol::LobbyJoined{});
                post(step.replies, id_, protocol::RoomList{directory_.list(version_)});
                return step;
            } else if constexpr (std::is_same_v<M, protocol::LeaveLobby>) {
                PeerStep step;
                inLobby_ = false;
                post(step.replies, id_, protocol::LobbyLeft{});
                return step;
            } else if constexpr (std::is_same_v<M, protocol::JoinRandomRoom>) {
                return joinRandom(m);
            } else if constexpr (std::is_same_v<M, protocol::CreateRoom>) {
                return create(m, now);
            } else if constexpr (std::is_same_v<M, protocol::JoinRoom>) {
                return joinByName(m);
            } else if constexpr (std::is_same_v<M, protocol::LeaveRoom>) {
                // room_ stays set until settle() sees Left, so a join sent before that answer is
                // refused with AlreadyInRoom.
                return toRoom(Operation::LeaveRoom, LeaveSeat{protocol::LeaveCause::Left});
            } else if constexpr (std::is_same_v<M, protocol::SetNickName>) {
                return setNick(m);
            } else if constexpr (std::is_same_v<M, protocol::SetPlayerProperties>) {
                return setProperties(m);
            } else if constexpr (std::is_same_v<M, protocol::SetRoomFlags>) {
                return toRoom(Operation::SetRoomFlags, ChangeFlags{m});
            } else if constexpr (std::is_same_v<M, protocol::SetMaster>) {
                return toRoom(Operation::SetMaster, HandMaster{m.actor});
            } else if constexpr (std::is_same_v<M, protocol::SendCall>) {
                return call(m, now);
            } else if constexpr (std::is_same_v<M, protocol::Ping>) {
                PeerStep step;
                post(step.replies, id_, protocol::Pong{m.token});
                return step;
            } else if constexpr (std::is_same_v<M, protocol::SetSurvivalTime>) {
                return setSurvival(m);
            } else if constexpr (std::is_same_v<M, protocol::RejoinRoom>) {
                return rejoin(m, now);
            } else if constexpr (std::is_same_v<M, protocol::KeepSeat>) {
                // Counts from the next join on: enter() copies the flag into JoinSeat, and nothing
                // is sent to a room already entered.
                keepSeat_ = m.on;
                return {};
            } else {
                return refuse(Operation::Other, ErrorCode::InvalidRequest, "not a room message");
            }
        },
        message);
}

PeerStep RoomPeer::hello(const protocol::Hello& message) {
    PeerStep step;
    auto bye = [&](protocol::DisconnectCause cause, std::string why) {
        post(step.replies, id_, protocol::Disconnected{cause, std::move(why)});
        step.closeConnection = true;
        return std::move(step);
    };
    if (greeted_) return bye(protocol::DisconnectCause::ProtocolError, "hello twice");
    if (message.revision != protocol::kProtocolRevision)
        return bye(protocol::DisconnectCause::VersionMismatch, "another protocol revision");
    // Sizes are in bytes, not characters: with the default of 64, a 64-byte user id passes and a
    // 65-byte one does not. The nick name and version may be empty, the user id may not. Nothing
    // is stored until every check has passed.
    if (message.userId.empty() || !nameFits(message.userId) || !nameFits(message.nickName) ||
        message.appVersion.size() > limits_.maxVersionBytes)
        return bye(protocol::DisconnectCause::ProtocolError, "user id, nick name or version out of bounds");
    greeted_ = true;
    version_ = message.appVersion;
    userId_ = message.userId;
    nickName_ = message.nickName;
    post(step.replies, id_, protocol::Welcome{userId_});
    return step;
}

PeerStep RoomPeer::enter(std::shared_ptr<Room> room, Operation operation, bool reserved, bool creator) {
    // Claimed before the room answers, so a second join meanwhile is refused and a close()
    // meanwhile still sends a LeaveSeat after the join.
    room_ = room;
    PeerStep step;
    step.task = RoomTask{std::move(room), JoinSeat{userId_, nickName_, properties_, operation, reserved, creator, keepSeat_}};
    return step;
}

PeerStep RoomPeer::joinRandom(const protocol::JoinRandomRoom& message) {
    if (room_) return refuse(Operation::JoinRandomRoom, ErrorCode::AlreadyInRoom, "already in a room");
    auto found = directory_.reserveRandom(version_, message.expected, message.maxSeats);
    if (!found.room) return notHere(Operation::JoinRandomRoom, found);
    // The directory has already set a seat aside, so the join must carry reserved = true, and the
    // task has to run for the reservation to be settled.
    return enter(std::move(found.room), Operation::JoinRandomRoom, true, false);
}

PeerStep RoomPeer::create(const protocol::CreateRoom& message, double now) {
    if (room_) return refuse(Operation::CreateRoom, ErrorCode::AlreadyInRoom, "already in a room");
    // Taken before the directory is asked, so an attempt that fails there, say on a taken name,
    // still uses up part of the allowance.
    if (!creates_.take(now)) return refuse(Operation::CreateRoom, ErrorCode::RateLimited, "too many rooms created");
    auto found = directory_.create(version_, message.name, message.options, id_);
    if (!found.room) return refuse(Operation::CreateRoom, found.error, found.why);
    return enter(std::move(found.room), Operation::CreateRoom, false, true);
}

PeerStep RoomPeer::joinByName(const protocol::JoinRoom& message) {
    if (room_) return refuse(Operation::JoinRoom, ErrorCode::AlreadyInRoom, "already in a room");
    auto found = directory_.find(version_, message.name);
    if (!found.room) return notHere(Operation::JoinRoom, found);
    return enter(std::move(found.room), Operation::JoinRoom, false, false);
}

PeerStep RoomPeer::toRoom(Operation operation, RoomRequest request) {
    if (!room_) return refuse(operation, ErrorCode::NotInRoom, "not in a room");
    PeerStep step;
    step.task = RoomTask{room_, std::move(request)};
    return step;
}

PeerStep RoomPeer::call(const protocol::SendCall& message, double now) {
    if (!room_) return refuse(Operation::Call, ErrorCode::NotInRoom, "not in a room");
    if (message.method.empty() || !nameFits(message.method))
        return refuse(Operation::Call, ErrorCode::InvalidRequest, "method name empty or too long");
    // Only the sign is checked here; whether a seat has that actor number is not looked at.
    if (message.target == protocol::TargetGroup::Seat && message.targetActor <= 0)
        return refuse(Operation::Call, ErrorCode::InvalidRequest, "no target seat");
    // Only the arguments count, not the method name. With the default limit, a sum of 16384 bytes
    // passes and 16385 is refused.
    std::size_t bytes = 0;
    for (const auto& arg : message.args) bytes += protocol::valueSize(arg);
    if (bytes > limits_.maxCallBytes) return refuse(Operation::Call, ErrorCode::LimitReached, "call too large");
    // Last of the checks, so a malformed or oversized call does not use the call allowance, though
    // it has already used the message allowance.
    if (!calls_.take(now)) return refuse(Operation::Call, ErrorCode::RateLimited, "too many calls per second");
    return toRoom(Operation::Call, RouteCall{message});
}

PeerStep RoomPeer::setProperties(const protocol::SetPlayerProperties& message) {
    // Merged on a copy, so a refusal leaves the held properties as they were. The limits apply to
    // the result: 30 held names plus 3 new ones make 33 and break the default of 32, while 3 that
    // overwrite held names leave 30.
    protocol::Properties merged = properties_;
    for (const auto& [key, value] : message.properties) merged.insert_or_assign(key, value);
    if (auto why = checkProperties(merged, limits_); !why.empty())
        return refuse(Operation::SetPlayerProperties, ErrorCode::LimitReached, why);
    properties_ = std::move(merged);
    if (!room_) return {};
    // The room gets only the changes; the merged set is kept here and goes along with the next
    // JoinSeat.
    return toRoom(Operation::SetPlayerProperties, UpdateSeat{message.properties});
}

PeerStep RoomPeer::setNick(const protocol::SetNickName& message) {
    if (!nameFits(message.nickName))
        return refuse(Operation::SetNickName, ErrorCode::InvalidRequest, "nick name too long");
    nickName_ = message.nickName;
    if (!room_) return {};
    return toRoom(Operation::SetNickName, RenameSeat{message.nickName});
}

PeerStep RoomPeer::setSurvival(const protocol::SetSurvivalTime& message) {
    const double seconds = message.seconds;
    // The isfinite test is needed for NaN, which compares false against both bounds and would get
    // through; expired() would then never be true.
    if (!std::isfinite(seconds) || seconds < limits_.minSurvivalSeconds || seconds > limits_.maxSurvivalSeconds)
        return refuse(Operation::SetSurvivalTime, ErrorCode::InvalidRequest, "survival time out of range");
    survival_ = seconds;
    return {};
}

void RoomPeer::settle(const std::shared_ptr<Room>& room, const RoomOutcome& outcome) {
    // After close() room_ is null, so a join answered late cannot put the closed peer back into a
    // room.
    if (room != room_) return;  // an answer about a room this peer has already moved on from
    if (outcome.kind == RoomOutcome::Kind::Joined) inLobby_ = false;  // a seat in a room is out of the lobby
    // Other outcomes, such as that of a call or a rename, keep the room.
    if (outcome.kind == RoomOutcome::Kind::JoinFailed || outcome.kind == RoomOutcome::Kind::Left) room_.reset();
}

PeerStep RoomPeer::tick(double now) {
    if (closed_ || !expired(now)) return {};
    // Closing first marks the peer closed, so the close() that follows the real disconnect yields
    // no second leave. The task, if there is one, always holds a LeaveSeat, so the std::get calls
    // below cannot throw.
    PeerStep step = close(now);
    if (step.task) std::get<LeaveSeat>(step.task->request).keepSeconds = 0;  // it had its survival time
    if (step.task) std::get<LeaveSeat>(step.task->request).cause = protocol::LeaveCause::TimedOut;
    post(step.replies, id_, protocol::Disconnected{protocol::DisconnectCause::TimedOut, "silent for too long"});
    step.closeConnection = true;
    return step;
}

PeerStep RoomPeer::close(double now) {
    PeerStep step;
    if (closed_) return step;
    closed_ = true;
    // The survival time goes along as the time to keep the seat: closing at 100 with 10 seconds
    // lets Room::keepSeat hold it until 110. Whether it is kept at all is not decided here.
    if (room_) step.task = RoomTask{std::move(room_), LeaveSeat{protocol::LeaveCause::Disconnected, survival_, now}};
    room_.reset();
    return step;
}

// Like enter(), but the seat is claimed by actor number and secret. Nick name and properties are
// not sent, since Room::reclaim gives back the seat with the info it had. Failures are reported
// under JoinRoom, and settle() treats the outcome like that of any join.
PeerStep RoomPeer::rejoin(const protocol::RejoinRoom& message, double now) {
    if (room_) return refuse(Operation::JoinRoom, ErrorCode::AlreadyInRoom, "already in a room");
    auto found = directory_.find(version_, message.name);
    if (!found.room) return notHere(Operation::JoinRoom, found);
    room_ = found.room;
    PeerStep step;
    step.task = RoomTask{std::move(found.room), ReclaimSeat{message.actor, message.secret, now}};
    return step;
}

std::vector<RoomTask> keptSeatExpiries(RoomDirectory& directory, double now) {
    std::vector<RoomTask> tasks;
    // The directory hands out a due room only once, so these tasks must not be dropped.
    // Room::expire checks each seat again, so one reclaimed in the meantime stays.
    for (auto& room : directory.dueKeptSeats(now)) tasks.push_back(RoomTask{std::move(room), ExpireSeats{now}});
    return tasks;
}

// closeConnection is not acted on here; a driver has to read it before giving the step away.
void runInline(RoomPeer& peer, PeerStep step, Outbox& out) {
    for (auto& reply : step.replies) out.push_back(std::move(reply));
    if (!step.task) return;
    const RoomOutcome outcome = step.task->room->apply(peer.id(), step.task->request, out);
    // The step still owns the room here, so it stays alive even when settle() drops the peer's
    // reference.
    peer.settle(step.task->room, outcome);
}

}  // namespace gr::server
