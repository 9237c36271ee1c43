/*
 * Keeps the index of this node's rooms by version and name, and answers creation, lookup, listing
 * and random matching from it. Each entry holds a copy of its room's state, so a search never
 * touches the room itself; rooms refresh that copy through publish and disappear through remove.
 * One mutex guards the index, and calls to the optional shared directory of all nodes are made
 * with it released. Room names claimed there are queued for release when they are no longer
 * needed.
 */
#include "server/rooms/room_directory.h"

#include <algorithm>

#include <utility>

#include "server/rooms/room.h"

namespace gr::server {

using protocol::ErrorCode;

// Returns the reason for a refusal, or an empty text when the set is within the limits. Rooms use
// it as well, on a player's merged properties.
std::string checkProperties(const protocol::Properties& properties, const RoomLimits& limits) {
    if (properties.size() > limits.maxProperties) return "too many properties";
    for (const auto& [key, value] : properties)
        if (key.empty() || key.size() > limits.maxNameBytes) return "a property name is empty or too long";
    if (protocol::propertiesSize(properties) > limits.maxPropertiesBytes) return "properties too large";
    return {};
}

RoomDirectory::RoomDirectory(RoomLimits limits, std::function<std::shared_ptr<void>()> makeHost)
    : limits_(limits), makeHost_(std::move(makeHost)) {}

RoomDirectory::~RoomDirectory() = default;

void RoomDirectory::share(std::shared_ptr<SharedDirectory> shared) { shared_ = std::move(shared); }

// Without a shared directory the node works alone and there is nobody to tell.
void RoomDirectory::changed() const {
    if (shared_) shared_->changed();
}

// Works in two locked steps with the network claim between them, so everything the first step
// found may have changed by the second and is checked again. A room in the result means success;
// the error code beside it is then only a filler.
RoomDirectory::Found RoomDirectory::create(const std::string& version, const std::string& name,
                                           const protocol::RoomOptions& options, ConnectionId creator) {
    if (name.empty() || name.size() > limits_.maxNameBytes)
        return {nullptr, ErrorCode::InvalidRequest, "the room name is empty or too long"};
    if (options.maxSeats < 0 || options.maxSeats > limits_.maxSeatsPerRoom)
        return {nullptr, ErrorCode::InvalidRequest, "seat count out of range"};
    if (auto why = checkProperties(options.properties, limits_); !why.empty())
        return {nullptr, ErrorCode::InvalidRequest, why};
    if (options.lobbyProperties.size() > limits_.maxProperties)
        return {nullptr, ErrorCode::InvalidRequest, "too many lobby properties"};
    for (const auto& key : options.lobbyProperties)
        if (key.empty() || key.size() > limits_.maxNameBytes)
            return {nullptr, ErrorCode::InvalidRequest, "a lobby property name is empty or too long"};

    protocol::RoomOptions settled = options;
    // Zero asks for as many seats as the server allows. Settling it here means later comparisons
    // with the seat count need no special case.
    if (settled.maxSeats == 0) settled.maxSeats = limits_.maxSeatsPerRoom;
    protocol::Properties listed;
    // A lobby name without a matching property is left out of the listing rather than refused, and
    // a name given twice is listed once.
    for (const auto& key : settled.lobbyProperties)
        if (auto it = settled.properties.find(key); it != settled.properties.end()) listed.insert(*it);
    NameKey key{version, name};
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        // A first look that saves a network claim for a room that cannot be made anyway. It holds
        // nothing: the name stays free for others until the second lock.
        if (entries_.size() >= limits_.maxRooms)
            return {nullptr, ErrorCode::LimitReached, "the server is full of rooms"};
        if (names_.contains(key)) return {nullptr, ErrorCode::NameTaken, "a room of that name exists"};
        id = nextId_++;  // the claim's token: unique on this node, never reused
    }
    // The claim may wait on the network, so it is made outside the lock.
    const std::string token = std::to_string(id);
    bool claimed = false;
    if (shared_) {
        switch (shared_->claim(version, name, token)) {
            case SharedDirectory::ClaimResult::Taken:
                return {nullptr, ErrorCode::NameTaken, "a room of that name exists"};
            case SharedDirectory::ClaimResult::Claimed: claimed = true; break;
            // The room is made all the same and stays unclaimed until markClaimed is called for
            // it.
            case SharedDirectory::ClaimResult::Unreachable: break;  // claimed by the publisher later
        }
    }
    // Made before the second lock is taken, so makeHost_ does not run with the mutex held.
    std::shared_ptr<void> host = makeHost_ ? makeHost_() : nullptr;

    std::lock_guard lock(mutex_);
    // Of two connections creating the same name at once, both can pass the first look, but only
    // one gets past this one. The loser queues any claim it won, since no entry exists whose
    // removal would release it.
    if (names_.contains(key) || entries_.size() >= limits_.maxRooms) {
        // Another connection of this node took the name (or the last room) meanwhile.
        if (claimed) released_.push_back(Shared{id, version, name, token, true});
        return {nullptr, names_.contains(key) ? ErrorCode::NameTaken : ErrorCode::LimitReached,
                names_.contains(key) ? "a room of that name exists" : "the server is full of rooms"};
    }
    // The mutex is held here, so the room's constructor must not call back into the directory.
    auto room = std::make_shared<Room>(*this, id, name, settled, creator, limits_, std::move(host));
    Entry entry;
    entry.id = id;
    entry.version = version;
    entry.name = name;
    entry.room = room;
    entry.properties = settled.properties;
    entry.listed = std::move(listed);
    entry.maxSeats = settled.maxSeats;
    entry.state = {0, settled.open, settled.visible};
    entry.token = token;
    entry.claimed = claimed;
    entries_.emplace(id, std::move(entry));
    // Both maps change under the same lock. Lookups rely on that: an id found by name always has
    // its entry.
    names_.emplace(std::move(key), id);
    return {room, ErrorCode::Other, {}};
}

// A name held on this node is decided here, even when its entry is not live yet; other nodes are
// asked only about names unknown here, and after the lock is gone.
RoomDirectory::Found RoomDirectory::find(const std::string& version, const std::string& name) const {
    {
        std::lock_guard lock(mutex_);
        auto it = names_.find(NameKey{version, name});
        if (it != names_.end()) {
            const Entry& entry = entries_.at(it->second);
            if (!entry.live) return {nullptr, ErrorCode::RoomNotFound, "no room of that name"};
            return {entry.room, ErrorCode::Other, {}};
        }
    }
    Found none{nullptr, ErrorCode::RoomNotFound, "no room of that name"};
    if (shared_) none.elsewhere = shared_->whereIs(version, name);
    return none;
}

// Rooms of this node come first. For a match on another node, this directory counts no
// reservation.
RoomDirectory::Found RoomDirectory::reserveRandom(const std::string& version, const protocol::Properties& expected,
                                                  int maxSeats) {
    if (auto found = reserveLocal(version, expected, maxSeats); found.room) return found;
    Found none{nullptr, ErrorCode::NoMatchFound, "no open room matches"};
    if (shared_) none.elsewhere = shared_->findOpen(version, expected, maxSeats);
    return none;
}

// Takes the first room that fits and holds a seat in it until the join is settled through publish.
// With 4 seats, 3 taken and none reserved, the first caller gets the room and raises the
// reservations to 1; the next sees 3 + 1 = 4 and moves on.
RoomDirectory::Found RoomDirectory::reserveLocal(const std::string& version, const protocol::Properties& expected,
                                                 int maxSeats) {
    std::lock_guard lock(mutex_);
    for (auto& [id, entry] : entries_) {
        if (!entry.live || !entry.state.open || !entry.state.visible || entry.version != version) continue;
        // A seat count above zero must match exactly; zero or less accepts rooms of any size.
        if (maxSeats > 0 && entry.maxSeats != maxSeats) continue;
        if (entry.state.seats + entry.reserved >= entry.maxSeats) continue;
        if (!matchesExpected(entry.properties, expected)) continue;
        ++entry.reserved;
        return {entry.room, ErrorCode::Other, {}};
    }
    return {nullptr, ErrorCode::NoMatchFound, "no open room matches"};
}

// Properties the room has beyond the expected ones do not matter, so an empty expectation matches
// every room.
bool matchesExpected(const protocol::Properties& properties, const protocol::Properties& expected) {
    for (const auto& [key, value] : expected) {
        auto it = properties.find(key);
        if (it == properties.end() || it->second != value) return false;
    }
    return true;
}

// Full rooms are listed too, unlike in a random match, so a lobby can show them.
std::vector<protocol::RoomListing> RoomDirectory::list(const std::string& version) const {
    std::vector<protocol::RoomListing> rooms;
    std::lock_guard lock(mutex_);
    for (const auto& [id, entry] : entries_) {
        if (!entry.live || !entry.state.open || !entry.state.visible || entry.version != version) continue;
        // Checked after the filter, so closed, hidden or other versions' rooms do not use up
        // places in the list.
        if (rooms.size() >= limits_.maxListedRooms) break;
        rooms.push_back({entry.name, entry.state.seats, entry.maxSeats, entry.state.open, entry.listed});
    }
    return rooms;
}

std::size_t RoomDirectory::roomCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// The first publish makes the entry live, which find, list and random matching all require. State
// and reservations change under one lock, so a search never sees a joiner counted twice or not at
// all. A room already removed is ignored.
void RoomDirectory::publish(std::uint64_t roomId, const RoomState& state, int settledReservations) {
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(roomId);
        if (it == entries_.end()) return;
        it->second.state = state;
        it->second.live = true;
        // Stops at zero, because a negative count would make a full room look as if it had space.
        it->second.reserved = std::max(0, it->second.reserved - settledReservations);
    }
    // Called after the lock is released, as in remove, so the shared directory may call back into
    // this one.
    changed();
}

void RoomDirectory::remove(std::uint64_t roomId) {
    // If this is the last reference, the room and its host are destroyed when the function
    // returns, with the mutex already free.
    std::shared_ptr<Room> last;  // released outside the lock
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(roomId);
        if (it == entries_.end()) return;
        Entry& entry = it->second;
        // The name has to go before the entry, since its key is built from the entry's fields.
        names_.erase(NameKey{entry.version, entry.name});
        if (entry.claimed) released_.push_back(Shared{entry.id, entry.version, entry.name, entry.token, true});
        last = std::move(entry.room);
        entries_.erase(it);
    }
    changed();
}

// Closed, hidden and not yet live rooms are included but marked as not open, so their names can
// still be claimed. Reservations count as seats: 3 taken and 1 reserved in a room of 4 shows as
// full to the other nodes.
std::vector<RoomDirectory::Shared> RoomDirectory::sharedRooms() const {
    std::vector<Shared> rooms;
    std::lock_guard lock(mutex_);
    rooms.reserve(entries_.size());
    for (const auto& [id, entry] : entries_) {
        const bool open = entry.live && entry.state.open && entry.state.visible;
        rooms.push_back(Shared{id, entry.version, entry.name, entry.token, entry.claimed, open,
                               entry.state.seats + entry.reserved, entry.maxSeats, entry.properties});
    }
    return rooms;
}

// False means the room went before its claim was recorded. Its removal then queued no release,
// because the entry still counted as unclaimed, so giving the claim back is left to the caller.
bool RoomDirectory::markClaimed(std::uint64_t roomId) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(roomId);
    if (it == entries_.end()) return false;
    it->second.claimed = true;
    return true;
}

// Empties the queue as it reads it, so each release is handed out once; a caller that fails to
// carry one out has to remember it itself.
std::vector<RoomDirectory::Shared> RoomDirectory::takeReleased() {
    std::lock_guard lock(mutex_);
    return std::exchange(released_, {});
}

// Nothing takes a deadline back early, not even the room's removal, so a deadline may outlive its
// reason.
void RoomDirectory::keepUntil(std::uint64_t roomId, double deadline) {
    std::lock_guard lock(mutex_);
    keptDeadlines_.emplace(deadline, roomId);
}

// Hands out each due deadline once and each room once per call. With deadlines 10 and 12 for the
// same room and 15 for another, a call at 12 returns the first room once and leaves 15 waiting.
// The rooms are returned rather than expired here, because expiring seats publishes to this
// directory and needs the mutex.
std::vector<std::shared_ptr<Room>> RoomDirectory::dueKeptSeats(double now) {
    std::vector<std::shared_ptr<Room>> due;
    std::lock_guard lock(mutex_);
    while (!keptDeadlines_.empty() && keptDeadlines_.begin()->first <= now) {
        auto it = entries_.find(keptDeadlines_.begin()->second);
        keptDeadlines_.erase(keptDeadlines_.begin());
        if (it != entries_.end() &&
            std::find(due.begin(), due.end(), it->second.room) == due.end())
            due.push_back(it->second.room);
    }
    return due;
}

}  // namespace gr::server
