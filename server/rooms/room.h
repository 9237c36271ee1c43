// One room: its seats with actor numbers, the master seat, open/visible flags, properties and the kept
// calls, and the routing of remote calls to target groups. Touched by one caller at a time (the room's
// strand on the server); it holds no lock and knows no clock beyond the times it is given.
//
// Routing rules: calls are stamped with the sender's actor number from the seat the connection holds, never
// from the message. The sender's own copy (All; Master while the sender is the master; a Seat target that
// is the sender) is run by the client library inside its send, so it is delivered back only when the
// client says it did not run it (selfCopyDone false). OthersKept calls are kept, in order, and replayed to
// every later joiner right after its RoomJoined, before anything sent after its arrival; with the room's
// clean-up on, a leaving seat's kept calls go with it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "protocol/messages.h"
#include "server/rooms/outbox.h"
#include "server/rooms/room_limits.h"

namespace gr::server {

class RoomDirectory;

// ---- What a connection asks of its room
struct JoinSeat {
    std::string userId;
    std::string nickName;
    protocol::Properties properties;
    protocol::Operation operation = protocol::Operation::JoinRoom;  // which request to answer on failure
    bool reserved = false;  // a seat was reserved by RoomDirectory::reserveRandom
    bool creator = false;   // the connection that created the room
    bool keepSeat = false;  // keep the seat for the player when the connection breaks (KeepSeat)
};
struct LeaveSeat {
    protocol::LeaveCause cause = protocol::LeaveCause::Left;
    // A broken connection's seat is kept this long for its player to come back (RejoinRoom); 0: it goes.
    double keepSeconds = 0;
    double now = 0;
};
// A new connection takes back a kept seat by its actor number and the secret of its SeatTicket.
struct ReclaimSeat {
    std::int32_t actor = 0;
    std::string secret;
    double now = 0;
};
// Kept seats whose time is up leave (Disconnected), as they would have without the keeping.
struct ExpireSeats {
    double now = 0;
};
struct RenameSeat {
    std::string nickName;
};
struct UpdateSeat {
    protocol::Properties properties;  // overwrite or add
};
struct ChangeFlags {
    protocol::SetRoomFlags flags;
};
struct HandMaster {
    std::int32_t actor = 0;
};
struct RouteCall {
    protocol::SendCall call;
};
using RoomRequest = std::variant<JoinSeat, LeaveSeat, RenameSeat, UpdateSeat, ChangeFlags, HandMaster, RouteCall,
                                 ReclaimSeat, ExpireSeats>;

// What the connection learns back (to keep its own bookkeeping).
struct RoomOutcome {
    enum class Kind { Nothing, Joined, JoinFailed, Left } kind = Kind::Nothing;
    std::int32_t actor = 0;
};

class Room {
public:
    Room(RoomDirectory& directory, std::uint64_t id, std::string name, protocol::RoomOptions options,
         ConnectionId creator, const RoomLimits& limits, std::shared_ptr<void> host);
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    RoomOutcome apply(ConnectionId from, const RoomRequest& request, Outbox& out);

    // ---- Reading (same caller as apply, or tests)
    std::uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    // The server's per-room data; set once before the room is shared, so readable from any thread.
    const std::shared_ptr<void>& host() const { return host_; }
    bool closedForGood() const { return dead_; }
    std::size_t seatCount() const { return seats_.size(); }
    std::int32_t masterActor() const { return master_; }
    std::size_t keptCalls() const { return kept_.size(); }
    // Seats kept for players whose connection broke.
    std::size_t awaySeats() const;
    protocol::RoomSnapshot snapshot() const;

private:
    struct SeatState {
        ConnectionId connection = 0;  // 0 while the seat is kept for a player whose connection broke
        protocol::SeatInfo info;
        std::string secret;           // proves a new connection owns this seat
        double keptUntil = 0;         // while away
        bool keep = false;            // its connection asked for the seat to be kept (KeepSeat)
    };
    struct KeptCall {
        std::int32_t sender = 0;
        std::string method;
        std::vector<protocol::Value> args;
    };

    RoomOutcome join(ConnectionId from, const JoinSeat& request, Outbox& out);
    RoomOutcome leave(ConnectionId from, const LeaveSeat& request, Outbox& out);
    void rename(SeatState& seat, const RenameSeat& request, Outbox& out);
    void update(SeatState& seat, const UpdateSeat& request, Outbox& out);
    void changeFlags(const SeatState& seat, const ChangeFlags& request, Outbox& out);
    void handMaster(const SeatState& seat, const HandMaster& request, Outbox& out);
    void route(const SeatState& seat, const RouteCall& request, Outbox& out);
    // Rejoin (room_rejoin.cpp)
    void issueTicket(SeatState& seat, Outbox& out);
    void keepSeat(SeatState& seat, const LeaveSeat& request, Outbox& out);
    RoomOutcome reclaim(ConnectionId from, const ReclaimSeat& request, Outbox& out);
    RoomOutcome expire(const ExpireSeats& request, Outbox& out);
    // The seat's removal and its notices, shared by a leave and an expiry.
    void removeSeat(std::vector<SeatState>::iterator it, protocol::LeaveCause cause, Outbox& out);
    // After the master's seat went away: the lowest seat still connected takes the role.
    void passMasterFromAway(Outbox& out);

    SeatState* seatOf(ConnectionId connection);
    SeatState* seatByActor(std::int32_t actor);
    void toAll(Outbox& out, const protocol::ServerMessage& message, ConnectionId except = 0) const;
    void publish(int settledReservations);

    RoomDirectory& directory_;
    std::uint64_t id_;
    std::string name_;
    protocol::RoomOptions options_;
    ConnectionId creator_;
    RoomLimits limits_;
    std::shared_ptr<void> host_;
    std::vector<SeatState> seats_;  // in actor order
    std::int32_t nextActor_ = 1;
    std::int32_t master_ = 0;
    std::deque<KeptCall> kept_;
    bool creatorIn_ = false;
    bool dead_ = false;
};

}  // namespace gr::server
