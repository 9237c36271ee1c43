// The table's way into a room, over a hub with a delivery delay: two players meet at random, a friend
// joins by name and learns the stakes and profiles from the kept calls; the master starts the match.
#include <algorithm>

#include "tests/platform_inproc/hub_fixture.h"

namespace gr::inproc::testing {
namespace {

// What every seat does on entering a room: its properties, then its stake kept for later joiners.
void enterTable(Player& p, int stake) {
    p.room->setLocalProperties({{"isRealPlayer", true}, {"pfid", std::string("PF-") + p.id}, {"avatar", std::int32_t{2}}});
    p.room->sendCall("onPublishBetAmount", {std::int32_t{stake}, std::int32_t{p.room->localActorNumber()}},
                     RoomTarget::OthersKept);
}

TEST(Scenario, TwoMeetAtRandomAndAThirdJoinsByNameAndGetsTheKeptCalls) {
    HubSettings settings;
    settings.deliveryDelay = 0.05;
    World w(settings);
    Player& a = w.player("a");
    Player& b = w.player("b");
    Player& c = w.player("c");
    const RoomProperties rt{{"RT", std::string("knock")}};

    // a finds nothing and creates; b finds a's room.
    ASSERT_TRUE(a.room->joinRandomRoom(rt, 3));
    w.advance(0.5);
    ASSERT_EQ(a.failures, std::vector<RoomErrorCode>{RoomErrorCode::NoMatchFound});
    protocol::RoomOptions options = seats(3, rt);
    ASSERT_TRUE(a.room->createRoom("QZRoom0.0166", options));
    w.advance(0.5);
    ASSERT_TRUE(a.room->inRoom());
    enterTable(a, 100);
    ASSERT_TRUE(b.room->joinRandomRoom(rt, 3));
    w.advance(0.5);
    ASSERT_TRUE(b.room->inRoom());
    enterTable(b, 250);
    w.advance(0.5);

    // c joins by the room's name.
    ASSERT_TRUE(c.room->joinRoom("QZRoom0.0166"));
    w.advance(0.5);
    ASSERT_TRUE(c.room->inRoom());
    enterTable(c, 500);
    w.advance(0.5);
    ASSERT_EQ(c.calls.size(), 2u);
    EXPECT_EQ(c.calls[0].args, (std::vector<RoomValue>{std::int32_t{100}, std::int32_t{1}}));
    EXPECT_EQ(c.calls[1].args, (std::vector<RoomValue>{std::int32_t{250}, std::int32_t{2}}));
    EXPECT_EQ(c.room->seat(2)->properties.at("pfid"), RoomValue(std::string("PF-b")));
    EXPECT_EQ(a.callNames(), (std::vector<std::string>{"onPublishBetAmount", "onPublishBetAmount"}));

    // The master closes the room and starts: every seat runs onWaitTimeOver once, the master at once.
    ASSERT_TRUE(a.room->isMasterClient());
    a.room->setRoomOpen(false);
    a.room->setRoomVisible(false);
    a.room->sendCall("onWaitTimeOver", {}, RoomTarget::All);
    EXPECT_EQ(a.callNames().back(), "onWaitTimeOver");
    w.advance(0.5);
    for (Player* p : {&b, &c}) EXPECT_EQ(p->callNames().back(), "onWaitTimeOver");
    const auto names = a.callNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "onWaitTimeOver"), 1);

    // Each seat acknowledges to the master; the master's own acknowledgement never leaves it.
    for (Player* p : {&a, &b, &c}) p->room->sendCall("dealACK", {RoomSeatRef{p->room->localActorNumber()}}, RoomTarget::Master);
    w.advance(0.5);
    std::vector<int> acked;
    for (const auto& call : a.calls)
        if (call.method == "dealACK") acked.push_back(call.senderActor);
    EXPECT_EQ(acked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b.callNames().back(), "onWaitTimeOver");
}

}  // namespace
}  // namespace gr::inproc::testing
