// What a room directory shared by several room nodes offers this node's RoomDirectory: the names every
// node's rooms hold and the open rooms of the other nodes. The node's own rooms stay in its RoomDirectory;
// the shared one only learns of them (and an implementation publishes them on its own time, see
// server/cluster/cluster_directory.h). Calls come from any strand and may wait briefly on the network;
// an unreachable store answers Unreachable / nothing, never blocks a node's own rooms.
#pragma once

#include <string>

#include "protocol/messages.h"

namespace gr::server {

class SharedDirectory {
public:
    virtual ~SharedDirectory() = default;

    enum class ClaimResult { Claimed, Taken, Unreachable };
    // Claims the name for this node under `token` (unique per room), atomically: two nodes never both get
    // one name. A name held by a node that has stopped answering counts as free.
    virtual ClaimResult claim(const std::string& version, const std::string& name, const std::string& token) = 0;
    // The address of the other node holding the room of that name; empty when none does (or the store is
    // unreachable, or this node holds it).
    virtual std::string whereIs(const std::string& version, const std::string& name) = 0;
    // The address of another node with an open, visible room of that version with a free seat whose
    // properties include every expected one and, when maxSeats > 0, whose seat count equals it; empty when
    // none (or unreachable).
    virtual std::string findOpen(const std::string& version, const protocol::Properties& expected, int maxSeats) = 0;
    // This node's rooms changed (created, seats, flags, gone): the implementation republishes them soon.
    virtual void changed() = 0;
};

}  // namespace gr::server
