// How one room node joins the others: where the shared directory (Redis) is, this node's name, and the
// address clients reach it at. Without these settings a server is a node alone and needs no Redis.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "server/cluster/redis_link.h"

namespace gr::server::cluster {

struct ClusterSettings {
    RedisAddress redis;
    std::string node;       // this node's name among the others (checkNodeName)
    std::string advertise;  // "HOST:PORT" clients reach this node at; empty: the listening address and port
    std::chrono::milliseconds heartbeat{1000};  // how often the node says it is alive
    std::chrono::milliseconds expiry{3000};     // a node silent this long drops out with its rooms
    std::chrono::milliseconds gather{20};       // changes gathered this long before they are published
    std::chrono::milliseconds redisTimeout{300};  // connect and command timeout of every Redis call
    // Other nodes' open rooms are read at most this often for random joins (the node a player is sent to
    // checks the seat itself, so a listing this old costs at most a move).
    std::chrono::milliseconds openRoomsCache{100};
    std::string keyPrefix = "gr:";
};

// Letters, digits, '-', '_' and '.', 1 to 32 of them; the reason otherwise.
std::optional<std::string> checkNodeName(const std::string& name);

}  // namespace gr::server::cluster
