/*
 * Puts a session-ticket check between a WebSocket connection and the service behind it. The gate
 * waits for the opening message, takes the ticket out of it and has it checked on a worker pool,
 * holding later messages meanwhile. The answer returns to the connection's strand, where the gate
 * either hands the service the opening message, with the verified user id where it names a user,
 * and then the held ones, or sends a refusal and closes. Connection state belongs to that strand;
 * the pool pointer, reached from several threads, is guarded by a mutex.
 */
#include "server/net/ticket_gate.h"

#include <deque>
#include <variant>

#include "protocol/codec.h"
#include "server/backend/backend_service.h"
#include "server/backend/worker_pool.h"
#include "server/net/ws_frame.h"

namespace gr::server::net {
namespace {

// What the client is told; the backend's own message may name store details, so it stays in the server.
TicketVerdict verdictOf(const backend::Result<std::string>& owner) {
    if (owner) return TicketVerdict{owner.value(), {}};
    // The last field, transient, decides how the session ends: unset leads to refuse(), set to
    // turnAway(). Any code not named here counts as transient, so a new error about the ticket
    // itself needs its own case.
    switch (owner.error().code) {
        case backend::ErrorCode::SessionExpired: return TicketVerdict{std::nullopt, "session ticket expired: sign in again"};
        case backend::ErrorCode::NotAuthenticated:
        case backend::ErrorCode::InvalidParameters: return TicketVerdict{std::nullopt, "session ticket not recognised"};
        default:
            return TicketVerdict{std::nullopt, "the session ticket could not be checked: try again later", true};
    }
}

// Names the call that a refusal answers, matching the opening message ticketIn() looks for on the
// same service.
protocol::Operation operationOf(ServiceKind kind) {
    switch (kind) {
        case ServiceKind::Rooms: return protocol::Operation::Connect;
        case ServiceKind::Chat: return protocol::Operation::ChatAuthenticate;
        case ServiceKind::Push: return protocol::Operation::PushRegister;
    }
    return protocol::Operation::Other;
}

// The ticket of the message that opens `kind`, or nothing when the message is not that one.
std::string* ticketIn(ServiceKind kind, protocol::ClientMessage& message) {
    // The pointer leads into the message itself, so callers can empty the field in place; it is
    // valid only while the message keeps its current alternative. A Hello on the chat path gives
    // null, since the kind decides first.
    switch (kind) {
        case ServiceKind::Rooms:
            if (auto* m = std::get_if<protocol::Hello>(&message)) return &m->sessionTicket;
            break;
        case ServiceKind::Chat:
            if (auto* m = std::get_if<protocol::ChatAuthenticate>(&message)) return &m->sessionTicket;
            break;
        case ServiceKind::Push:
            if (auto* m = std::get_if<protocol::PushRegister>(&message)) return &m->sessionTicket;
            break;
    }
    return nullptr;
}

// Puts the verified user id in place of the named one (push registrations name none).
void stampUser(protocol::ClientMessage& message, const std::string& userId) {
    if (auto* m = std::get_if<protocol::Hello>(&message)) m->userId = userId;
    if (auto* m = std::get_if<protocol::ChatAuthenticate>(&message)) m->userId = userId;
}

// The work sits in a shared State so that a check still running can refer to it weakly after the
// session is gone.
class GatedSession final : public WsSession {
public:
    GatedSession(ServiceKind kind, std::unique_ptr<WsSession> inner, std::shared_ptr<Peer> peer,
                 std::shared_ptr<TicketCheck> check, TicketGatedService::Limits limits)
        : state_(std::make_shared<State>(kind, std::move(inner), std::move(peer), std::move(check), limits)) {}

    void onMessage(std::string_view payload) override { state_->receive(payload); }
    // Forwarded in every phase, so the inner session must cope with ticks and notices before it
    // has seen any message.
    void onRateLimited() override { state_->inner->onRateLimited(); }
    void onTick() override { state_->inner->onTick(); }
    void onServerStopping() override { state_->inner->onServerStopping(); }
    void onClosed() override {
        // Set before the inner session hears of the close, so a verdict that arrives later finds a
        // phase other than Checking and is ignored.
        state_->phase = Phase::Closed;
        state_->held.clear();
        state_->inner->onClosed();
    }

private:
    // Waiting goes to Checking, or straight to Refused on an empty ticket; Checking goes to Passed
    // or Refused. Closed can follow any of them, and nothing leads back to Waiting.
    enum class Phase { Waiting, Checking, Passed, Refused, Closed };

    // Touched only on the connection's strand; the check's answer comes back there through dispatch.
    struct State : std::enable_shared_from_this<State> {
        State(ServiceKind k, std::unique_ptr<WsSession> i, std::shared_ptr<Peer> p, std::shared_ptr<TicketCheck> c,
              TicketGatedService::Limits l)
            : kind(k), inner(std::move(i)), peer(std::move(p)), check(std::move(c)), limits(l) {
            // The gate decodes up to the message size it was given as its limit; ServerApp passes
            // the connection's own.
            decodeLimits.maxFrameBytes = limits.maxMessageBytes;
        }

        void receive(std::string_view payload) {
            switch (phase) {
                case Phase::Waiting: first(payload); return;
                case Phase::Checking: hold(payload); return;
                case Phase::Passed: pass(payload); return;
                case Phase::Refused:
                case Phase::Closed: return;
            }
        }

        void first(std::string_view payload) {
            auto decoded = protocol::decodeClientMessage(payload, decodeLimits);
            std::string* field = nullptr;
            if (decoded) {
                opening = std::move(decoded).value();
                field = ticketIn(kind, opening);
            }
            // Anything else (a malformed frame, a message before the opening one) the service refuses itself.
            if (field == nullptr) {
                // The phase stays Waiting, so a proper opening message may still follow.
                inner->onMessage(payload);
                return;
            }
            // The move leaves the field in an unspecified state; clear() makes sure the message
            // later encoded for the service carries no ticket.
            std::string ticket = std::move(*field);
            field->clear();
            if (ticket.empty()) {
                refuse("no session ticket: sign in first");
                return;
            }
            // Set before the call because check() may answer before it returns, and settle() takes
            // an answer only while Checking.
            phase = Phase::Checking;
            std::weak_ptr<State> weak = weak_from_this();
            // The callback may run on a worker thread, so it touches only the peer, whose dispatch
            // is thread-safe. State is held weakly and locked on the strand, so a slow check does
            // not keep a closed session alive.
            check->check(std::move(ticket), [weak, peer = peer](TicketVerdict verdict) {
                peer->dispatch([weak, verdict = std::move(verdict)]() mutable {
                    if (auto self = weak.lock()) self->settle(std::move(verdict));
                });
            });
        }

        void hold(std::string_view payload) {
            // The new message is counted before the test. With limits of 2 messages and 100 bytes,
            // 60 and then 40 bytes are both held, and a third message of any size is refused.
            heldBytes += payload.size();
            if (held.size() >= limits.heldMessages || heldBytes > limits.heldBytes) {
                refuse("too many messages before the session ticket was checked");
                return;
            }
            // Copies the bytes, since the view is good only during the call.
            held.emplace_back(payload);
        }

        void settle(TicketVerdict verdict) {
            // The connection may have closed, or been refused for sending too much, while the
            // check ran.
            if (phase != Phase::Checking) return;
            if (!verdict.accountId) {
                if (verdict.transient) {
                    turnAway(verdict.refusal);
                } else {
                    refuse(verdict.refusal);
                }
                return;
            }
            userId = std::move(*verdict.accountId);
            // Set before the service gets the opening message: if that call ends in onClosed, the
            // Closed phase must not be overwritten afterwards.
            phase = Phase::Passed;
            stampUser(opening, userId);
            // Encoded anew, so the service sees the verified id and an empty ticket, not the
            // client's bytes.
            inner->onMessage(protocol::encode(opening));
            std::deque<std::string> waiting;
            // Closing clears held, so the loop walks a local queue that cannot change under it.
            // Messages go out in arrival order, and the phase is tested before each because the
            // one before may have ended the connection.
            waiting.swap(held);
            for (const std::string& payload : waiting) {
                if (phase != Phase::Passed) return;
                pass(payload);
            }
        }

        // After the check, an opening message again is still that user's, whatever id or ticket it names.
        void pass(std::string_view payload) {
            // Only opening messages are rewritten; others, malformed ones included, go on byte for
            // byte for the service to judge. A new ticket sent here is dropped, not checked.
            auto decoded = protocol::decodeClientMessage(payload, decodeLimits);
            if (decoded) {
                protocol::ClientMessage message = std::move(decoded).value();
                if (std::string* ticket = ticketIn(kind, message)) {
                    ticket->clear();
                    stampUser(message, userId);
                    inner->onMessage(protocol::encode(message));
                    return;
                }
            }
            inner->onMessage(payload);
        }

        void refuse(const std::string& why) {
            // The phase changes first, so whatever else the client sends is dropped. The inner
            // session is not told here; it hears onClosed when the connection ends.
            phase = Phase::Refused;
            held.clear();
            peer->send(protocol::encode(protocol::ServerMessage{
                protocol::Failure{operationOf(kind), protocol::ErrorCode::NotAuthenticated, why}}));
            peer->send(protocol::encode(
                protocol::ServerMessage{protocol::Disconnected{protocol::DisconnectCause::NotAuthenticated, why}}));
            // Goes last, since close() sends its frame after what is queued and both messages must
            // be out before it. WebSocket allows a close reason 123 bytes at most, so refusal
            // texts have to stay short.
            peer->close(WsClose::PolicyViolation, why);
        }

        // Not now, with no word on the ticket: the client counts it as a lost connection and comes back later.
        void turnAway(const std::string& why) {
            phase = Phase::Refused;
            held.clear();
            peer->send(protocol::encode(
                protocol::ServerMessage{protocol::Failure{operationOf(kind), protocol::ErrorCode::Other, why}}));
            peer->send(protocol::encode(
                protocol::ServerMessage{protocol::Disconnected{protocol::DisconnectCause::ServerFull, why}}));
            peer->close(WsClose::TryAgainLater, why);
        }

        ServiceKind kind;
        std::unique_ptr<WsSession> inner;
        std::shared_ptr<Peer> peer;
        std::shared_ptr<TicketCheck> check;
        TicketGatedService::Limits limits;
        protocol::DecodeLimits decodeLimits;
        Phase phase = Phase::Waiting;
        // Kept from first() to settle(), already without its ticket.
        protocol::ClientMessage opening;
        std::deque<std::string> held;
        std::size_t heldBytes = 0;
        // Remembered after the check to stamp later opening messages.
        std::string userId;
    };

    std::shared_ptr<State> state_;
};

}  // namespace

// ---- BackendTicketCheck

BackendTicketCheck::BackendTicketCheck(std::shared_ptr<void> keepAlive, backend::BackendService& service, int threads,
                                       std::size_t queueLimit)
    : keepAlive_(std::move(keepAlive)),
      service_(service),
      pool_(std::make_unique<backend::WorkerPool>(threads, queueLimit)) {}

BackendTicketCheck::~BackendTicketCheck() { stop(); }

void BackendTicketCheck::stop() {
    // Taking the pool out under the lock makes later checks find null and answer at once, and lets
    // a second stop() do nothing. Queued tasks use this object, so it must live until the reset
    // returns.
    std::unique_ptr<backend::WorkerPool> pool;
    {
        std::lock_guard lock(mutex_);
        pool = std::move(pool_);
    }
    pool.reset();  // outside the lock: queued checks still run and may not call back in here
}

void BackendTicketCheck::check(std::string ticket, std::function<void(TicketVerdict)> done) {
    // Shared because two places may need it: the posted task, or the line below when the pool does
    // not take the work. Just one of them calls it.
    auto shared = std::make_shared<std::function<void(TicketVerdict)>>(std::move(done));
    bool posted = false;
    {
        std::lock_guard lock(mutex_);
        if (pool_) {
            posted = pool_->post([this, ticket = std::move(ticket), shared] {
                (*shared)(verdictOf(service_.authenticate(ticket)));
            });
        }
    }
    // Runs on the caller's thread, after the lock is released, so the callback never runs under
    // mutex_. The verdict is transient, so the client is told to try later.
    if (!posted) (*shared)(TicketVerdict{std::nullopt, "the server is too busy to check the session ticket", true});
}

// ---- TicketGatedService

TicketGatedService::TicketGatedService(ServiceKind kind, std::shared_ptr<WsService> inner,
                                       std::shared_ptr<TicketCheck> check, Limits limits)
    : kind_(kind), inner_(std::move(inner)), check_(std::move(check)), limits_(limits) {}

std::unique_ptr<WsSession> TicketGatedService::open(std::shared_ptr<Peer> peer, const HttpRequest& upgrade) {
    // The service opens its session before any ticket is seen, so it must not take the connection
    // as signed in yet. It gets a copy of peer, which is moved only on the next line.
    auto inner = inner_->open(peer, upgrade);
    return std::make_unique<GatedSession>(kind_, std::move(inner), std::move(peer), check_, limits_);
}

}  // namespace gr::server::net
