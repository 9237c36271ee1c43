// Remote calls: the five target groups and the sender's own copy, kept calls for later joiners, order per
// sender, and the sender stamped by the server.
#include <algorithm>

#include "tests/platform_inproc/hub_fixture.h"

namespace gr::inproc::testing {
namespace {

// Three seats in one room: a (actor 1, master), b (2), c (3).
class CallsTest : public HubTest {
protected:
    // The member initializers below have already connected a, b and c. Actor numbers come from the
    // order of entry here, so changing these lines breaks byActor(). One of the four seats stays
    // free.
    CallsTest() {
        create(a, "r", seats(4));
        join(b, "r");
        join(c, "r");
    }
    // Anything other than 1 or 2 gives c, so callers must pass 1 to 3.
    Player& byActor(int actor) { return actor == 1 ? a : actor == 2 ? b : c; }

    Player& a = player("a");
    Player& b = player("b");
    Player& c = player("c");
};

// Each row sends one call and checks twice: right after sendCall, when just a local copy can have
// run, and after settle(), when the hub's deliveries are in. For "one other seat", actor 2 sends
// to seat 3: nothing has run at the first check, and reached is {3} at the second.
TEST_F(CallsTest, TargetGroupsReachTheirSeatsAndTheSenderRunsItsOwnCopyInsideTheSend) {
    struct Case {
        const char* label;
        int sender;
        RoomTarget target;
        // Used with RoomTarget::Seat; the other rows pass 0.
        int targetActor;
        std::vector<int> receivers;  // every seat whose handler ran, once each
        bool ownCopyInsideSend;
    };
    const std::vector<Case> cases = {
        {"all from the master", 1, RoomTarget::All, 0, {1, 2, 3}, true},
        {"all from another seat", 2, RoomTarget::All, 0, {1, 2, 3}, true},
        {"others", 2, RoomTarget::Others, 0, {1, 3}, false},
        {"master from the master: local only", 1, RoomTarget::Master, 0, {1}, true},
        {"master from another seat", 3, RoomTarget::Master, 0, {1}, false},
        {"one other seat", 2, RoomTarget::Seat, 3, {3}, false},
        {"one seat that is the sender", 2, RoomTarget::Seat, 2, {2}, true},
        {"others, kept", 3, RoomTarget::OthersKept, 0, {1, 2}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        // The rows share one room and its players, so calls left from the row before would be
        // counted again.
        for (Player* p : {&a, &b, &c}) p->calls.clear();
        Player& sender = byActor(k.sender);
        ASSERT_TRUE(sender.room->sendCall("dealACK", {RoomSeatRef{k.sender}, std::int32_t{7}}, k.target,
                                          k.targetActor));
        // No clock has moved since the send, so a call found here ran inside sendCall itself.
        EXPECT_EQ(sender.calls.size(), k.ownCopyInsideSend ? 1u : 0u) << "own copy during the send";
        settle();
        std::vector<int> reached;
        for (int actor : {1, 2, 3}) {
            const auto& calls = byActor(actor).calls;
            // Catches a sender that runs its local copy and then gets the same call back from the
            // hub.
            ASSERT_LE(calls.size(), 1u) << "actor " << actor << " ran the call twice";
            if (calls.empty()) continue;
            reached.push_back(actor);
            EXPECT_EQ(calls[0].senderActor, k.sender);
            EXPECT_EQ(calls[0].method, "dealACK");
            EXPECT_EQ(calls[0].args, (std::vector<RoomValue>{RoomSeatRef{k.sender}, std::int32_t{7}}));
        }
        // reached is filled in actor order, so the receivers of a row must be listed in ascending
        // order.
        EXPECT_EQ(reached, k.receivers);
    }
}

TEST_F(CallsTest, AllTypedArgumentsArriveAsSent) {
    // Text with commas appears alone and inside a list, which would show any splitting or joining
    // on the way. The last value is the largest int32.
    const std::vector<RoomValue> args = {std::int32_t{-5},  true, 2.5f, text("a,d,"), RoomSeatRef{2},
                                         protocol::TextList{"a,d,", "10,s,"}, std::int32_t{2147483647}};
    a.room->sendCall("setDeck", args, RoomTarget::Others);
    settle();
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0].args, args);
}

// The two senders alternate, but the test demands order within each sender and leaves the
// interleaving open.
TEST_F(CallsTest, CallsArriveInTheOrderEachSenderSentThem) {
    for (int i = 0; i < 50; ++i) {
        a.room->sendCall("a" + std::to_string(i), {}, RoomTarget::Others);
        b.room->sendCall("b" + std::to_string(i), {}, RoomTarget::Others);
    }
    settle();
    std::vector<std::string> fromA, fromB;
    // Others leaves out c's own calls, so whatever does not come from actor 1 comes from b.
    for (const auto& call : c.calls) (call.senderActor == 1 ? fromA : fromB).push_back(call.method);
    // The sizes must be asserted before the loop below, which indexes without a bounds check.
    ASSERT_EQ(fromA.size(), 50u);
    ASSERT_EQ(fromB.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(fromA[i], "a" + std::to_string(i));
        EXPECT_EQ(fromB[i], "b" + std::to_string(i));
    }
}

TEST_F(CallsTest, TheSenderIsStampedByTheServerWhateverTheArgumentsClaim) {
    // b names actor 1 in every way a call can: as a seat, as an int, as text.
    b.room->sendCall("onAckTurnOver", {RoomSeatRef{1}, std::int32_t{1}, text("1")}, RoomTarget::Others);
    settle();
    ASSERT_EQ(a.calls.size(), 1u);
    // The arguments name actor 1, yet both receivers must see 2, the actor number of b's own seat.
    EXPECT_EQ(a.calls[0].senderActor, 2);
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_EQ(c.calls[0].senderActor, 2);
}

// d is in the lobby and has no seat. Even with All, which normally runs a local copy, the send
// must return false and run nothing, and the room in which a sits must not hear of it.
TEST_F(CallsTest, ACallOutsideARoomIsDropped) {
    Player& d = player("d");
    EXPECT_FALSE(d.room->sendCall("onPublishBetAmount", {std::int32_t{100}}, RoomTarget::All));
    settle();
    EXPECT_TRUE(d.calls.empty());
    EXPECT_TRUE(a.calls.empty());
}

// The tests build their own World in each pass, since the hub settings or the room options change;
// the inherited one gets no players.
struct KeptTest : HubTest {};

TEST_F(KeptTest, ALaterJoinerGetsTheKeptCallsInOrderBeforeAnythingSentAfterItArrived) {
    // The order must hold both when messages arrive without delay and when they take 0.1 s.
    for (double delay : {0.0, 0.1}) {
        SCOPED_TRACE(delay);
        HubSettings settings;
        settings.deliveryDelay = delay;
        World w(settings);
        Player& a = w.player("a");
        Player& b = w.player("b");
        w.create(a, "r", seats(3));
        w.join(b, "r");
        w.advance(1);
        a.room->sendCall("onPublishBetAmount", {std::int32_t{100}, std::int32_t{1}}, RoomTarget::OthersKept);
        b.room->sendCall("onPublishBetAmount", {std::int32_t{200}, std::int32_t{2}}, RoomTarget::OthersKept);
        a.room->sendCall("onProfileInfoUpdate", {std::int32_t{1}, text("A")}, RoomTarget::OthersKept);
        b.room->sendCall("onProfileInfoUpdate", {std::int32_t{2}, text("B")}, RoomTarget::OthersKept);
        a.room->sendCall("notKept", {}, RoomTarget::Others);
        w.advance(1);

        Player& c = w.player("c");
        // Calls joinRoom directly because World::join would settle until c is in, and the next
        // call has to be sent while the join is under way.
        ASSERT_TRUE(c.room->joinRoom("r"));
        // Sent as c's join is on its way: it arrives after c's entry, so after the replay.
        w.clocks.step(1);
        a.room->sendCall("afterArrival", {}, RoomTarget::Others);
        w.advance(1);
        ASSERT_TRUE(c.room->inRoom());
        const std::vector<std::string> kept = {"onPublishBetAmount", "onPublishBetAmount", "onProfileInfoUpdate",
                                               "onProfileInfoUpdate"};
        // Guards the begin() + 4 below, which would run past the end with fewer names.
        ASSERT_GE(c.calls.size(), 4u);
        const auto names = c.callNames();
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), kept);
        // The kept calls come back in the order sent, a, b, a, b, and are not grouped by sender.
        EXPECT_EQ(c.calls[0].senderActor, 1);
        EXPECT_EQ(c.calls[1].senderActor, 2);
        EXPECT_EQ(c.calls[1].args, (std::vector<RoomValue>{std::int32_t{200}, std::int32_t{2}}));
        EXPECT_EQ(c.callNames().back(), "afterArrival");
        // Four kept calls and afterArrival make five; notKept went to b alone, before c joined.
        EXPECT_EQ(c.calls.size(), 5u) << "the call that was not kept is not replayed";
        // The replay came with the entry, before the seats' own notices.
        EXPECT_EQ(c.log.front(), "joined");
    }
}

// b leaves before c joins. With cleanup its kept call goes too and c gets fromA; without it c also
// gets fromB, although that sender's seat is gone.
TEST_F(KeptTest, AKeptCallGoesWithItsSenderUnlessTheRoomKeepsThem) {
    for (bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup);
        World w;
        Player& a = w.player("a");
        Player& b = w.player("b");
        protocol::RoomOptions options = seats(3);
        options.cleanupCacheOnLeave = cleanup;
        w.create(a, "r", options);
        w.join(b, "r");
        a.room->sendCall("fromA", {}, RoomTarget::OthersKept);
        b.room->sendCall("fromB", {}, RoomTarget::OthersKept);
        w.settle();
        b.room->leaveRoom();
        w.settle();
        Player& c = w.player("c");
        w.join(c, "r");
        w.settle();
        EXPECT_EQ(c.callNames(), (cleanup ? std::vector<std::string>{"fromA"}
                                          : std::vector<std::string>{"fromA", "fromB"}));
    }
}

// With room for three, k0 to k2 are kept and k3 is refused outright: b, already in the room, does
// not get it either. A full store does not stop ordinary calls, as stillWorks shows.
TEST(KeptLimit, TheRoomKeepsABoundedNumberAndTellsOnlyTheSender) {
    HubSettings settings;
    settings.rooms.maxKeptCallsPerRoom = 3;
    World w(settings);
    Player& a = w.player("a");
    Player& b = w.player("b");
    w.create(a, "r", seats(3));
    w.join(b, "r");
    for (int i = 0; i < 4; ++i) a.room->sendCall("k" + std::to_string(i), {}, RoomTarget::OthersKept);
    b.room->sendCall("stillWorks", {}, RoomTarget::Others);
    w.settle();
    EXPECT_EQ(a.errors, std::vector<RoomErrorCode>{RoomErrorCode::LimitReached});
    EXPECT_TRUE(b.errors.empty());
    EXPECT_EQ(b.callNames(), (std::vector<std::string>{"k0", "k1", "k2"}));
    EXPECT_EQ(a.callNames(), std::vector<std::string>{"stillWorks"});
    Player& c = w.player("c");
    w.join(c, "r");
    EXPECT_EQ(c.callNames(), (std::vector<std::string>{"k0", "k1", "k2"}));
}

// All 26 calls are sent without a clock step between them. Of the 25 small ones the burst lets 20
// through and 5 are refused.
TEST(CallLimits, CallsBeyondTheRateAndOversizedCallsAreRefusedToTheSenderOnly) {
    HubSettings settings;
    settings.rooms.callsPerSecond = 10;  // burst 20
    settings.rooms.maxCallBytes = 1000;
    World w(settings);
    Player& a = w.player("a");
    Player& b = w.player("b");
    w.create(a, "r", seats(2));
    w.join(b, "r");
    for (int i = 0; i < 25; ++i) a.room->sendCall("burst", {}, RoomTarget::Others);
    // Over the 1000 bytes and sent when the burst is already spent, yet the expected code is
    // LimitReached, not RateLimited: the size decides first.
    a.room->sendCall("huge", {std::string(2000, 'x')}, RoomTarget::Others);
    w.settle();
    EXPECT_EQ(b.calls.size(), 20u);
    EXPECT_EQ(std::count(a.errors.begin(), a.errors.end(), RoomErrorCode::RateLimited), 5);
    EXPECT_EQ(std::count(a.errors.begin(), a.errors.end(), RoomErrorCode::LimitReached), 1);
    EXPECT_TRUE(b.errors.empty());
    // One second at 10 calls per second gives back more than the single call that follows needs.
    w.advance(1);
    a.room->sendCall("later", {}, RoomTarget::Others);
    w.settle();
    EXPECT_EQ(b.callNames().back(), "later") << "the rate recovers with time";
}

}  // namespace
}  // namespace gr::inproc::testing
