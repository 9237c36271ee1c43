// What the rules tests share: connections driven through the room rules on one thread, a two-seat room's
// options, and the messages an outbox holds for one connection.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/rooms/room.h"
#include "server/rooms/room_directory.h"
#include "server/rooms/room_peer.h"

namespace gr::server::testing {

template <typename M>
std::vector<M> to(const Outbox& out, ConnectionId id) {
    std::vector<M> list;
    for (const auto& o : out)
        if (o.to == id)
            if (const auto* m = std::get_if<M>(&o.message)) list.push_back(*m);
    return list;
}

inline protocol::RoomOptions twoSeats() {
    protocol::RoomOptions o;
    o.maxSeats = 2;
    o.properties = {{"RT", std::string("knock")}};
    return o;
}

struct RulesRig {
    RoomDirectory directory;
    std::vector<std::unique_ptr<RoomPeer>> peers;

    // A new connection that has said hello as `user`.
    RoomPeer& peer(const std::string& user, const std::string& version = "v1") {
        peers.push_back(std::make_unique<RoomPeer>(peers.size() + 1, directory, 0.0));
        run(*peers.back(), protocol::Hello{protocol::kProtocolRevision, version, user, user});
        return *peers.back();
    }
    // Runs a message through one peer to the end, on one thread.
    Outbox run(RoomPeer& p, const protocol::ClientMessage& m, double now = 0) {
        Outbox out;
        runInline(p, p.receive(m, now), out);
        return out;
    }
};

}  // namespace gr::server::testing
