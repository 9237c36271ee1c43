// Two ginrummy-server processes side by side behind one Redis, rooms only (no backend: these checks are
// about where rooms live, and a rooms-alone node believes the user id a client names), and once with
// their backends over one PostgreSQL (a signed-in player's ticket goes with it to the room's node). Game
// clients over WebSocket, several in this process, each connected to the node the test picks; the room
// client follows a room to its node by itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "platform/room_service.h"
#include "platform/ws/ws_services.h"
#include "tests/cluster/redis_server.h"
#include "tests/server_backend/backend_fixture.h"
#include "tests/server_backend/server_process.h"
#include "tests/server_net/client_pump.h"

namespace gr::server::cluster {
namespace {

using backend::testing::ServerProcess;
using net::testing::ClientPump;
using namespace std::chrono_literals;

struct Player {
    Player(const std::string& id, std::uint16_t port)
        : userId(id), room(ws::makeRoomService(scheduler, ws::ServerAddress{"127.0.0.1", port})) {
        room->onConnected.subscribe(life, [this] { ++connects; });
        room->onJoinedLobby.subscribe(life, [this] { ++lobbyJoins; });
        room->onJoinedRoom.subscribe(life, [this] { ++roomJoins; });
        room->onLeftRoom.subscribe(life, [this] { ++roomsLeft; });
        room->onJoinRandomFailed.subscribe(life, [this](const RoomError& e) { randomFailures.push_back(e.code); });
        room->onJoinRoomFailed.subscribe(life, [this](const RoomError& e) { joinFailures.push_back(e.code); });
        room->onCreateRoomFailed.subscribe(life, [this](const RoomError& e) { createFailures.push_back(e.code); });
        room->onCall.subscribe(life, [this](const RemoteCall& c) { calls.push_back(c.method); });
        room->onConnectionFailed.subscribe(life, [this](RoomDisconnectCause c) { lost.push_back(c); });
    }
    void connect(const std::string& ticket = "") {
        RoomConnectSettings settings{"v4.1", userId, userId + "-nick", true};
        settings.sessionTicket = ticket;
        room->connect(settings);
    }

    std::string userId;
    Scheduler scheduler;
    Lifetime life;
    std::unique_ptr<RoomService> room;
    int connects = 0;
    int lobbyJoins = 0;
    int roomJoins = 0;
    int roomsLeft = 0;
    std::vector<RoomErrorCode> randomFailures;
    std::vector<RoomErrorCode> joinFailures;
    std::vector<RoomErrorCode> createFailures;
    std::vector<std::string> calls;
    std::vector<RoomDisconnectCause> lost;
};

RoomOptions knockRoom(int seats, bool visible = true) {
    RoomOptions options;
    options.maxSeats = seats;
    options.visible = visible;
    options.properties["RT"] = std::string("knock");
    options.lobbyProperties = {"RT"};
    return options;
}
RoomProperties knock() { return RoomProperties{{"RT", std::string("knock")}}; }

class MultiNode : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::redisServerInstalled()) GTEST_SKIP() << "redis-server is not installed (scripts/deps.sh)";
        redis_ = std::make_unique<testing::RedisServer>();
        ASSERT_TRUE(redis_->ready()) << redis_->why();
        for (const char* name : {"east", "west"}) {
            nodes_.push_back(std::make_unique<ServerProcess>(
                std::vector<std::string>{"--rooms-only", "--threads", "2", "--redis", redis_->address(), "--node",
                                         name}));
            ASSERT_TRUE(nodes_.back()->ready()) << name;
        }
    }

    Player& inLobby(const std::string& id, int node) {
        players_.push_back(std::make_unique<Player>(id, static_cast<std::uint16_t>(nodes_[node]->port())));
        Player& p = *players_.back();
        pump_.add(p.scheduler);
        p.connect();
        EXPECT_TRUE(pump_.until([&] { return p.lobbyJoins == 1; })) << id;
        return p;
    }

    // A random join, tried again while the other node's room is not yet in the shared directory.
    bool joinRandomWithin(Player& p, std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::size_t failures = p.randomFailures.size();
            if (!p.room->joinRandomRoom(knock(), 2)) return false;
            if (!pump_.until([&] { return p.roomJoins == 1 || p.randomFailures.size() > failures; })) return false;
            if (p.roomJoins == 1) return true;
            pump_.settle(20ms);
        }
        return false;
    }

    // A player in a new room of its node, and a second one in it (through whichever node).
    void pair(Player& a, Player& b, const std::string& name, bool visible, int seats = 2) {
        ASSERT_TRUE(a.room->createRoom(name, knockRoom(seats, visible)));
        ASSERT_TRUE(pump_.until([&] { return a.roomJoins == 1; })) << name;
        ASSERT_TRUE(b.room->joinRoom(name));
        ASSERT_TRUE(pump_.until([&] { return b.roomJoins == 1 && a.room->seats().size() == 2; })) << name;
    }

    std::unique_ptr<testing::RedisServer> redis_;
    std::vector<std::unique_ptr<ServerProcess>> nodes_;
    std::vector<std::unique_ptr<Player>> players_;
    ClientPump pump_;
};

TEST_F(MultiNode, TwoPlayersOnDifferentNodesMeetInOneRandomRoom) {
    Player& a = inLobby("a", 0);
    Player& b = inLobby("b", 1);
    // Nothing open anywhere: the random join fails and the player creates a room, as the session does.
    ASSERT_TRUE(a.room->joinRandomRoom(knock(), 2));
    ASSERT_TRUE(pump_.until([&] { return !a.randomFailures.empty(); }));
    EXPECT_EQ(a.randomFailures[0], RoomErrorCode::NoMatchFound);
    ASSERT_TRUE(a.room->createRoom("QZRoom0.0166", knockRoom(2)));
    ASSERT_TRUE(pump_.until([&] { return a.roomJoins == 1; }));

    ASSERT_TRUE(joinRandomWithin(b, 5s));
    EXPECT_EQ(b.room->currentRoom()->name, "QZRoom0.0166");
    EXPECT_EQ(b.room->localActorNumber(), 2);
    ASSERT_TRUE(pump_.until([&] { return a.room->seats().size() == 2; }));
    // The move to the room's node is the client library's own: one connect as far as the game knows.
    EXPECT_EQ(b.connects, 1);
    EXPECT_TRUE(b.lost.empty());

    b.room->sendCall("onPublishBetAmount", {std::int32_t{100}, std::int32_t{1}}, RoomTarget::Others);
    ASSERT_TRUE(pump_.until([&] { return a.calls.size() == 1; }));
    a.room->sendCall("onWaitTimeOver", {}, RoomTarget::Others);
    ASSERT_TRUE(pump_.until([&] { return b.calls.size() == 1; }));

    // The room is full now: a third player finds nothing to join on either node (sent on by a listing not
    // yet updated, the room's node refuses the seat itself and has nothing else to offer).
    Player& c = inLobby("c", 1);
    ASSERT_TRUE(c.room->joinRandomRoom(knock(), 2));
    ASSERT_TRUE(pump_.until([&] { return !c.randomFailures.empty(); }));
    EXPECT_EQ(c.randomFailures[0], RoomErrorCode::NoMatchFound);
}

TEST_F(MultiNode, APrivateRoomIsJoinedByItsCodeThroughTheOtherNodeAndItsNameIsTakenEverywhere) {
    Player& host = inLobby("host", 0);
    ASSERT_TRUE(host.room->createRoom("7731", knockRoom(2, false)));
    ASSERT_TRUE(pump_.until([&] { return host.roomJoins == 1; }));

    Player& guest = inLobby("guest", 1);
    ASSERT_TRUE(guest.room->joinRoom("7731"));
    ASSERT_TRUE(pump_.until([&] { return guest.roomJoins == 1 || !guest.joinFailures.empty(); }));
    ASSERT_EQ(guest.roomJoins, 1);
    EXPECT_EQ(guest.room->currentRoom()->name, "7731");
    ASSERT_TRUE(pump_.until([&] { return host.room->seats().size() == 2; }));
    EXPECT_EQ(guest.connects, 1);

    // Claimed at creation, so at once: no second room of that name on the other node.
    Player& other = inLobby("other", 1);
    ASSERT_TRUE(other.room->createRoom("7731", knockRoom(2)));
    ASSERT_TRUE(pump_.until([&] { return !other.createFailures.empty(); }));
    EXPECT_EQ(other.createFailures[0], RoomErrorCode::NameTaken);
    // A code nobody holds is not found on either node.
    ASSERT_TRUE(other.room->joinRoom("0000"));
    ASSERT_TRUE(pump_.until([&] { return !other.joinFailures.empty(); }));
    EXPECT_EQ(other.joinFailures[0], RoomErrorCode::RoomNotFound);
}

TEST_F(MultiNode, ANodeKilledEndsOnlyItsOwnRooms) {
    Player& a = inLobby("a", 0);
    Player& b = inLobby("b", 1);  // moves to east for the room
    pair(a, b, "east-room", true);
    Player& c = inLobby("c", 1);
    Player& d = inLobby("d", 0);  // moves to west
    pair(c, d, "west-room", false);

    nodes_[0]->kill(SIGKILL);
    ASSERT_TRUE(nodes_[0]->killedBy(SIGKILL));
    // East's players see a lost connection, as when any server goes away.
    ASSERT_TRUE(pump_.until([&] { return !a.lost.empty() && !b.lost.empty(); }));
    EXPECT_EQ(a.lost[0], RoomDisconnectCause::ConnectionLost);
    EXPECT_EQ(b.lost[0], RoomDisconnectCause::ConnectionLost);
    EXPECT_EQ(a.roomsLeft, 1);

    // West's room plays on.
    c.room->sendCall("onKnockByOtherPlayer", {}, RoomTarget::Others);
    ASSERT_TRUE(pump_.until([&] { return d.calls.size() == 1; }));
    d.room->sendCall("onPassByPlayer", {}, RoomTarget::Others);
    ASSERT_TRUE(pump_.until([&] { return c.calls.size() == 1; }));
    EXPECT_TRUE(c.lost.empty());
    EXPECT_TRUE(d.lost.empty());

    // The dead node's rooms drop out of the directory within its expiry: its name is free again on west.
    Player& e = inLobby("e", 1);
    bool created = false;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!created && std::chrono::steady_clock::now() < deadline) {
        const std::size_t failures = e.createFailures.size();
        ASSERT_TRUE(e.room->createRoom("east-room", knockRoom(2)));
        ASSERT_TRUE(pump_.until([&] { return e.roomJoins == 1 || e.createFailures.size() > failures; }));
        created = e.roomJoins == 1;
        if (!created) pump_.settle(100ms);
    }
    EXPECT_TRUE(created) << "the killed node's room name stayed taken";
    EXPECT_TRUE(e.lost.empty());
}

TEST_F(MultiNode, WithRedisAwayEachNodeServesItsOwnRoomsAndTheyMeetAgainWhenItIsBack) {
    Player& a = inLobby("a", 0);
    Player& b = inLobby("b", 0);
    pair(a, b, "before", true);

    redis_->stop();
    // A room made and joined on one node works as ever; the other node's rooms are simply not found.
    Player& c = inLobby("c", 1);
    Player& d = inLobby("d", 1);
    pair(c, d, "during", false, 3);
    Player& e = inLobby("e", 1);
    ASSERT_TRUE(e.room->joinRoom("before"));
    ASSERT_TRUE(pump_.until([&] { return !e.joinFailures.empty(); }));
    EXPECT_EQ(e.joinFailures[0], RoomErrorCode::RoomNotFound);
    EXPECT_TRUE(e.lost.empty());
    a.room->sendCall("onPassByPlayer", {}, RoomTarget::Others);
    ASSERT_TRUE(pump_.until([&] { return b.calls.size() == 1; }));

    // Back (empty): the rooms made meanwhile are published and found through the other node again.
    ASSERT_TRUE(redis_->start()) << redis_->why();
    Player& f = inLobby("f", 0);
    bool joined = false;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!joined && std::chrono::steady_clock::now() < deadline) {
        const std::size_t failures = f.joinFailures.size();
        ASSERT_TRUE(f.room->joinRoom("during"));
        ASSERT_TRUE(pump_.until([&] { return f.roomJoins == 1 || f.joinFailures.size() > failures; }));
        joined = f.roomJoins == 1;
        if (!joined) pump_.settle(100ms);
    }
    ASSERT_TRUE(joined) << "the room made while Redis was away stayed unknown to the other node";
    EXPECT_EQ(f.room->currentRoom()->name, "during");
    ASSERT_TRUE(pump_.until([&] { return c.room->seats().size() == 3; }));
}

// ginrummy-server with options that cannot work: its exit status and what it says.
struct Refusal {
    int status = -1;
    std::string said;
};
Refusal runServer(std::vector<std::string> options) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> args = {GR_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--quiet", "--rooms-only"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    Refusal refusal;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) refusal.said.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    refusal.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return refusal;
}

TEST(MultiNodeWithBackend, ASignedInPlayerFollowsItsRoomWithItsTicketAndIsSeatedAsItsAccount) {
    if (!testing::redisServerInstalled()) GTEST_SKIP() << "redis-server is not installed (scripts/deps.sh)";
    testing::RedisServer redis;
    ASSERT_TRUE(redis.ready()) << redis.why();
    const std::string conninfo = backend::testing::freshPostgresSchema();
    ASSERT_FALSE(conninfo.empty()) << "no PostgreSQL test cluster (the postgresql package)";
    ServerProcess east({"--postgres", conninfo, "--redis", redis.address(), "--node", "east"});
    ServerProcess west({"--postgres", conninfo, "--redis", redis.address(), "--node", "west"});
    ASSERT_TRUE(east.ready());
    ASSERT_TRUE(west.ready());

    // Each signs in on the node it plays on; one database answers for both.
    auto signIn = [](int port, const std::string& customId) {
        const auto answer =
            backend::testing::httpPost(port, "/backend/login", nlohmann::json{{"customId", customId}}.dump());
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return std::make_pair(answer.body.value("playerId", ""), answer.body.value("sessionTicket", ""));
    };
    const auto [hostId, hostTicket] = signIn(east.port(), "cluster-host");
    const auto [guestId, guestTicket] = signIn(west.port(), "cluster-guest");
    ASSERT_FALSE(hostTicket.empty());
    ASSERT_FALSE(guestTicket.empty());

    ClientPump pump;
    // The ids the clients name are not believed beside a backend: the tickets decide.
    Player host("claims-to-be-someone", static_cast<std::uint16_t>(east.port()));
    Player guest("claims-to-be-someone-else", static_cast<std::uint16_t>(west.port()));
    pump.add(host.scheduler);
    pump.add(guest.scheduler);
    host.connect(hostTicket);
    guest.connect(guestTicket);
    ASSERT_TRUE(pump.until([&] { return host.lobbyJoins == 1 && guest.lobbyJoins == 1; }));
    ASSERT_TRUE(host.room->createRoom("5150", knockRoom(2, false)));
    ASSERT_TRUE(pump.until([&] { return host.roomJoins == 1; }));

    // West sends the guest to east, whose own backend check accepts the same ticket.
    ASSERT_TRUE(guest.room->joinRoom("5150"));
    ASSERT_TRUE(pump.until([&] { return guest.roomJoins == 1 || !guest.joinFailures.empty() || !guest.lost.empty(); }));
    ASSERT_EQ(guest.roomJoins, 1);
    ASSERT_TRUE(pump.until([&] { return host.room->seats().size() == 2; }));
    EXPECT_EQ(host.room->seat(2)->userId, guestId);
    EXPECT_EQ(guest.room->seat(1)->userId, hostId);
    EXPECT_EQ(guest.connects, 1);
}

TEST(ClusterOptions, SettingsThatCannotWorkAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> options;
        std::string reason;
    } cases[] = {
        {{"--redis", "127.0.0.1"}, "--redis needs HOST:PORT"},
        {{"--redis", "127.0.0.1:99999"}, "--redis needs HOST:PORT"},
        {{"--redis", "127.0.0.1:6379", "--node", "east node"}, "--node: a node name has only"},
        {{"--redis", "127.0.0.1:6379", "--node", std::string(33, 'n')}, "--node: a node name has 1 to 32"},
        {{"--node", "east"}, "--node and --advertise need --redis"},
        {{"--advertise", "127.0.0.1:5000"}, "--node and --advertise need --redis"},
        {{"--redis", "127.0.0.1:6379", "--advertise", "somewhere"}, "--advertise needs HOST:PORT"},
        {{"--listen", "0.0.0.0:0", "--redis", "127.0.0.1:6379"}, "--redis needs --advertise"},
    };
    for (const auto& c : cases) {
        const Refusal refusal = runServer(c.options);
        EXPECT_EQ(refusal.status, 2) << c.reason;
        EXPECT_NE(refusal.said.find(c.reason), std::string::npos) << refusal.said;
    }
}

TEST(ClusterOptions, ANodeWhoseRedisIsNotThereStillServesItsOwnRooms) {
    // Nothing listens on port 1: the node says so once and goes on alone.
    ServerProcess node({"--rooms-only", "--redis", "127.0.0.1:1", "--node", "alone"});
    ASSERT_TRUE(node.ready());
    ClientPump pump;
    Player a("a", static_cast<std::uint16_t>(node.port()));
    Player b("b", static_cast<std::uint16_t>(node.port()));
    pump.add(a.scheduler);
    pump.add(b.scheduler);
    a.connect();
    b.connect();
    ASSERT_TRUE(pump.until([&] { return a.lobbyJoins == 1 && b.lobbyJoins == 1; }));
    ASSERT_TRUE(a.room->createRoom("7731", knockRoom(2)));
    ASSERT_TRUE(pump.until([&] { return a.roomJoins == 1; }));
    ASSERT_TRUE(b.room->joinRandomRoom(knock(), 2));
    ASSERT_TRUE(pump.until([&] { return b.roomJoins == 1 || !b.randomFailures.empty(); }));
    EXPECT_EQ(b.roomJoins, 1);
    EXPECT_EQ(b.room->currentRoom()->name, "7731");
}

}  // namespace
}  // namespace gr::server::cluster
