// Turn timers and the application's pause: a turn that runs out, time in the background counted on
// return, the master asked after a pause, and time-outs of other seats.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

class Timers : public ::testing::Test, public TableFixture {
protected:
    // A connected two-seat table without computer seats: actor 1 here, actor 2 there.
    void connectedTable() {
        // The mode and session are in place before the seats are made. The table gets a pointer to
        // the fixture's session, which is declared before the table and so outlives it.
        client->GameConsts.PLAY_MODE = PlayMode::Online;
        t().setSession(&session);
        t().initPlayers();
        t().updateJoinedPlayers({TableMember{1, true, true}, TableMember{2, false, true}}, true);
    }
};

TEST_F(Timers, AnOfflineTableHasNoTurnTimers) {
    startOffline(dealOrder("Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h", "2h 3h 4h 5s 5d 5c Th Js Qh 8c", "Kd"));
    ASSERT_TRUE(t().isLocalTurn());
    EXPECT_FALSE(t().timer(0).coolingDown);
    // Twice the 60 s of a timed turn, with the local player doing nothing.
    advance(120);
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_TRUE(t().isLocalTurn());
}

TEST_F(Timers, ALocalTurnRunsOutAfterSixtySecondsAtATableWithComputerSeats) {
    t().offlineSession().setPlayingWithAi(true);  // a room game that fell back to computer seats
    startOffline(dealOrder("Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h", "2h 3h 4h 5s 5d 5c Th Js Qh 8c", "Kd"));
    ASSERT_TRUE(t().isLocalTurn());
    ASSERT_TRUE(t().timer(0).coolingDown);
    // That makes 59.9 s of the turn; the 0.2 s further down bring it to 60.1 s, so the limit is
    // bracketed from both sides.
    advance(59.8);  // the turn began 0.1 s before startOffline returned
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_LT(t().timer(0).fill(), 1.0f);
    advance(0.2);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, client->Game.GetLocTxt(LKeys::TIMEOUT));
    EXPECT_EQ(dialogs.dialogs[0].text, client->Game.GetLocTxt(LKeys::TIMEOUTMSG));
    EXPECT_TRUE(t().mIsTimeout);
    EXPECT_FALSE(seat(0).mIsConnected);
    EXPECT_FLOAT_EQ(t().timer(0).fill(), 1.0f) << "the ring stays full";
    EXPECT_FALSE(t().profile(0).turnIndicatorShown());
    // Runs the dialog's callback. The counts of one show that the time-out and the answer together
    // leave the table once, not twice.
    dialogs.answer(true);
    EXPECT_EQ(hud.quits, 1);
    EXPECT_EQ(t().offlineSession().mDisconnects, 1);
}

TEST_F(Timers, AHiddenTableDoesNotHearItsTimers) {
    t().offlineSession().setPlayingWithAi(true);
    startOffline(dealOrder("Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h", "2h 3h 4h 5s 5d 5c Th Js Qh 8c", "Kd"));
    // The computer-seat setting keeps the timer in play, as in the test before; hiding the root is
    // the only difference, and 61 s would otherwise be past the limit.
    t().view().root->setActive(false);
    advance(61);
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_FALSE(t().mIsTimeout);
}

// The report goes out if the session is connected or computers play, so only the case with neither
// expects none. onPlayTimeOut takes the table position 1, while the message names that seat's
// actor, 2.
TEST_F(Timers, AnotherSeatsTimeOutIsReportedASecondLater) {
    struct Case {
        bool connected, playingWithAi;
        bool reported;
    };
    for (Case c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}}) {
        make();
        // The session is shared by all cases, so a report from the case before would be counted
        // again without this.
        session.sent.clear();
        session.connected = c.connected;
        session.playingWithAi = c.playingWithAi;
        connectedTable();
        t().setTurn(2);
        t().onPlayTimeOut(1);
        // Checks at 0.95 s and 1.05 s bracket the delay of one second.
        advance(0.95);
        EXPECT_FALSE(session.count("onTimeOut 2"));
        advance(0.1);
        EXPECT_EQ(session.count("onTimeOut 2"), c.reported) << c.connected << c.playingWithAi;
        if (!c.playingWithAi) {
            EXPECT_FALSE(seat(1).mIsConnected);
        }
        EXPECT_TRUE(dialogs.dialogs.empty());
    }
}

TEST_F(Timers, TwentySecondsInTheBackgroundAreCountedOnReturn) {
    connectedTable();
    t().setTurn(1);
    ASSERT_TRUE(t().timer(0).coolingDown);
    advance(10);
    t().OnApplicationPause(true);
    EXPECT_TRUE(t().mWasPaused);
    EXPECT_TRUE(session.count("onPlayerPause 1 1"));
    // Only the wall clock moves; no frames run, as in a suspended application. The 10 s already
    // played and these 20 s make 30, which leaves 30 of the 60.
    clock.setWallTime(clock.wallNow() + std::chrono::seconds(20));
    t().OnApplicationPause(false);
    EXPECT_TRUE(session.count("onPlayerPause 1 0"));
    EXPECT_NEAR(t().timer(0).onlineTimer, 30.0, 0.05);
    // 10 + 20 + 29.9 = 59.9 s is still in time; the next 0.2 s pass the limit.
    advance(29.9);
    EXPECT_TRUE(dialogs.dialogs.empty());
    advance(0.2);
    EXPECT_EQ(dialogs.dialogs.size(), 1u) << "the 60 s run out 30 s after the return";
}

TEST_F(Timers, TheFirstTurnAfterAPauseAsksTheMasterForTheElapsedTime) {
    connectedTable();
    t().OnApplicationPause(true);
    // No time passes between the two calls: having been paused at all is enough to make the next
    // turn ask.
    t().OnApplicationPause(false);
    t().setTurn(2);
    EXPECT_TRUE(session.count("askRemTimeFromMaster 1"));
    // The timer waits for the master's answer instead of starting from zero. Timers go by table
    // position, so timer(1) belongs to actor 2.
    EXPECT_FALSE(t().timer(1).coolingDown);
    EXPECT_FALSE(t().mWasPaused) << "cleared at the turn start of a connected table";
    t().startTimer(1, 12.5);  // the master's answer
    EXPECT_TRUE(t().timer(1).coolingDown);
    EXPECT_DOUBLE_EQ(t().timer(1).onlineTimer, 12.5);
    // The pause flag is already cleared, so this turn starts its timer directly without asking
    // again.
    t().setTurn(1);
    EXPECT_TRUE(t().timer(0).coolingDown);
    EXPECT_FALSE(t().timer(1).coolingDown) << "the others' timers stop when a turn starts";
}

TEST_F(Timers, AfterAPauseReceivedDrawsArePlacedAtOnce) {
    connectedTable();
    session.masterActor = 1;
    ASSERT_TRUE(t().updateDeck(t().getShuffledDeck()));
    advance(5.1);
    // Ends the first offer for both seats, so that the draws below are ordinary ones from the
    // stock.
    seat(0).mIsFirstPick = seat(1).mIsFirstPick = false;
    t().setTurn(2);
    struct Case {
        bool paused;
        bool atOnce;
    };
    // The unpaused case has to come first: the flag is cleared at a turn's start, and no setTurn
    // follows inside the loop.
    for (Case c : {Case{false, false}, Case{true, true}}) {
        if (c.paused) {
            t().OnApplicationPause(true);
            t().OnApplicationPause(false);
        }
        t().onAddNewCardToPlayer(2, "", GameConsts::CARD_FROM_DECK);
        Node* drawn = cardNode(*seat(1).mCards.back());
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->parent(), t().view().mLeftPlayerTarget);
        // Read before any frame has run: a card placed at once is already at its target's origin,
        // while a flying one is still on its way there.
        EXPECT_EQ(drawn->position() == Vec2(0, 0), c.atOnce) << (c.paused ? "paused" : "not paused");
        advance(0.6);
        EXPECT_EQ(drawn->position(), Vec2(0, 0));
        // Throws a card so that the hand is back to ten before the next case draws.
        t().dropACard(2, seat(1).mCards.front()->mCardStr, false);
        advance(0.6);
    }
}

TEST_F(Timers, APauseAtATableWithComputerSeatsChangesNothing) {
    connectedTable();
    // With this flag unset the same pause sets mWasPaused and sends the message, as the background
    // test above shows.
    session.playingWithAi = true;
    t().OnApplicationPause(true);
    EXPECT_FALSE(t().mWasPaused);
    EXPECT_FALSE(session.count("onPlayerPause 1 1"));
}

TEST_F(Timers, TooMuchBackgroundTimeIsShownOnlyAfterAPauseOfAnUndecidedMatch) {
    connectedTable();
    // The same call before and after a pause: the first must show nothing, so the single dialog
    // below comes from the second.
    t().showTooMuchBackgroundTime();
    EXPECT_TRUE(dialogs.dialogs.empty());
    t().OnApplicationPause(true);
    t().showTooMuchBackgroundTime();
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Time out");
    EXPECT_EQ(dialogs.dialogs[0].text, "Sorry! You went background for too long!");
    dialogs.answer(true);
    EXPECT_EQ(hud.quits, 1);
}

TEST_F(Timers, TheMastersTimeOutReportMakesTheSeatAComputerSeat) {
    connectedTable();
    // The argument is the actor id 2, whose seat is at position 1.
    t().onTimeoutByOtherPlayer(2);
    EXPECT_TRUE(seat(1).mIsAI);
    EXPECT_FALSE(seat(1).mIsConnected);
    EXPECT_FALSE(seat(1).mIsActive);
    // The local player's own time-out. One dialog in all means that the other seat's report opened
    // none, and answering it disconnects and quits once each.
    t().onMyTimeout();
    EXPECT_TRUE(t().mIsTimeout);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    dialogs.answer(true);
    EXPECT_EQ(session.disconnects, 1);
    EXPECT_EQ(hud.quits, 1);
}

}  // namespace
}  // namespace gr::test
