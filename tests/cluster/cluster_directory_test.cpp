// The shared room directory against a real redis-server, with two nodes in this process (each its own
// RoomDirectory and ClusterDirectory): unique names across nodes, another node's open rooms found with
// the random join's rules, a node that stops answering dropping out, and Redis going away and coming back.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "server/cluster/cluster_directory.h"
#include "server/rooms/room_peer.h"
#include "tests/cluster/redis_server.h"

namespace gr::server::cluster {
namespace {

using namespace std::chrono_literals;

using Lines = SharedRecordingLogger;

// One node: its rooms, its share of the directory, and players to make rooms with.
struct Node {
    Node(const std::string& name, int redisPort, Logger& log, std::chrono::milliseconds expiry = 3000ms)
        : cluster(std::make_shared<ClusterDirectory>(settings(name, redisPort, expiry), log)) {
        rooms.share(cluster);
    }
    static ClusterSettings settings(const std::string& name, int redisPort, std::chrono::milliseconds expiry) {
        ClusterSettings s;
        s.redis = RedisAddress{"127.0.0.1", redisPort};
        s.node = name;
        s.heartbeat = 50ms;
        s.expiry = expiry;
        s.gather = 1ms;
        s.openRoomsCache = 0ms;  // every lookup reads Redis: the checks see each change at once
        return s;
    }
    ~Node() { cluster->stop(); }

    // A player creates the room and sits in it; the room stays while the player does.
    void openRoom(const std::string& name, int seats, const std::string& version = "v1") {
        players.push_back(std::make_unique<RoomPeer>(players.size() + 1, rooms, 0.0));
        RoomPeer& p = *players.back();
        Outbox out;
        runInline(p, p.receive(protocol::Hello{protocol::kProtocolRevision, version, "u", "u"}, 0), out);
        protocol::RoomOptions options;
        options.maxSeats = seats;
        options.properties = {{"RT", std::string("knock")}, {"BA", std::int32_t{100}}};
        runInline(p, p.receive(protocol::CreateRoom{name, options}, 0), out);
        ASSERT_NE(p.room(), nullptr) << name;
    }
    void closeRooms() {
        Outbox out;
        for (auto& p : players) runInline(*p, p->receive(protocol::LeaveRoom{}, 0), out);
    }

    RoomDirectory rooms;
    std::shared_ptr<ClusterDirectory> cluster;
    std::vector<std::unique_ptr<RoomPeer>> players;
};

bool within(std::chrono::milliseconds bound, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

class ClusterDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::redisServerInstalled()) GTEST_SKIP() << "redis-server is not installed (scripts/deps.sh)";
        redis_ = std::make_unique<testing::RedisServer>();
        ASSERT_TRUE(redis_->ready()) << redis_->why();
    }
    std::unique_ptr<testing::RedisServer> redis_;
    Lines log_;
};

TEST_F(ClusterDirectoryTest, TwoNodesNeverBothGetOneName) {
    Node east("east", redis_->port(), log_);
    Node west("west", redis_->port(), log_);
    // Before its heartbeat is in, a node's claim would not hold: it waits for the publisher.
    EXPECT_EQ(east.cluster->claim("v1", "early", "t"), SharedDirectory::ClaimResult::Unreachable);
    east.cluster->start(east.rooms, "127.0.0.1:5001");
    west.cluster->start(west.rooms, "127.0.0.1:5002");
    // Both claim the same hundred names at once; each name has exactly one winner.
    std::atomic<int> eastWins{0}, westWins{0};
    auto claimAll = [](ClusterDirectory& node, std::atomic<int>& wins) {
        for (int i = 0; i < 100; ++i)
            if (node.claim("v1", "room" + std::to_string(i), "t" + std::to_string(i)) ==
                SharedDirectory::ClaimResult::Claimed)
                ++wins;
    };
    std::thread a([&] { claimAll(*east.cluster, eastWins); });
    std::thread b([&] { claimAll(*west.cluster, westWins); });
    a.join();
    b.join();
    EXPECT_EQ(eastWins + westWins, 100);
    // Versions keep names apart; names with the separator in them cannot spell another's key.
    EXPECT_EQ(east.cluster->claim("v2", "room0", "x"), SharedDirectory::ClaimResult::Claimed);
    EXPECT_EQ(east.cluster->claim("v", "1:room0", "y"), SharedDirectory::ClaimResult::Claimed);
}

TEST_F(ClusterDirectoryTest, AnotherNodesRoomsAreFoundByNameAndByTheRandomJoinsRules) {
    Node east("east", redis_->port(), log_);
    Node west("west", redis_->port(), log_);
    east.cluster->start(east.rooms, "127.0.0.1:5001");
    west.cluster->start(west.rooms, "127.0.0.1:5002");
    east.openRoom("7731", 2);
    ASSERT_TRUE(within(3s, [&] { return !west.cluster->findOpen("v1", {}, 0).empty(); }));

    EXPECT_EQ(west.cluster->whereIs("v1", "7731"), "127.0.0.1:5001");
    EXPECT_EQ(east.cluster->whereIs("v1", "7731"), "") << "a node's own room is its RoomDirectory's";
    EXPECT_EQ(west.cluster->whereIs("v2", "7731"), "");
    EXPECT_EQ(west.cluster->whereIs("v1", "7732"), "");
    EXPECT_EQ(east.cluster->findOpen("v1", {}, 0), "") << "only other nodes' rooms";

    struct Case {
        protocol::Properties expected;
        int seats;
        std::string version;
        bool found;
    } cases[] = {
        {{}, 0, "v1", true},
        {{{"RT", std::string("knock")}}, 2, "v1", true},
        {{{"RT", std::string("knock")}, {"BA", std::int32_t{100}}}, 2, "v1", true},
        {{{"RT", std::string("gin")}}, 2, "v1", false},
        {{{"BA", std::int32_t{250}}}, 0, "v1", false},
        {{{"XX", std::int32_t{1}}}, 0, "v1", false},
        {{}, 3, "v1", false},
        {{}, 0, "v2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(west.cluster->findOpen(c.version, c.expected, c.seats), c.found ? "127.0.0.1:5001" : "")
            << c.seats << " " << c.version << " " << c.expected.size();

    // A full room is not offered; a room gone is neither offered nor found, and its name is free.
    east.openRoom("full", 1);
    east.closeRooms();
    ASSERT_TRUE(within(3s, [&] { return west.cluster->findOpen("v1", {}, 0).empty(); }));
    ASSERT_TRUE(within(3s, [&] { return west.cluster->whereIs("v1", "7731").empty(); }));
    EXPECT_EQ(west.cluster->claim("v1", "7731", "w1"), SharedDirectory::ClaimResult::Claimed);
}

TEST_F(ClusterDirectoryTest, ANodeThatStopsAnsweringDropsOutWithItsRooms) {
    Node east("east", redis_->port(), log_, 300ms);
    Node west("west", redis_->port(), log_);
    // East publishes once and then falls silent, as a node killed with SIGKILL does.
    east.cluster->attach(east.rooms, "127.0.0.1:5001");
    west.cluster->start(west.rooms, "127.0.0.1:5002");
    ASSERT_TRUE(east.cluster->publishNow());  // the heartbeat, so the room's claim holds
    east.openRoom("7731", 2);
    ASSERT_TRUE(east.cluster->publishNow());
    ASSERT_EQ(west.cluster->whereIs("v1", "7731"), "127.0.0.1:5001");
    EXPECT_EQ(west.cluster->claim("v1", "7731", "w1"), SharedDirectory::ClaimResult::Taken);
    ASSERT_EQ(west.cluster->findOpen("v1", {}, 0), "127.0.0.1:5001");

    ASSERT_TRUE(within(3s, [&] { return west.cluster->findOpen("v1", {}, 0).empty(); }));
    EXPECT_EQ(west.cluster->whereIs("v1", "7731"), "");
    EXPECT_EQ(west.cluster->claim("v1", "7731", "w1"), SharedDirectory::ClaimResult::Claimed);
}

TEST_F(ClusterDirectoryTest, ACleanStopTakesTheNodesEntriesOutAtOnce) {
    Node east("east", redis_->port(), log_);
    Node west("west", redis_->port(), log_);
    east.cluster->start(east.rooms, "127.0.0.1:5001");
    west.cluster->start(west.rooms, "127.0.0.1:5002");
    east.openRoom("7731", 2);
    ASSERT_TRUE(within(3s, [&] { return !west.cluster->findOpen("v1", {}, 0).empty(); }));
    east.cluster->stop();
    EXPECT_EQ(west.cluster->findOpen("v1", {}, 0), "");
    EXPECT_EQ(west.cluster->whereIs("v1", "7731"), "");
    EXPECT_EQ(west.cluster->claim("v1", "7731", "w1"), SharedDirectory::ClaimResult::Claimed);
}

TEST_F(ClusterDirectoryTest, RedisAwayLeavesTheNodeItsRoomsAndEverythingIsPublishedWhenItIsBack) {
    Node east("east", redis_->port(), log_);
    Node west("west", redis_->port(), log_);
    east.cluster->start(east.rooms, "127.0.0.1:5001");
    west.cluster->start(west.rooms, "127.0.0.1:5002");
    east.openRoom("before", 2);
    ASSERT_TRUE(within(3s, [&] { return west.cluster->whereIs("v1", "before") == "127.0.0.1:5001"; }));

    redis_->stop();
    // Lookups answer nothing (the rules then say "no match" / "not found"); rooms are still made here.
    EXPECT_EQ(west.cluster->whereIs("v1", "before"), "");
    EXPECT_EQ(west.cluster->findOpen("v1", {}, 0), "");
    east.openRoom("during", 2);
    EXPECT_EQ(east.rooms.sharedRooms().size(), 2u);
    ASSERT_TRUE(within(3s, [&] { return log_.count("unreachable") >= 1; }));

    // Back, empty (nothing was persisted): both rooms are published again and their names claimed.
    ASSERT_TRUE(redis_->start()) << redis_->why();
    ASSERT_TRUE(within(5s, [&] {
        return west.cluster->whereIs("v1", "before") == "127.0.0.1:5001" &&
               west.cluster->whereIs("v1", "during") == "127.0.0.1:5001";
    }));
    EXPECT_FALSE(west.cluster->findOpen("v1", {}, 2).empty());
    EXPECT_EQ(west.cluster->claim("v1", "during", "w1"), SharedDirectory::ClaimResult::Taken);
    EXPECT_EQ(log_.count("reachable again"), log_.count("unreachable")) << "each outage told once, and its end";
}

TEST_F(ClusterDirectoryTest, ANameLostWithRedissDataIsNotFoughtOverAndTheLossIsTold) {
    Node east("east", redis_->port(), log_);
    Node west("west", redis_->port(), log_);
    east.cluster->attach(east.rooms, "127.0.0.1:5001");  // east publishes by hand here
    west.cluster->start(west.rooms, "127.0.0.1:5002");
    ASSERT_TRUE(east.cluster->publishNow());
    east.openRoom("X", 2);
    ASSERT_TRUE(east.cluster->publishNow());
    ASSERT_EQ(west.cluster->whereIs("v1", "X"), "127.0.0.1:5001");

    // Redis forgets everything; west claims the name before east publishes again.
    RedisLink admin({RedisAddress{"127.0.0.1", redis_->port()}, 500ms, 500ms, 0ms});
    ASSERT_TRUE(admin.run({"FLUSHALL"}).ok());
    ASSERT_TRUE(within(3s, [&] {
        return west.cluster->claim("v1", "X", "w1") == SharedDirectory::ClaimResult::Claimed;
    }));
    ASSERT_TRUE(east.cluster->publishNow());
    EXPECT_EQ(log_.count("\"X\" was taken by another node"), 1);
    // West keeps its claim; east's room is still there for east's own players.
    EXPECT_EQ(east.cluster->whereIs("v1", "X"), "127.0.0.1:5002");
    EXPECT_NE(east.rooms.find("v1", "X").room, nullptr);
    // Later rounds neither claim the name back nor tell the loss again.
    ASSERT_TRUE(east.cluster->publishNow());
    EXPECT_EQ(east.cluster->whereIs("v1", "X"), "127.0.0.1:5002");
    EXPECT_EQ(log_.count("\"X\" was taken by another node"), 1);
}

}  // namespace
}  // namespace gr::server::cluster
