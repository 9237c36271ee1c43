// Connections: survival time while silent, cut connections, ping, refusals the server makes for what the
// client library never sends, malformed frames.
#include "tests/platform_inproc/hub_fixture.h"

namespace gr::inproc::testing {
namespace {

// Joining order fixes the actor numbers: a creates the room and holds actor 1 as master, b joins
// as actor 2. The tests below compare against those numbers in leaves and masters.
class TwoSeats : public HubTest {
protected:
    TwoSeats() {
        create(a, "r", seats(2));
        join(b, "r");
    }
    // Default member initialisers run before the constructor body, so both players exist by the
    // time the body seats them.
    Player& a = player("a");
    Player& b = player("b");
};

TEST_F(TwoSeats, ASilentSeatIsKeptForItsSurvivalTimeThenLeaves) {
    // Settling lets the new limit reach the hub before the link goes silent. Otherwise the default
    // survival time could still be in force when the silence starts.
    a.room->setBackgroundSurvivalTime(60);
    settle();
    a.room.link->setSilent(true);  // the master's application goes to the background
    advance(59);
    EXPECT_EQ(b.room->seats().size(), 2u) << "kept for the survival time";
    EXPECT_TRUE(b.leaves.empty());
    // 59 + 2 makes 61 seconds of silence, one past the limit of 60, so the check does not hang on
    // the exact tick at which the seat expires.
    advance(2);
    // ASSERT rather than EXPECT, because the next line reads leaves[0] and an empty vector must
    // stop the test first.
    ASSERT_EQ(b.leaves.size(), 1u);
    EXPECT_EQ(b.leaves[0], (std::pair<int, SeatLeaveCause>{1, SeatLeaveCause::TimedOut}));
    // The silent seat was the master, so its timeout also hands the room to actor 2, the seat that
    // is left.
    EXPECT_EQ(b.masters, (std::vector<std::pair<int, MasterSwitchCause>>{{2, MasterSwitchCause::MasterLeft}}));
    EXPECT_TRUE(a.disconnects.empty()) << "the silent client hears nothing while away";

    // Only when the link speaks again does the client learn that its seat is gone. It then ends as
    // Disconnected with the server's timeout as the cause, and leaving the room is the last thing
    // it logs.
    a.room.link->setSilent(false);
    settle();
    EXPECT_EQ(a.room->state(), RoomClientState::Disconnected);
    EXPECT_EQ(a.disconnects, std::vector<RoomDisconnectCause>{RoomDisconnectCause::ServerTimeout});
    EXPECT_EQ(a.log.back(), "left room");
}

TEST_F(TwoSeats, ASeatBackWithinItsSurvivalTimeKeepsItsPlaceAndGetsWhatWasSentMeanwhile) {
    a.room->setBackgroundSurvivalTime(60);
    settle();
    a.room.link->setSilent(true);
    // The waits of 1, 30 and 20 seconds add up to 51 seconds of silence, inside the 60 allowed.
    // One call is sent early and one late in that time, so both must be held for the silent seat.
    advance(1);
    b.room->sendCall("first", {}, RoomTarget::Others);
    advance(30);
    b.room->sendCall("second", {}, RoomTarget::Others);
    advance(20);
    EXPECT_TRUE(a.calls.empty());
    a.room.link->setSilent(false);
    settle();
    // The held calls arrive in the order they were sent, and nobody saw the seat leave in between.
    EXPECT_EQ(a.callNames(), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(a.room->inRoom());
    EXPECT_TRUE(b.leaves.empty());
    EXPECT_TRUE(a.disconnects.empty()) << "the client's own liveness check waits while it is away";
}

TEST_F(TwoSeats, TheDefaultSurvivalTimeAppliesUntilTheClientSetsOne) {
    // The silent seat is the one that is not master this time, and no client has set a survival
    // time, so the directory's default is the one that counts.
    b.room.link->setSilent(true);
    const double limit = hub.directory().limits().defaultSurvivalSeconds;
    // The default is read from the hub instead of written out, so the test follows a change of the
    // setting: one second before the limit the seat is still there, one second after it is gone.
    advance(limit - 1);
    EXPECT_TRUE(a.leaves.empty());
    advance(2);
    EXPECT_EQ(a.leaves, (std::vector<std::pair<int, SeatLeaveCause>>{{2, SeatLeaveCause::TimedOut}}));
}

TEST_F(TwoSeats, ACutConnectionLeavesTheRoomAtOnce) {
    // A cut link gets no survival time. Settling is enough for the other seat to see the leave,
    // with Disconnected as its cause where a silent seat has TimedOut.
    b.room.link->cut();
    settle();
    EXPECT_EQ(a.leaves, (std::vector<std::pair<int, SeatLeaveCause>>{{2, SeatLeaveCause::Disconnected}}));
    EXPECT_EQ(b.disconnects, std::vector<RoomDisconnectCause>{RoomDisconnectCause::ConnectionLost});
    EXPECT_EQ(b.room->state(), RoomClientState::Disconnected);
    // It can come back and find the room again.
    ASSERT_TRUE(b.room->connect({"v1", "b", "nick-b", true}));
    // The new connection needs time to be greeted before the join can be asked for. The room is
    // still there because a kept its seat.
    advance(1);
    join(b, "r");
    // The returning player is a new actor. Number 2 is not handed out again, so the next number is
    // 3 although only two seats are taken.
    EXPECT_EQ(b.room->localActorNumber(), 3);
}

TEST_F(TwoSeats, AHandlerMayDestroyTheClientWhenTheConnectionEnds) {
    // The table closes on leaving the room and takes its room client with it.
    int failed = 0;
    // The zero expected below also depends on order: onLeftRoom has to be raised before
    // onConnectionFailed, since a failure raised first would be counted before the client is
    // destroyed.
    b.room->onConnectionFailed.subscribe(b.life, [&](RoomDisconnectCause) { ++failed; });
    // The handler destroys the client while that client is still raising the event, so nothing
    // after the handler returns may touch the client's members or raise a further event.
    b.room->onLeftRoom.subscribe(b.life, [&] { b.room.client.reset(); });
    b.room.link->cut();
    settle();
    EXPECT_EQ(b.room.client, nullptr);
    EXPECT_EQ(failed, 0) << "nothing is raised by a client that is gone";
    // The room learns of the leave from the cut link, so it is told exactly once even though the
    // client object no longer exists.
    EXPECT_EQ(a.leaves.size(), 1u);
}

TEST_F(TwoSeats, DisconnectingLeavesTheRoomAsALeave) {
    b.room->disconnect();
    // The client's own state changes at once, before anything is delivered. The other seat hears
    // of it only after settling, as a leave of the player's own accord and not as a lost
    // connection.
    EXPECT_EQ(b.room->state(), RoomClientState::Disconnected);
    settle();
    EXPECT_EQ(a.leaves, (std::vector<std::pair<int, SeatLeaveCause>>{{2, SeatLeaveCause::Left}}));
    EXPECT_EQ(b.disconnects, std::vector<RoomDisconnectCause>{RoomDisconnectCause::ClientRequest});
    // The one connection still counted is a's; the disconnected client must not stay on the hub's
    // books.
    EXPECT_EQ(hub.connections(), 1u);
}

TEST(Ping, MeasuresTheRoundTrip) {
    HubSettings settings;
    settings.deliveryDelay = 0.1;
    World w(settings);
    Player& a = w.player("a");
    // No answer has come back yet at this point, so the value is still zero.
    EXPECT_EQ(a.room->ping(), 0);
    w.advance(5);
    // 0.2 s there and back, give or take a frame on each side.
    EXPECT_GE(a.room->ping(), 180) << "less up to a frame of phase between the clocks";
    // A delay of 0.1 s each way is 200 ms in all, and the bounds allow 20 ms below that and 40 ms
    // above.
    EXPECT_LE(a.room->ping(), 240);
}

// A transport that opens and then carries only what the test feeds it.
struct ScriptedTransport final : ServiceTransport {
    // The frames go into a vector owned by the test, because the client owns the transport and may
    // destroy it while the test still wants to read what was sent.
    explicit ScriptedTransport(std::vector<std::string>& sentFrames) : sent(sentFrames) {}
    void open(TransportSink& s) override { sink = &s; }
    void send(std::string frame) override { sent.push_back(std::move(frame)); }
    void close() override { closed = true; }
    // Null until the client opens the transport. The tests call it directly to play the server, so
    // they may do that only after connect.
    TransportSink* sink = nullptr;
    std::vector<std::string>& sent;
    bool closed = false;
};

TEST(Liveness, AClientThatHearsNothingForItsResendLimitDeclaresTheConnectionLost) {
    Scheduler scheduler;
    VirtualClock clock(scheduler);
    std::vector<std::string> sent;
    ScriptedTransport* transport = nullptr;
    RoomClient client(scheduler, [&] {
        auto t = std::make_unique<ScriptedTransport>(sent);
        // The client takes ownership of the transport, and the raw pointer kept here is how the
        // test reaches it afterwards. It is valid only as long as the client keeps that transport.
        transport = t.get();
        return t;
    }, RoomClientTiming{1.0, 5});
    client.setResendLimits(3, 4);
    std::vector<std::string> events;
    Lifetime life;
    client.onConnectionFailed.subscribe(life, [&](RoomDisconnectCause c) {
        events.push_back(c == RoomDisconnectCause::ConnectionLost ? "lost" : "other");
    });
    client.onDisconnected.subscribe(life, [&](RoomDisconnectCause) { events.push_back("disconnected"); });
    ASSERT_TRUE(client.connect({"v1", "u", "n", false}));
    // The test walks the client through the handshake by hand: the transport opens, then a Welcome
    // arrives. Connect was given false as its last setting, so the client stops at Connected and
    // does not go on to the lobby.
    transport->sink->transportOpened();
    transport->sink->transportFrame(protocol::encode(protocol::ServerMessage{protocol::Welcome{"u"}}));
    ASSERT_EQ(client.state(), RoomClientState::Connected);

    clock.advance(4.5);  // four pings unanswered
    EXPECT_TRUE(events.empty());
    transport->sink->transportFrame(protocol::encode(protocol::ServerMessage{protocol::Pong{1}}));
    clock.advance(4.4);  // any frame is a sign of life: four more pings go unanswered
    EXPECT_TRUE(events.empty());
    // 4.4 + 1 makes 5.4 seconds since the Pong, which is past the limit, while 4.5 seconds after
    // the Welcome was not. Had the Pong not restarted the count, the 8.9 seconds reached before
    // this step would already have ended the connection.
    clock.advance(1);
    // The order is part of the contract: the reason for the failure is raised before the general
    // disconnect.
    EXPECT_EQ(events, (std::vector<std::string>{"lost", "disconnected"}));
    EXPECT_EQ(client.state(), RoomClientState::Disconnected);
}

TEST(ClientView, TheSeatListStaysOneEntryPerActorInOrderWhateverTheServerSends) {
    Scheduler scheduler;
    std::vector<std::string> sent;
    ScriptedTransport* transport = nullptr;
    RoomClient client(scheduler, [&] {
        auto t = std::make_unique<ScriptedTransport>(sent);
        transport = t.get();
        return t;
    });
    // Each message goes through the real encoder, so the client decodes bytes as it would from a
    // server. The lambda uses the transport pointer, which is null until connect has called the
    // factory.
    auto feed = [&](protocol::ServerMessage m) { transport->sink->transportFrame(protocol::encode(m)); };
    ASSERT_TRUE(client.connect({"v1", "u", "n", false}));
    transport->sink->transportOpened();
    feed(protocol::Welcome{"u"});
    ASSERT_TRUE(client.joinRoom("r"));
    // Out of order, twice over, and a seat 0 that cannot exist.
    protocol::RoomSnapshot room{"r", 4, true, true, {}, {}, 3, {{3, "c", "", {}}, {1, "a", "", {}}, {3, "c2", "", {}}, {0, "z", "", {}}}};
    // The snapshot lists actors 3, 1, 3 and 0. The client has to sort them, drop 0 and let the
    // second entry for 3 replace the first.
    feed(protocol::RoomJoined{room, 1, false});
    feed(protocol::SeatEntered{{2, "b", "", {}}});
    // A second entry for a seat already known updates it in place and adds no new one, which is
    // why the later nickname is expected below.
    feed(protocol::SeatEntered{{2, "b again", "", {}}});
    std::vector<int> actors;
    for (const auto& s : client.seats()) actors.push_back(s.actorNumber);
    // Six entries were fed in all, four in the snapshot and two as SeatEntered, and three seats
    // remain.
    EXPECT_EQ(actors, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(client.seat(2)->nickName, "b again");
    EXPECT_EQ(client.seat(3)->nickName, "c2");
}

TEST(Connections, AFullServerTurnsANewConnectionAwayWithTheReason) {
    HubSettings settings;
    settings.maxConnections = 1;
    World w(settings);
    Player& a = w.player("a");
    EXPECT_TRUE(a.room->inLobby());
    // Building the player directly leaves the connecting to the test, so the handler is subscribed
    // before the refusal can arrive.
    Player extra(w.hub, w.clocks, "b");
    int maxUsers = 0;
    extra.room->onMaxUsersReached.subscribe(extra.life, [&] { ++maxUsers; });
    ASSERT_TRUE(extra.room->connect({"v1", "b", "b", true}));
    w.settle();
    EXPECT_EQ(maxUsers, 1);
    // The refusal comes with its own cause, so the client can tell a full server from a lost
    // connection.
    EXPECT_EQ(extra.disconnects, std::vector<RoomDisconnectCause>{RoomDisconnectCause::MaxUsersReached});
    EXPECT_EQ(extra.room->state(), RoomClientState::Disconnected);
    EXPECT_TRUE(a.room->inLobby()) << "the connection already in is not harmed";
}

TEST(Versions, PlayersOfDifferentVersionsNeverMeet) {
    World w;
    Player& a = w.player("a", "v4.1");
    w.create(a, "QZRoom1", seats(2, {{"RT", text("knock")}}));
    Player& b = w.player("b", "v2.0");
    // The version is the only thing that differs: property, value and seat count all match the
    // room that a created.
    ASSERT_TRUE(b.room->joinRandomRoom({{"RT", text("knock")}}, 2));
    w.settle();
    EXPECT_EQ(b.failures, std::vector<RoomErrorCode>{RoomErrorCode::NoMatchFound});
    ASSERT_TRUE(b.room->joinRoom("QZRoom1"));
    w.settle();
    // Failures pile up over the test, so the second one is read from the back. A room of another
    // version is reported as not found, the same as one that does not exist.
    EXPECT_EQ(b.failures.back(), RoomErrorCode::RoomNotFound);
    EXPECT_TRUE(b.room->lobbyRooms().empty());
}

// ---- What only a client that does not use the library can send

class RawTest : public HubTest {
protected:
    RawConnection& raw() {
        // Settling before the reference is handed out lets the connection open, so the caller can
        // send straight away.
        raws.push_back(std::make_unique<RawConnection>(hub, clocks));
        settle();
        return *raws.back();
    }
    void hello(RawConnection& r, const std::string& user) {
        // The version is the same as the players' in these tests, so a raw connection can join the
        // rooms they create. The user id doubles as the nickname.
        r.send(protocol::Hello{protocol::kProtocolRevision, "v1", user, user});
        settle();
    }
    // Held through unique_ptr so that the references raw() returns stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<RawConnection>> raws;
};

TEST_F(RawTest, RoomRequestsFromAConnectionNotInTheRoomAreRefused) {
    Player& a = player("a");
    create(a, "r", seats(3));
    RawConnection& r = raw();
    hello(r, "intruder");
    r.send(protocol::SendCall{"setDeck", protocol::TargetGroup::All, 0, {}, false});
    r.send(protocol::SetRoomFlags{protocol::FlagChange::Off, protocol::FlagChange::Keep});
    r.send(protocol::SetMaster{1});
    r.send(protocol::LeaveRoom{});
    settle();
    const auto failures = r.all<protocol::Failure>();
    // Four requests, four refusals: each is answered on its own and none closes the connection.
    ASSERT_EQ(failures.size(), 4u);
    for (const auto& f : failures) EXPECT_EQ(f.code, protocol::ErrorCode::NotInRoom);
    EXPECT_TRUE(a.calls.empty());
    // The refused SetRoomFlags asked for the room to be closed, so a room that is still open shows
    // that the request was refused before it took effect.
    EXPECT_TRUE(a.room->currentRoom()->open);
}

TEST_F(RawTest, TheServerDoesNotEchoACopyTheSenderRanAndDeliversOneItDidNot) {
    RawConnection& r = raw();
    hello(r, "raw");
    r.send(protocol::CreateRoom{"r", seats(2)});
    settle();
    ASSERT_EQ(r.all<protocol::RoomJoined>().size(), 1u);
    // As master, a Master call the client already ran is not sent back; one it did not run is.
    r.send(protocol::SendCall{"ran", protocol::TargetGroup::Master, 0, {}, true});
    r.send(protocol::SendCall{"notRan", protocol::TargetGroup::Master, 0, {}, false});
    r.send(protocol::SendCall{"allRan", protocol::TargetGroup::All, 0, {}, true});
    settle();
    const auto calls = r.all<protocol::CallDelivered>();
    // The last field of SendCall says whether the sender already ran the call. Of the three calls
    // only notRan has it false, and the sender is the only seat, so a single delivery is expected.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "notRan");
    EXPECT_EQ(calls[0].sender, 1);
}

TEST_F(RawTest, AConnectionMaySitInOneRoomAtATimeAndCreatesRoomsAtABoundedRate) {
    RawConnection& r = raw();
    hello(r, "raw");
    r.send(protocol::CreateRoom{"one", seats(2)});
    // All three requests are sent before settling. The first puts the connection in a room, so the
    // other two must both be refused, even the join of the very room it is in.
    r.send(protocol::CreateRoom{"two", seats(2)});
    r.send(protocol::JoinRoom{"one"});
    settle();
    auto failures = r.all<protocol::Failure>();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].code, protocol::ErrorCode::AlreadyInRoom);
    EXPECT_EQ(failures[1].code, protocol::ErrorCode::AlreadyInRoom);
    EXPECT_EQ(hub.directory().roomCount(), 1u);

    // Create and leave, over and over: the burst runs out.
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        // Leaving first keeps AlreadyInRoom out of the way, so the limit on creating is what stops
        // the loop.
        r.send(protocol::LeaveRoom{});
        r.send(protocol::CreateRoom{"room" + std::to_string(i), seats(2)});
        settle();
    }
    // Only RateLimited is counted. Once a creation has been refused the connection is in no room,
    // so the LeaveRoom of the next round fails as well, with a different code.
    for (const auto& f : r.all<protocol::Failure>()) refused += f.code == protocol::ErrorCode::RateLimited;
    EXPECT_GT(refused, 0);
    // One room if the last creation went through, none if it was refused. More than one would mean
    // that rooms left empty are not removed.
    EXPECT_LE(hub.directory().roomCount(), 1u);
}

TEST_F(RawTest, AMalformedFrameClosesThatConnectionWithAReasonAndHarmsNoOne) {
    Player& a = player("a");
    create(a, "r", seats(3));
    RawConnection& r = raw();
    hello(r, "raw");
    r.send(protocol::JoinRoom{"r"});
    settle();
    ASSERT_EQ(a.room->seats().size(), 2u);
    // A SendCall with a sender field tacked on: one field too many is not a SendCall.
    std::string forged = protocol::encode(protocol::ClientMessage{protocol::SendCall{"x", protocol::TargetGroup::All, 0, {}, false}});
    // The first byte is pinned before it is edited. Raising it from 0x96 to 0x97 announces one
    // more field and the appended 0x01 supplies it, so the frame agrees with itself and is wrong
    // only as a SendCall.
    ASSERT_EQ(static_cast<unsigned char>(forged[0]), 0x96);
    forged[0] = static_cast<char>(0x97);
    forged.push_back(0x01);
    r.sendBytes(forged);
    settle();
    const auto byes = r.all<protocol::Disconnected>();
    // The reason is sent before the connection is closed, and only once, so the client can still
    // read why it was dropped.
    ASSERT_EQ(byes.size(), 1u);
    EXPECT_EQ(byes[0].cause, protocol::DisconnectCause::ProtocolError);
    EXPECT_FALSE(byes[0].message.empty());
    EXPECT_EQ(r.closed, TransportEnd::ClosedByPeer);
    EXPECT_EQ(hub.malformedFrames(), 1u);
    EXPECT_TRUE(a.calls.empty());
    // To the rest of the room this is an ordinary lost connection; the protocol error is told only
    // to the one who caused it.
    EXPECT_EQ(a.leaves, (std::vector<std::pair<int, SeatLeaveCause>>{{2, SeatLeaveCause::Disconnected}}));
    a.room->sendCall("stillFine", {}, RoomTarget::All);
    // No settling is needed, because a call to All runs on the sender at once.
    EXPECT_EQ(a.callNames(), std::vector<std::string>{"stillFine"});
}

TEST_F(RawTest, TheHelloComesFirstOnceAndWithinBounds) {
    // The messages of a case are sent in order on one new connection, and the cause is what the
    // server must give when it closes that connection.
    struct Case {
        const char* label;
        std::vector<protocol::ClientMessage> messages;
        protocol::DisconnectCause cause;
    };
    const std::vector<Case> cases = {
        {"a request before the hello", {protocol::JoinLobby{}}, protocol::DisconnectCause::ProtocolError},
        {"another revision", {protocol::Hello{99, "v1", "u", "n"}}, protocol::DisconnectCause::VersionMismatch},
        {"no user id", {protocol::Hello{protocol::kProtocolRevision, "v1", "", "n"}},
         protocol::DisconnectCause::ProtocolError},
        {"user id too long", {protocol::Hello{protocol::kProtocolRevision, "v1", std::string(500, 'u'), "n"}},
         protocol::DisconnectCause::ProtocolError},
        {"hello twice",
         {protocol::Hello{protocol::kProtocolRevision, "v1", "u", "n"},
          protocol::Hello{protocol::kProtocolRevision, "v1", "u", "n"}},
         protocol::DisconnectCause::ProtocolError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case gets a connection of its own, since the one before it has been closed by the
        // server.
        RawConnection& r = raw();
        for (const auto& m : c.messages) r.send(m);
        settle();
        const auto byes = r.all<protocol::Disconnected>();
        ASSERT_EQ(byes.size(), 1u);
        EXPECT_EQ(byes[0].cause, c.cause);
        EXPECT_EQ(r.closed, TransportEnd::ClosedByPeer);
    }
    // Closed connections must give their places back. The RawConnection objects are all still
    // alive in raws, so the count shows the hub's own bookkeeping.
    EXPECT_EQ(hub.connections(), 0u);
}

TEST(RawLimits, AFloodOfAnyMessageIsRefusedBeyondTheRate) {
    HubSettings settings;
    settings.rooms.messagesPerSecond = 50;  // burst 100
    World w(settings);
    RawConnection r(w.hub, w.clocks);
    w.settle();
    r.send(protocol::Hello{protocol::kProtocolRevision, "v1", "raw", "raw"});
    // The messages are all sent before time moves on, so the allowance does not refill: 100 of the
    // 150 are answered and 50 refused. The hello before them takes nothing from the 100.
    for (int i = 0; i < 150; ++i) r.send(protocol::JoinLobby{});
    w.settle();
    EXPECT_EQ(r.all<protocol::LobbyJoined>().size(), 100u);
    EXPECT_EQ(r.all<protocol::Failure>().size(), 50u);
    for (const auto& f : r.all<protocol::Failure>()) EXPECT_EQ(f.code, protocol::ErrorCode::RateLimited);
    EXPECT_FALSE(r.closed.has_value()) << "a flood is refused, not punished";
}

TEST_F(RawTest, PropertyAndSurvivalLimitsAreRefusedAndChangeNothing) {
    Player& a = player("a");
    create(a, "r", seats(3));
    RawConnection& r = raw();
    hello(r, "raw");
    r.send(protocol::JoinRoom{"r"});
    // The join before this succeeds and adds no failure. The five requests from here on each break
    // one limit: a value that is too large, too many properties, a survival time too long, one of
    // zero, and a nickname that is too long.
    r.send(protocol::SetPlayerProperties{{{"big", std::string(5000, 'x')}}});
    protocol::Properties many;
    for (int i = 0; i < 40; ++i) many["p" + std::to_string(i)] = std::int32_t{i};
    r.send(protocol::SetPlayerProperties{many});
    r.send(protocol::SetSurvivalTime{100000.0f});
    r.send(protocol::SetSurvivalTime{0.0f});
    r.send(protocol::SetNickName{std::string(100, 'n')});
    settle();
    std::vector<protocol::ErrorCode> codes;
    for (const auto& f : r.all<protocol::Failure>()) codes.push_back(f.code);
    // Refusals come back in the order of the requests. Property limits give LimitReached, while
    // survival times and nicknames out of range give InvalidRequest.
    EXPECT_EQ(codes, (std::vector<protocol::ErrorCode>{protocol::ErrorCode::LimitReached, protocol::ErrorCode::LimitReached,
                                                       protocol::ErrorCode::InvalidRequest, protocol::ErrorCode::InvalidRequest,
                                                       protocol::ErrorCode::InvalidRequest}));
    ASSERT_TRUE(a.room->seat(2).has_value());
    // None of the 40 properties may be stored. A set that breaks the limit is refused whole, not
    // cut down to what would fit.
    EXPECT_TRUE(a.room->seat(2)->properties.empty());
    EXPECT_EQ(a.room->seat(2)->nickName, "raw");
}

}  // namespace
}  // namespace gr::inproc::testing
