// The room, chat and push services end to end: the game's clients over WebSocket against the server
// started on an ephemeral loopback port, several clients in one process.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "client_pump.h"
#include "platform/chat_service.h"
#include "platform/push_service.h"
#include "platform/room_service.h"
#include "platform/ws/ws_services.h"
#include "protocol/codec.h"
#include "raw_ws_client.h"
#include "server/child/child_server.h"
#include "server/net/server_app.h"

namespace gr::server::net {
namespace {

using testing::ClientPump;
using testing::RawWsClient;
using testing::Received;
using namespace std::chrono_literals;

// One game client: its scheduler, its room service and what it heard.
struct Player {
    // Subscribes before connect() is called, so the first events are counted. The callbacks
    // capture this, so a Player must stay at one address for as long as they can run.
    Player(const std::string& id, std::uint16_t port)
        : userId(id), room(ws::makeRoomService(scheduler, ws::ServerAddress{"127.0.0.1", port})) {
        room->onJoinedLobby.subscribe(life, [this] { ++lobbyJoins; });
        room->onJoinedRoom.subscribe(life, [this] { ++roomJoins; });
        room->onJoinRandomFailed.subscribe(life, [this](const RoomError& e) { randomFailures.push_back(e.code); });
        room->onCall.subscribe(life, [this](const RemoteCall& c) { calls.push_back(c); });
        room->onError.subscribe(life, [this](const RoomError& e) { errors.push_back(e.code); });
        room->onSeatLeft.subscribe(life, [this](const RoomSeat& s, SeatLeaveCause) { left.push_back(s.actorNumber); });
        room->onFailedToConnect.subscribe(life, [this](RoomDisconnectCause c) { failedToConnect.push_back(c); });
        room->onMaxUsersReached.subscribe(life, [this] { ++maxUsers; });
    }
    // Starts the connection; the outcome shows up in lobbyJoins or failedToConnect once a pump
    // runs this player's scheduler.
    void connect() { room->connect(RoomConnectSettings{"v4.1", userId, userId + "-nick", true}); }
    // Gives each call as method@sender in the order heard, for example "onPublishBetAmount@1" for
    // a call from seat 1, so one comparison covers names, senders and order.
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const RemoteCall& c : calls) out.push_back(c.method + "@" + std::to_string(c.senderActor));
        return out;
    }

    std::string userId;
    // Must stay declared above room: members are built in declaration order, and the constructor
    // passes the scheduler to makeRoomService. It also outlives room on destruction.
    Scheduler scheduler;
    Lifetime life;
    std::unique_ptr<RoomService> room;
    int lobbyJoins = 0;
    int roomJoins = 0;
    int maxUsers = 0;
    std::vector<RoomErrorCode> randomFailures;
    std::vector<RoomErrorCode> errors;
    std::vector<RemoteCall> calls;
    std::vector<int> left;
    std::vector<RoomDisconnectCause> failedToConnect;
};

// Run with one server thread (where work for other strands runs at once) and with several.
class RoomsEndToEnd : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { startServer(EmbeddedServer::roomsAloneSettings(0)); }
    // Tests that need other settings call this again after SetUp, which replaces the running
    // server. Do so before creating players, because each one takes the server's port when it is
    // built.
    void startServer(ServerSettings settings) {
        settings.net.threads = GetParam();
        server_ = std::make_unique<EmbeddedServer>(std::move(settings), nullptr);
        // start() gives a value that tests true on failure, hence ASSERT_FALSE.
        ASSERT_FALSE(server_->start());
    }
    // The players are held by pointer, so the returned references and the captured this stay valid
    // when the vector grows. Adding the scheduler to the pump is what lets the player's events run
    // during until and settle.
    Player& player(const std::string& id) {
        players_.push_back(std::make_unique<Player>(id, server_->port()));
        pump_.add(players_.back()->scheduler);
        return *players_.back();
    }
    Player& inLobby(const std::string& id) {
        Player& p = player(id);
        p.connect();
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed wait is
        // recorded and the test goes on with the player.
        EXPECT_TRUE(pump_.until([&] { return p.lobbyJoins == 1; })) << id;
        return p;
    }

    // RT is set as a property and also listed for the lobby, with the value that knock() asks for.
    // A random join with knock() and 3 seats can therefore find a room made by knockRoom(3).
    static RoomOptions knockRoom(int seats) {
        RoomOptions options;
        options.maxSeats = seats;
        options.properties["RT"] = std::string("knock");
        options.lobbyProperties = {"RT"};
        return options;
    }
    static RoomProperties knock() { return RoomProperties{{"RT", std::string("knock")}}; }

    // Members are destroyed in reverse order: the pump first, then the players, then the server,
    // so the clients are gone before the server they talk to.
    std::unique_ptr<EmbeddedServer> server_;
    std::vector<std::unique_ptr<Player>> players_;
    ClientPump pump_;
};

// Seats are filled one at a time, so each newcomer must be given the calls kept before it joined,
// in the order they were sent and with their original senders.
TEST_P(RoomsEndToEnd, TwoMeetAtRandomAndAThirdJoinsByNameWithTheKeptCalls) {
    Player& a = inLobby("a");
    // No room yet: the random join fails and the player creates one, as the session does.
    ASSERT_TRUE(a.room->joinRandomRoom(knock(), 3));
    // The true result above means that the request was taken; the failure itself comes later as an
    // event, so it has to be pumped for.
    ASSERT_TRUE(pump_.until([&] { return !a.randomFailures.empty(); }));
    EXPECT_EQ(a.randomFailures[0], RoomErrorCode::NoMatchFound);
    ASSERT_TRUE(a.room->createRoom("QZRoom0.0166", knockRoom(3)));
    ASSERT_TRUE(pump_.until([&] { return a.roomJoins == 1; }));
    EXPECT_EQ(a.room->localActorNumber(), 1);
    EXPECT_TRUE(a.room->isMasterClient());
    // Nobody else is in the room yet, so b can get this call later only because it is kept.
    a.room->sendCall("onPublishBetAmount", {std::int32_t{100}, std::int32_t{1}}, RoomTarget::OthersKept);

    Player& b = inLobby("b");
    ASSERT_TRUE(b.room->joinRandomRoom(knock(), 3));
    ASSERT_TRUE(pump_.until([&] { return b.roomJoins == 1 && b.calls.size() == 1; }));
    EXPECT_EQ(b.room->localActorNumber(), 2);
    EXPECT_EQ(b.room->currentRoom()->name, "QZRoom0.0166");
    EXPECT_EQ(b.methods(), (std::vector<std::string>{"onPublishBetAmount@1"}));
    b.room->sendCall("onPublishBetAmount", {std::int32_t{250}, std::int32_t{2}}, RoomTarget::OthersKept);
    // a hears b's bet live, which brings its count to 1. The same call is also kept, so c will
    // find two waiting.
    ASSERT_TRUE(pump_.until([&] { return a.calls.size() == 1; }));

    Player& c = inLobby("c");
    ASSERT_TRUE(c.room->joinRoom("QZRoom0.0166"));
    ASSERT_TRUE(pump_.until([&] { return c.roomJoins == 1 && c.calls.size() == 2; }));
    EXPECT_EQ(c.room->localActorNumber(), 3);
    EXPECT_EQ(c.methods(), (std::vector<std::string>{"onPublishBetAmount@1", "onPublishBetAmount@2"}));
    // The second kept call is b's, so its first argument must be b's 250 and not a's 100.
    EXPECT_EQ(std::get<std::int32_t>(c.calls[1].args[0]), 250);
    EXPECT_EQ(c.room->seats().size(), 3u);

    // A call to All: the sender's copy runs inside the send, the others get it once, stamped.
    a.room->sendCall("onWaitTimeOver", {}, RoomTarget::All);
    EXPECT_EQ(a.methods().back(), "onWaitTimeOver@1");
    // b had one kept call and c had two, so one more each makes 2 and 3.
    ASSERT_TRUE(pump_.until([&] { return b.calls.size() == 2 && c.calls.size() == 3; }));
    EXPECT_EQ(b.methods().back(), "onWaitTimeOver@1");
    EXPECT_EQ(c.methods().back(), "onWaitTimeOver@1");
    pump_.settle(100ms);
    // The two are b's bet and the copy run inside the send. The settle before this gives an echo
    // time to arrive; without it the check could pass too early.
    EXPECT_EQ(a.calls.size(), 2u);  // no echo of its own call
}

TEST_P(RoomsEndToEnd, AForgedSenderIsStillSeenAsItself) {
    Player& a = inLobby("a");
    ASSERT_TRUE(a.room->createRoom("1207", knockRoom(2)));
    ASSERT_TRUE(pump_.until([&] { return a.roomJoins == 1; }));
    Player& b = inLobby("b");
    ASSERT_TRUE(b.room->joinRoom("1207"));
    ASSERT_TRUE(pump_.until([&] { return b.roomJoins == 1; }));

    // B claims to be seat 1 in the arguments and by raw frames that name a sender; both arrive as seat 2.
    b.room->sendCall("onKnockByOtherPlayer", {std::int32_t{1}, protocol::Seat{1}}, RoomTarget::Others);
    ASSERT_TRUE(pump_.until([&] { return a.calls.size() == 1; }));
    // The arguments say 1 but the sender is 2: the seat comes from the connection, not from what
    // the caller wrote.
    EXPECT_EQ(a.calls[0].senderActor, 2);

    auto raw = RawWsClient::open(server_->port(), "/rooms");
    ASSERT_TRUE(raw);
    // A raw connection sends protocol messages without going through the game's client. It even
    // uses a's user id, which must not give it a's seat.
    raw->sendBinary(protocol::encode(protocol::ClientMessage{protocol::Hello{protocol::kProtocolRevision, "v4.1", "a", "fake"}}));
    raw->sendBinary(protocol::encode(protocol::ClientMessage{protocol::JoinRoom{"1207"}}));
    // The room has two seats; a third connection cannot act there at all.
    raw->sendBinary(protocol::encode(protocol::ClientMessage{
        protocol::SendCall{"dealACK", protocol::TargetGroup::Master, 0, {protocol::Seat{1}}, false}}));
    // There is no event to wait for when nothing should happen, so the test gives a stray call 200
    // ms to show up.
    pump_.settle(200ms);
    // Still just b's call from before; the raw connection's dealACK, addressed to the master, did
    // not reach a.
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(b.calls.size(), 0u);
}

TEST_P(RoomsEndToEnd, AMalformedFrameClosesOnlyItsConnectionWithAReason) {
    Player& a = inLobby("a");
    ASSERT_TRUE(a.room->createRoom("room", knockRoom(2)));
    ASSERT_TRUE(pump_.until([&] { return a.roomJoins == 1; }));
    Player& b = inLobby("b");
    ASSERT_TRUE(b.room->joinRoom("room"));
    ASSERT_TRUE(pump_.until([&] { return b.roomJoins == 1; }));

    auto raw = RawWsClient::open(server_->port(), "/rooms");
    ASSERT_TRUE(raw);
    // The bytes go out as a binary WebSocket frame, so the failure is in decoding the message
    // inside it and not in the framing.
    raw->sendBinary("\x93\xff\x00 not a message");
    // The order matters here: the server first explains itself in a protocol message and then
    // sends the close frame, and the client's queue keeps that order.
    Received told = raw->nextMessageOrEnd();
    ASSERT_EQ(told.kind, Received::Kind::Message);
    auto decoded = protocol::decodeServerMessage(told.payload);
    ASSERT_TRUE(decoded);
    const auto* bye = std::get_if<protocol::Disconnected>(&decoded.value());
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->cause, protocol::DisconnectCause::ProtocolError);
    Received closing = raw->nextMessageOrEnd();
    ASSERT_EQ(closing.kind, Received::Kind::Close);
    // 1007 is the WebSocket close code for payload data that does not fit its message.
    EXPECT_EQ(closing.code, 1007);
    // Checks the start of the reason, leaving the decoder's own detail after it free to change.
    EXPECT_EQ(closing.reason.rfind("malformed message: ", 0), 0u) << closing.reason;

    // The players in the room go on.
    a.room->sendCall("onPassByPlayer", {}, RoomTarget::Others);
    ASSERT_TRUE(pump_.until([&] { return b.calls.size() == 1; }));
    EXPECT_EQ(b.room->state(), RoomClientState::InRoom);
}

TEST_P(RoomsEndToEnd, LeavingHandsTheMasterOnAndDropsTheLeaversKeptCalls) {
    Player& a = inLobby("a");
    ASSERT_TRUE(a.room->createRoom("room", knockRoom(3)));
    ASSERT_TRUE(pump_.until([&] { return a.roomJoins == 1; }));
    // Kept while a is alone. b receives it on joining, which proves that it was stored before the
    // test checks that it goes away.
    a.room->sendCall("onPublishBetAmount", {std::int32_t{100}, std::int32_t{1}}, RoomTarget::OthersKept);
    Player& b = inLobby("b");
    ASSERT_TRUE(b.room->joinRoom("room"));
    ASSERT_TRUE(pump_.until([&] { return b.roomJoins == 1 && b.calls.size() == 1; }));

    a.room->disconnect();
    // Waits for both effects, the departure and the new master, since the test does not rely on
    // them arriving in the same pump turn.
    ASSERT_TRUE(pump_.until([&] { return b.left.size() == 1 && b.room->isMasterClient(); }));
    EXPECT_EQ(b.left[0], 1);

    Player& c = inLobby("c");
    ASSERT_TRUE(c.room->joinRoom("room"));
    ASSERT_TRUE(pump_.until([&] { return c.roomJoins == 1; }));
    // Gives a call that was wrongly kept time to reach c before the list is checked for being
    // empty.
    pump_.settle(100ms);
    EXPECT_TRUE(c.calls.empty());
    // Seat 1 is free by now, but c still gets 3: the leaver's number is not handed out again, and
    // the master stays b with 2.
    EXPECT_EQ(c.room->localActorNumber(), 3);
    EXPECT_EQ(c.room->masterActorNumber(), 2);
}

TEST_P(RoomsEndToEnd, CallsOverTheRoomRateAreRefusedWithAClearError) {
    ServerSettings settings = EmbeddedServer::roomsAloneSettings(0);
    settings.rooms.callsPerSecond = 5;  // a burst of 10
    // Replaces the server from SetUp; no player exists yet, so none is left holding the old port.
    startServer(settings);
    Player& a = inLobby("a");
    ASSERT_TRUE(a.room->createRoom("room", knockRoom(2)));
    ASSERT_TRUE(pump_.until([&] { return a.roomJoins == 1; }));
    Player& b = inLobby("b");
    ASSERT_TRUE(b.room->joinRoom("room"));
    ASSERT_TRUE(pump_.until([&] { return b.roomJoins == 1; }));

    // All 30 go out in one tight loop. With a burst of 10 and 5 more per second, letting every
    // call through would take (30 - 10) / 5 = 4 seconds.
    for (int i = 0; i < 30; ++i) a.room->sendCall("onPassByPlayer", {std::int32_t{i}}, RoomTarget::Others);
    ASSERT_TRUE(pump_.until([&] { return !a.errors.empty() && b.calls.size() >= 10; }));
    EXPECT_EQ(a.errors[0], RoomErrorCode::RateLimited);
    pump_.settle(100ms);
    // The exact number depends on how much time passes while sending, so the test asks for at
    // least 10 and fewer than 30.
    EXPECT_LT(b.calls.size(), 30u);
    // Going over the rate costs the calls, not the seat.
    EXPECT_EQ(a.room->state(), RoomClientState::InRoom);
}

TEST_P(RoomsEndToEnd, AFullServerTellsTheNextClientSo) {
    ServerSettings settings = EmbeddedServer::roomsAloneSettings(0);
    settings.net.maxConnections = 1;
    startServer(settings);
    // a takes the one allowed connection and must be in the lobby before b tries, or b could get
    // the place.
    Player& a = inLobby("a");
    // Uses player and not inLobby, because b is never expected to reach the lobby.
    Player& b = player("b");
    b.connect();
    ASSERT_TRUE(pump_.until([&] { return !b.failedToConnect.empty(); }));
    EXPECT_EQ(b.failedToConnect[0], RoomDisconnectCause::MaxUsersReached);
    // The refusal is raised in two ways, as a failed connection with its cause and as the separate
    // event for a full server, here exactly once.
    EXPECT_EQ(b.maxUsers, 1);
    EXPECT_TRUE(a.room->isConnectedAndReady());
}

TEST_P(RoomsEndToEnd, ChatMessagesAndPushNotificationsCarryTheServersSender) {
    const ws::ServerAddress address{"127.0.0.1", server_->port()};
    Scheduler sa, sb;
    pump_.add(sa);
    pump_.add(sb);
    Lifetime life;
    auto chatA = ws::makeChatService(sa, address);
    auto chatB = ws::makeChatService(sb, address);
    std::vector<std::string> privateToB;
    // The sender is recorded apart from the text, so the check below can tell the name that was
    // delivered from the one alice typed into the message.
    chatB->onPrivateMessage.subscribe(life, [&](const std::string& sender, const std::string& message, const std::string&) {
        privateToB.push_back(sender + ":" + message);
    });
    chatA->connect(ChatConnectSettings{"chat", "1", ChatAuthValues{"alice", {{"username", "Alice"}}}});
    chatB->connect(ChatConnectSettings{"chat", "1", ChatAuthValues{"bob", {{"username", "Bob"}}}});
    ASSERT_TRUE(pump_.until([&] {
        return chatA->state() == ChatClientState::Connected && chatB->state() == ChatClientState::Connected;
    }));
    chatA->sendPrivateMessage("bob", "Alice|FRIENDREQUEST");
    ASSERT_TRUE(pump_.until([&] { return !privateToB.empty(); }));
    // "alice" is the user id from her connect settings, while "Alice" is part of the text she
    // sent.
    EXPECT_EQ(privateToB[0], "alice:Alice|FRIENDREQUEST");

    auto pushA = ws::makePushService(sa, address);
    auto pushB = ws::makePushService(sb, address);
    std::vector<std::string> shownToB;
    pushB->onNotificationWillShow.subscribe(life, [&](const PushNotice& n) { shownToB.push_back(n.data.at("data")); });
    pushA->initialize(PushInitSettings{"push", "device-key-of-alice-0001"});
    pushB->initialize(PushInitSettings{"push", "device-key-of-bob-000001"});
    // The notification below is addressed by b's subscription id, so posting before both ids are
    // there would have nothing to aim at.
    ASSERT_TRUE(pump_.until([&] { return !pushA->pushSubscriptionId().empty() && !pushB->pushSubscriptionId().empty(); }));
    std::vector<bool> results;
    pushA->postNotification(PushRequest{{{"en", "Alice inviting you to play."}}, {{"data", "{ gameMode :2}"}},
                                        {pushB->pushSubscriptionId()}},
                            [&](bool accepted) { results.push_back(accepted); });
    // The answer to a and the notice to b travel on different connections, so either can come
    // first and both are awaited.
    ASSERT_TRUE(pump_.until([&] { return !results.empty() && !shownToB.empty(); }));
    EXPECT_TRUE(results[0]);
    EXPECT_EQ(shownToB[0], "{ gameMode :2}");
}

// The value reaches startServer through GetParam, so every test of the fixture runs once with 1
// server thread and once with 4.
INSTANTIATE_TEST_SUITE_P(ServerThreads, RoomsEndToEnd, ::testing::Values(1, 4));

#ifdef GR_SERVER_PROGRAM
// ginrummy-server itself, started by the test on an ephemeral loopback port and stopped by its pid, with
// its connection lines (no --quiet) kept for the checks.
ChildServerSettings programSettings() {
    ChildServerSettings settings;
    settings.program = GR_SERVER_PROGRAM;
    settings.options = {"--threads", "2", "--rooms-only"};
    settings.quiet = false;
    return settings;
}

TEST(ServerProgramEndToEnd, PlayersMeetOnTheProgramAndItStopsCleanlyOnSigterm) {
    ChildServer program(programSettings());
    ASSERT_NE(program.port(), 0);
    ClientPump pump;
    std::vector<std::unique_ptr<Player>> players;
    for (const char* id : {"a", "b", "c"}) {
        players.push_back(std::make_unique<Player>(id, program.port()));
        pump.add(players.back()->scheduler);
    }
    Player& a = *players[0];
    Player& b = *players[1];
    Player& c = *players[2];
    std::vector<RoomDisconnectCause> ends;
    // Set up before anyone connects; the cause is checked at the very end, after the program has
    // stopped.
    b.room->onDisconnected.subscribe(b.life, [&](RoomDisconnectCause cause) { ends.push_back(cause); });
    for (auto& p : players) p->connect();
    ASSERT_TRUE(pump.until([&] { return a.lobbyJoins == 1 && b.lobbyJoins == 1 && c.lobbyJoins == 1; }));

    RoomOptions options;
    options.maxSeats = 3;
    options.properties["RT"] = std::string("knock");
    options.lobbyProperties = {"RT"};
    ASSERT_TRUE(a.room->createRoom("QZRoom0.02", options));
    ASSERT_TRUE(pump.until([&] { return a.roomJoins == 1; }));
    a.room->sendCall("onPublishBetAmount", {std::int32_t{100}, std::int32_t{1}}, RoomTarget::OthersKept);
    ASSERT_TRUE(b.room->joinRandomRoom({{"RT", std::string("knock")}}, 3));
    // The one call b has is a's kept bet, so this wait also shows that b is in the room.
    ASSERT_TRUE(pump.until([&] { return b.calls.size() == 1; }));
    ASSERT_TRUE(c.room->joinRoom("QZRoom0.02"));
    ASSERT_TRUE(pump.until([&] { return c.calls.size() == 1; }));
    EXPECT_EQ(c.methods(), (std::vector<std::string>{"onPublishBetAmount@1"}));
    EXPECT_EQ(c.room->localActorNumber(), 3);

    // Blocks until the program has exited, for at most 10 seconds, and expects exit status 0.
    EXPECT_EQ(program.stop(std::chrono::seconds(10)), 0);
    // Read after the stop, so the program's last lines can be in it.
    const std::string log = program.log();
    EXPECT_NE(log.find("ginrummy-server stopping (SIGTERM)"), std::string::npos) << log;
    EXPECT_NE(log.find("ginrummy-server stopped"), std::string::npos) << log;
    EXPECT_NE(log.find("closed: server stopping"), std::string::npos) << log;
    // The players were told why, in the protocol.
    ASSERT_TRUE(pump.until([&] { return !ends.empty(); }));
    EXPECT_EQ(ends[0], RoomDisconnectCause::ServerShutdown);
}

TEST(ServerProgramEndToEnd, AServerThatDiesOrIsNotThereBecomesTheClientsEvents) {
    ChildServer program(programSettings());
    ASSERT_NE(program.port(), 0);
    ClientPump pump;
    Player a("a", program.port());
    pump.add(a.scheduler);
    std::vector<RoomDisconnectCause> lost, ends;
    a.room->onConnectionFailed.subscribe(a.life, [&](RoomDisconnectCause c) { lost.push_back(c); });
    a.room->onDisconnected.subscribe(a.life, [&](RoomDisconnectCause c) { ends.push_back(c); });
    a.connect();
    ASSERT_TRUE(pump.until([&] { return a.lobbyJoins == 1; }));
    // Saved for the second client, which must try the very port that the killed program had.
    const std::uint16_t port = program.port();
    program.kill(SIGKILL);  // no close frame, no goodbye
    ASSERT_TRUE(pump.until([&] { return !ends.empty(); }));
    // Comparing whole lists proves that each event fired exactly once. The wait above watches ends
    // alone, so the connection failure must have been raised by the time the disconnect is.
    EXPECT_EQ(lost, (std::vector<RoomDisconnectCause>{RoomDisconnectCause::ConnectionLost}));
    EXPECT_EQ(ends, (std::vector<RoomDisconnectCause>{RoomDisconnectCause::ConnectionLost}));
    EXPECT_EQ(a.room->state(), RoomClientState::Disconnected);

    // Nothing listens there now: connecting fails, and says so.
    Player b("b", port);
    // A new client that never got through must report CannotConnect through onFailedToConnect,
    // unlike a, which lost a working connection.
    pump.add(b.scheduler);
    b.connect();
    ASSERT_TRUE(pump.until([&] { return !b.failedToConnect.empty(); }));
    EXPECT_EQ(b.failedToConnect[0], RoomDisconnectCause::CannotConnect);
}
#endif

}  // namespace
}  // namespace gr::server::net
