// The room directory shared by several room nodes, on Redis. Each node keeps its own rooms in its
// RoomDirectory; this publishes them for the others and answers the lookups the room rules make:
//
//   <prefix>node:<id>        the node's client address, expiring unless its heartbeat renews it
//   <prefix>nodes            the ids of the nodes (dead ones are pruned by whoever notices)
//   <prefix>open:<id>        its open, visible rooms with properties and seats, expiring with the node
//   <prefix>name:<v>:<name>  "<id>|<token>": the room of that name (per version) and the node holding it
//
// A node id is the node's name and a random part, so a node started again under its name never inherits
// the claims of its killed predecessor. A claim held by a node whose heartbeat has expired counts as free,
// so a node claims names only once its own heartbeat is in Redis (before that a room is made here and
// its name claimed by the first publishing round, as when Redis is away).
// With Redis away the node serves its own rooms, lookups answer nothing, and everything is published again
// when Redis answers (names claimed while it was away are claimed then).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "server/cluster/cluster_settings.h"
#include "server/cluster/redis_link.h"
#include "server/rooms/room_directory.h"
#include "server/rooms/shared_directory.h"

namespace gr::server::cluster {

class ClusterDirectory final : public SharedDirectory {
public:
    ClusterDirectory(ClusterSettings settings, Logger& log);
    ~ClusterDirectory() override;  // stops
    ClusterDirectory(const ClusterDirectory&) = delete;
    ClusterDirectory& operator=(const ClusterDirectory&) = delete;

    // Starts publishing `rooms` with this node's client address: the first round at once, then on every
    // change and heartbeat. The directory must outlive stop().
    void start(RoomDirectory& rooms, std::string address);
    // Names the rooms and address without starting the thread (publishNow then publishes by hand).
    void attach(RoomDirectory& rooms, std::string address);
    // Stops publishing and takes this node's entries out of Redis (its rooms end with it).
    void stop();

    const std::string& nodeId() const { return nodeId_; }
    const std::string& address() const { return address_; }
    // One publishing round now, on the caller's thread (tests); false when Redis did not answer.
    bool publishNow();

    // SharedDirectory
    ClaimResult claim(const std::string& version, const std::string& name, const std::string& token) override;
    std::string whereIs(const std::string& version, const std::string& name) override;
    std::string findOpen(const std::string& version, const protocol::Properties& expected, int maxSeats) override;
    void changed() override;

private:
    void run();
    bool round(bool listingChanged);
    bool heartbeat(bool& lostState);
    void releaseClaims(std::vector<RoomDirectory::Shared> gone);
    void reclaim(const std::vector<RoomDirectory::Shared>& rooms, bool all);
    bool publishListing(const std::vector<RoomDirectory::Shared>& rooms);
    void noteReachable(bool reachable, const std::string& why);
    struct RemoteRoom {
        std::string address;
        std::string version;
        protocol::RoomListing room;  // lobbyProperties: all its properties
    };
    // The other nodes' open rooms, node by node; false when Redis did not answer.
    bool readOpenRooms(std::vector<RemoteRoom>& rooms);

    std::string nameKey(const std::string& version, const std::string& name) const;
    std::string nodeKey(const std::string& id) const;
    std::string openKey(const std::string& id) const;
    std::string holder(const std::string& token) const { return nodeId_ + "|" + token; }

    ClusterSettings settings_;
    Logger& log_;
    std::string nodeId_;
    std::string address_;
    RedisLink lookups_;    // claims and lookups, from the connections' strands
    RedisLink publisher_;  // the publishing thread's own
    RoomDirectory* rooms_ = nullptr;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool dirty_ = true;
    bool stopping_ = false;
    std::thread thread_;
    std::mutex roundMutex_;  // one publishing round at a time (thread or publishNow)
    bool reachable_ = true;  // as last logged
    bool needsFull_ = true;  // everything is published again in the next round
    std::vector<RoomDirectory::Shared> unreleased_;  // claims to release once Redis answers

    std::mutex cacheMutex_;  // held while the cache is read again, so one caller reads for all
    std::chrono::steady_clock::time_point cachedAt_{};
    std::vector<RemoteRoom> openCache_;
};

}  // namespace gr::server::cluster
