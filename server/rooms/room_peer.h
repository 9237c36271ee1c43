// One connection's side of the room rules: its hello (version string, user id), the lobby, its nick name
// and seat properties, its current room, its survival time and its limits. Touched by one caller at a time
// (the connection's strand). Room work it asks for is handed back as a RoomTask to run on the room's strand.
//
// How a server drives the room rules (the in-process hub does the same on one thread):
//   1. A connection opens: make a RoomPeer(id, directory, now).
//   2. Every frame: decode it (protocol::decodeClientMessage). A frame that does not decode: send
//      Disconnected{ProtocolError} and close the connection (then step 5). Otherwise
//      step = peer.receive(message, now); deliver step.replies; if step.task: run on that room's strand
//        outcome = step.task.room->apply(peer.id(), step.task.request, outbox); deliver outbox;
//      then, back on the connection's strand, peer.settle(step.task.room, outcome).
//   3. Deliver = for each Outgoing, encode the message and queue it on connection `to` (dropped when that
//      connection is gone). Messages from one strand to one connection keep their order.
//   4. Every second or so on the connection's strand: step = peer.tick(now); deliver and run as in 2. When
//      peer.expired(): the reply holds Disconnected{TimedOut}; close the connection after sending it.
//   5. The connection closed (or was closed): step = peer.close(now) and run it as in 2.
//   6. On every tick also run each task of keptSeatExpiries(directory, now) (kept_seats.h) on its room's
//      strand: seats kept for players who did not come back in time leave then.
//   The directory is shared by all strands; rooms are reached only through the tasks (the room's host()
//   carries the server's strand for it) and must not outlive the directory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/messages.h"
#include "server/rooms/outbox.h"
#include "server/rooms/room.h"
#include "server/rooms/room_directory.h"

namespace gr::server {

struct RoomTask {
    std::shared_ptr<Room> room;
    RoomRequest request;
};

// The rooms whose kept seats are due, each with its ExpireSeats request.
std::vector<RoomTask> keptSeatExpiries(RoomDirectory& directory, double now);

struct PeerStep {
    Outbox replies;                 // to this connection
    std::optional<RoomTask> task;   // then this, on the room's strand
    bool closeConnection = false;   // after the replies are sent
};

class RoomPeer;

// Runs a step on one thread: its replies, then its room task, settled at once. For a driver without
// strands (the in-process hub, tools); appends everything to deliver to `out`, in order.
void runInline(RoomPeer& peer, PeerStep step, Outbox& out);

class RoomPeer {
public:
    RoomPeer(ConnectionId id, RoomDirectory& directory, double now);

    ConnectionId id() const { return id_; }
    // Room, lobby and connection messages; chat and push messages are not this class's (they get an
    // InvalidRequest failure).
    PeerStep receive(const protocol::ClientMessage& message, double now);
    // The room's answer to a task of this peer.
    void settle(const std::shared_ptr<Room>& room, const RoomOutcome& outcome);
    // The survival check: when the connection has been silent longer than its survival time, the seat
    // leaves (TimedOut) and the connection is told and closed.
    PeerStep tick(double now);
    // The connection is gone: its seat leaves (Disconnected), or is kept for the survival time when the
    // connection broke rather than said goodbye (the player may come back with RejoinRoom).
    PeerStep close(double now);

    bool greeted() const { return greeted_; }
    bool inLobby() const { return inLobby_; }
    const std::shared_ptr<Room>& room() const { return room_; }
    const std::string& userId() const { return userId_; }
    const std::string& version() const { return version_; }
    double survivalSeconds() const { return survival_; }
    bool expired(double now) const { return now - lastHeard_ > survival_; }

private:
    PeerStep hello(const protocol::Hello& message);
    PeerStep joinRandom(const protocol::JoinRandomRoom& message);
    PeerStep create(const protocol::CreateRoom& message, double now);
    PeerStep joinByName(const protocol::JoinRoom& message);
    PeerStep call(const protocol::SendCall& message, double now);
    PeerStep setProperties(const protocol::SetPlayerProperties& message);
    PeerStep setNick(const protocol::SetNickName& message);
    PeerStep setSurvival(const protocol::SetSurvivalTime& message);
    PeerStep rejoin(const protocol::RejoinRoom& message, double now);
    PeerStep enter(std::shared_ptr<Room> room, protocol::Operation operation, bool reserved, bool creator);
    PeerStep toRoom(protocol::Operation operation, RoomRequest request);
    PeerStep refuse(protocol::Operation operation, protocol::ErrorCode code, std::string why) const;
    // A failed lookup: the refusal, or where the room is when another node holds it.
    PeerStep notHere(protocol::Operation operation, const RoomDirectory::Found& found) const;
    bool nameFits(const std::string& name) const;

    ConnectionId id_;
    RoomDirectory& directory_;
    const RoomLimits& limits_;
    bool greeted_ = false;
    bool closed_ = false;
    std::string version_;
    std::string userId_;
    std::string nickName_;
    protocol::Properties properties_;
    bool inLobby_ = false;
    std::shared_ptr<Room> room_;  // the room it is in or joining
    bool keepSeat_ = false;
    double survival_;
    double lastHeard_;
    RateLimit messages_;
    RateLimit calls_;
    RateLimit creates_;
};

}  // namespace gr::server
