/*
 * Lets several nodes share their rooms through Redis, where each room name is claimed by one node
 * and each node lists its open rooms under a key of its own. A background thread calls round() on
 * every heartbeat and soon after changed(); a round renews the node key, releases names of ended
 * rooms, claims names still unclaimed and rewrites the listing when needed. claim(), whereIs() and
 * findOpen() answer lookups over a separate link. Everything hangs on the expiring node key: once
 * it is gone, the node's claims count as free and its listing is ignored. The room directory must
 * be attached before a round can do anything.
 */
#include "server/cluster/cluster_directory.h"

#include <algorithm>
#include <map>
#include <random>

#include "protocol/codec.h"

namespace gr::server::cluster {

namespace {

// Takes the name unless a live node other than the caller's claim holds it; -1 while the caller's own
// heartbeat is not in Redis (its claim would count as free). KEYS[1]: the name's key; KEYS[2]: the
// caller's node key; ARGV[1]: the caller's holder value; ARGV[2]: the prefix of node keys.
constexpr const char* kClaimScript = R"(
if redis.call('EXISTS', KEYS[2]) == 0 then return -1 end
local holder = redis.call('GET', KEYS[1])
if holder and holder ~= ARGV[1] then
  local node = string.match(holder, '^(.*)|')
  if node and redis.call('EXISTS', ARGV[2] .. node) == 1 then return 0 end
end
redis.call('SET', KEYS[1], ARGV[1])
return 1
)";

// Deletes the name only while it is still this claim (a newer room of the name keeps its own).
constexpr const char* kReleaseScript = R"(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
)";

// Rooms per listing value: within the codec's item limit, well within its frame limit.
constexpr std::size_t kRoomsPerChunk = 100;
// Stands between version and chunk number in a listing's field name. The reader cuts at the last
// one, so a version containing this character still comes out whole.
constexpr char kChunkSeparator = '\x1f';

protocol::DecodeLimits listingLimits() {
    protocol::DecodeLimits limits;
    limits.maxFrameBytes = 1 << 20;
    return limits;
}

// Eight hex digits make the node id differ from one start to the next, so a restarted node does
// not take claims of its former run for its own.
std::string randomSuffix() {
    std::random_device device;
    std::uniform_int_distribution<int> hex(0, 15);
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix.push_back("0123456789abcdef"[hex(device)]);
    return suffix;
}

RedisLink::Options linkOptions(const ClusterSettings& settings) {
    return RedisLink::Options{settings.redis, settings.redisTimeout, settings.redisTimeout,
                              std::chrono::milliseconds(500)};
}

std::string millis(std::chrono::milliseconds ms) { return std::to_string(ms.count()); }

}  // namespace

// With the dash and the eight-digit suffix, a 32-character name gives a node id of 41 characters.
std::optional<std::string> checkNodeName(const std::string& name) {
    if (name.empty() || name.size() > 32) return "a node name has 1 to 32 characters";
    for (const char c : name) {
        const bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        if (!fine) return "a node name has only letters, digits, '-', '_' and '.'";
    }
    return std::nullopt;
}

ClusterDirectory::ClusterDirectory(ClusterSettings settings, Logger& log)
    : settings_(std::move(settings)),
      log_(log),
      nodeId_(settings_.node + "-" + randomSuffix()),
      lookups_(linkOptions(settings_)),
      publisher_(linkOptions(settings_)) {}

ClusterDirectory::~ClusterDirectory() { stop(); }

// Version "1" with name "2:x" and version "1:2" with name "x" would both end in "1:2:x"; with the
// length they end in "1:1:2:x" and "3:1:2:x".
std::string ClusterDirectory::nameKey(const std::string& version, const std::string& name) const {
    // The version's length first, so no version and name pair can spell another's key.
    return settings_.keyPrefix + "name:" + std::to_string(version.size()) + ":" + version + ":" + name;
}
std::string ClusterDirectory::nodeKey(const std::string& id) const { return settings_.keyPrefix + "node:" + id; }
std::string ClusterDirectory::openKey(const std::string& id) const { return settings_.keyPrefix + "open:" + id; }

// Keeps a pointer, so the room directory must stay alive through the last round and through
// stop().
void ClusterDirectory::attach(RoomDirectory& rooms, std::string address) {
    rooms_ = &rooms;
    address_ = std::move(address);
}

void ClusterDirectory::start(RoomDirectory& rooms, std::string address) {
    if (thread_.joinable()) return;
    attach(rooms, std::move(address));
    log_.log("room node " + nodeId_ + " at " + address_ + " shares its rooms through Redis at " +
             settings_.redis.text());
    // The heartbeat goes in before the thread, so claims made from now on count.
    if (!round(true)) changed();
    thread_ = std::thread([this] { run(); });
}

// Does nothing when the thread was never started or a stop has already begun. Entries published
// with attach() and publishNow() alone are therefore left to lapse with the node key.
void ClusterDirectory::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !thread_.joinable()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined without the lock, because run() has to take mutex_ again before it can see stopping_.
    thread_.join();
    // This node's rooms end with it: its entries go at once rather than when they expire.
    std::vector<RedisCommand> commands = {{"DEL", nodeKey(nodeId_)},
                                          {"DEL", openKey(nodeId_)},
                                          {"SREM", settings_.keyPrefix + "nodes", nodeId_}};
    // The release script compares the holder value, so a name that another node has taken
    // meanwhile stays with that node.
    for (const auto& room : rooms_->sharedRooms())
        if (room.claimed) commands.push_back({"EVAL", kReleaseScript, "1", nameKey(room.version, room.name),
                                              holder(room.token)});
    // The results are not looked at: if Redis is away, the node key expires by itself and the
    // names then count as free.
    publisher_.pipeline(commands);
}

// Does no Redis work itself, only sets a flag and wakes the thread. While the flag is set, further
// calls return at once, since one publication will cover them.
void ClusterDirectory::changed() {
    {
        std::lock_guard lock(mutex_);
        if (dirty_) return;
        dirty_ = true;
    }
    wake_.notify_all();
}

// Holds mutex_ except during round(), so changed() and stop() never wait for Redis.
void ClusterDirectory::run() {
    auto nextBeat = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_until(lock, nextBeat, [this] { return stopping_ || dirty_; });
        if (stopping_) break;
        if (dirty_) {
            // A burst of changes (a room filling up) goes out as one publication.
            wake_.wait_for(lock, settings_.gather, [this] { return stopping_; });
            if (stopping_) break;
        }
        // The flag is cleared before the round, so a change that arrives during it sets the flag
        // again and gets its own publication.
        const bool listingChanged = std::exchange(dirty_, false);
        lock.unlock();
        const bool ok = round(listingChanged);
        lock.lock();
        if (!ok) dirty_ = dirty_ || listingChanged;  // published again once Redis answers
        const auto now = std::chrono::steady_clock::now();
        // Moves on only when the beat was due, so a round caused by a change does not delay the
        // next one. Counting from now means a slow round is followed by one beat, not by a burst
        // of missed ones.
        if (now >= nextBeat) nextBeat = now + settings_.heartbeat;
        // While Redis is away the next try waits for the heartbeat, not for the next change.
        if (!ok) {
            wake_.wait_until(lock, nextBeat, [this] { return stopping_; });
        }
    }
}

// Runs on the caller's thread and blocks on Redis; roundMutex_ keeps it apart from the background
// thread's rounds.
bool ClusterDirectory::publishNow() {
    return round(true);
}

// Logs only when the state flips, so a long outage gives one line and not one per heartbeat.
// Called only within a round, so roundMutex_ guards reachable_.
void ClusterDirectory::noteReachable(bool reachable, const std::string& why) {
    if (reachable == reachable_) return;
    reachable_ = reachable;
    if (!reachable) {
        log_.log("shared room directory unreachable (" + why + "); serving this node's rooms alone");
    } else {
        log_.log("shared room directory reachable again; publishing this node's rooms");
    }
}

bool ClusterDirectory::heartbeat(bool& lostState) {
    // GET gives the old value: none means Redis lost this node's entries (restarted, flushed, expired).
    auto results = publisher_.pipeline({{"SET", nodeKey(nodeId_), address_, "PX", millis(settings_.expiry), "GET"},
                                        {"SADD", settings_.keyPrefix + "nodes", nodeId_},
                                        {"PEXPIRE", openKey(nodeId_), millis(settings_.expiry)}});
    // The third result is left out on purpose: a node without open rooms has no listing key, and
    // there is nothing to extend.
    if (!results[0].ok() || !results[1].ok()) {
        noteReachable(false, results[0].error.empty() ? results[1].error : results[0].error);
        return false;
    }
    noteReachable(true, {});
    lostState = results[0].reply->isNil();
    return true;
}

// Returns false when the node key or the listing could not be written. needsFull_ then makes the
// next round claim every name again and publish the listing even if nothing changed.
bool ClusterDirectory::round(bool listingChanged) {
    if (rooms_ == nullptr) return false;
    std::lock_guard roundLock(roundMutex_);
    bool lostState = false;
    // Fails before takeReleased() is called, so the ended rooms stay queued in the room directory
    // for a later round.
    if (!heartbeat(lostState)) {
        needsFull_ = true;
        return false;
    }
    const bool full = needsFull_ || lostState;
    // These rooms now exist only in this list, so a release that fails must go into unreleased_ or
    // its name is never given back.
    auto gone = rooms_->takeReleased();
    gone.insert(gone.end(), unreleased_.begin(), unreleased_.end());
    unreleased_.clear();
    // Releases go before claims: an old claim of this live node carries another token, and the
    // script would answer "taken" for a new room of the same name.
    releaseClaims(std::move(gone));
    const auto rooms = rooms_->sharedRooms();
    reclaim(rooms, full);
    if ((listingChanged || full) && !publishListing(rooms)) {
        needsFull_ = true;
        return false;
    }
    needsFull_ = false;
    return true;
}

void ClusterDirectory::releaseClaims(std::vector<RoomDirectory::Shared> gone) {
    if (gone.empty()) return;
    std::vector<RedisCommand> commands;
    for (const auto& room : gone)
        commands.push_back({"EVAL", kReleaseScript, "1", nameKey(room.version, room.name), holder(room.token)});
    // Replies come in the order of the commands, so results[i] belongs to gone[i]. A reply of 0,
    // where the name was no longer this claim's, is also settled.
    const auto results = publisher_.pipeline(commands);
    for (std::size_t i = 0; i < gone.size(); ++i)
        if (!results[i].ok()) unreleased_.push_back(gone[i]);
}

void ClusterDirectory::reclaim(const std::vector<RoomDirectory::Shared>& rooms, bool all) {
    std::vector<const RoomDirectory::Shared*> wanted;
    std::vector<RedisCommand> commands;
    for (const auto& room : rooms) {
        // In a full round names already marked as claimed are sent too, since Redis may have lost
        // them. Claiming again with the same holder value just sets it once more.
        if (room.claimed && !all) continue;
        wanted.push_back(&room);
        commands.push_back({"EVAL", kClaimScript, "2", nameKey(room.version, room.name), nodeKey(nodeId_),
                            holder(room.token), nodeKey("")});
    }
    if (commands.empty()) return;
    const auto results = publisher_.pipeline(commands);
    // wanted and results run in parallel; rooms skipped above are in neither.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto& room = *wanted[i];
        if (!results[i].ok() || results[i].reply->integer < 0) continue;  // tried again in the next full round
        if (results[i].reply->integer == 0)
            log_.log("room name \"" + room.name + "\" was taken by another node while Redis was away or lost "
                     "its data; the room here stays reachable from this node only");
        // Settled either way: a lost name is not fought over every round.
        if (!rooms_->markClaimed(room.id) && results[i].reply->integer == 1)
            unreleased_.push_back(room);  // the room ended while its name was being claimed
    }
}

bool ClusterDirectory::publishListing(const std::vector<RoomDirectory::Shared>& rooms) {
    // One value per (version, chunk): the rooms as a RoomList, with every property (matching needs them all).
    std::map<std::string, std::vector<protocol::RoomListing>> byVersion;
    for (const auto& room : rooms) {
        // Full rooms are left out, since nobody could be sent to them.
        if (!room.open || room.seats >= room.maxSeats) continue;
        byVersion[room.version].push_back({room.name, room.seats, room.maxSeats, true, room.properties});
    }
    RedisCommand hset = {"HSET", openKey(nodeId_)};
    for (const auto& [version, listings] : byVersion) {
        // 250 rooms of one version become chunks 0, 1 and 2 with 100, 100 and 50 rooms.
        for (std::size_t start = 0, chunk = 0; start < listings.size(); start += kRoomsPerChunk, ++chunk) {
            const auto end = std::min(listings.size(), start + kRoomsPerChunk);
            protocol::RoomList list{{listings.begin() + static_cast<std::ptrdiff_t>(start),
                                     listings.begin() + static_cast<std::ptrdiff_t>(end)}};
            hset.push_back(version + kChunkSeparator + std::to_string(chunk));
            hset.push_back(protocol::encode(protocol::ServerMessage{std::move(list)}));
        }
    }
    // The transaction keeps readers from seeing the moment between delete and write. The delete is
    // needed because a shorter list would otherwise leave old higher chunks behind.
    std::vector<RedisCommand> commands = {{"MULTI"}, {"DEL", openKey(nodeId_)}};
    // Two entries mean that no room was added. HSET without fields is an error, so only the delete
    // is sent and the node has no listing.
    if (hset.size() > 2) {
        commands.push_back(std::move(hset));
        commands.push_back({"PEXPIRE", openKey(nodeId_), millis(settings_.expiry)});
    }
    commands.push_back({"EXEC"});
    const auto results = publisher_.pipeline(commands);
    // EXEC answers with an array only when the transaction ran; a refused one gives an error or
    // nil.
    const bool ok = results.back().ok() && results.back().reply->type == RedisReply::Type::Array;
    if (!ok) noteReachable(false, results.back().error);
    return ok;
}

SharedDirectory::ClaimResult ClusterDirectory::claim(const std::string& version, const std::string& name,
                                                     const std::string& token) {
    // Redis runs a script as one step, so two nodes asking for the same name at the same time
    // cannot both get it.
    const auto result = lookups_.run(
        {"EVAL", kClaimScript, "2", nameKey(version, name), nodeKey(nodeId_), holder(token), nodeKey("")});
    // -1 means this node's own key is missing. A claim made then would count as free for others,
    // so it is reported like an unreachable Redis.
    if (!result.ok() || result.reply->integer < 0) return ClaimResult::Unreachable;
    return result.reply->integer == 1 ? ClaimResult::Claimed : ClaimResult::Taken;
}

// Gives the address of another live node that holds the name. Empty stands for several cases
// alike: name free, held here, holder dead, or Redis not answering.
std::string ClusterDirectory::whereIs(const std::string& version, const std::string& name) {
    const auto held = lookups_.run({"GET", nameKey(version, name)});
    if (!held.ok() || held.reply->type != RedisReply::Type::String) return {};
    // Cuts at the last bar, as the greedy match in the claim script does, so the part behind it
    // must not contain one.
    const auto bar = held.reply->text.rfind('|');
    if (bar == std::string::npos) return {};
    const std::string node = held.reply->text.substr(0, bar);
    if (node == nodeId_) return {};
    const auto address = lookups_.run({"GET", nodeKey(node)});
    if (!address.ok() || address.reply->type != RedisReply::Type::String) return {};  // that node has died
    return address.reply->text;
}

// False means Redis failed, and rooms may then be partly filled; the caller has to discard it.
bool ClusterDirectory::readOpenRooms(std::vector<RemoteRoom>& rooms) {
    const auto members = lookups_.run({"SMEMBERS", settings_.keyPrefix + "nodes"});
    if (!members.ok() || members.reply->type != RedisReply::Type::Array) return false;
    std::vector<std::string> others;
    for (const auto& member : members.reply->elements)
        if (member.text != nodeId_) others.push_back(member.text);
    // A Redis set has no fixed order; sorting gives the nodes a stable one, and with it the order
    // in which findOpen() tries them.
    std::sort(others.begin(), others.end());
    if (others.empty()) return true;
    std::vector<RedisCommand> commands;
    for (const auto& node : others) {
        commands.push_back({"GET", nodeKey(node)});
        commands.push_back({"HGETALL", openKey(node)});
    }
    const auto results = lookups_.pipeline(commands);
    std::vector<RedisCommand> prune;
    const auto limits = listingLimits();
    for (std::size_t i = 0; i < others.size(); ++i) {
        // Two commands were sent per node, so node 3 has its address at 6 and its listing at 7.
        const auto& address = results[2 * i];
        const auto& listing = results[2 * i + 1];
        if (!address.ok() || !listing.ok()) return false;
        if (address.reply->type != RedisReply::Type::String) {
            // If that node is alive after all, its next heartbeat adds it to the set again.
            prune.push_back({"SREM", settings_.keyPrefix + "nodes", others[i]});  // its heartbeat has expired
            continue;
        }
        const auto& fields = listing.reply->elements;
        // HGETALL answers with field and value in turn, hence the steps of two; the bound leaves
        // out a field without a value.
        for (std::size_t f = 0; f + 1 < fields.size(); f += 2) {
            const auto& field = fields[f].text;
            const auto cut = field.rfind(kChunkSeparator);
            if (cut == std::string::npos) continue;
            auto decoded = protocol::decodeServerMessage(fields[f + 1].text, limits);
            if (!decoded) continue;  // not ours to read; the other rooms still count
            const auto* list = std::get_if<protocol::RoomList>(&decoded.value());
            if (list == nullptr) continue;
            for (const auto& room : list->rooms) rooms.push_back({address.reply->text, field.substr(0, cut), room});
        }
    }
    if (!prune.empty()) lookups_.pipeline(prune);
    return true;
}

std::string ClusterDirectory::findOpen(const std::string& version, const protocol::Properties& expected,
                                       int maxSeats) {
    // Held during the Redis read too, so callers that arrive together wait for one read and share
    // its result.
    std::lock_guard lock(cacheMutex_);
    const auto now = std::chrono::steady_clock::now();
    if (now - cachedAt_ >= settings_.openRoomsCache) {
        openCache_.clear();
        // A failed read is cached as an empty list, so while Redis is away it is asked once per
        // cache period, not on every call.
        if (!readOpenRooms(openCache_)) openCache_.clear();
        cachedAt_ = now;
    }
    for (const auto& remote : openCache_) {
        const auto& room = remote.room;
        if (remote.version != version) continue;
        // A maxSeats of 0 or less accepts rooms of any size.
        if (maxSeats > 0 && room.maxSeats != maxSeats) continue;
        if (room.seatCount >= room.maxSeats) continue;
        if (!matchesExpected(room.lobbyProperties, expected)) continue;
        // The first match wins. The entry can be as old as the cache period, so the room may have
        // filled or closed since.
        return remote.address;
    }
    return {};
}

}  // namespace gr::server::cluster
