// The gate in front of a service, driven by hand: what the service receives while, and after, a session
// ticket is checked, and what a refused client is told.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/codec.h"
#include "server/net/ticket_gate.h"

namespace gr::server::net {
namespace {

// Runs dispatched work at once: the test is the connection's strand.
class FakePeer final : public Peer {
public:
    // Decoding at once lets the tests compare typed messages, and fails the test if the gate sends
    // bytes that are no valid server message.
    void send(std::string_view message) override {
        auto decoded = protocol::decodeServerMessage(message);
        ASSERT_TRUE(decoded) << decoded.error();
        sent.push_back(decoded.value());
    }
    void close(std::uint16_t code, std::string reason) override {
        closeCode = code;
        closeReason = std::move(reason);
    }
    void dispatch(std::function<void()> work) override {
        if (!gone) work();
    }
    std::uint64_t id() const override { return 7; }
    const std::string& remoteAddress() const override { return address; }

    std::vector<protocol::ServerMessage> sent;
    std::uint16_t closeCode = 0;
    std::string closeReason;
    bool gone = false;
    std::string address = "127.0.0.1";
};

// What the service behind the gate was handed.
struct Received {
    std::vector<protocol::ClientMessage> messages;
    bool closed = false;
};

// Every session it opens writes into the one Received given at construction, so the test can still
// read the results when the service itself is out of its reach.
class RecordingService final : public WsService {
public:
    explicit RecordingService(std::shared_ptr<Received> r) : received_(std::move(r)) {}
    std::unique_ptr<WsSession> open(std::shared_ptr<Peer>, const HttpRequest&) override {
        // Decodes the payload again, which also proves that a message the gate has rewritten is
        // still validly encoded.
        struct Session final : WsSession {
            std::shared_ptr<Received> r;
            void onMessage(std::string_view payload) override {
                auto decoded = protocol::decodeClientMessage(payload);
                ASSERT_TRUE(decoded) << decoded.error();
                r->messages.push_back(decoded.value());
            }
            void onClosed() override { r->closed = true; }
        };
        auto s = std::make_unique<Session>();
        s->r = received_;
        return s;
    }

private:
    std::shared_ptr<Received> received_;
};

// Answers when the test says so.
class ManualCheck final : public TicketCheck {
public:
    // Keeps the callback without calling it, which leaves the connection in its waiting state
    // until the test calls pending[i]. The ticket and the callback of one check share the same
    // index.
    void check(std::string ticket, std::function<void(TicketVerdict)> done) override {
        tickets.push_back(std::move(ticket));
        pending.push_back(std::move(done));
    }
    std::vector<std::string> tickets;
    std::vector<std::function<void(TicketVerdict)>> pending;
};

// Members are public because the lambdas in the RefusedCase table drive the fixture from outside.
// Everything runs synchronously: receive() hands a message to the session, calling a pending
// callback delivers the verdict, and the results can be read right after.
class TicketGate : public ::testing::Test {
public:
    // The gate is a local and is gone when this returns, so the session has to work without it.
    // Calling open() again starts another connection on the same check and the same received.
    void open(ServiceKind kind, TicketGatedService::Limits limits = {}) {
        TicketGatedService gate(kind, std::make_shared<RecordingService>(received), check, limits);
        session = gate.open(peer, HttpRequest{});
    }
    void receive(const protocol::ClientMessage& m) { session->onMessage(protocol::encode(m)); }
    // All fields but the user id and the ticket are fixed, so comparing two of these compares just
    // what the gate may change.
    protocol::Hello hello(const std::string& userId, const std::string& ticket) const {
        return protocol::Hello{protocol::kProtocolRevision, "v4.1", userId, "nick", ticket};
    }

    // Held by shared_ptr because the gate's session and the test both use it. A test can put a new
    // one here before open() to stand for another connection.
    std::shared_ptr<FakePeer> peer = std::make_shared<FakePeer>();
    std::shared_ptr<ManualCheck> check = std::make_shared<ManualCheck>();
    std::shared_ptr<Received> received = std::make_shared<Received>();
    std::unique_ptr<WsSession> session;
};

TEST_F(TicketGate, HoldsWhatFollowsUntilTheVerdictThenPassesItInOrderAsTheOwner) {
    open(ServiceKind::Rooms);
    receive(hello("someone-else", "ticket-1"));
    receive(protocol::JoinLobby{});
    receive(protocol::Ping{5});
    // Three messages are in and none has come out, while only the opening one led to a check.
    EXPECT_TRUE(received->messages.empty());
    ASSERT_EQ(check->tickets, std::vector<std::string>{"ticket-1"});

    check->pending[0](TicketVerdict{"PLAYER-1", {}});
    ASSERT_EQ(received->messages.size(), 3u);
    // The opening message arrives rewritten: "someone-else" has become the ticket's owner and the
    // ticket is blanked, so the service never sees it.
    EXPECT_EQ(std::get<protocol::Hello>(received->messages[0]), hello("PLAYER-1", ""));
    EXPECT_TRUE(std::holds_alternative<protocol::JoinLobby>(received->messages[1]));
    EXPECT_EQ(std::get<protocol::Ping>(received->messages[2]).token, 5u);

    // Another opening message later is still the owner's, whatever it names, and is not checked again.
    receive(hello("someone-else", "ticket-2"));
    ASSERT_EQ(received->messages.size(), 4u);
    EXPECT_EQ(std::get<protocol::Hello>(received->messages[3]), hello("PLAYER-1", ""));
    EXPECT_EQ(check->tickets.size(), 1u);
    // An accepted client hears nothing from the gate itself.
    EXPECT_TRUE(peer->sent.empty());
}

TEST_F(TicketGate, ChatIsStampedAndPushLosesItsTicket) {
    open(ServiceKind::Chat);
    receive(protocol::ChatAuthenticate{"1", "someone-else", {{"username", "Robin"}}, "ticket-1"});
    check->pending[0](TicketVerdict{"PLAYER-1", {}});
    ASSERT_EQ(received->messages.size(), 1u);
    // Only the user id and the ticket differ from what was sent. The other chat fields pass
    // through unchanged.
    EXPECT_EQ(std::get<protocol::ChatAuthenticate>(received->messages[0]),
              (protocol::ChatAuthenticate{"1", "PLAYER-1", {{"username", "Robin"}}, ""}));

    // Cleared so that the count below covers the push connection alone.
    received->messages.clear();
    peer = std::make_shared<FakePeer>();
    open(ServiceKind::Push);
    receive(protocol::PushRegister{"device-key-0123456789", "ticket-2"});
    // Index 1, because the check is shared with the chat connection above, whose callback is still
    // at index 0.
    check->pending[1](TicketVerdict{"PLAYER-2", {}});
    ASSERT_EQ(received->messages.size(), 1u);
    // A push registration carries no user id to stamp, so removing the ticket is the only change.
    EXPECT_EQ(std::get<protocol::PushRegister>(received->messages[0]),
              (protocol::PushRegister{"device-key-0123456789", ""}));
}

// act plays the whole exchange up to the refusal on a freshly opened Rooms gate, and reason is a
// part of the text the client must be told.
struct RefusedCase {
    const char* name;
    std::function<void(TicketGate&)> act;
    const char* reason;
};

class TicketGateRefusal : public TicketGate, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(TicketGateRefusal, TellsTheClientWhyClosesAndPassesNothing) {
    // The low limit applies to all rows but matters only to the one that floods the gate.
    open(ServiceKind::Rooms, TicketGatedService::Limits{.heldMessages = 2});
    GetParam().act(*this);
    EXPECT_TRUE(received->messages.empty());
    // Exactly two messages, the Failure and then the Disconnected. In the flooding case this also
    // shows that the late verdict adds no second refusal.
    ASSERT_EQ(peer->sent.size(), 2u);
    const auto& failure = std::get<protocol::Failure>(peer->sent[0]);
    EXPECT_EQ(failure.operation, protocol::Operation::Connect);
    EXPECT_EQ(failure.code, protocol::ErrorCode::NotAuthenticated);
    EXPECT_NE(failure.message.find(GetParam().reason), std::string::npos) << failure.message;
    EXPECT_EQ(std::get<protocol::Disconnected>(peer->sent[1]).cause, protocol::DisconnectCause::NotAuthenticated);
    EXPECT_EQ(peer->closeCode, 1008);
    // The close frame carries the same text as the Failure, so a client that reads only one of
    // them still learns the reason.
    EXPECT_EQ(peer->closeReason, failure.message);
    // Nothing that arrives after the refusal reaches the service either.
    receive(protocol::JoinLobby{});
    EXPECT_TRUE(received->messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TicketGateRefusal,
    ::testing::Values(
        RefusedCase{"NoTicket", [](TicketGate& g) { g.receive(g.hello("PLAYER-1", "")); }, "no session ticket"},
        RefusedCase{"Rejected",
                    [](TicketGate& g) {
                        g.receive(g.hello("PLAYER-1", "ticket-1"));
                        // Held at the time of the verdict, so the row also proves that a rejection
                        // discards held messages instead of releasing them.
                        g.receive(protocol::JoinLobby{});
                        // A verdict without a player id is a refusal, and its text is what the
                        // client hears.
                        g.check->pending[0](TicketVerdict{std::nullopt, "session ticket expired: sign in again"});
                    },
                    "expired"},
        RefusedCase{"TooMuchWhileChecking",
                    [](TicketGate& g) {
                        g.receive(g.hello("PLAYER-1", "ticket-1"));
                        // Three pings exceed the limit of two whether or not the opening message
                        // is counted among those held.
                        for (int i = 0; i < 3; ++i) g.receive(protocol::Ping{0});
                        // A late yes changes nothing.
                        g.check->pending[0](TicketVerdict{"PLAYER-1", {}});
                    },
                    "too many messages"}),
    [](const auto& param) { return std::string(param.param.name); });

// A check that could not judge the ticket (an overloaded pool, a store error) must not tell the client its
// ticket is bad: clients drop a refused ticket until the next sign-in.
TEST_F(TicketGate, AnUnjudgedTicketTurnsTheClientAwayForNowWithoutRefusingIt) {
    open(ServiceKind::Push);
    receive(protocol::PushRegister{"device-key-0123456789", "ticket-1"});
    receive(protocol::Ping{1});
    // The final true marks the ticket as not judged. Without it, the same missing player id would
    // count as a rejection.
    check->pending[0](TicketVerdict{std::nullopt, "the server is too busy to check the session ticket", true});
    EXPECT_TRUE(received->messages.empty());
    ASSERT_EQ(peer->sent.size(), 2u);
    const auto& failure = std::get<protocol::Failure>(peer->sent[0]);
    // The failure names the operation of the service's own opening message: PushRegister here,
    // Connect for rooms.
    EXPECT_EQ(failure.operation, protocol::Operation::PushRegister);
    EXPECT_NE(failure.code, protocol::ErrorCode::NotAuthenticated);
    EXPECT_NE(std::get<protocol::Disconnected>(peer->sent[1]).cause, protocol::DisconnectCause::NotAuthenticated);
    // 1013 is the WebSocket close code for "try again later", where a refused ticket gets 1008.
    EXPECT_EQ(peer->closeCode, 1013);
    receive(protocol::Ping{2});
    EXPECT_TRUE(received->messages.empty());
}

// The client leaves while its ticket is still being checked. The yes that follows must not release
// the held opening message into a session that has ended, yet the service is still told of the
// close.
TEST_F(TicketGate, AVerdictForAClosedConnectionIsDropped) {
    open(ServiceKind::Rooms);
    receive(hello("PLAYER-1", "ticket-1"));
    session->onClosed();
    check->pending[0](TicketVerdict{"PLAYER-1", {}});
    EXPECT_TRUE(received->messages.empty());
    EXPECT_TRUE(received->closed);
}

}  // namespace
}  // namespace gr::server::net
