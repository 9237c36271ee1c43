// Who a connection is, over real sockets: a server with its backend sees each client as the account its
// session ticket belongs to, whatever id the client names, and refuses a missing, forged or expired ticket.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client_pump.h"
#include "raw_ws_client.h"
#include "platform/ws/ws_services.h"
#include "protocol/codec.h"
#include "server/net/server_app.h"
#include "sign_in.h"

namespace gr {
namespace {

using server::net::EmbeddedServer;
using server::net::ServerSettings;
using server::net::testing::ClientPump;
using server::net::testing::signIn;
using server::net::testing::SignedIn;

// The server's log lines, written from its threads.
using LockedLog = SharedRecordingLogger;

// Brings up a real server on loopback and drives several simulated clients against it from the
// test's own thread. start() has to come first, because signing in needs server_->port() and the
// clients need address_, which is filled there. Each client is then built on a scheduler() that
// pump_ knows about, and the test waits with pump_.until for a condition on client or server
// state. The log is recorded throughout, so a test can end by checking which texts the server
// wrote.
class TicketAuth : public ::testing::Test {
protected:
    void start(ServerSettings settings) {
        // Switched on for every test, so that the log holds connection lines when the tests look
        // for reasons and tickets in it.
        settings.net.logConnections = true;
        server_ = std::make_unique<EmbeddedServer>(std::move(settings), &log_);
        ASSERT_EQ(server_->start(), std::nullopt);
        // Filled only once the server runs, since the port is asked of the server rather than
        // taken from the settings.
        address_ = ws::ServerAddress{"127.0.0.1", server_->port()};
    }
    Scheduler& scheduler() {
        // Each scheduler has its own heap allocation, so references returned earlier stay valid
        // when the vector grows and moves its pointers.
        schedulers_.push_back(std::make_unique<Scheduler>());
        pump_.add(*schedulers_.back());
        return *schedulers_.back();
    }

    LockedLog log_;  // outlives the server
    std::unique_ptr<EmbeddedServer> server_;
    ws::ServerAddress address_;
    // Declared before pump_ and therefore destroyed after it: the pump was given references to
    // these schedulers.
    std::vector<std::unique_ptr<Scheduler>> schedulers_;
    ClientPump pump_;
    // Passed to every subscription the tests make. As the last member it is destroyed first,
    // before the pump, the schedulers and the server.
    Lifetime life_;
};

// Bob names Alice's account id on every service but holds his own ticket: he is still Bob.
TEST_F(TicketAuth, EachClientIsTheOwnerOfItsTicketWhateverIdItNames) {
    start(EmbeddedServer::loopbackSettings(0));
    const SignedIn alice = signIn(server_->port(), "ticket-alice");
    const SignedIn bob = signIn(server_->port(), "ticket-bob");
    // signIn falls back to an empty id when the answer has none, so this catches a login without
    // an account. The two ids must also differ, or the comparisons below could not tell the
    // clients apart.
    ASSERT_FALSE(alice.playerId.empty());
    ASSERT_NE(alice.playerId, bob.playerId);

    Scheduler& sa = scheduler();
    Scheduler& sb = scheduler();
    auto roomA = ws::makeRoomService(sa, address_);
    auto roomB = ws::makeRoomService(sb, address_);
    RoomOptions options;
    options.maxSeats = 2;
    // Subscribed before connect, so the lobby event cannot be missed. The room is created from
    // inside that event, once the client has reached the lobby.
    roomA->onJoinedLobby.subscribe(life_, [&] { roomA->createRoom("tickets", options); });
    roomA->connect(RoomConnectSettings{"v4.1", "whoever", "A", true, alice.ticket});
    // A is seated before B even connects, so the room exists when B joins it by name and A comes
    // first in the seat list.
    ASSERT_TRUE(pump_.until([&] { return roomA->inRoom(); }));
    roomB->onJoinedLobby.subscribe(life_, [&] { roomB->joinRoom("tickets"); });
    roomB->connect(RoomConnectSettings{"v4.1", alice.playerId, "B", true, bob.ticket});
    // Both sides are waited for, because B entering the room and A hearing of the second seat are
    // separate events.
    ASSERT_TRUE(pump_.until([&] { return roomB->inRoom() && roomA->seats().size() == 2; }));
    std::vector<std::string> seen;
    for (const RoomSeat& seat : roomA->seats()) seen.push_back(seat.userId);
    // Had the server believed the clients, this list would be "whoever" followed by Alice's id.
    EXPECT_EQ(seen, (std::vector<std::string>{alice.playerId, bob.playerId}));

    auto chatA = ws::makeChatService(sa, address_);
    auto chatB = ws::makeChatService(sb, address_);
    std::vector<std::string> privateToA, channelToA;
    chatA->onPrivateMessage.subscribe(life_, [&](const std::string& sender, const std::string& text, const std::string&) {
        privateToA.push_back(sender + ":" + text);
    });
    chatA->onChannelMessages.subscribe(
        life_, [&](const std::string&, const std::vector<std::string>& senders, const std::vector<std::string>& texts) {
            // Senders and texts come as parallel lists, one entry per message, and are joined by
            // index into the "sender:text" form compared below.
            for (std::size_t i = 0; i < senders.size(); ++i) channelToA.push_back(senders[i] + ":" + texts[i]);
        });
    ChatAuthValues authA{"whoever", {{"username", "Alice"}}, alice.ticket};
    ChatAuthValues authB{alice.playerId, {{"username", "Bob"}}, bob.ticket};
    chatA->connect(ChatConnectSettings{"chat", "1", authA});
    chatB->connect(ChatConnectSettings{"chat", "1", authB});
    ASSERT_TRUE(pump_.until([&] {
        return chatA->state() == ChatClientState::Connected && chatB->state() == ChatClientState::Connected;
    }));
    // Connected as "whoever", yet the client now reports the account id: it takes over the
    // identity the server gave it.
    EXPECT_EQ(chatA->userId(), alice.playerId);
    EXPECT_EQ(chatB->userId(), bob.playerId);
    // One counter serves both clients, so 2 means both are in the channel. Without that wait B
    // could publish before A is listening.
    int subscribed = 0;
    chatA->onSubscribed.subscribe(life_, [&](const auto&, const auto&) { ++subscribed; });
    chatB->onSubscribed.subscribe(life_, [&](const auto&, const auto&) { ++subscribed; });
    ASSERT_TRUE(chatA->subscribe({"lobby"}));
    ASSERT_TRUE(chatB->subscribe({"lobby"}));
    ASSERT_TRUE(pump_.until([&] { return subscribed == 2; }));
    // Addressed to Alice's account id, which her own client never named. Arrival shows that
    // delivery goes by the ticket's owner, and the sender checked next shows the same for Bob.
    ASSERT_TRUE(chatB->sendPrivateMessage(alice.playerId, "hello"));
    ASSERT_TRUE(pump_.until([&] { return !privateToA.empty(); }));
    EXPECT_EQ(privateToA[0], bob.playerId + ":hello");
    ASSERT_TRUE(chatB->publish("lobby", "hi all"));
    ASSERT_TRUE(pump_.until([&] { return !channelToA.empty(); }));
    EXPECT_EQ(channelToA[0], bob.playerId + ":hi all");

    // A signed-in device registers for push notifications.
    auto pushB = ws::makePushService(sb, address_);
    pushB->initialize(PushInitSettings{"push", "device-key-of-bob-000001", bob.ticket});
    // The subscription id stays empty until registration has succeeded, so it serves as the
    // completion signal.
    ASSERT_TRUE(pump_.until([&] { return !pushB->pushSubscriptionId().empty(); }));
    // Checked last, when the tickets have been through the services with connection logging on.
    EXPECT_FALSE(log_.contains(alice.ticket));
    EXPECT_FALSE(log_.contains(bob.ticket));
}

// One way a ticket can be bad. When expired is set, forged is not used and the ticket comes from a
// real sign-in.
struct Refusal {
    const char* name;
    bool expired;       // a real ticket of a server whose tickets expire at once
    const char* forged; // else this ticket (empty: none)
    const char* reason; // in what the client hears
};

class TicketRefusal : public TicketAuth, public ::testing::WithParamInterface<Refusal> {};

// Offers the same bad ticket to rooms, chat and push in turn, then checks that no connection stays
// open and that the log explains the refusal.
TEST_P(TicketRefusal, IsRefusedWithAReasonOnEveryService) {
    const Refusal& r = GetParam();
    ServerSettings settings = EmbeddedServer::loopbackSettings(0);
    // Has to be set before start(). With a lifetime of 0 the ticket is genuine but already out of
    // date when it is first presented.
    if (r.expired) settings.backend->limits.ticketLifetimeMs = 0;
    start(settings);
    // Done for every case, so the id named below belongs to an existing account and only the
    // ticket can be the cause of the refusal.
    const SignedIn real = signIn(server_->port(), "ticket-refused");
    const std::string ticket = r.expired ? real.ticket : std::string(r.forged);

    Scheduler& s = scheduler();
    auto room = ws::makeRoomService(s, address_);
    std::vector<RoomDisconnectCause> failed;
    room->onFailedToConnect.subscribe(life_, [&](RoomDisconnectCause c) { failed.push_back(c); });
    room->connect(RoomConnectSettings{"v4.1", real.playerId, "R", true, ticket});
    ASSERT_TRUE(pump_.until([&] { return !failed.empty(); }));
    EXPECT_EQ(failed, std::vector<RoomDisconnectCause>{RoomDisconnectCause::NotAuthenticated});

    auto chat = ws::makeChatService(s, address_);
    std::vector<ChatError> errors;
    int ended = 0;
    chat->onError.subscribe(life_, [&](const ChatError& e) { errors.push_back(e); });
    chat->onDisconnected.subscribe(life_, [&] { ++ended; });
    chat->connect(ChatConnectSettings{"chat", "1", ChatAuthValues{real.playerId, {}, ticket}});
    // Waits for the end rather than for the error, so the count that follows also proves that
    // exactly one error was reported by then.
    ASSERT_TRUE(pump_.until([&] { return ended > 0; }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, protocol::ErrorCode::NotAuthenticated);
    EXPECT_NE(errors[0].message.find(r.reason), std::string::npos) << errors[0].message;
    // An empty string is found at position 0 of any text, so the check has meaning only when there
    // is a ticket.
    if (!ticket.empty()) {
        EXPECT_EQ(errors[0].message.find(ticket), std::string::npos);
    }
    EXPECT_EQ(chat->state(), ChatClientState::Disconnected);

    // A push device's registration, spoken raw: the reason, then the close.
    auto raw = server::net::testing::RawWsClient::open(server_->port(), "/push");
    ASSERT_TRUE(raw);
    raw->sendBinary(protocol::encode(protocol::ClientMessage{protocol::PushRegister{"device-key-of-refused-01", ticket}}));
    using server::net::testing::Received;
    // The order on the wire is fixed: a Failure with the reason, a Disconnected, then the close
    // frame.
    Received told = raw->nextMessageOrEnd();
    ASSERT_EQ(told.kind, Received::Kind::Message);
    auto decoded = protocol::decodeServerMessage(told.payload);
    ASSERT_TRUE(decoded);
    const auto* failure = std::get_if<protocol::Failure>(&decoded.value());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->operation, protocol::Operation::PushRegister);
    EXPECT_EQ(failure->code, protocol::ErrorCode::NotAuthenticated);
    ASSERT_EQ(raw->nextMessageOrEnd().kind, Received::Kind::Message);  // Disconnected
    Received closing = raw->nextMessageOrEnd();
    ASSERT_EQ(closing.kind, Received::Kind::Close);
    // 1008 is the WebSocket close code for a policy violation. The close frame repeats the reason.
    EXPECT_EQ(closing.code, 1008);
    EXPECT_NE(closing.reason.find(r.reason), std::string::npos) << closing.reason;
    raw.reset();

    // The server closes every refused connection.
    ASSERT_TRUE(pump_.until([&] { return server_->app().net().counters().openConnections == 0; }));
    // The close lines give the reason and never the ticket.
    EXPECT_TRUE(pump_.until([&] { return log_.contains(r.reason); }));
    if (!ticket.empty()) {
        EXPECT_FALSE(log_.contains(ticket));
    }
}

// The last argument turns each row's name into the test's suffix, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Tickets, TicketRefusal,
                         ::testing::Values(Refusal{"Missing", false, "", "no session ticket"},
                                           Refusal{"Forged", false,
                                                   "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
                                                   "not recognised"},
                                           Refusal{"Expired", true, "", "expired"}),
                         [](const auto& param) { return std::string(param.param.name); });

// A server without a backend must say it believes the ids clients name; then it does.
TEST_F(TicketAuth, ARoomsAloneServerBelievesNamedIdsOnlyWhenToldTo) {
    // Loopback settings with the backend removed but the identity rule left alone: start() must
    // fail, and its error must mention session tickets.
    ServerSettings unsaid = EmbeddedServer::loopbackSettings(0);
    unsaid.backend.reset();
    EmbeddedServer refused(unsaid, nullptr);
    const auto error = refused.start();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("session tickets"), std::string::npos) << *error;

    // The opposite contradiction, a backend together with ids named by the client, is turned down
    // at start as well.
    ServerSettings both = EmbeddedServer::loopbackSettings(0);
    both.identity = server::net::UserIdentity::NamedByClient;
    EmbeddedServer mixed(both, nullptr);
    EXPECT_TRUE(mixed.start().has_value());

    start(EmbeddedServer::roomsAloneSettings(0));
    Scheduler& s = scheduler();
    auto chat = ws::makeChatService(s, address_);
    // No ticket is given here, and the named id is accepted as it stands.
    chat->connect(ChatConnectSettings{"chat", "1", ChatAuthValues{"named-alice", {}, ""}});
    ASSERT_TRUE(pump_.until([&] { return chat->state() == ChatClientState::Connected; }));
    EXPECT_EQ(chat->userId(), "named-alice");
}

}  // namespace
}  // namespace gr
