// Turn authority at a two-seat table over the hub: a time-out ruled by the master, a seat that leaves
// mid-hand and is played by the computer, pauses short and long, the master going to the background, a
// returning seat resuming the running turn's timer, and a silent seat that can no longer hold the table.
#include "tests/session/online_fixture.h"

namespace gr::test {
namespace {

// Whose turn it is on screen s.
int currentId(OnlineSeat& s) {
    const Player* p = s.table->seat(s.table->currentPosition());
    return p ? p->mID : -1;
}

TEST(TurnAuthority, TheMasterRulesATimeOutAndTheComputerPlaysTheSeat) {
    OnlineTable t;
    OnlineSeat& a = t.add("A");
    SeatOptions idle = online(2);
    idle.play = false;
    OnlineSeat& b = t.add("B", idle);
    ASSERT_TRUE(t.startAndDeal());
    ASSERT_TRUE(a.photon->isMasterClient());
    ASSERT_TRUE(t.advanceUntil([&] { return currentId(a) == b.actor(); }, 20)) << "B's turn comes";
    const int turns = a.count("setNextPlayerTurn");
    t.advance(Timer::kDefaultTurnTime - 2);
    EXPECT_EQ(b.count("onTimeOutForYou"), 0) << "not before the turn time";
    t.advance(4);
    EXPECT_EQ(b.count("onTimeOutForYou"), 1);
    EXPECT_TRUE(b.hasDialog(LKeys::TIMEOUT));
    const Player* onA = a.table->seatById(b.actor());
    EXPECT_TRUE(onA->mIsAI);
    EXPECT_FALSE(onA->mIsConnected);
    EXPECT_EQ(a.table->profile(onA->mSeatID).playerStatus(), "") << "the master marks the seat itself";
    // The master's computer finishes B's turn and the table goes on.
    ASSERT_TRUE(t.advanceUntil([&] { return a.count("setNextPlayerTurn") > turns; }, 20));
    EXPECT_EQ(currentId(a), a.actor());
}

TEST(TurnAuthority, ASeatThatLeavesMidHandIsPlayedByTheComputer) {
    OnlineTable t;
    OnlineSeat& a = t.add("A");
    OnlineSeat& b = t.add("B");
    ASSERT_TRUE(t.startAndDeal());
    ASSERT_TRUE(t.advanceUntil([&] { return currentId(a) == b.actor() && currentId(b) == b.actor(); }, 30));
    const int round = a.table->mRound;
    const int bid = b.actor();
    b.player.reset();
    b.leave();
    t.advance(1);
    const Player* onA = a.table->seatById(bid);
    ASSERT_NE(onA, nullptr);
    EXPECT_TRUE(onA->mIsAI);
    EXPECT_TRUE(a.photon->isPlayingWithAi());
    // The hand is played out against the computer, and the next one is dealt at the same table.
    ASSERT_TRUE(t.advanceUntil([&] { return a.table->mRound > round; }, 600));
    EXPECT_FALSE(a.hasDialog(LKeys::NONET));
}

struct PauseCase {
    const char* name;
    double seconds;
    bool dropped;  // longer than the 60 s the room keeps a seat in the background
};

class Pause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(Pause, AShortPauseResumesALongOneEndsTheTableForThatSeat) {
    const PauseCase& c = GetParam();
    OnlineTable t;
    OnlineSeat& a = t.add("A");
    OnlineSeat& b = t.add("B");
    ASSERT_TRUE(t.startAndDeal());
    ASSERT_TRUE(t.advanceTurn());
    const int bid = b.actor();
    b.pause(true);
    t.advance(1);
    EXPECT_FALSE(a.table->seatById(b.actor())->mIsActive) << "the others mark the paused seat";
    EXPECT_EQ(a.photon->mPausedIDs, std::vector<int>{b.actor()});
    t.advance(c.seconds - 1);
    b.pause(false);
    t.advance(2);
    if (!c.dropped) {
        EXPECT_TRUE(b.rooms->inRoom());
        EXPECT_TRUE(a.table->seatById(b.actor())->mIsActive);
        EXPECT_TRUE(a.photon->mPausedIDs.empty());
        // At its next turn start the returning seat asks the master for the running timer.
        ASSERT_TRUE(t.advanceTurn(80));
        t.advance(1);
        EXPECT_GE(a.count("getRemainingTime"), 1);
        EXPECT_GE(b.count("onRecvRemaininTime"), 1);
        EXPECT_FALSE(b.hasDialog(LKeys::TIMEOUT));
        return;
    }
    EXPECT_FALSE(b.rooms->inRoom());
    ASSERT_FALSE(b.dialogs.dialogs.empty());
    EXPECT_EQ(b.dialogs.dialogs.back().text, "Sorry! You went background for too long!");
    EXPECT_TRUE(a.table->seatById(bid)->mIsAI) << "the computer took the dropped seat";
}

INSTANTIATE_TEST_SUITE_P(Lengths, Pause,
                         ::testing::Values(PauseCase{"twentySeconds", 20, false},
                                           PauseCase{"seventySeconds", 70, true}),
                         caseName<PauseCase>);

TEST(TurnAuthority, AReturningSeatResumesTheRunningTurnsTimer) {
    OnlineTable t;
    OnlineSeat& a = t.add("A");
    SeatOptions idle = online(2);
    idle.play = false;
    OnlineSeat& b = t.add("B", idle);
    ASSERT_TRUE(t.startAndDeal());
    // A's turn runs; B goes away for 10 s and comes back while it still runs.
    a.player.reset();
    ASSERT_EQ(currentId(a), a.actor());
    b.pause(true);
    t.advance(10);
    b.pause(false);
    t.advance(0.5);
    // B's table asks when it starts the next timer; a turn starting now makes it ask.
    b.table->startTimer(b.table->currentPosition());
    t.advance(0.5);
    ASSERT_EQ(b.count("onRecvRemaininTime"), 1);
    const AcceptedCall& answer = b.calls.back();
    const float elapsed = std::get<float>(answer.call.args[0]);
    EXPECT_GT(elapsed, 10.0f);
    EXPECT_LT(elapsed, 13.0f);
    EXPECT_EQ(std::get<std::int32_t>(answer.call.args[1]), a.actor());
    EXPECT_FALSE(b.table->isLocalTurn());
    // The ring restarted at the master's elapsed time and has run on since the answer came.
    EXPECT_NEAR(b.table->timer(b.table->currentPosition()).onlineTimer, elapsed, 0.6);
    EXPECT_GE(b.table->timer(b.table->currentPosition()).onlineTimer, elapsed);
}

TEST(TurnAuthority, AMasterGoingToTheBackgroundHandsTheRoleOnFirst) {
    OnlineTable t;
    OnlineSeat& a = t.add("A");
    OnlineSeat& b = t.add("B");
    ASSERT_TRUE(t.startAndDeal());
    ASSERT_TRUE(a.photon->isMasterClient());
    a.pause(true);
    t.advance(1);
    EXPECT_TRUE(b.photon->isMasterClient()) << "the role moved before the master slept";
    EXPECT_EQ(b.rooms->masterActorNumber(), b.actor());
    t.advance(5);
    a.pause(false);
    t.advance(1);
    EXPECT_FALSE(a.photon->isMasterClient());
    // The table goes on with B giving the turns.
    const int before = a.count("setNextPlayerTurn");
    ASSERT_TRUE(t.advanceTurn(120));
    const AcceptedCall* last = nullptr;
    for (const auto& c : a.calls)
        if (c.call.method == "setNextPlayerTurn") last = &c;
    ASSERT_NE(last, nullptr);
    EXPECT_GT(a.count("setNextPlayerTurn"), before);
    EXPECT_EQ(last->sender, b.actor());
}

TEST(TurnAuthority, ASeatSilentPastItsTurnTimeNoLongerHoldsTheTable) {
    OnlineTable t;
    SeatOptions bounded = online(2);
    bounded.photon.ackWaitLimit = 5;
    OnlineSeat& a = t.add("A", bounded);
    OnlineSeat& b = t.add("B", bounded);
    ASSERT_TRUE(t.startAndDeal());
    // B's screen freezes without a word (no pause report); the room still keeps its seat.
    b.player.reset();
    b.rooms.link->setSilent(true);
    const int turns = a.count("setNextPlayerTurn");
    ASSERT_TRUE(t.advanceUntil([&] { return a.photon->silentSeatsRuled() == 1; }, 40));
    EXPECT_TRUE(a.table->seatById(b.actor())->mIsAI);
    EXPECT_TRUE(a.rooms->inRoom());
    ASSERT_TRUE(t.advanceUntil([&] { return a.count("setNextPlayerTurn") > turns + 1; }, 40))
        << "the turns go on, the silent seat played by the computer";
}

}  // namespace
}  // namespace gr::test
