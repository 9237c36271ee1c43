// The WebSocket services of the server: each decodes client frames, drives its I/O-free rules on the right
// strand and delivers what the rules answer. Rooms: each connection's RoomPeer on its connection's strand,
// each Room on a strand of its own, one thread-safe RoomDirectory for names and matchmaking. Chat and push:
// their rules are one shared object each, so all their work runs on one strand per service.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "protocol/codec.h"
#include "server/chat/chat_rules.h"
#include "server/net/net_server.h"
#include "server/push/push_rules.h"
#include "server/rooms/room_directory.h"

namespace gr::server::net {

// The open connections of one service by id, for delivering the rules' answers from any strand.
class PeerRegistry {
public:
    void add(const std::shared_ptr<Peer>& peer);
    void remove(ConnectionId id);
    // Encodes each message and queues it on its connection (dropped when that one is gone).
    void deliver(const Outbox& out) const;
    void deliver(ConnectionId to, const protocol::ServerMessage& message) const;

private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<ConnectionId, std::weak_ptr<Peer>> peers_;
};

// Seconds on one steady clock, the time the rules are given.
class ServiceClock {
public:
    double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class RoomEndpoint final : public WsService {
public:
    RoomEndpoint(NetServer& net, RoomLimits limits, std::size_t maxMessageBytes);
    std::unique_ptr<WsSession> open(std::shared_ptr<Peer> peer, const HttpRequest& upgrade) override;
    void refuseFull(Peer& peer) override;
    RoomDirectory& directory() { return directory_; }

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    RoomDirectory& directory_;
};

// Chat or push: rules shared by every connection, run on one strand.
class SharedRulesEndpoint final : public WsService {
public:
    struct Rules {
        std::function<void(ConnectionId, const protocol::ClientMessage&, double now, Outbox&)> receive;
        std::function<void(ConnectionId, Outbox&)> close;
        std::function<void(double now)> tick;  // optional, at most once a second for the whole service
    };
    SharedRulesEndpoint(NetServer& net, Rules rules, std::size_t maxMessageBytes);
    std::unique_ptr<WsSession> open(std::shared_ptr<Peer> peer, const HttpRequest& upgrade) override;
    void refuseFull(Peer& peer) override;
    // Runs work on the rules' strand (what another node told) and delivers what it answers.
    void run(std::function<void(double now, Outbox&)> work);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// A fresh push id nobody can guess: 128 bits from the system's secure random source, in hex.
std::string securePushId();

}  // namespace gr::server::net
