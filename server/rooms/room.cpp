/*
 * Applies one request at a time to a room's seats and writes every answer and notice to an outbox.
 * Requests enter through apply, which settles joins, leaves, reclaims and expiries itself and runs
 * the rest only for a connection that holds a seat. The master role, the flags and the kept calls
 * are state that the handlers share. Most changes to the seat count or the flags end in publish,
 * which copies them to the directory that other connections search. When the last seat goes, the
 * room is dead for good and leaves the directory.
 */
#include "server/rooms/room.h"

#include <algorithm>
#include <utility>

#include "server/rooms/room_directory.h"

namespace gr::server {

using protocol::ErrorCode;
using protocol::Operation;
using protocol::TargetGroup;

Room::Room(RoomDirectory& directory, std::uint64_t id, std::string name, protocol::RoomOptions options,
           ConnectionId creator, const RoomLimits& limits, std::shared_ptr<void> host)
    : directory_(directory),
      id_(id),
      name_(std::move(name)),
      options_(std::move(options)),
      creator_(creator),
      limits_(limits),
      host_(std::move(host)) {}

// The copy includes seats whose player is away, since it walks the seats without looking at their
// connection.
protocol::RoomSnapshot Room::snapshot() const {
    protocol::RoomSnapshot s;
    s.name = name_;
    s.maxSeats = options_.maxSeats;
    s.open = options_.open;
    s.visible = options_.visible;
    s.properties = options_.properties;
    s.lobbyProperties = options_.lobbyProperties;
    s.masterActor = master_;
    s.seats.reserve(seats_.size());
    for (const auto& seat : seats_) s.seats.push_back(seat.info);
    return s;
}

// Joins, leaves, reclaims and expiries are taken first because they can come without a seat: the
// seat lookup below would refuse them as NotInRoom. The remaining requests act on the sender's own
// seat, so none of them names who is asking.
RoomOutcome Room::apply(ConnectionId from, const RoomRequest& request, Outbox& out) {
    if (const auto* join = std::get_if<JoinSeat>(&request)) return this->join(from, *join, out);
    if (const auto* leaving = std::get_if<LeaveSeat>(&request)) return leave(from, *leaving, out);
    if (const auto* back = std::get_if<ReclaimSeat>(&request)) return reclaim(from, *back, out);
    if (const auto* due = std::get_if<ExpireSeats>(&request)) return expire(*due, out);

    SeatState* seat = seatOf(from);
    if (seat == nullptr) {
        // A connection whose join failed (or that already left) still had requests on their way.
        const Operation operation = std::visit(
            [](const auto& r) {
                using R = std::decay_t<decltype(r)>;
                // Only the seat-bound requests get this far, so the final branch stands for
                // RouteCall. A new request type would be answered as a Call unless it gets its own
                // line here.
                if constexpr (std::is_same_v<R, RenameSeat>) return Operation::SetNickName;
                else if constexpr (std::is_same_v<R, UpdateSeat>) return Operation::SetPlayerProperties;
                else if constexpr (std::is_same_v<R, ChangeFlags>) return Operation::SetRoomFlags;
                else if constexpr (std::is_same_v<R, HandMaster>) return Operation::SetMaster;
                else return Operation::Call;
            },
            request);
        refuse(out, from, operation, ErrorCode::NotInRoom, "not in this room");
        return {};
    }
    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, RenameSeat>) rename(*seat, r, out);
            else if constexpr (std::is_same_v<R, UpdateSeat>) update(*seat, r, out);
            else if constexpr (std::is_same_v<R, ChangeFlags>) changeFlags(*seat, r, out);
            else if constexpr (std::is_same_v<R, HandMaster>) handMaster(*seat, r, out);
            else if constexpr (std::is_same_v<R, RouteCall>) route(*seat, r, out);
        },
        request);
    return {};
}

// Every check comes before the first change, so a refused join uses up no actor number and leaves
// the seats alone.
RoomOutcome Room::join(ConnectionId from, const JoinSeat& request, Outbox& out) {
    const RoomOutcome failed{RoomOutcome::Kind::JoinFailed, 0};
    // A refused join gives its reservation back, otherwise the directory would count a seat as
    // taken that nobody is coming for. A dead room has no directory entry left, and its
    // reservations went with it.
    auto refuseJoin = [&](ErrorCode code, std::string why) {
        if (request.reserved && !dead_) publish(1);
        // A random join answers "nothing found" whatever went wrong with the room it had picked.
        if (request.operation == Operation::JoinRandomRoom) code = ErrorCode::NoMatchFound;
        refuse(out, from, request.operation, code, std::move(why));
        return failed;
    };
    // Until the creator is seated the room does not exist for anyone else, even for a connection
    // that already got hold of it.
    if (dead_ || (!creatorIn_ && !(request.creator && from == creator_)))
        return refuseJoin(ErrorCode::RoomNotFound, "no room of that name");
    if (seatOf(from) != nullptr) return refuseJoin(ErrorCode::AlreadyInRoom, "already in this room");
    // The creator passes the open and full checks, so a room created closed can still be entered
    // by the one who made it. Seats kept for away players count as taken here.
    if (!request.creator) {
        if (!options_.open) return refuseJoin(ErrorCode::RoomClosed, "the room is closed");
        if (static_cast<int>(seats_.size()) >= options_.maxSeats)
            return refuseJoin(ErrorCode::RoomFull, "the room is full");
    }

    SeatState seat;
    seat.connection = from;
    // Numbers only go up and are not given out again, so a late call to a departed actor cannot
    // reach a newcomer. Appending the seat below therefore keeps the list in actor order.
    seat.info.actor = nextActor_++;
    seat.info.nickName = request.nickName;
    seat.info.userId = request.userId;
    seat.info.properties = request.properties;
    seat.keep = request.keepSeat;
    // This happens for the first seat only, because a room that empties again is dead and refuses
    // joins.
    if (seats_.empty()) master_ = seat.info.actor;
    creatorIn_ = true;
    seats_.push_back(seat);

    // The snapshot is taken after the seat was added, so the joiner finds itself in it. RoomJoined
    // has to come first: the ticket and the replayed calls only make sense to a client that knows
    // it is in the room.
    post(out, from, protocol::RoomJoined{snapshot(), seat.info.actor, request.creator});
    // The ticket is issued on the stored seat, not on the local copy, so what it writes to the
    // seat lasts.
    if (seat.keep) issueTicket(seats_.back(), out);
    for (const auto& kept : kept_) post(out, from, protocol::CallDelivered{kept.sender, kept.method, kept.args});
    toAll(out, protocol::SeatEntered{seat.info}, from);
    // The new seat count and the settled reservation go out together. With 3 seats and 1
    // reservation the directory moves to 4 and 0, so the total stays 4 and no other join slips in
    // between.
    publish(request.reserved ? 1 : 0);
    return {RoomOutcome::Kind::Joined, seat.info.actor};
}

// A seat is kept only when the connection broke, the request gives a keeping time and the seat
// asked for it at joining. The outcome is Left in either case, since the connection itself no
// longer has the seat.
RoomOutcome Room::leave(ConnectionId from, const LeaveSeat& request, Outbox& out) {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const SeatState& s) { return s.connection == from; });
    if (it == seats_.end()) {
        // A connection that broke gets no refusal, as nobody is there to read it.
        if (request.cause == protocol::LeaveCause::Left)
            refuse(out, from, Operation::LeaveRoom, ErrorCode::NotInRoom, "not in this room");
        return {};
    }
    // Copied now because removeSeat erases the element the iterator points to.
    const std::int32_t actor = it->info.actor;
    if (request.cause == protocol::LeaveCause::Disconnected && request.keepSeconds > 0 && it->keep) {
        keepSeat(*it, request, out);
        return {RoomOutcome::Kind::Left, actor};
    }
    if (request.cause == protocol::LeaveCause::Left) post(out, from, protocol::RoomLeft{});
    removeSeat(it, request.cause, out);
    return {RoomOutcome::Kind::Left, actor};
}

void Room::removeSeat(std::vector<SeatState>::iterator it, protocol::LeaveCause cause, Outbox& out) {
    const std::int32_t actor = it->info.actor;
    // Erased before the notices, so the leaver gets no SeatLeft about itself and cannot be picked
    // as the next master.
    seats_.erase(it);
    if (options_.cleanupCacheOnLeave)
        std::erase_if(kept_, [&](const KeptCall& k) { return k.sender == actor; });
    toAll(out, protocol::SeatLeft{actor, cause});
    if (seats_.empty()) {
        dead_ = true;
        master_ = 0;
        // The directory drops its reference to the room here, so a caller that goes on using the
        // room needs one of its own.
        directory_.remove(id_);
    } else {
        // With seats 2 (away), 3 and 5 left after master 1, the role first falls to 2 and the loop
        // then moves it to 3. If every remaining seat is away, 2 keeps it. SeatLeft has already
        // been posted, so clients hear of the departure before the switch.
        if (actor == master_) {
            // Seats are kept in actor order: the first is the lowest remaining actor number; a connected
            // seat comes before a kept one.
            master_ = seats_.front().info.actor;
            for (const auto& s : seats_)
                if (s.connection != 0) {
                    master_ = s.info.actor;
                    break;
                }
            toAll(out, protocol::MasterSwitched{master_, protocol::MasterCause::MasterLeft});
        }
        publish(0);
    }
}

void Room::rename(SeatState& seat, const RenameSeat& request, Outbox& out) {
    seat.info.nickName = request.nickName;
    toAll(out, protocol::SeatUpdated{seat.info.actor, true, request.nickName, {}});
}

// The limits apply to the old and new properties together, so a small update can be refused on a
// seat that is nearly full. The merge is made on a copy, which leaves the seat as it was after a
// refusal. Notices carry only the keys that were sent, not the whole set.
void Room::update(SeatState& seat, const UpdateSeat& request, Outbox& out) {
    if (request.properties.empty()) return;
    protocol::Properties merged = seat.info.properties;
    for (const auto& [key, value] : request.properties) merged.insert_or_assign(key, value);
    if (auto why = checkProperties(merged, limits_); !why.empty()) {
        refuse(out, seat.connection, Operation::SetPlayerProperties, ErrorCode::LimitReached, why);
        return;
    }
    seat.info.properties = std::move(merged);
    toAll(out, protocol::SeatUpdated{seat.info.actor, false, {}, request.properties});
}

void Room::changeFlags(const SeatState& seat, const ChangeFlags& request, Outbox& out) {
    if (seat.info.actor != master_) {
        refuse(out, seat.connection, Operation::SetRoomFlags, ErrorCode::NotMaster,
               "only the master can close or hide the room");
        return;
    }
    // Keep leaves a flag untouched; On and Off set it whatever it was before.
    auto apply = [](protocol::FlagChange change, bool& flag) {
        if (change != protocol::FlagChange::Keep) flag = change == protocol::FlagChange::On;
    };
    apply(request.flags.open, options_.open);
    apply(request.flags.visible, options_.visible);
    // Both flags go out with their resulting values, so a client needs no earlier state to apply
    // the notice.
    toAll(out, protocol::RoomFlagsChanged{options_.open, options_.visible});
    publish(0);
}

void Room::handMaster(const SeatState& seat, const HandMaster& request, Outbox& out) {
    if (seat.info.actor != master_) {
        refuse(out, seat.connection, Operation::SetMaster, ErrorCode::NotMaster,
               "only the master can hand over the master role");
        return;
    }
    // The seat is checked before the shortcut for the present master, so the dereference further
    // down always has a seat.
    if (seatByActor(request.actor) == nullptr) {
        refuse(out, seat.connection, Operation::SetMaster, ErrorCode::NoSuchSeat, "no such seat");
        return;
    }
    if (request.actor == master_) return;
    // An away player could not act as master, so the role stays where it is.
    if (seatByActor(request.actor)->connection == 0) {
        refuse(out, seat.connection, Operation::SetMaster, ErrorCode::NoSuchSeat, "that seat's player is away");
        return;
    }
    master_ = request.actor;
    toAll(out, protocol::MasterSwitched{master_, protocol::MasterCause::Requested});
}

// Seats without a connection are skipped for every target. The sender number comes from the seat,
// so a client cannot call in another's name.
void Room::route(const SeatState& seat, const RouteCall& request, Outbox& out) {
    const auto& call = request.call;
    const std::int32_t sender = seat.info.actor;
    auto deliver = [&](ConnectionId to) { post(out, to, protocol::CallDelivered{sender, call.method, call.args}); };
    switch (call.target) {
        case TargetGroup::All:
            for (const auto& s : seats_)
                if (s.connection != 0 && (s.connection != seat.connection || !call.selfCopyDone)) deliver(s.connection);
            return;
        case TargetGroup::Others:
            for (const auto& s : seats_)
                if (s.connection != 0 && s.connection != seat.connection) deliver(s.connection);
            return;
        case TargetGroup::OthersKept:
            // A full store refuses the call altogether, before anyone receives it; otherwise the
            // players present would have seen a call that later joiners miss.
            if (kept_.size() >= limits_.maxKeptCallsPerRoom) {
                refuse(out, seat.connection, Operation::Call, ErrorCode::LimitReached,
                       "the room keeps no more calls");
                return;
            }
            kept_.push_back({sender, call.method, call.args});
            for (const auto& s : seats_)
                if (s.connection != 0 && s.connection != seat.connection) deliver(s.connection);
            return;
        case TargetGroup::Master:
        case TargetGroup::Seat: {
            // The master is looked up when the call is routed, so a call sent just before a switch
            // goes to whoever holds the role on arrival.
            const std::int32_t target = call.target == TargetGroup::Master ? master_ : call.targetActor;
            const SeatState* to = seatByActor(target);
            // A call to a seat that has just left is lost, as the seat is; so is one to a seat kept away.
            if (to == nullptr || to->connection == 0) return;
            if (to->connection == seat.connection && call.selfCopyDone) return;
            deliver(to->connection);
            return;
        }
    }
}

Room::SeatState* Room::seatOf(ConnectionId connection) {
    // Away seats all carry connection 0, so without this line a lookup for 0 would return some
    // absent player's seat.
    if (connection == 0) return nullptr;
    for (auto& s : seats_)
        if (s.connection == connection) return &s;
    return nullptr;
}

// Finds away seats too, so callers that need a player at the other end must also check the
// connection.
Room::SeatState* Room::seatByActor(std::int32_t actor) {
    for (auto& s : seats_)
        if (s.info.actor == actor) return &s;
    return nullptr;
}

// The default exception is 0, which excludes nobody further because seats with connection 0 are
// skipped anyway.
void Room::toAll(Outbox& out, const protocol::ServerMessage& message, ConnectionId except) const {
    for (const auto& s : seats_)
        if (s.connection != 0 && s.connection != except) post(out, s.connection, message);
}

// The count includes away seats, so a random join is not sent to a place that is being kept for
// someone.
void Room::publish(int settledReservations) {
    directory_.publish(id_, RoomState{static_cast<int>(seats_.size()), options_.open, options_.visible},
                       settledReservations);
}

}  // namespace gr::server
