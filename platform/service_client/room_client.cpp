/*
 * Runs one connection to the room service as a state machine. Opening the transport sends Hello,
 * Welcome makes the client Connected, and lobby and room requests then move it on. Public methods
 * check state_ and send a request; the answer comes back through transportFrame() to handle(),
 * which updates the state and the local copy of the room before raising the event. disconnect()
 * ends a connection by choice and endConnection() ends it for other causes; both clear the room
 * copy. Event handlers may destroy the client, so code that raises several events checks a
 * LifetimeWatch between them.
 */
#include "platform/service_client/room_client.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "protocol/codec.h"

namespace gr {

namespace {

RoomDisconnectCause fromServer(protocol::DisconnectCause cause) {
    switch (cause) {
        case protocol::DisconnectCause::ClientRequest: return RoomDisconnectCause::ClientRequest;
        case protocol::DisconnectCause::TimedOut: return RoomDisconnectCause::ServerTimeout;
        case protocol::DisconnectCause::ServerFull: return RoomDisconnectCause::MaxUsersReached;
        case protocol::DisconnectCause::ProtocolError: return RoomDisconnectCause::ProtocolError;
        case protocol::DisconnectCause::VersionMismatch: return RoomDisconnectCause::VersionMismatch;
        case protocol::DisconnectCause::ReplacedElsewhere: return RoomDisconnectCause::ReplacedElsewhere;
        case protocol::DisconnectCause::ServerShutdown: return RoomDisconnectCause::ServerShutdown;
        case protocol::DisconnectCause::NotAuthenticated: return RoomDisconnectCause::NotAuthenticated;
    }
    // Reached by a value that matches no case. With no default label, a compiler that checks enum
    // switches can point out a cause that was added but not mapped.
    return RoomDisconnectCause::ConnectionLost;
}

}  // namespace

RoomClient::RoomClient(Scheduler& scheduler, TransportFactory makeTransport, RoomClientTiming timing)
    : scheduler_(scheduler), makeTransport_(std::move(makeTransport)), timing_(timing) {}

RoomClient::~RoomClient() {
    if (transport_) transport_->close();
}

// Joining and Leaving do not count as ready, because a request is still in flight then.
bool RoomClient::isConnectedAndReady() const {
    return state_ == RoomClientState::Connected || state_ == RoomClientState::InLobby ||
           state_ == RoomClientState::InRoom;
}

bool RoomClient::connect(const RoomConnectSettings& settings) {
    if (state_ != RoomClientState::Disconnected) return false;
    settings_ = settings;
    state_ = RoomClientState::Connecting;
    welcomed_ = false;
    // A cause left over from the previous connection would otherwise be reported as the reason
    // this one ended.
    serverCause_.reset();
    missedPings_ = 0;
    transport_ = makeTransport_();
    transport_->open(*this);
    return true;
}

void RoomClient::disconnect() {
    if (state_ == RoomClientState::Disconnected) return;
    const bool wasInRoom = state_ == RoomClientState::InRoom;
    // A chosen disconnect gives up the seat, so its claim goes too, unlike after a broken
    // connection in endConnection().
    claim_.reset();
    rejoining_ = false;
    moving_ = false;
    pendingJoin_.reset();
    // Leaving first lets the others see a seat that left rather than one whose connection broke.
    if (wasInRoom) send(protocol::LeaveRoom{});
    if (transport_) transport_->close();
    transport_.reset();
    scheduler_.cancelInvoke(lifetime_, "ping");
    leaveRoomLocally();
    state_ = RoomClientState::Disconnected;
    welcomed_ = false;
    // The state is already Disconnected when these events arrive. The flag is captured because the
    // room copy and the state it came from are gone by then.
    scheduler_.invokeDelayed(lifetime_, 0, [this, wasInRoom] {
        const LifetimeWatch alive = lifetime_.watch();
        if (wasInRoom) onLeftRoom.raise();
        if (alive.alive()) onDisconnected.raise(RoomDisconnectCause::ClientRequest);
    });
}

bool RoomClient::joinLobby() {
    // This is only a request; the state becomes InLobby when LobbyJoined arrives.
    if (state_ != RoomClientState::Connected) return false;
    send(protocol::JoinLobby{});
    return true;
}

bool RoomClient::leaveLobby() {
    if (state_ != RoomClientState::InLobby) return false;
    send(protocol::LeaveLobby{});
    return true;
}

// One join at a time: Joining is excluded, so pendingJoin_ and stateBeforeJoin_ belong to a single
// request.
bool RoomClient::canRequestRoom() const {
    return state_ == RoomClientState::Connected || state_ == RoomClientState::InLobby;
}

bool RoomClient::joinRandomRoom(const RoomProperties& expected, int seats) {
    if (!canRequestRoom()) return false;
    // A failed join puts the client back here, in Connected or InLobby.
    stateBeforeJoin_ = state_;
    state_ = RoomClientState::Joining;
    // Kept after sending so that the same request can be repeated if another node holds the room.
    pendingJoin_ = protocol::JoinRandomRoom{expected, seats};
    moves_ = 0;
    send(*pendingJoin_);
    return true;
}

bool RoomClient::createRoom(const std::string& name, const RoomOptions& options) {
    if (!canRequestRoom()) return false;
    stateBeforeJoin_ = state_;
    state_ = RoomClientState::Joining;
    pendingJoin_ = protocol::CreateRoom{name, options};
    // The move limit applies to one join, so the count starts again with each request.
    moves_ = 0;
    send(*pendingJoin_);
    return true;
}

bool RoomClient::joinRoom(const std::string& name) {
    if (!canRequestRoom()) return false;
    stateBeforeJoin_ = state_;
    state_ = RoomClientState::Joining;
    pendingJoin_ = protocol::JoinRoom{name};
    moves_ = 0;
    send(*pendingJoin_);
    return true;
}

bool RoomClient::leaveRoom() {
    if (state_ != RoomClientState::InRoom) return false;
    claim_.reset();
    // From here inRoom() is false, so the getters report no room, although room_ keeps its
    // contents until the server answers.
    state_ = RoomClientState::Leaving;
    send(protocol::LeaveRoom{});
    return true;
}

std::optional<RoomInfo> RoomClient::currentRoom() const {
    if (!inRoom()) return std::nullopt;
    return RoomInfo{room_.name, room_.maxSeats, room_.open, room_.visible, room_.properties, room_.lobbyProperties};
}

int RoomClient::maxSeats() const { return inRoom() ? room_.maxSeats : 0; }

void RoomClient::setNickName(const std::string& nickName) {
    // Later connections send this name in their Hello; the local seat below changes at once,
    // without waiting for the server.
    settings_.nickName = nickName;
    if (inRoom())
        for (auto& s : room_.seats)
            if (s.actor == localActor_) s.nickName = nickName;
    if (welcomed_) send(protocol::SetNickName{nickName});
}

bool RoomClient::setLocalProperties(const RoomProperties& properties) {
    // Merged key by key: keys not named here keep their values. The whole set is sent again after
    // a Welcome, so properties given before connecting are not lost.
    for (const auto& [key, value] : properties) localProperties_.insert_or_assign(key, value);
    if (inRoom())
        for (auto& s : room_.seats)
            if (s.actor == localActor_)
                for (const auto& [key, value] : properties) s.properties.insert_or_assign(key, value);
    if (welcomed_) send(protocol::SetPlayerProperties{properties});
    return true;
}

// The local and master marks are worked out at each reading, so a master switch needs no change to
// the stored seats.
RoomSeat RoomClient::toSeat(const protocol::SeatInfo& info) const {
    return RoomSeat{info.actor, info.nickName, info.userId, info.properties, info.actor == localActor_,
                    info.actor == master_};
}

std::vector<RoomSeat> RoomClient::seats() const {
    std::vector<RoomSeat> list;
    if (!inRoom()) return list;
    for (const auto& s : room_.seats) list.push_back(toSeat(s));
    return list;
}

std::optional<RoomSeat> RoomClient::seat(int actorNumber) const {
    if (!inRoom()) return std::nullopt;
    for (const auto& s : room_.seats)
        if (s.actor == actorNumber) return toSeat(s);
    return std::nullopt;
}

bool RoomClient::setMasterClient(int actorNumber) {
    // Only the current master may ask. master_ itself changes when MasterSwitched arrives, not
    // here.
    if (!isMasterClient()) return false;
    send(protocol::SetMaster{actorNumber});
    return true;
}

bool RoomClient::setRoomOpen(bool open) {
    if (!inRoom()) return false;
    // Keep leaves the other flag as it is. The local copy follows when RoomFlagsChanged comes
    // back.
    send(protocol::SetRoomFlags{open ? protocol::FlagChange::On : protocol::FlagChange::Off,
                                protocol::FlagChange::Keep});
    return true;
}

bool RoomClient::setRoomVisible(bool visible) {
    if (!inRoom()) return false;
    send(protocol::SetRoomFlags{protocol::FlagChange::Keep,
                                visible ? protocol::FlagChange::On : protocol::FlagChange::Off});
    return true;
}

// Decides separately whether the call runs here and whether it goes to the server. If the local
// actor is 2 and so is the master, a call to Master runs here and is not sent; if the master is 1,
// it is sent and does not run here. All does both, and Others and OthersKept are only sent. True
// means the client was in a room, not that the call was delivered.
bool RoomClient::sendCall(const std::string& method, std::vector<RoomValue> args, RoomTarget target,
                          int targetActor) {
    if (!inRoom()) return false;
    bool ownCopy = false;
    bool sendIt = true;
    switch (target) {
        case RoomTarget::All:
            ownCopy = true;
            break;
        case RoomTarget::Master:
            ownCopy = isMasterClient();
            sendIt = !ownCopy;
            break;
        case RoomTarget::Seat:
            ownCopy = targetActor == localActor_;
            sendIt = !ownCopy;
            break;
        case RoomTarget::Others:
        case RoomTarget::OthersKept:
            break;
    }
    // Sent first, so that calls the own copy makes follow this one for every seat.
    if (sendIt) send(protocol::SendCall{method, target, targetActor, args, ownCopy});
    // args may be moved now because the send above has already used them.
    if (ownCopy) onCall.raise(RemoteCall{method, std::move(args), localActor_});
    return true;
}

void RoomClient::flush() {
    if (transport_) transport_->flush();
}

void RoomClient::setBackgroundSurvivalTime(double seconds) {
    // NaN, infinity, zero and negative values leave the earlier setting alone; a stored 0 stands
    // for the server's default.
    if (!std::isfinite(seconds) || seconds <= 0) return;
    survivalSeconds_ = seconds;
    if (welcomed_) send(protocol::SetSurvivalTime{static_cast<float>(seconds)});
}

void RoomClient::setResendLimits(int quickResends, int resendsBeforeDisconnect) {
    quickResends_ = quickResends;
    // At least 1, because with a limit of 0 the first sendPing() would find 0 >= 0 and end the
    // connection before any ping went out.
    timing_.missedPingsAllowed = std::max(1, resendsBeforeDisconnect);
}

void RoomClient::send(const protocol::ClientMessage& message) {
    // Without a transport the message is dropped silently, so callers check the state first where
    // it matters.
    if (transport_) transport_->send(protocol::encode(message));
}

// ---------------------------------------------------------------- from the transport

void RoomClient::transportOpened() {
    // Built from settings_ as they stand now, so a nickname changed since connect() is included.
    send(protocol::Hello{protocol::kProtocolRevision, settings_.appVersion, settings_.userId, settings_.nickName,
                         settings_.sessionTicket});
}

void RoomClient::transportFrame(std::string_view frame) {
    // Any frame counts as a sign of life, not just a Pong, so a busy connection is not given up
    // over a late answer.
    missedPings_ = 0;
    auto decoded = protocol::decodeServerMessage(frame);
    if (!decoded) {
        // The server sent bytes we cannot read: nothing after them can be trusted either.
        if (transport_) transport_->close();
        // Before the Welcome there was no session to break, so the failure is reported as a failed
        // connect.
        endConnection(welcomed_ ? RoomDisconnectCause::ProtocolError : RoomDisconnectCause::CannotConnect);
        return;
    }
    handle(decoded.value());
}

void RoomClient::transportClosed(TransportEnd end) {
    RoomDisconnectCause cause = RoomDisconnectCause::ConnectionLost;
    // The cause the server announced wins over what the transport saw. A ServerFull received
    // before the Welcome is thus reported as MaxUsersReached rather than CannotConnect.
    if (serverCause_) cause = fromServer(*serverCause_);
    else if (moving_) cause = RoomDisconnectCause::ConnectionLost;  // the room's node could not be reached
    else if (end == TransportEnd::CannotConnect || !welcomed_) cause = RoomDisconnectCause::CannotConnect;
    endConnection(cause);
}

void RoomClient::endConnection(RoomDisconnectCause cause) {
    // The first report of an end wins; a later one finds Disconnected and raises nothing.
    if (state_ == RoomClientState::Disconnected) return;
    transport_.reset();
    scheduler_.cancelInvoke(lifetime_, "ping");
    // This and wasInRoom are read before the lines below reset what they depend on; they decide
    // which events follow.
    const bool wasConnected = welcomed_ || moving_;  // a move is part of a connection already made
    moving_ = false;
    pendingJoin_.reset();
    const bool wasInRoom = state_ == RoomClientState::InRoom || state_ == RoomClientState::Leaving;
    // A break while in the room keeps the claim for a rejoin, but a player who was already leaving
    // does not want the seat back.
    if (state_ == RoomClientState::Leaving) claim_.reset();
    rejoining_ = false;
    leaveRoomLocally();
    state_ = RoomClientState::Disconnected;
    welcomed_ = false;
    // A handler may destroy this client (the table closing): each later notice checks it is still here.
    const LifetimeWatch alive = lifetime_.watch();
    // Raised in addition to the failure events below, not in place of them.
    if (cause == RoomDisconnectCause::MaxUsersReached) onMaxUsersReached.raise();
    // A connection that was never welcomed ends with onFailedToConnect alone, without
    // onDisconnected.
    if (!wasConnected) {
        if (alive.alive()) onFailedToConnect.raise(cause);
        return;
    }
    if (wasInRoom && alive.alive()) onLeftRoom.raise();
    if (alive.alive()) onConnectionFailed.raise(cause);
    if (alive.alive()) onDisconnected.raise(cause);
}

void RoomClient::sendPing() {
    if (!transport_) return;
    if (transport_->holding()) return;  // the application is away; the server's survival time decides
    // With the default 2 s interval and a limit of 5, a silent server gets pings at 2, 4, 6, 8 and
    // 10 s after the session starts, and the connection is given up at 12 s.
    if (missedPings_ >= timing_.missedPingsAllowed) {
        transport_->close();
        endConnection(RoomDisconnectCause::ConnectionLost);
        return;
    }
    ++missedPings_;
    // Only the newest ping's time is kept, so handle() measures a Pong only if it carries the
    // newest token.
    pingSentAt_ = scheduler_.now();
    send(protocol::Ping{++pingToken_});
}

void RoomClient::startSession() {
    scheduler_.invokeRepeating(lifetime_, "ping", timing_.pingInterval, timing_.pingInterval, [this] { sendPing(); });
    if (survivalSeconds_ > 0) send(protocol::SetSurvivalTime{static_cast<float>(survivalSeconds_)});
    // Sent before any later join request, so the server has the properties by the time a seat is
    // taken.
    if (!localProperties_.empty()) send(protocol::SetPlayerProperties{localProperties_});
    if (keepSeat_) send(protocol::KeepSeat{true});
}

// Clears the room copy alone. state_, claim_ and pendingJoin_ are left to the callers, which treat
// them differently.
void RoomClient::leaveRoomLocally() {
    room_ = {};
    localActor_ = 0;
    master_ = 0;
}

bool RoomClient::addSeat(const protocol::SeatInfo& info) {
    // The seat list stays one entry per actor in actor order, whatever the server sends.
    if (info.actor <= 0) return false;
    // With seats 1 and 3, actor 2 finds the position of 3 and is inserted before it, while a
    // second entry for 3 replaces the first.
    auto it = std::lower_bound(room_.seats.begin(), room_.seats.end(), info.actor,
                               [](const protocol::SeatInfo& s, int actor) { return s.actor < actor; });
    if (it != room_.seats.end() && it->actor == info.actor) *it = info;
    else room_.seats.insert(it, info);
    return true;
}

void RoomClient::enterRoom(const protocol::RoomJoined& joined) {
    room_ = joined.room;
    // The seats are put back one by one through addSeat(), which sorts them and drops duplicates
    // and invalid actors.
    room_.seats.clear();
    for (const auto& s : joined.room.seats) addSeat(s);
    localActor_ = joined.localActor;
    master_ = joined.room.masterActor;
    state_ = RoomClientState::InRoom;
    pendingJoin_.reset();
    // A rejoin continues the old stay: it raises its own event instead of the created and joined
    // ones, and claim_ is kept.
    if (rejoining_) {
        rejoining_ = false;
        onRejoinedRoom.raise();
        return;
    }
    // A newly entered room makes the claim on an earlier one void.
    claim_.reset();
    const LifetimeWatch alive = lifetime_.watch();
    // The creator of a room gets both events, created first and then joined.
    if (joined.created) onCreatedRoom.raise();
    if (alive.alive()) onJoinedRoom.raise();
}

void RoomClient::handleFailure(const protocol::Failure& failure) {
    const RoomError error{failure.code, failure.message};
    auto joinFailed = [&](Event<const RoomError&>& event) {
        // The state goes back before the event, so a handler can start another join at once.
        if (state_ == RoomClientState::Joining) state_ = stateBeforeJoin_;
        event.raise(error);
    };
    switch (failure.operation) {
        case protocol::Operation::JoinRandomRoom: joinFailed(onJoinRandomFailed); return;
        case protocol::Operation::CreateRoom: joinFailed(onCreateRoomFailed); return;
        case protocol::Operation::JoinRoom: joinFailed(onJoinRoomFailed); return;  // a rejoin's: handleRejoin
        case protocol::Operation::LeaveRoom:
            if (state_ == RoomClientState::Leaving) {
                // The server had already let the seat go (a leave racing a departure): we are out.
                leaveRoomLocally();
                state_ = RoomClientState::Connected;
                if (settings_.autoJoinLobby) send(protocol::JoinLobby{});
                onLeftRoom.raise();
                return;
            }
            break;
        default:
            break;
    }
    // Reached by failures that belong to no join or pending leave; the state stays as it was.
    onError.raise(error);
}

void RoomClient::handle(const protocol::ServerMessage& message) {
    if (handleRejoin(message)) return;
    // Room messages below are ignored when this is false, for example a SeatLeft that arrives
    // after leaveRoom() while the server's answer is still on its way.
    const bool inRoomNow = state_ == RoomClientState::InRoom;
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, protocol::Welcome>) {
                // A repeated Welcome must not start a second session or raise onConnected again.
                if (welcomed_) return;
                // After a move the application already counts as connected, so this path goes
                // round the onConnected below.
                if (moving_) {
                    welcomedAfterMove();
                    return;
                }
                welcomed_ = true;
                state_ = RoomClientState::Connected;
                startSession();
                if (rejoining_) helloRejoin();
                else if (settings_.autoJoinLobby) send(protocol::JoinLobby{});
                onConnected.raise();
            } else if constexpr (std::is_same_v<M, protocol::Disconnected>) {
                // Only noted here; transportClosed() turns it into the reported cause when the
                // connection ends.
                serverCause_ = m.cause;
            } else if constexpr (std::is_same_v<M, protocol::Failure>) {
                handleFailure(m);
            } else if constexpr (std::is_same_v<M, protocol::Pong>) {
                // For example, a round trip of 0.0424 s becomes 42 ms. A Pong for an older ping is
                // ignored, as it would be measured from the wrong start.
                if (m.token == pingToken_)
                    pingMs_ = static_cast<int>(std::lround((scheduler_.now() - pingSentAt_) * 1000.0));
            } else if constexpr (std::is_same_v<M, protocol::LobbyJoined>) {
                // An answer that arrives after a join has begun must not turn Joining into
                // InLobby.
                if (state_ != RoomClientState::Connected) return;
                state_ = RoomClientState::InLobby;
                onJoinedLobby.raise();
            } else if constexpr (std::is_same_v<M, protocol::LobbyLeft>) {
                if (state_ != RoomClientState::InLobby) return;
                state_ = RoomClientState::Connected;
                onLeftLobby.raise();
            } else if constexpr (std::is_same_v<M, protocol::RoomList>) {
                lobbyRooms_ = m.rooms;
                onRoomListUpdated.raise();
            } else if constexpr (std::is_same_v<M, protocol::RoomJoined>) {
                // Outside Joining the message is ignored, so it cannot put the client in a room it
                // no longer asks for.
                if (state_ == RoomClientState::Joining) enterRoom(m);
            } else if constexpr (std::is_same_v<M, protocol::RoomLeft>) {
                if (state_ != RoomClientState::Leaving) return;
                leaveRoomLocally();
                state_ = RoomClientState::Connected;
                if (settings_.autoJoinLobby) send(protocol::JoinLobby{});
                onLeftRoom.raise();
            } else if constexpr (std::is_same_v<M, protocol::SeatEntered>) {
                // An actor already listed is replaced by addSeat() and still raises the event.
                if (!inRoomNow || !addSeat(m.seat)) return;
                onSeatEntered.raise(toSeat(m.seat));
            } else if constexpr (std::is_same_v<M, protocol::SeatLeft>) {
                if (!inRoomNow) return;
                auto it = std::find_if(room_.seats.begin(), room_.seats.end(),
                                       [&](const auto& s) { return s.actor == m.actor; });
                if (it == room_.seats.end()) return;
                // Copied before the erase, which invalidates the iterator; handlers then see a
                // list without the seat but still learn who left.
                const RoomSeat gone = toSeat(*it);
                room_.seats.erase(it);
                onSeatLeft.raise(gone, m.cause);
            } else if constexpr (std::is_same_v<M, protocol::MasterSwitched>) {
                if (!inRoomNow) return;
                // Both copies change together: the getters and toSeat() read master_, while the
                // room snapshot has its own field.
                master_ = m.actor;
                room_.masterActor = m.actor;
                onMasterSwitched.raise(m.actor, m.cause);
            } else if constexpr (std::is_same_v<M, protocol::SeatUpdated>) {
                if (!inRoomNow) return;
                for (auto& s : room_.seats) {
                    if (s.actor != m.actor) continue;
                    if (m.hasNickName) s.nickName = m.nickName;
                    for (const auto& [key, value] : m.properties) s.properties.insert_or_assign(key, value);
                }
                // One message can raise two events, and the handler of the first may destroy the
                // client.
                const LifetimeWatch alive = lifetime_.watch();
                if (m.hasNickName) onSeatNickNameChanged.raise(m.actor, m.nickName);
                if (!m.properties.empty() && alive.alive()) onSeatPropertiesChanged.raise(m.actor, m.properties);
            } else if constexpr (std::is_same_v<M, protocol::RoomFlagsChanged>) {
                if (!inRoomNow) return;
                room_.open = m.open;
                room_.visible = m.visible;
                onRoomFlagsChanged.raise();
            } else if constexpr (std::is_same_v<M, protocol::CallDelivered>) {
                if (!inRoomNow) return;
                onCall.raise(RemoteCall{m.method, m.args, m.sender});
            } else if constexpr (std::is_same_v<M, protocol::RoomElsewhere>) {
                roomElsewhere(m);
            }
            // Chat and push messages do not come on a room connection; they are ignored.
        },
        message);
}

}  // namespace gr
