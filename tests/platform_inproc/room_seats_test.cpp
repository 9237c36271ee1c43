// Seats of a room: actor numbers, the master seat and its hand-over, open/visible switches, nick names and
// player properties.
#include "tests/platform_inproc/hub_fixture.h"

namespace gr::inproc::testing {
namespace {

// Keeps the order in which seats() lists them, so comparisons with this result check the order as
// well as the members.
std::vector<int> actors(const RoomService& room) {
    std::vector<int> list;
    for (const auto& s : room.seats()) list.push_back(s.actorNumber);
    return list;
}

TEST_F(HubTest, ActorNumbersCountFromOneInOrderOfEntryAndAreNeverReused) {
    Player& a = player("a");
    Player& b = player("b");
    Player& c = player("c");
    create(a, "r", seats(3));
    join(b, "r");
    join(c, "r");
    EXPECT_EQ(a.room->localActorNumber(), 1);
    EXPECT_EQ(b.room->localActorNumber(), 2);
    EXPECT_EQ(c.room->localActorNumber(), 3);
    EXPECT_EQ(actors(*c.room), (std::vector<int>{1, 2, 3}));

    ASSERT_TRUE(b.room->leaveRoom());
    settle();
    Player& d = player("d");
    join(d, "r");
    // Actor 2 has left, but its number stays retired: the next joiner gets 4, and the list has a
    // gap instead of a refilled place.
    EXPECT_EQ(d.room->localActorNumber(), 4);
    EXPECT_EQ(actors(*a.room), (std::vector<int>{1, 3, 4}));
    // The log is compared whole, so an extra or misplaced event fails too. a's own entry shows as
    // "joined", not as "entered 1".
    EXPECT_EQ(a.log, (std::vector<std::string>{"joined", "entered 2", "entered 3", "left 2", "entered 4"}));
}

TEST_F(HubTest, TheFirstSeatIsMasterAndTheLowestRemainingActorTakesOverWhenTheMasterLeaves) {
    Player& a = player("a");
    Player& b = player("b");
    Player& c = player("c");
    create(a, "r", seats(3));
    join(b, "r");
    join(c, "r");
    EXPECT_TRUE(a.room->isMasterClient());
    EXPECT_EQ(c.room->masterActorNumber(), 1);

    ASSERT_TRUE(a.room->leaveRoom());
    settle();
    for (Player* p : {&b, &c}) {
        EXPECT_EQ(p->room->masterActorNumber(), 2);
        // Comparing the whole list also proves that each remaining seat heard of the switch
        // exactly once.
        EXPECT_EQ(p->masters, (std::vector<std::pair<int, MasterSwitchCause>>{{2, MasterSwitchCause::MasterLeft}}));
    }
    EXPECT_TRUE(b.room->isMasterClient());
    EXPECT_FALSE(c.room->isMasterClient());
}

TEST_F(HubTest, TheMasterHandsItsRoleOverOnRequestAndOnlyTheMasterMay) {
    Player& a = player("a");
    Player& b = player("b");
    Player& c = player("c");
    create(a, "r", seats(3));
    join(b, "r");
    join(c, "r");

    // Refused on the client by the return value. An unknown target, tried further down, passes
    // this check and is refused later through errors.
    EXPECT_FALSE(b.room->setMasterClient(3)) << "a seat that is not the master cannot hand over";
    ASSERT_TRUE(a.room->setMasterClient(3));
    settle();
    // The old master is in the list as well: it hears of its own hand-over like the others.
    for (Player* p : {&a, &b, &c})
        EXPECT_EQ(p->masters, (std::vector<std::pair<int, MasterSwitchCause>>{{3, MasterSwitchCause::Requested}}));
    EXPECT_TRUE(c.room->isMasterClient());

    // The new master leaves: the lowest remaining actor number is 1, not the next one after 3.
    ASSERT_TRUE(c.room->leaveRoom());
    settle();
    EXPECT_EQ(b.room->masterActorNumber(), 1);
    EXPECT_TRUE(a.room->isMasterClient());

    // a is master again, so the call itself is accepted. No seat has number 9, so the refusal
    // comes back as an error and the role stays where it was.
    ASSERT_TRUE(a.room->setMasterClient(9));
    settle();
    EXPECT_EQ(a.errors, std::vector<RoomErrorCode>{RoomErrorCode::NoSuchSeat});
    EXPECT_TRUE(a.room->isMasterClient());
}

TEST_F(HubTest, OnlyTheMasterClosesOrHidesItsRoom) {
    Player& a = player("a");
    Player& b = player("b");
    create(a, "r", seats(3, {{"RT", text("knock")}}));
    join(b, "r");

    // Unlike setMasterClient, these return true for a seat that is not master. The refusal comes
    // back later, one NotMaster for each request.
    ASSERT_TRUE(b.room->setRoomOpen(false));
    ASSERT_TRUE(b.room->setRoomVisible(false));
    settle();
    EXPECT_EQ(b.errors, (std::vector<RoomErrorCode>{RoomErrorCode::NotMaster, RoomErrorCode::NotMaster}));
    EXPECT_TRUE(a.errors.empty()) << "the refusal goes to the asking seat only";
    EXPECT_TRUE(a.room->currentRoom()->open);

    ASSERT_TRUE(a.room->setRoomVisible(false));
    settle();
    EXPECT_FALSE(b.room->currentRoom()->visible);
    Player& seeker = player("seeker");
    // The room has the wanted RT value and the same three seats, one of them free, and it is still
    // open. Being hidden is therefore the only thing that keeps it from matching.
    ASSERT_TRUE(seeker.room->joinRandomRoom({{"RT", text("knock")}}, 3));
    settle();
    EXPECT_EQ(seeker.failures, std::vector<RoomErrorCode>{RoomErrorCode::NoMatchFound});

    ASSERT_TRUE(a.room->setRoomOpen(false));
    settle();
    // A hidden room can still be reached by name, so the answer here is RoomClosed and not
    // RoomNotFound.
    ASSERT_TRUE(seeker.room->joinRoom("r"));
    settle();
    EXPECT_EQ(seeker.failures.back(), RoomErrorCode::RoomClosed);
    EXPECT_FALSE(b.room->currentRoom()->open);
}

TEST_F(HubTest, NickNamesAndPlayerPropertiesAreSeenByEverySeatAndByLaterJoiners) {
    Player& a = player("a");
    Player& b = player("b");
    // Set before the room: carried in.
    a.room->setLocalProperties({{"isRealPlayer", true}, {"avatar", std::int32_t{1}}});
    create(a, "r", seats(3));
    join(b, "r");
    EXPECT_EQ(b.room->seat(1)->properties.at("avatar"), protocol::Value(std::int32_t{1}));

    // Subscribed after b has joined, so the properties a carried into the room do not count as a
    // change.
    std::vector<std::pair<int, RoomProperties>> changes;
    b.room->onSeatPropertiesChanged.subscribe(b.life, [&](int actor, const RoomProperties& changed) {
        changes.emplace_back(actor, changed);
    });
    // Overwrite one, add one.
    a.room->setLocalProperties({{"avatar", std::int32_t{4}}, {"pfid", text("P-1")}});
    a.room->setNickName("Robin");
    // Checked before settle on purpose: a's own copy must not wait for the hub.
    EXPECT_EQ(a.room->seat(1)->properties.at("avatar"), protocol::Value(std::int32_t{4})) << "seen locally at once";
    settle();

    // The second call is merged into the first: isRealPlayer is untouched, avatar goes from 1 to 4
    // and pfid is added.
    const RoomProperties expected{{"isRealPlayer", true}, {"avatar", std::int32_t{4}}, {"pfid", text("P-1")}};
    EXPECT_EQ(b.room->seat(1)->properties, expected);
    EXPECT_EQ(b.room->seat(1)->nickName, "Robin");
    // One setLocalProperties call gives one event holding only the keys it named, so isRealPlayer
    // is missing from it. The new nick name raises no property event.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, 1);
    EXPECT_EQ(changes[0].second, (RoomProperties{{"avatar", std::int32_t{4}}, {"pfid", text("P-1")}}));

    Player& c = player("c");
    join(c, "r");
    // c joins after the changes and must get the merged state, not the values a brought into the
    // room.
    EXPECT_EQ(c.room->seat(1)->properties, expected);
    EXPECT_EQ(c.room->seat(1)->nickName, "Robin");
    EXPECT_EQ(c.room->seat(2)->userId, "b");
}

TEST_F(HubTest, AFullRoomTakesNoMoreSeatsAndTheRoomGoesWithItsLastSeat) {
    Player& a = player("a");
    Player& b = player("b");
    Player& c = player("c");
    create(a, "r", seats(2));
    join(b, "r");
    // True only means that the request went out; the refusal arrives in failures once the hub has
    // answered.
    ASSERT_TRUE(c.room->joinRoom("r"));
    settle();
    EXPECT_EQ(c.failures, std::vector<RoomErrorCode>{RoomErrorCode::RoomFull});
    EXPECT_EQ(a.room->maxSeats(), 2);

    a.room->leaveRoom();
    b.room->leaveRoom();
    settle();
    EXPECT_EQ(hub.directory().roomCount(), 0u);
    ASSERT_TRUE(c.room->joinRoom("r"));
    settle();
    // The same name gave RoomFull before. Now that both seats have left, the room itself is gone.
    EXPECT_EQ(c.failures.back(), RoomErrorCode::RoomNotFound);
}

}  // namespace
}  // namespace gr::inproc::testing
