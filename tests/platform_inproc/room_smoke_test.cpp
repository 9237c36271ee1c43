/*
 * Runs the shortest full path through the hub: a random join that finds no room, a room created
 * with the wanted property, and a second random join that lands in it as actor 2 under the first
 * player's mastership.
 */
#include "tests/platform_inproc/hub_fixture.h"

namespace gr::inproc::testing {
namespace {

TEST_F(HubTest, TwoPlayersMeetInARandomRoom) {
    Player& a = player("a");
    Player& b = player("b");
    ASSERT_TRUE(a.room->joinRandomRoom({{"RT", std::string("knock")}}, 2));
    settle();
    EXPECT_EQ(a.failures, std::vector<RoomErrorCode>{RoomErrorCode::NoMatchFound});
    create(a, "QZRoom0.016", seats(2, {{"RT", std::string("knock")}}));
    ASSERT_TRUE(b.room->joinRandomRoom({{"RT", std::string("knock")}}, 2));
    settle();
    ASSERT_TRUE(b.room->inRoom());
    EXPECT_EQ(b.room->localActorNumber(), 2);
    EXPECT_EQ(a.room->seats().size(), 2u);
    EXPECT_TRUE(a.room->isMasterClient());
}

}  // namespace
}  // namespace gr::inproc::testing
