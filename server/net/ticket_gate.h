// Who a connection is. With the backend mounted, the user id of a room or chat connection is the account id
// its session ticket belongs to, never the id the client names, and a push device registers only with a
// valid ticket. A server without a backend (the room rules alone: their tests and tools) believes the id the
// client names, and its settings must say so (UserIdentity::NamedByClient).
//
// The gate sits in front of a service: it holds the connection's first message (Hello, ChatAuthenticate,
// PushRegister) and whatever follows it until the ticket is resolved off the network thread, then hands the
// service that message with the verified user id and without the ticket. A missing, unknown or expired ticket
// is refused (Failure and Disconnected, NotAuthenticated) and the connection closed. Tickets are secrets: the
// gate never logs one, never sends one back and passes none on.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "server/net/net_server.h"
#include "server/rooms/service_kind.h"

namespace gr::server::backend {
class BackendService;
class WorkerPool;
}  // namespace gr::server::backend

namespace gr::server::net {

enum class UserIdentity {
    SessionTicket,  // the user id comes from the backend; the server needs one
    NamedByClient,  // no backend: the id the client names is believed (rooms-alone servers only)
};

// A session ticket's owner, or why it was refused (a text for the client, holding nothing of the ticket).
struct TicketVerdict {
    std::optional<std::string> accountId;
    std::string refusal;
    // The ticket was not judged (the check is overloaded or its store failed): the client is told to try again
    // later rather than that its ticket is bad, so it keeps a ticket that may well be valid.
    bool transient = false;
};

class TicketCheck {
public:
    virtual ~TicketCheck() = default;
    // Calls `done` exactly once, from any thread (maybe inside this call).
    virtual void check(std::string ticket, std::function<void(TicketVerdict)> done) = 0;
};

// Resolves tickets through the backend's service on a pool of its own, since the store may block.
class BackendTicketCheck final : public TicketCheck {
public:
    BackendTicketCheck(std::shared_ptr<void> keepAlive, backend::BackendService& service, int threads = 4,
                       std::size_t queueLimit = 10000);
    ~BackendTicketCheck() override;
    void check(std::string ticket, std::function<void(TicketVerdict)> done) override;
    // Runs the checks already queued and joins the threads; later checks are refused. Idempotent.
    void stop();

private:
    std::shared_ptr<void> keepAlive_;  // what owns the service
    backend::BackendService& service_;
    std::mutex mutex_;
    std::unique_ptr<backend::WorkerPool> pool_;
};

// Wraps a service so that its connections are seen as the ticket's owner.
class TicketGatedService final : public WsService {
public:
    struct Limits {
        std::size_t maxMessageBytes = 64 * 1024;  // as the service's own decoder
        std::size_t heldMessages = 64;         // messages that may arrive while the ticket is checked
        std::size_t heldBytes = 256 * 1024;
    };
    TicketGatedService(ServiceKind kind, std::shared_ptr<WsService> inner, std::shared_ptr<TicketCheck> check,
                       Limits limits);
    std::unique_ptr<WsSession> open(std::shared_ptr<Peer> peer, const HttpRequest& upgrade) override;
    void refuseFull(Peer& peer) override { inner_->refuseFull(peer); }

private:
    ServiceKind kind_;
    std::shared_ptr<WsService> inner_;
    std::shared_ptr<TicketCheck> check_;
    Limits limits_;
};

}  // namespace gr::server::net
