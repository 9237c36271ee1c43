/*
 * Runs the client's side of the room service as a state machine over one ProtocolChannel. connect
 * opens the channel, the opened link sends Hello, and the server's Welcome makes the client
 * Connected; after that, requests go out and the answers handled in onMessage move state_ on.
 * While in a room, room_ follows the server's messages and does not change when a request is sent.
 * Each ending, whether asked for, reported by the link or found through unanswered pings, goes
 * through endLocally, which resets the state and schedules the closing events.
 */
#include "platform/ws/ws_room_service.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace gr::ws {
namespace {

// Joins lambdas into one visitor for std::visit. In onMessage, a lambda taking the exact message
// type wins over the generic one at the end, which swallows the remaining types.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

RoomDisconnectCause causeOf(protocol::DisconnectCause cause) {
    switch (cause) {
        case protocol::DisconnectCause::ClientRequest: return RoomDisconnectCause::ClientRequest;
        case protocol::DisconnectCause::TimedOut: return RoomDisconnectCause::ServerTimeout;
        case protocol::DisconnectCause::ServerFull: return RoomDisconnectCause::MaxUsersReached;
        case protocol::DisconnectCause::ProtocolError: return RoomDisconnectCause::ProtocolError;
        case protocol::DisconnectCause::VersionMismatch: return RoomDisconnectCause::VersionMismatch;
        case protocol::DisconnectCause::ReplacedElsewhere: return RoomDisconnectCause::ReplacedElsewhere;
        case protocol::DisconnectCause::ServerShutdown: return RoomDisconnectCause::ServerShutdown;
    }
    return RoomDisconnectCause::ConnectionLost;
}

}  // namespace

WsRoomService::WsRoomService(Scheduler& scheduler, ServerAddress address, Logger* log)
    : scheduler_(scheduler), log_(log), channel_(scheduler, std::move(address), "/rooms") {}

WsRoomService::~WsRoomService() = default;

bool WsRoomService::ready() const {
    return state_ == RoomClientState::Connected || state_ == RoomClientState::InLobby ||
           state_ == RoomClientState::InRoom;
}

bool WsRoomService::isConnectedAndReady() const { return ready(); }

// Starts an attempt and returns; true means only that it began, and onConnected or
// onFailedToConnect tells the outcome. The marks of the last connection are cleared here because
// onEnd and sendPing decide by them.
bool WsRoomService::connect(const RoomConnectSettings& settings) {
    if (state_ != RoomClientState::Disconnected) return false;
    settings_ = settings;
    // A name set by setNickName or kept from an earlier connect takes precedence over the one in
    // settings.
    if (nickName_.empty()) nickName_ = settings.nickName;
    welcomed_ = false;
    serverCause_.reset();
    versionRefused_ = false;
    unansweredPings_ = 0;
    state_ = RoomClientState::Connecting;
    channel_.open({[this] { onOpen(); }, [this](const protocol::ServerMessage& m) { onMessage(m); },
                   [this](const LinkEnd& e) { onEnd(e); }});
    return true;
}

void WsRoomService::onOpen() {
    channel_.send(protocol::Hello{protocol::kProtocolRevision, settings_.appVersion, settings_.userId, nickName_});
}

void WsRoomService::disconnect() {
    if (state_ == RoomClientState::Disconnected) return;
    // Queued ahead of the close, so the link sends it first. close also silences the channel's
    // handlers, which is why the end is reported from here and not by onEnd.
    if (inRoom()) channel_.send(protocol::LeaveRoom{});
    channel_.close();
    endLocally(RoomDisconnectCause::ClientRequest, false);
}

// Resets the state now and leaves the events to the scheduler. Whether the client was welcomed and
// in a room is copied first, since the reset wipes both and the choice of events depends on them.
void WsRoomService::endLocally(RoomDisconnectCause cause, bool failed) {
    const bool wasWelcomed = welcomed_;
    const bool wasInRoom = inRoom();
    state_ = RoomClientState::Disconnected;
    room_.reset();
    localActor_ = 0;
    welcomed_ = false;
    scheduler_.cancelInvoke(lifetime_, "ping");
    scheduler_.invoke(lifetime_, "disconnected", 0, [this, cause, failed, wasWelcomed, wasInRoom] {
        // Before Welcome there was no connection to lose, so the end counts as a failed attempt; a
        // full server raises its own event first.
        if (!wasWelcomed) {
            if (cause == RoomDisconnectCause::MaxUsersReached) onMaxUsersReached.raise();
            onFailedToConnect.raise(cause == RoomDisconnectCause::ClientRequest ? cause : cause);
            return;
        }
        // A connection lost inside a room raises all three in this order; disconnect() from the
        // lobby raises only onDisconnected.
        if (failed) onConnectionFailed.raise(cause);
        if (wasInRoom) onLeftRoom.raise();
        onDisconnected.raise(cause);
    });
}

void WsRoomService::reportEnd(RoomDisconnectCause cause, bool failed) { endLocally(cause, failed); }

// Later checks override earlier ones. A refusal with 503 starts as CannotConnect and becomes
// MaxUsersReached; a cause the server sent itself replaces either. Close code 1002 counts only
// without such a cause, and ProtocolChannel also uses it for a message it could not decode.
void WsRoomService::onEnd(const LinkEnd& end) {
    if (state_ == RoomClientState::Disconnected) return;
    RoomDisconnectCause cause = RoomDisconnectCause::ConnectionLost;
    if (!welcomed_) {
        cause = RoomDisconnectCause::CannotConnect;
        if (end.httpStatus == 503) cause = RoomDisconnectCause::MaxUsersReached;
        if (versionRefused_) cause = RoomDisconnectCause::VersionMismatch;
    }
    if (serverCause_) cause = causeOf(*serverCause_);
    if (end.closeCode == 1002 && !serverCause_) cause = RoomDisconnectCause::ProtocolError;
    if (cause == RoomDisconnectCause::ProtocolError)
        log("room connection ended by a protocol error: " + end.reason);
    reportEnd(cause, welcomed_);
}

void WsRoomService::onMessage(const protocol::ServerMessage& message) {
    std::visit(
        Overloaded{
            [&](const protocol::Welcome& m) {
                // Set before sendPing, which does nothing while it is false.
                welcomed_ = true;
                settings_.userId = m.userId;
                state_ = RoomClientState::Connected;
                // A negative value is not sent. This and the properties below may have been set
                // before the connection existed, when they were only stored.
                if (survivalSeconds_ >= 0)
                    channel_.send(protocol::SetSurvivalTime{static_cast<float>(survivalSeconds_)});
                if (!localProperties_.empty()) channel_.send(protocol::SetPlayerProperties{localProperties_});
                scheduler_.invokeRepeating(lifetime_, "ping", kPingInterval, kPingInterval, [this] { sendPing(); });
                sendPing();
                onConnected.raise();
                // Checked again because an onConnected handler may already have started a join or
                // disconnected.
                if (settings_.autoJoinLobby && state_ == RoomClientState::Connected) joinLobby();
            },
            [&](const protocol::LobbyJoined&) {
                // The answer can arrive after a join was started, and Joining must then stay.
                if (state_ == RoomClientState::Connected) state_ = RoomClientState::InLobby;
                onJoinedLobby.raise();
            },
            [&](const protocol::LobbyLeft&) {
                if (state_ == RoomClientState::InLobby) state_ = RoomClientState::Connected;
                onLeftLobby.raise();
            },
            [&](const protocol::RoomList& m) {
                lobbyRooms_ = m.rooms;
                onRoomListUpdated.raise();
            },
            [&](const protocol::RoomJoined& m) { onJoined(m); },
            [&](const protocol::RoomLeft&) {
                const bool wasInRoom = room_.has_value();
                room_.reset();
                localActor_ = 0;
                state_ = RoomClientState::Connected;
                if (wasInRoom) onLeftRoom.raise();
                if (settings_.autoJoinLobby && state_ == RoomClientState::Connected) joinLobby();
            },
            [&](const protocol::SeatEntered& m) {
                if (!room_) return;
                auto& seats = room_->seats;
                // Seats stay sorted by actor. With 1, 3 and 5 held, actor 4 stops at 5 and is
                // inserted before it, while actor 3 replaces its own entry instead of appearing
                // twice.
                auto at = std::find_if(seats.begin(), seats.end(),
                                       [&](const protocol::SeatInfo& s) { return s.actor >= m.seat.actor; });
                if (at != seats.end() && at->actor == m.seat.actor) {
                    *at = m.seat;
                } else {
                    seats.insert(at, m.seat);
                }
                onSeatEntered.raise(seatOf(m.seat));
            },
            [&](const protocol::SeatLeft& m) { handleSeatLeft(m); },
            [&](const protocol::MasterSwitched& m) {
                if (!room_) return;
                // Stored before the event, so seats() already shows the new master to the
                // handlers.
                room_->masterActor = m.actor;
                onMasterSwitched.raise(m.actor, m.cause);
            },
            [&](const protocol::SeatUpdated& m) { handleSeatUpdated(m); },
            [&](const protocol::RoomFlagsChanged& m) {
                if (!room_) return;
                room_->open = m.open;
                room_->visible = m.visible;
                onRoomFlagsChanged.raise();
            },
            [&](const protocol::CallDelivered& m) {
                if (!inRoom()) return;
                onCall.raise(RemoteCall{m.method, m.args, m.sender});
            },
            [&](const protocol::Pong& m) {
                // pingSentAt_ holds only the newest send time, so after pings 7 and 8 a late
                // answer to 7 is ignored, and the answer to 8 clears the count.
                if (m.token != pingToken_) return;
                unansweredPings_ = 0;
                pingMs_ = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - pingSentAt_)
                                               .count());
            },
            [&](const protocol::Disconnected& m) {
                // Kept for onEnd, which turns it into the cause once the link ends; nothing is
                // raised yet.
                serverCause_ = m.cause;
                if (!m.message.empty()) log("room server: " + m.message);
            },
            [&](const protocol::Failure& m) { onFailure(m); },
            [&](const auto&) {},
        },
        message);
}

// Room, own actor number and state are in place before the events, so handlers find the room
// complete. The sort sets up the order that SeatEntered relies on.
void WsRoomService::onJoined(const protocol::RoomJoined& joined) {
    room_ = joined.room;
    std::sort(room_->seats.begin(), room_->seats.end(),
              [](const protocol::SeatInfo& a, const protocol::SeatInfo& b) { return a.actor < b.actor; });
    localActor_ = joined.localActor;
    state_ = RoomClientState::InRoom;
    if (joined.created) onCreatedRoom.raise();
    onJoinedRoom.raise();
}

void WsRoomService::handleSeatLeft(const protocol::SeatLeft& left) {
    if (!room_) return;
    auto& seats = room_->seats;
    auto it = std::find_if(seats.begin(), seats.end(),
                           [&](const protocol::SeatInfo& s) { return s.actor == left.actor; });
    if (it == seats.end()) return;
    // Copied before the erase, since the event still needs the seat after it has left the list.
    RoomSeat before = seatOf(*it);
    seats.erase(it);
    onSeatLeft.raise(before, left.cause);
}

void WsRoomService::handleSeatUpdated(const protocol::SeatUpdated& update) {
    if (!room_) return;
    auto& seats = room_->seats;
    auto it = std::find_if(seats.begin(), seats.end(),
                           [&](const protocol::SeatInfo& s) { return s.actor == update.actor; });
    if (it == seats.end()) return;
    if (update.hasNickName) {
        it->nickName = update.nickName;
        onSeatNickNameChanged.raise(update.actor, update.nickName);
    }
    if (!update.properties.empty()) {
        // Merges by name: with a=1 and b=2 held, an update of b=3 leaves a=1 and b=3, and the
        // event carries only b.
        for (const auto& [name, value] : update.properties) it->properties[name] = value;
        onSeatPropertiesChanged.raise(update.actor, update.properties);
    }
}

void WsRoomService::onFailure(const protocol::Failure& failure) {
    const RoomError error{failure.code, failure.message};
    // Goes back to Connected or InLobby, whichever the join started from. This happens before the
    // event is raised, so a handler can start another join right away, such as createRoom after a
    // failed joinRandomRoom. If the client is no longer Joining, the state is left alone.
    auto backFromJoin = [&] {
        if (state_ == RoomClientState::Joining) state_ = stateBeforeJoin_;
    };
    switch (failure.operation) {
        // Only noted here; the failed attempt is reported by onEnd when the link ends.
        case protocol::Operation::Connect:
            if (failure.code == protocol::ErrorCode::VersionMismatch) versionRefused_ = true;
            log("room server refused the connection: " + failure.message);
            return;
        case protocol::Operation::JoinRandomRoom:
            backFromJoin();
            onJoinRandomFailed.raise(error);
            return;
        case protocol::Operation::CreateRoom:
            backFromJoin();
            onCreateRoomFailed.raise(error);
            return;
        case protocol::Operation::JoinRoom:
            backFromJoin();
            onJoinRoomFailed.raise(error);
            return;
        default:
            onError.raise(error);
            return;
    }
}

// Doubles as the check for a dead connection. With a limit of 3, three pings go unanswered and the
// fourth call gives up without sending. An answer to the newest ping sets the count back to 0.
void WsRoomService::sendPing() {
    if (!welcomed_) return;
    if (unansweredPings_ >= resendsBeforeDisconnect_) {
        log("room server did not answer " + std::to_string(unansweredPings_) + " pings");
        channel_.close();
        endLocally(RoomDisconnectCause::ConnectionLost, true);
        return;
    }
    ++unansweredPings_;
    pingSentAt_ = std::chrono::steady_clock::now();
    channel_.send(protocol::Ping{++pingToken_});
}

// True means the request was sent; the state changes when LobbyJoined arrives.
bool WsRoomService::joinLobby() {
    if (state_ != RoomClientState::Connected) return false;
    channel_.send(protocol::JoinLobby{});
    return true;
}

bool WsRoomService::leaveLobby() {
    if (state_ != RoomClientState::InLobby) return false;
    channel_.send(protocol::LeaveLobby{});
    return true;
}

// Joining blocks a second join while this one is pending, and stateBeforeJoin_ is what onFailure
// goes back to. createRoom and joinRoom work the same way.
bool WsRoomService::joinRandomRoom(const RoomProperties& expected, int maxSeats) {
    if (state_ != RoomClientState::Connected && state_ != RoomClientState::InLobby) return false;
    stateBeforeJoin_ = state_;
    state_ = RoomClientState::Joining;
    channel_.send(protocol::JoinRandomRoom{expected, maxSeats});
    return true;
}

bool WsRoomService::createRoom(const std::string& name, const RoomOptions& options) {
    if (state_ != RoomClientState::Connected && state_ != RoomClientState::InLobby) return false;
    stateBeforeJoin_ = state_;
    state_ = RoomClientState::Joining;
    channel_.send(protocol::CreateRoom{name, options});
    return true;
}

bool WsRoomService::joinRoom(const std::string& name) {
    if (state_ != RoomClientState::Connected && state_ != RoomClientState::InLobby) return false;
    stateBeforeJoin_ = state_;
    state_ = RoomClientState::Joining;
    channel_.send(protocol::JoinRoom{name});
    return true;
}

// room_ stays filled until RoomLeft arrives, so currentRoom and seats still answer while Leaving.
bool WsRoomService::leaveRoom() {
    if (!inRoom()) return false;
    state_ = RoomClientState::Leaving;
    channel_.send(protocol::LeaveRoom{});
    return true;
}

std::optional<RoomInfo> WsRoomService::currentRoom() const {
    if (!room_) return std::nullopt;
    return RoomInfo{room_->name, room_->maxSeats, room_->open, room_->visible, room_->properties,
                    room_->lobbyProperties};
}

void WsRoomService::setNickName(const std::string& nickName) {
    nickName_ = nickName;
    if (ready()) channel_.send(protocol::SetNickName{nickName});
}

// Sends just the given properties but keeps the merged set, which Welcome sends in full on a new
// connection.
bool WsRoomService::setLocalProperties(const RoomProperties& properties) {
    for (const auto& [name, value] : properties) localProperties_[name] = value;
    if (ready()) channel_.send(protocol::SetPlayerProperties{properties});
    return true;
}

// Works out own seat and master from localActor_ and masterActor on each call, so a change of
// master needs no edit to the stored seats.
RoomSeat WsRoomService::seatOf(const protocol::SeatInfo& info) const {
    return RoomSeat{info.actor, info.nickName, info.userId, info.properties, info.actor == localActor_,
                    room_ && info.actor == room_->masterActor};
}

std::vector<RoomSeat> WsRoomService::seats() const {
    std::vector<RoomSeat> out;
    if (!room_) return out;
    for (const auto& s : room_->seats) out.push_back(seatOf(s));
    return out;
}

std::optional<RoomSeat> WsRoomService::seat(int actorNumber) const {
    if (!room_) return std::nullopt;
    for (const auto& s : room_->seats)
        if (s.actor == actorNumber) return seatOf(s);
    return std::nullopt;
}

// Only the master can ask, and the local copy changes when MasterSwitched comes back.
bool WsRoomService::setMasterClient(int actorNumber) {
    if (!inRoom() || !isMasterClient()) return false;
    channel_.send(protocol::SetMaster{actorNumber});
    return true;
}

bool WsRoomService::setRoomOpen(bool open) {
    if (!inRoom() || !isMasterClient()) return false;
    // Keep leaves visibility as it is; room_ takes the new value when RoomFlagsChanged arrives.
    channel_.send(protocol::SetRoomFlags{open ? protocol::FlagChange::On : protocol::FlagChange::Off,
                                         protocol::FlagChange::Keep});
    return true;
}

bool WsRoomService::setRoomVisible(bool visible) {
    if (!inRoom() || !isMasterClient()) return false;
    channel_.send(protocol::SetRoomFlags{protocol::FlagChange::Keep,
                                         visible ? protocol::FlagChange::On : protocol::FlagChange::Off});
    return true;
}

// Decides between sending the call, raising it here, or both. All does both; Others and OthersKept
// only send; Master and Seat stay local when the target is this client and are only sent
// otherwise. False means the client is in no room and nothing was done.
bool WsRoomService::sendCall(const std::string& method, std::vector<RoomValue> args, RoomTarget target,
                             int targetActor) {
    if (!inRoom()) return false;
    bool ownCopy = false;
    bool sendIt = true;
    switch (target) {
        case RoomTarget::All: ownCopy = true; break;
        case RoomTarget::Master:
            if (isMasterClient()) {
                ownCopy = true;
                sendIt = false;
            }
            break;
        case RoomTarget::Seat:
            if (targetActor == localActor_) {
                ownCopy = true;
                sendIt = false;
            }
            break;
        case RoomTarget::Others:
        case RoomTarget::OthersKept: break;
    }
    // args is copied when onCall below still needs it and moved otherwise.
    if (sendIt) channel_.send(protocol::SendCall{method, target, targetActor, ownCopy ? args : std::move(args), ownCopy});
    if (ownCopy) onCall.raise(RemoteCall{method, std::move(args), localActor_});
    return true;
}

void WsRoomService::setBackgroundSurvivalTime(double seconds) {
    survivalSeconds_ = seconds;
    if (ready()) channel_.send(protocol::SetSurvivalTime{static_cast<float>(seconds)});
}

void WsRoomService::setResendLimits(int, int resendsBeforeDisconnect) {
    // At least 1, because with 0 sendPing would give up before sending its first ping.
    resendsBeforeDisconnect_ = std::max(1, resendsBeforeDisconnect);
}

}  // namespace gr::ws
