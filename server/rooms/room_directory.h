// The one shared, thread-safe piece of the room rules: the registry of room names, the lobby listing and
// the random match. Everything else (Room, RoomPeer) is touched by one caller at a time. Rooms are kept
// apart by version string: a name, a listing or a random match never crosses versions.
//
// Rooms tell the directory about themselves (publish, remove) from their own strand; connections ask it
// (create, find, reserveRandom, list) from theirs. Every call takes the directory's one lock briefly.
//
// Beside other room nodes (share()), names are claimed in the shared directory too, and a room this node
// does not hold is looked up there: the answer then names the node that holds it (Found::elsewhere).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/messages.h"
#include "server/rooms/outbox.h"
#include "server/rooms/room_limits.h"
#include "server/rooms/shared_directory.h"

namespace gr::server {

class Room;

// What a room publishes about itself after every change of seats or flags.
struct RoomState {
    int seats = 0;
    bool open = true;
    bool visible = true;
};

class RoomDirectory {
public:
    // `makeHost` (optional) gives every new room the server's per-room data (its strand), readable through
    // Room::host() from any thread.
    explicit RoomDirectory(RoomLimits limits = {}, std::function<std::shared_ptr<void>()> makeHost = {});
    RoomDirectory(const RoomDirectory&) = delete;
    RoomDirectory& operator=(const RoomDirectory&) = delete;
    ~RoomDirectory();

    struct Found {
        std::shared_ptr<Room> room;  // null on failure
        protocol::ErrorCode error = protocol::ErrorCode::Other;
        std::string why;
        std::string elsewhere{};  // without a room: the address of the node that holds one, if another does
    };

    // Set once, before the first connection: the directory shared with other nodes.
    void share(std::shared_ptr<SharedDirectory> shared);

    // Registers a new, empty room awaiting its creator's join (Room::join with creator set). Fails with
    // NameTaken (here or on another node), InvalidRequest (name, seats, properties out of bounds) or
    // LimitReached. With the shared directory unreachable the room is made here and its name claimed there
    // once it answers again.
    Found create(const std::string& version, const std::string& name, const protocol::RoomOptions& options,
                 ConnectionId creator);
    // A room by name, once its creator is in. Fails with RoomNotFound; a full or closed room is found (the
    // room itself refuses the join, so the answer is never stale). Another node's room: RoomNotFound with
    // `elsewhere` set.
    Found find(const std::string& version, const std::string& name) const;
    // The oldest open, visible room with a free seat whose properties include every expected one and, when
    // maxSeats > 0, whose seat count equals it. Reserves a seat for the caller until the room settles the
    // join (joins reserved this way must pass reserved = true). Fails with NoMatchFound; when only another
    // node has such a room, NoMatchFound with `elsewhere` set (nothing is reserved there).
    Found reserveRandom(const std::string& version, const protocol::Properties& expected, int maxSeats);
    // The open, visible rooms of that version with their listed properties, oldest first, at most
    // maxListedRooms of them.
    std::vector<protocol::RoomListing> list(const std::string& version) const;

    std::size_t roomCount() const;
    const RoomLimits& limits() const { return limits_; }

    // ---- For the shared directory's publisher
    // A room as the other nodes see it.
    struct Shared {
        std::uint64_t id = 0;
        std::string version;
        std::string name;
        std::string token;     // its claim on the name
        bool claimed = false;  // the shared directory has confirmed the claim
        bool open = false;     // open, visible and its creator in: others may send players here
        int seats = 0;         // taken or reserved
        int maxSeats = 0;
        protocol::Properties properties{};
    };
    // Every room of this node, oldest first.
    std::vector<Shared> sharedRooms() const;
    // The claim was confirmed; false when the room has gone meanwhile (the caller releases the claim).
    bool markClaimed(std::uint64_t roomId);
    // Rooms gone since the last call, with their confirmed claims to release.
    std::vector<Shared> takeReleased();

    // ---- Called by rooms
    void publish(std::uint64_t roomId, const RoomState& state, int settledReservations);
    void remove(std::uint64_t roomId);
    // A room keeps a seat for its player until `deadline`; dueKeptSeats hands each such room out once when
    // its time has come, to be sent ExpireSeats on its strand (by whichever connection's tick asks first).
    void keepUntil(std::uint64_t roomId, double deadline);
    std::vector<std::shared_ptr<Room>> dueKeptSeats(double now);

private:
    struct Entry {
        std::uint64_t id = 0;
        std::string version;
        std::string name;
        std::shared_ptr<Room> room;
        protocol::Properties properties;
        protocol::Properties listed;  // the lobby properties
        int maxSeats = 0;
        int reserved = 0;
        RoomState state;
        bool live = false;  // the creator is in
        std::string token;
        bool claimed = false;
    };
    void changed() const;
    Found reserveLocal(const std::string& version, const protocol::Properties& expected, int maxSeats);
    using NameKey = std::pair<std::string, std::string>;  // (version, name)

    RoomLimits limits_;
    std::function<std::shared_ptr<void>()> makeHost_;
    mutable std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Entry> entries_;   // by id: oldest first
    std::map<NameKey, std::uint64_t> names_;
    std::multimap<double, std::uint64_t> keptDeadlines_;
    std::shared_ptr<SharedDirectory> shared_;
    std::vector<Shared> released_;
};

// Whether every expected property is among the room's with the same value (random join's rule).
bool matchesExpected(const protocol::Properties& properties, const protocol::Properties& expected);

// Checks a property set against the limits; empty when fine, otherwise why not.
std::string checkProperties(const protocol::Properties& properties, const RoomLimits& limits);

}  // namespace gr::server
