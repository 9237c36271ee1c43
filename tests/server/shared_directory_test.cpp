// The room rules beside other nodes, with the shared directory faked: what a node answers when another
// holds the room, that a name taken elsewhere is taken here, and that a directory that does not answer
// leaves the node's own rooms working.
#include <gtest/gtest.h>

#include <map>

#include "tests/server/rules_rig.h"

namespace gr::server {
namespace {

using protocol::ErrorCode;
using protocol::Operation;
using testing::to;
using testing::twoSeats;

// Other nodes' rooms as plain maps; `reachable` false answers like a directory that is away.
struct FakeShared final : SharedDirectory {
    bool reachable = true;
    std::map<std::string, std::string> namesElsewhere;  // name -> address
    std::string openElsewhere;                          // address of a node with an open room, if any
    std::vector<std::string> claims;
    int changes = 0;

    ClaimResult claim(const std::string&, const std::string& name, const std::string& token) override {
        if (!reachable) return ClaimResult::Unreachable;
        if (namesElsewhere.contains(name)) return ClaimResult::Taken;
        claims.push_back(name + "#" + token);
        return ClaimResult::Claimed;
    }
    std::string whereIs(const std::string&, const std::string& name) override {
        if (!reachable) return {};
        auto it = namesElsewhere.find(name);
        return it == namesElsewhere.end() ? std::string() : it->second;
    }
    std::string findOpen(const std::string&, const protocol::Properties&, int) override {
        return reachable ? openElsewhere : std::string();
    }
    void changed() override { ++changes; }
};

struct Rig : testing::RulesRig {
    std::shared_ptr<FakeShared> shared = std::make_shared<FakeShared>();

    Rig() { directory.share(shared); }
};

TEST(SharedRooms, AJoinForAnotherNodesRoomIsToldWhereItIsAndReservesNothing) {
    struct Case {
        const char* what;
        protocol::ClientMessage join;
        Operation operation;
    } cases[] = {
        {"by name", protocol::JoinRoom{"7731"}, Operation::JoinRoom},
        {"at random", protocol::JoinRandomRoom{{{"RT", std::string("knock")}}, 2}, Operation::JoinRandomRoom},
        {"a rejoin", protocol::RejoinRoom{"7731", 2, "secret"}, Operation::JoinRoom},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.shared->namesElsewhere["7731"] = "127.0.0.1:5001";
        rig.shared->openElsewhere = "127.0.0.1:5001";
        RoomPeer& p = rig.peer("p");
        const Outbox out = rig.run(p, c.join);
        const auto moved = to<protocol::RoomElsewhere>(out, p.id());
        ASSERT_EQ(moved.size(), 1u) << c.what;
        EXPECT_EQ(moved[0], (protocol::RoomElsewhere{c.operation, "127.0.0.1:5001"})) << c.what;
        EXPECT_TRUE(to<protocol::Failure>(out, p.id()).empty()) << c.what;
        EXPECT_EQ(p.room(), nullptr) << c.what;
        // The connection stays usable: a room of its own node comes next.
        rig.run(p, protocol::CreateRoom{"mine", twoSeats()});
        EXPECT_NE(p.room(), nullptr) << c.what;
    }
}

TEST(SharedRooms, ThisNodesOpenRoomComesBeforeAnotherNodes) {
    Rig rig;
    rig.shared->openElsewhere = "127.0.0.1:5001";
    RoomPeer& a = rig.peer("a");
    rig.run(a, protocol::CreateRoom{"local", twoSeats()});
    RoomPeer& b = rig.peer("b");
    const Outbox out = rig.run(b, protocol::JoinRandomRoom{{}, 2});
    EXPECT_EQ(to<protocol::RoomJoined>(out, b.id()).size(), 1u);
    EXPECT_TRUE(to<protocol::RoomElsewhere>(out, b.id()).empty());
    // Full here now: the next seeker is sent on.
    RoomPeer& c = rig.peer("c");
    EXPECT_EQ(to<protocol::RoomElsewhere>(rig.run(c, protocol::JoinRandomRoom{{}, 2}), c.id()).size(), 1u);
}

TEST(SharedRooms, ANameHeldByAnotherNodeIsTakenAndANewNameIsClaimedWithItsOwnToken) {
    Rig rig;
    rig.shared->namesElsewhere["7731"] = "127.0.0.1:5001";
    RoomPeer& a = rig.peer("a");
    const Outbox refused = rig.run(a, protocol::CreateRoom{"7731", twoSeats()});
    ASSERT_EQ(to<protocol::Failure>(refused, a.id()).size(), 1u);
    EXPECT_EQ(to<protocol::Failure>(refused, a.id())[0].code, ErrorCode::NameTaken);

    rig.run(a, protocol::CreateRoom{"8800", twoSeats()});
    ASSERT_EQ(rig.shared->claims.size(), 1u);
    const auto rooms = rig.directory.sharedRooms();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_TRUE(rooms[0].claimed);
    EXPECT_TRUE(rooms[0].open);
    EXPECT_EQ(rig.shared->claims[0], "8800#" + rooms[0].token);
    EXPECT_GT(rig.shared->changes, 0) << "the publisher hears of the new room";

    // The room ends with its last seat: its claim is handed back for release, once.
    rig.run(a, protocol::LeaveRoom{});
    const auto released = rig.directory.takeReleased();
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].name, "8800");
    EXPECT_EQ(released[0].token, rooms[0].token);
    EXPECT_TRUE(rig.directory.takeReleased().empty());
}

TEST(SharedRooms, WithTheDirectoryAwayTheNodeServesItsOwnRoomsAndClaimsLater) {
    Rig rig;
    rig.shared->reachable = false;
    rig.shared->namesElsewhere["7731"] = "127.0.0.1:5001";
    RoomPeer& a = rig.peer("a");
    rig.run(a, protocol::CreateRoom{"local", twoSeats()});
    ASSERT_NE(a.room(), nullptr);
    RoomPeer& b = rig.peer("b");
    EXPECT_EQ(to<protocol::RoomJoined>(rig.run(b, protocol::JoinRoom{"local"}), b.id()).size(), 1u);

    // Lookups beyond this node get the ordinary answers.
    RoomPeer& c = rig.peer("c");
    const Outbox byName = rig.run(c, protocol::JoinRoom{"7731"});
    EXPECT_EQ(to<protocol::Failure>(byName, c.id()).at(0).code, ErrorCode::RoomNotFound);
    const Outbox random = rig.run(c, protocol::JoinRandomRoom{{}, 0});
    EXPECT_EQ(to<protocol::Failure>(random, c.id()).at(0).code, ErrorCode::NoMatchFound);

    // The room's name waits for the publisher to claim it; a room that ended meanwhile is not released.
    auto rooms = rig.directory.sharedRooms();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_FALSE(rooms[0].claimed);
    EXPECT_TRUE(rig.directory.markClaimed(rooms[0].id));
    EXPECT_TRUE(rig.directory.sharedRooms()[0].claimed);
    EXPECT_FALSE(rig.directory.markClaimed(rooms[0].id + 100));
}

}  // namespace
}  // namespace gr::server
