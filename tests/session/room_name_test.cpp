// Public room names come from the frame time, so players on the same frame rate pick the same name. The
// player whose room creation is refused for a taken name must find or make another room, not wait in the
// lobby for good.
#include "tests/session/online_fixture.h"

namespace gr::test {
namespace {

TEST(RoomName, ATakenNameIsFollowedByAnotherRoomThatTheNextPlayerJoins) {
    OnlineTable t;
    // Another player's room under the very name the seat will choose, hidden so the random join misses it.
    Scheduler otherScheduler;
    VirtualClock otherClock(otherScheduler);
    t.clocks.add(otherClock);
    auto other = t.hub.roomService(otherScheduler);
    ASSERT_TRUE(other->connect(RoomConnectSettings{"v4.1", "other", "Other", true}));
    ASSERT_TRUE(t.advanceUntil([&] { return other->inLobby(); }, 5));
    RoomOptions hidden;
    hidden.maxSeats = 2;
    hidden.visible = false;
    const std::string name = "QZRoom" + std::to_string(1.0 / 60);
    ASSERT_TRUE(other->createRoom(name, hidden));
    ASSERT_TRUE(t.advanceUntil([&] { return other->inRoom(); }, 5));

    OnlineSeat& a = t.add("A", online(2));
    a.start();
    ASSERT_TRUE(t.advanceUntil([&] { return a.rooms->inRoom(); }, 5)) << "the seat made a room of its own";
    EXPECT_NE(a.rooms->currentRoom()->name, name);
    EXPECT_EQ(a.rooms->currentRoom()->name.rfind(name + "-", 0), 0u) << a.rooms->currentRoom()->name;

    OnlineSeat& b = t.add("B", online(2));
    b.start();
    ASSERT_TRUE(t.advanceUntil(
        [&] { return a.count("setDeck") == 1 && b.count("setDeck") == 1; }, 10))
        << "the next player joined that room and the match started";
    EXPECT_FALSE(a.photon->isPlayingWithAi());
    EXPECT_FALSE(b.photon->isPlayingWithAi());
}

}  // namespace
}  // namespace gr::test
