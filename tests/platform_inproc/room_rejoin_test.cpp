// Kept seats over the hub: a seat whose connection breaks is kept for its survival time with its actor
// number, the client takes it back with the secret it was given, and a seat not back in time leaves as a
// broken connection's seat always did.
#include "tests/platform_inproc/hub_fixture.h"

namespace gr::inproc::testing {
namespace {

// Both seats are references returned by player() and bound before the constructor body runs, so
// the loop there can already set them up. The order of create and join fixes the numbers the tests
// rely on: a holds actor 1 and is master, b holds actor 2. Players that a test adds for itself do
// not get this setup.
class KeptSeat : public HubTest {
protected:
    KeptSeat() {
        for (Player* p : {&a, &b}) {
            // The keep option and the survival time are set before create, while no room exists
            // yet.
            p->room->setKeepSeat(true);
            // Just over a minute, so that a return after 59 seconds falls inside the time and one
            // after 61 seconds falls outside it.
            p->room->setBackgroundSurvivalTime(60.001);
            p->room->onSeatAway.subscribe(p->life, [p](int actor) { p->log.push_back("away " + std::to_string(actor)); });
            p->room->onSeatReturned.subscribe(p->life, [p](int actor) { p->log.push_back("back " + std::to_string(actor)); });
            p->room->onRejoinedRoom.subscribe(p->life, [p] { p->log.push_back("rejoined"); });
            p->room->onRejoinFailed.subscribe(p->life, [p](const RoomError& e) { p->failures.push_back(e.code); });
        }
        settle();
        create(a, "r", seats(2));
        join(b, "r");
        settle();
    }
    bool logged(const Player& p, const std::string& line) const {
        return std::find(p.log.begin(), p.log.end(), line) != p.log.end();
    }

    Player& a = player("a");
    Player& b = player("b");
};

struct ReturnCase {
    const char* name;
    bool cutMaster;   // the master's connection breaks, else the other seat's
    double away;      // seconds between the break and the try to come back
    bool back;        // the seat is taken back
};

class KeptSeatReturn : public KeptSeat, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(KeptSeatReturn, TheSeatComesBackInTimeAndLeavesWhenLate) {
    const ReturnCase& c = GetParam();
    Player& gone = c.cutMaster ? a : b;
    Player& stays = c.cutMaster ? b : a;
    // Both numbers are read before the cut and compared afterwards. With cutMaster set, goneActor
    // is 1 and staysActor is 2; otherwise they are swapped.
    const int goneActor = gone.room->localActorNumber();
    const int staysActor = stays.room->localActorNumber();
    // cut() breaks the link without a leaveRoom call, which is what makes the hub keep the seat
    // instead of freeing it.
    gone.room.link->cut();
    settle();
    EXPECT_TRUE(logged(stays, "away " + std::to_string(goneActor)));
    EXPECT_TRUE(stays.leaves.empty()) << "the seat is kept, not gone";
    EXPECT_EQ(stays.room->seats().size(), 2u);
    // When a was cut, this means that the role moved to b; when b was cut, a simply kept it.
    EXPECT_TRUE(stays.room->isMasterClient()) << "a connected seat rules while the master is away";
    ASSERT_TRUE(gone.room->canRejoin());

    advance(c.away);
    // True even in the late cases: it only says that the try was started. The hub's answer arrives
    // during settle, as onRejoinedRoom or onRejoinFailed.
    ASSERT_TRUE(gone.room->rejoinRoom());
    settle();
    settle();
    if (c.back) {
        EXPECT_TRUE(logged(gone, "rejoined"));
        EXPECT_EQ(gone.room->localActorNumber(), goneActor) << "the same actor number";
        // A returning master does not get its role back. In masterBackAt59s actor 1 returns and
        // actor 2 stays master.
        EXPECT_EQ(gone.room->masterActorNumber(), staysActor);
        EXPECT_TRUE(logged(stays, "back " + std::to_string(goneActor)));
        // Calls reach the returned seat and come from it again.
        stays.room->sendCall("hello", {1}, RoomTarget::Others);
        gone.room->sendCall("again", {2}, RoomTarget::Others);
        settle();
        ASSERT_FALSE(gone.calls.empty());
        EXPECT_EQ(gone.calls.back().method, "hello");
        ASSERT_FALSE(stays.calls.empty());
        EXPECT_EQ(stays.calls.back().senderActor, goneActor);
        EXPECT_TRUE(stays.leaves.empty());
    } else {
        // The leave is reported once, under the old actor number, with the same cause as a break
        // in a room that keeps no seats.
        EXPECT_EQ(stays.leaves, (std::vector<std::pair<int, SeatLeaveCause>>{{goneActor, SeatLeaveCause::Disconnected}}));
        EXPECT_EQ(gone.failures, std::vector<RoomErrorCode>{RoomErrorCode::NoSuchSeat});
        EXPECT_FALSE(gone.room->inRoom());
        EXPECT_FALSE(gone.room->canRejoin()) << "a refused seat is not tried again";
        EXPECT_EQ(stays.room->seats().size(), 1u);
    }
}

// Each seat is tried on both sides of the 60.001 second limit, so a failure shows whether the role
// or the time matters. The last argument turns the name field into the test's name.
INSTANTIATE_TEST_SUITE_P(Rejoin, KeptSeatReturn,
                         ::testing::Values(ReturnCase{"otherSeatBackAt59s", false, 59, true},
                                           ReturnCase{"masterBackAt59s", true, 59, true},
                                           ReturnCase{"otherSeatOneSecondLate", false, 61, false},
                                           ReturnCase{"masterOneSecondLate", true, 61, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(KeptSeat, OnlyTheSeatsOwnSecretTakesItBack) {
    b.room.link->cut();
    settle();
    // Another connection of the same user, with the right actor number but a guessed secret.
    RawConnection raw(hub, clocks);
    raw.send(protocol::Hello{protocol::kProtocolRevision, "v1", "b", "nick-b"});
    // Actor 2 is b's kept seat, so only the secret is wrong here.
    raw.send(protocol::RejoinRoom{"r", 2, "00000000000000000000000000000000"});
    // Actor 1 is a's seat, which is still connected. The refusal carries the same code as the one
    // before, so the answer does not tell the two cases apart.
    raw.send(protocol::RejoinRoom{"r", 1, ""});
    settle();
    const auto refused = raw.all<protocol::Failure>();
    ASSERT_EQ(refused.size(), 2u);
    for (const auto& f : refused) EXPECT_EQ(f.code, protocol::ErrorCode::NoSuchSeat);
    EXPECT_TRUE(raw.all<protocol::RoomJoined>().empty());
    // The real owner still can.
    ASSERT_TRUE(b.room->rejoinRoom());
    settle();
    EXPECT_TRUE(logged(b, "rejoined"));
}

TEST_F(KeptSeat, ALeaveOrADisconnectIsNotKept) {
    b.room->leaveRoom();
    settle();
    // The fixture switched keeping on, yet a deliberate leave frees the seat without any advance
    // of the clock, and with the cause Left rather than Disconnected.
    EXPECT_EQ(a.leaves, (std::vector<std::pair<int, SeatLeaveCause>>{{2, SeatLeaveCause::Left}}));
    EXPECT_FALSE(b.room->canRejoin());
    a.room->disconnect();
    settle();
    EXPECT_FALSE(a.room->canRejoin());
    // a was the last seat, so its disconnect ends the room at once instead of holding it for the
    // survival time.
    EXPECT_EQ(hub.directory().roomCount(), 0u);
}

TEST_F(KeptSeat, WithoutKeepSeatABrokenSeatLeavesAtOnce) {
    // c and d are made here, after the fixture's loop over a and b, so their room never has
    // setKeepSeat called on it.
    Player& c = player("c");
    Player& d = player("d");
    create(c, "plain");
    join(d, "plain");
    d.room.link->cut();
    settle();
    EXPECT_EQ(c.leaves, (std::vector<std::pair<int, SeatLeaveCause>>{{2, SeatLeaveCause::Disconnected}}));
    EXPECT_FALSE(d.room->canRejoin());
}

TEST_F(KeptSeat, ARoomWhoseEveryPlayerIsAwayEndsWhenTheirTimeIsUp) {
    a.room.link->cut();
    b.room.link->cut();
    settle();
    // Two kept seats hold the room open although nobody is connected.
    EXPECT_EQ(hub.directory().roomCount(), 1u);
    advance(61);
    EXPECT_EQ(hub.directory().roomCount(), 0u);
    // The client still accepts the try, because its own state does not show that the room has
    // ended; the refusal only reaches failures after settle.
    ASSERT_TRUE(a.room->rejoinRoom());
    settle();
    EXPECT_FALSE(a.failures.empty());
}

}  // namespace
}  // namespace gr::inproc::testing
