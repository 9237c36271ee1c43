// The next hand and the rematch: the countdown from 15 to 1 with the next deal after it; at a private table
// a rematch accepted by all starts a new game in the same room, one declined sends the decliner to the
// menu and tells the asker; a seat that leaves during the countdown stops it.
#include "tests/session/online_fixture.h"

namespace gr::test {
namespace {

TEST(NextHand, TheCountdownRunsFrom15To1ThenTheMasterDeals) {
    OnlineTable t;
    OnlineSeat& a = t.add("A");
    OnlineSeat& b = t.add("B");
    ASSERT_TRUE(t.startAndDeal());
    ASSERT_TRUE(t.advanceUntil([&] { return a.countdown.size() == 15 && b.countdown.size() == 15; }, 900));
    std::vector<int> expected;
    for (int s = 15; s >= 1; --s) expected.push_back(s);
    EXPECT_EQ(a.countdown, expected);
    EXPECT_EQ(b.countdown, expected);
    ASSERT_TRUE(t.advanceUntil([&] { return b.count("setDeckForNextRound") == 1; }, 5));
    EXPECT_EQ(a.count("onOpponentActive"), 1);
    EXPECT_EQ(b.count("isOpponentActive"), 1);
    EXPECT_EQ(a.table->mRound, 2);
    EXPECT_EQ(b.table->mRound, 2);
}

// A departure during the countdown does not stop it: the table would wait for good. The next hand is
// dealt with the computer in the seat that left.
TEST(NextHand, ASeatLeavingDuringTheCountdownLeavesTheNextHandToTheComputer) {
    OnlineTable t;
    OnlineSeat& a = t.add("A");
    OnlineSeat& b = t.add("B");
    ASSERT_TRUE(t.startAndDeal());
    ASSERT_TRUE(t.advanceUntil([&] { return a.countdown.size() == 5; }, 900));
    const int gone = b.actor();
    const int round = a.table->mRound;
    b.leave();
    ASSERT_TRUE(t.advanceUntil([&] { return a.table->mRound == round + 1 && a.table->phase() == TablePhase::Turns; }, 40))
        << "round " << a.table->mRound << " phase " << static_cast<int>(a.table->phase());
    EXPECT_GT(a.countdown.size(), 5u) << "the countdown went on after the departure";
    EXPECT_EQ(a.countdown.back(), 1);
    EXPECT_TRUE(a.photon->isPlayingWithAi());
    const Player* computer = a.table->seatById(gone);
    ASSERT_NE(computer, nullptr);
    EXPECT_TRUE(computer->mIsAI);
    EXPECT_EQ(computer->mCards.size(), 10u) << "dealt the next hand";
    // Play goes on past the first turns.
    const int turns = a.count("setNextPlayerTurn");
    EXPECT_TRUE(t.advanceUntil([&] { return a.count("setNextPlayerTurn") >= turns + 3 || a.table->mRound > round + 1; }, 120));
}

// Two friends at a private table play a whole match.
struct FriendsMatch {
    OnlineTable t;
    OnlineSeat* host = nullptr;
    OnlineSeat* guest = nullptr;
    FriendsMatch() {
        host = &t.add("Host", creator());
        host->start();
        t.advance(2);
        guest = &t.add("Guest", joiner(host->photon->mRoomCode));
        guest->start();
    }
    bool played() { return t.playToMatchEnd(); }
};

TEST(Rematch, AcceptedByAllStartsANewGameInTheSameRoom) {
    FriendsMatch m;
    ASSERT_TRUE(m.played());
    m.host->table->RetryGame();
    m.t.advance(1);
    ASSERT_EQ(m.guest->count("onPlayAgain"), 1);
    ASSERT_FALSE(m.guest->dialogs.dialogs.empty());
    EXPECT_EQ(m.guest->dialogs.dialogs.back().title, m.guest->client->Game.GetLocTxt(LKeys::REMATCH));
    m.guest->dialogs.answer(true);
    ASSERT_TRUE(m.t.advanceUntil([&] { return m.guest->count("setDeck") == 2 && m.host->count("setDeck") == 2; }, 10));
    EXPECT_EQ(m.host->photon->mRematchReqAccCount, 0) << "the start decision cleared the counts";
    EXPECT_EQ(m.host->client->GameConsts.NUM_OF_PLAYERS, 2);
    EXPECT_EQ(m.guest->client->GameConsts.PVT_TABLE_MODE, PvtTableMode::Join);
    EXPECT_FALSE(m.host->table->mIsGameOver);
    EXPECT_TRUE(m.host->rooms->inRoom());
    // The new game is played like the first.
    ASSERT_TRUE(m.t.advanceTurn());
    EXPECT_EQ(m.host->pile(), m.guest->pile());
}

TEST(Rematch, DeclinedByTheFriendTellsTheAskerAllDeclined) {
    FriendsMatch m;
    ASSERT_TRUE(m.played());
    m.host->table->RetryGame();
    m.t.advance(1);
    m.guest->dialogs.answer(false);
    m.t.advance(1);
    EXPECT_EQ(m.guest->hud.quits, 0) << "the decline leaves first";
    m.t.advance(1);
    EXPECT_EQ(m.guest->hud.quits, 1);
    EXPECT_FALSE(m.guest->rooms->inRoom());
    ASSERT_TRUE(m.t.advanceUntil([&] { return m.host->hasDialog(LKeys::PLAYERLEFT); }, 5));
    EXPECT_EQ(m.host->dialogs.dialogs.back().text, m.host->client->Game.GetLocTxt(LKeys::ALLPLAYERSLEFT));
    EXPECT_EQ(m.host->count("setDeck"), 1) << "no new game";
}

TEST(Rematch, ASeatInTheBackgroundHoldsTheStartUntilItReturns) {
    FriendsMatch m;
    ASSERT_TRUE(m.played());
    m.host->table->RetryGame();
    m.t.advance(1);
    m.guest->dialogs.answer(true);
    m.guest->pause(true);  // right after saying yes
    m.t.advance(10);
    EXPECT_EQ(m.host->photon->mRematchReqAccCount, 2);
    EXPECT_EQ(m.host->count("setDeck"), 1) << "no start while a friend is away";
    m.guest->pause(false);
    ASSERT_TRUE(m.t.advanceUntil([&] { return m.host->count("setDeck") == 2 && m.guest->count("setDeck") == 2; }, 5))
        << "the return lets the start run";
}

}  // namespace
}  // namespace gr::test
