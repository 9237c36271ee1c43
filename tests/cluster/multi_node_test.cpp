// Two ginrummy-server processes side by side behind one Redis, rooms only (no backend: these checks are
// about where rooms live, and a rooms-alone node believes the user id a client names). Game clients over
// WebSocket, several in this process, each connected to the node the test picks; the room client follows a
// room to its node by itself.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/room_service.h"
#include "platform/ws/ws_services.h"
#include "tests/cluster/redis_server.h"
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
    void connect() { room->connect(RoomConnectSettings{"v4.1", userId, userId + "-nick", true}); }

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
    void pair(Player& a, Player& b, const std::string& name, bool visible) {
        ASSERT_TRUE(a.room->createRoom(name, knockRoom(2, visible)));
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

    // The room is full now: a third player finds nothing to join on either node.
    Player& c = inLobby("c", 1);
    pump_.settle(200ms);  // the full room's listing reaches the directory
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

}  // namespace
}  // namespace gr::server::cluster
