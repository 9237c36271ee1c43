/*
 * Joins WebSocket connections to the room, chat and push rules. A session decodes each frame,
 * hands the message to its rules and sends the resulting Outbox through a PeerRegistry, which
 * finds connections by id. Room sessions keep a RoomPeer of their own and post room work to the
 * room's strand, with joins and leaves reported back to the connection's strand. Chat and push
 * sessions post their work to one strand per service. Sessions and posted tasks share ownership of
 * the endpoint's Shared state, so it outlives whichever of them finishes first.
 */
#include "server/net/endpoints.h"

#include <openssl/rand.h>

#include <mutex>
#include <stdexcept>
#include <utility>

#include "server/net/ws_frame.h"
#include "server/rooms/room.h"
#include "server/rooms/room_peer.h"

namespace gr::server::net {
namespace {

// Sends straight to the peer: a refused connection gets no session, and it is the session's
// constructor that registers a peer, so a lookup by id would find nothing.
void tellFullAndClose(Peer& peer) {
    peer.send(protocol::encode(
        protocol::ServerMessage{protocol::Disconnected{protocol::DisconnectCause::ServerFull, "too many connections"}}));
    peer.close(WsClose::TryAgainLater, "too many connections");
}

// A frame that does not decode ends its connection, with the reason in both the protocol and the close.
void refuseMalformed(const PeerRegistry& peers, Peer& peer, const std::string& why) {
    // The message must be queued before the close, because WebSocket allows no data frames after a
    // Close frame.
    peers.deliver(peer.id(), protocol::Disconnected{protocol::DisconnectCause::ProtocolError, "malformed message: " + why});
    peer.close(WsClose::InvalidPayload, "malformed message: " + why);
}

void tellStopping(const PeerRegistry& peers, const Peer& peer) {
    peers.deliver(peer.id(), protocol::Disconnected{protocol::DisconnectCause::ServerShutdown, "server stopping"});
}

void tellRateLimited(const PeerRegistry& peers, const Peer& peer) {
    peers.deliver(peer.id(), protocol::Failure{protocol::Operation::Other, protocol::ErrorCode::RateLimited,
                                               "too many messages per second"});
}

protocol::DecodeLimits limitsFor(std::size_t maxMessageBytes) {
    protocol::DecodeLimits limits;
    limits.maxFrameBytes = maxMessageBytes;
    return limits;
}

}  // namespace

// ---- PeerRegistry

void PeerRegistry::add(const std::shared_ptr<Peer>& peer) {
    std::unique_lock lock(mutex_);
    // Held weakly, so being registered does not keep a connection alive.
    peers_[peer->id()] = peer;
}

void PeerRegistry::remove(ConnectionId id) {
    std::unique_lock lock(mutex_);
    peers_.erase(id);
}

void PeerRegistry::deliver(ConnectionId to, const protocol::ServerMessage& message) const {
    std::shared_ptr<Peer> peer;
    {
        // The lock covers just the lookup. The shared_ptr taken under it keeps the peer alive
        // while encoding and sending run unlocked, so a slow send does not hold up add or remove.
        std::shared_lock lock(mutex_);
        auto it = peers_.find(to);
        if (it == peers_.end()) return;
        peer = it->second.lock();
    }
    if (peer) peer->send(protocol::encode(message));
}

void PeerRegistry::deliver(const Outbox& out) const {
    for (const Outgoing& o : out) deliver(o.to, o.message);
}

// ---- Rooms

struct RoomEndpoint::Shared {
    Shared(NetServer& n, RoomLimits limits, std::size_t maxMessageBytes)
        : net(n),
          directory(limits, [&n] { return std::static_pointer_cast<void>(n.makeStrand()); }),
          decodeLimits(limitsFor(maxMessageBytes)) {}
    NetServer& net;
    RoomDirectory directory;
    PeerRegistry peers;
    ServiceClock clock;
    protocol::DecodeLimits decodeLimits;
};

namespace {

// One room connection: its RoomPeer lives on the connection's strand; room work goes to the room's strand
// and its outcome comes back to the connection's strand.
class RoomSession final : public WsSession {
public:
    RoomSession(std::shared_ptr<RoomEndpoint::Shared> shared, std::shared_ptr<Peer> peer)
        : shared_(std::move(shared)),
          state_(std::make_shared<State>(State{RoomPeer(peer->id(), shared_->directory, shared_->clock.now()), peer})) {
        shared_->peers.add(peer);
    }

    void onMessage(std::string_view payload) override {
        protocol::Decoded<protocol::ClientMessage> decoded =
            protocol::decodeClientMessage(payload, shared_->decodeLimits);
        if (!decoded) {
            refuseMalformed(shared_->peers, *state_->connection, decoded.error());
            return;
        }
        run(state_->peer.receive(decoded.value(), shared_->clock.now()));
    }
    void onRateLimited() override { tellRateLimited(shared_->peers, *state_->connection); }
    void onServerStopping() override { tellStopping(shared_->peers, *state_->connection); }
    void onTick() override {
        const double now = shared_->clock.now();
        run(state_->peer.tick(now));
        // The directory is shared by all sessions, so a room found here need not be one this
        // connection is in. The request is applied with id 0 instead of a connection's id, and its
        // outcome is not used.
        for (RoomTask& due : keptSeatExpiries(shared_->directory, now)) {
            auto strand = std::static_pointer_cast<Strand>(due.room->host());
            strand->post([shared = shared_, room = std::move(due.room), request = std::move(due.request)] {
                Outbox out;
                room->apply(0, request, out);
                shared->peers.deliver(out);
            });
        }
    }
    void onClosed() override {
        // The peer is removed after this step, so replies addressed to it can still be looked up.
        run(state_->peer.close(shared_->clock.now()));
        shared_->peers.remove(state_->connection->id());
    }

private:
    struct State {
        RoomPeer peer;
        std::shared_ptr<Peer> connection;
    };

    // Carries out a step in order: replies, room task, then the close, so that the replies are
    // queued ahead of it. The close takes its reason from the last Disconnected among the replies.
    // One with cause ProtocolError and message "bad" closes with PolicyViolation and "bad"; with
    // none, the code is Normal and the reason "closed by the server".
    void run(PeerStep step) {
        shared_->peers.deliver(step.replies);
        if (step.task) runTask(std::move(*step.task));
        if (step.closeConnection) {
            std::string why = "closed by the server";
            std::uint16_t code = WsClose::Normal;
            for (const Outgoing& o : step.replies) {
                if (const auto* bye = std::get_if<protocol::Disconnected>(&o.message)) {
                    why = bye->message;
                    if (bye->cause == protocol::DisconnectCause::ProtocolError ||
                        bye->cause == protocol::DisconnectCause::VersionMismatch)
                        code = WsClose::PolicyViolation;
                }
            }
            state_->connection->close(code, why);
        }
    }

    void runTask(RoomTask task) {
        auto strand = std::static_pointer_cast<Strand>(task.room->host());
        const ConnectionId id = state_->connection->id();
        // Weak, because State owns the connection: a strong reference in the queued closures would
        // keep both alive after the session has gone. The room work itself still runs then, and
        // just the settling is skipped.
        std::weak_ptr<State> weak = state_;
        strand->post([shared = shared_, weak, id, room = std::move(task.room), request = std::move(task.request)] {
            Outbox out;
            RoomOutcome outcome = room->apply(id, request, out);
            shared->peers.deliver(out);
            // Only joins and leaves change what the peer holds; a routed call needs no answer back.
            if (outcome.kind == RoomOutcome::Kind::Nothing) return;
            if (auto state = weak.lock()) {
                state->connection->dispatch([weak, room, outcome] {
                    // Locked again, since the session may have ended between the room's strand and
                    // this one.
                    if (auto s = weak.lock()) s->peer.settle(room, outcome);
                });
            }
        });
    }

    std::shared_ptr<RoomEndpoint::Shared> shared_;
    std::shared_ptr<State> state_;
};

}  // namespace

RoomEndpoint::RoomEndpoint(NetServer& net, RoomLimits limits, std::size_t maxMessageBytes)
    : shared_(std::make_shared<Shared>(net, limits, maxMessageBytes)), directory_(shared_->directory) {}

std::unique_ptr<WsSession> RoomEndpoint::open(std::shared_ptr<Peer> peer, const HttpRequest&) {
    return std::make_unique<RoomSession>(shared_, std::move(peer));
}

void RoomEndpoint::refuseFull(Peer& peer) { tellFullAndClose(peer); }

// ---- Chat and push

struct SharedRulesEndpoint::Shared {
    Shared(NetServer& net, Rules r, std::size_t maxMessageBytes)
        : rules(std::move(r)), strand(net.makeStrand()), decodeLimits(limitsFor(maxMessageBytes)) {}
    Rules rules;
    std::shared_ptr<Strand> strand;
    PeerRegistry peers;
    ServiceClock clock;
    protocol::DecodeLimits decodeLimits;
    // Atomic because sessions tick on their own connections' strands, not on the service's strand.
    std::atomic<double> lastTick{0};
};

namespace {

class SharedRulesSession final : public WsSession {
public:
    SharedRulesSession(std::shared_ptr<SharedRulesEndpoint::Shared> shared, std::shared_ptr<Peer> peer)
        : shared_(std::move(shared)), peer_(std::move(peer)) {
        shared_->peers.add(peer_);
    }

    void onMessage(std::string_view payload) override {
        protocol::Decoded<protocol::ClientMessage> decoded =
            protocol::decodeClientMessage(payload, shared_->decodeLimits);
        if (!decoded) {
            refuseMalformed(shared_->peers, *peer_, decoded.error());
            return;
        }
        // Decoding is done before posting, so the shared strand spends its time on the rules
        // alone. The task carries the id, not the peer, and so does not prolong the connection.
        shared_->strand->post([shared = shared_, id = peer_->id(), message = std::move(decoded).value()] {
            Outbox out;
            shared->rules.receive(id, message, shared->clock.now(), out);
            shared->peers.deliver(out);
        });
    }
    void onRateLimited() override { tellRateLimited(shared_->peers, *peer_); }
    void onServerStopping() override { tellStopping(shared_->peers, *peer_); }
    void onTick() override {
        if (!shared_->rules.tick) return;
        const double now = shared_->clock.now();
        double last = shared_->lastTick.load();
        // Lets one session tick for the whole service. With last at 10.0, two sessions arriving at
        // 11.2 both pass the time test, but one swaps in 11.2 and the other's exchange fails. A
        // tick at 11.9 is then 0.7 s later and returns.
        if (now - last < 1.0 || !shared_->lastTick.compare_exchange_strong(last, now)) return;
        shared_->strand->post([shared = shared_, now] { shared->rules.tick(now); });
    }
    void onClosed() override {
        // Removed first, so whatever the rules answer to this id is dropped while other
        // connections still get their messages.
        shared_->peers.remove(peer_->id());
        shared_->strand->post([shared = shared_, id = peer_->id()] {
            Outbox out;
            shared->rules.close(id, out);
            shared->peers.deliver(out);
        });
    }

private:
    std::shared_ptr<SharedRulesEndpoint::Shared> shared_;
    std::shared_ptr<Peer> peer_;
};

}  // namespace

SharedRulesEndpoint::SharedRulesEndpoint(NetServer& net, Rules rules, std::size_t maxMessageBytes)
    : shared_(std::make_shared<Shared>(net, std::move(rules), maxMessageBytes)) {}

std::unique_ptr<WsSession> SharedRulesEndpoint::open(std::shared_ptr<Peer> peer, const HttpRequest&) {
    return std::make_unique<SharedRulesSession>(shared_, std::move(peer));
}

void SharedRulesEndpoint::refuseFull(Peer& peer) { tellFullAndClose(peer); }

void SharedRulesEndpoint::run(std::function<void(double now, Outbox&)> work) {
    shared_->strand->post([shared = shared_, work = std::move(work)] {
        Outbox out;
        // The time is read when the work runs, not when it was posted, so waiting on the strand
        // does not make it stale.
        work(shared->clock.now(), out);
        shared->peers.deliver(out);
    });
}

std::string securePushId() {
    unsigned char bytes[16];
    // RAND_bytes returns 1 on success. Any other result throws, so no id is built from an unfilled
    // buffer.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no secure random bytes");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        // High half first: 0xa7 gives "a" then "7", and 16 bytes make 32 digits.
        id.push_back(kHex[b >> 4]);
        id.push_back(kHex[b & 15]);
    }
    return id;
}

}  // namespace gr::server::net
