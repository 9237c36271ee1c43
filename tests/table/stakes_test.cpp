// Stakes and payouts: the stake taken once per match, the pot paid once to the winner, the refund when the
// room breaks up during the deal, and the free-coins offers when the balance is below the stake.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

class Stakes : public ::testing::Test, public TableFixture {};

TEST_F(Stakes, TheStakeIsTakenOnceAMatchOneSecondAfterItsFirstDeal) {
    ASSERT_EQ(coins(), 1000);
    t().start();
    // The two advances stop at 0.95 s and 1.05 s, on either side of the moment the stake is taken.
    advance(0.95);
    EXPECT_EQ(coins(), 1000);
    advance(0.1);
    EXPECT_EQ(coins(), 900);
    ASSERT_FALSE(hud.pots.empty());
    EXPECT_EQ(hud.pots.back(), std::make_pair(200, 1)) << "offline pot: 100 + the computer's 100";
    EXPECT_TRUE(t().profile(0).betAmountShown());
    EXPECT_EQ(t().profile(0).betAmountText(), "-100");
    t().onDeal(false);  // the same match dealt again (an order received twice)
    // Six seconds is well past the one-second mark, so a second stake taken by the repeated deal
    // would show up here.
    advance(6);
    EXPECT_EQ(coins(), 900);
    t().resetForNewRound();
    t().onDeal(true);
    advance(6);
    EXPECT_EQ(coins(), 900) << "the next round of a match takes no stake";
    // This call is what lets the next deal take a stake again; resetForNewRound() alone did not,
    // as the check above shows.
    t().resetForReMatch();
    t().resetForNewRound();
    t().onDeal(false);
    advance(1.1);
    EXPECT_EQ(coins(), 800) << "a new match takes a new stake";
}

TEST_F(Stakes, TheWinnerOfTheMatchTakesThePotOnce) {
    t().start();
    advance(1.1);
    ASSERT_EQ(coins(), 900);
    // The losing call comes first to show that it does not use up the single payout. The win then
    // adds the pot of 200 to 900, giving 1100, and repeating it changes neither the coins nor the
    // count of games won.
    t().updatePlayerStats(false);
    EXPECT_EQ(coins(), 900) << "a losing client pays nothing more";
    t().updatePlayerStats(true);
    EXPECT_EQ(coins(), 1100) << "the net gain of an offline win is 100";
    t().updatePlayerStats(true);
    EXPECT_EQ(coins(), 1100);
    EXPECT_EQ(client->PlayerProfile.gamesWon(), 1);
}

TEST_F(Stakes, APrivateTableCountsEachSeatsOwnStake) {
    client->GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
    client->GameConsts.PLAYER_BET_AMOUNT = 500;
    t().setSession(&session);
    t().initPlayers();
    // Stakes are filed by actor number before the seats are bound. The pot is 500 + 100 = 600; it
    // would be 800 if the later entry of 300 replaced the first.
    t().addPlayerToBet({2, 100});
    t().addPlayerToBet({2, 300});  // only the first entry of a seat counts
    t().updateJoinedPlayers({TableMember{2, false, true}, TableMember{1, true, true}}, true);
    EXPECT_EQ(seat(0).mBetAmount, 500);
    EXPECT_EQ(seat(1).mBetAmount, 100);
    EXPECT_EQ(t().getCollectiveBetAmount(), 600);
    // Takes the stake directly, without waiting for a deal. The balance falls from 1000 to 500 by
    // the local stake, not by the 600 of the whole pot.
    t().invokeUpdateBetAmount();
    EXPECT_EQ(coins(), 500) << "each client takes only its own stake";
}

TEST_F(Stakes, ARoomBreakingUpDuringTheDealReturnsTheStakeOnce) {
    t().start();
    advance(1.1);
    ASSERT_EQ(coins(), 900);
    t().onPlayerLeftWhileDealing();
    EXPECT_EQ(coins(), 1000) << "at once, before the dialog is answered";
    // A second report of the same departure must neither refund again, which would give 1100, nor
    // open another dialog.
    t().onPlayerLeftWhileDealing();
    EXPECT_EQ(coins(), 1000);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, client->Game.GetLocTxt(LKeys::PLAYERLEFT));
    EXPECT_EQ(dialogs.dialogs[0].text, client->Game.GetLocTxt(LKeys::PLAYERLEFTWHILEDEALING));
    dialogs.answer(true);
    EXPECT_EQ(hud.quits, 1);
}

TEST_F(Stakes, ARoomBreakingUpBeforeTheStakeWasTakenReturnsNothing) {
    t().start();
    advance(0.5);
    // The break-up comes at 0.5 s, while the stake is still due. The following two seconds pass
    // the one-second mark and show that the pending stake was cancelled.
    t().onPlayerLeftWhileDealing();
    advance(2);
    EXPECT_EQ(coins(), 1000) << "no refund, and the stake is not taken afterwards";
}

TEST_F(Stakes, TheMinimumBalanceFollowsTheModeAndFixesTheStake) {
    client->PlayerPreference.store().setInt("onlineBetAmount", 250);
    client->PlayerPreference.store().setInt("PWFbetAmount", 500);
    struct Case {
        PlayMode mode;
        int minimum;
    };
    for (Case c :
         {Case{PlayMode::Online, 250}, Case{PlayMode::PlayWithFriends, 500}, Case{PlayMode::Offline, 100}}) {
        // The call is more than a query: it also stores the result as the stake. The three
        // minimums differ, so a value left by the case before would be noticed.
        EXPECT_EQ(t().getMinimumCoinsReqToPlay(c.mode), c.minimum);
        EXPECT_EQ(client->GameConsts.PLAYER_BET_AMOUNT, c.minimum);
    }
}

TEST_F(Stakes, ANewGameProceedsWithExactlyTheStakeAndOffersCoinsWithOneLess) {
    struct Case {
        int coins;
        bool videoReady;
        bool reloads;
        size_t buttons;
    };
    for (Case c : {Case{100, false, true, 0}, Case{99, false, false, 1}, Case{99, true, false, 2}}) {
        make();
        // The dialogs, hud and ads objects belong to the fixture and outlive each table, so what
        // the case before left in them is cleared by hand.
        dialogs.dialogs.clear();
        hud.reloads = 0;
        ads.ready = c.videoReady;
        client->PlayerPreference.setCoins(c.coins);
        t().onNewGame();
        // The reload follows after a delay, so the clock has to move before the count is read.
        // With 99 coins there is no reload but a dialog, whose second button appears when a video
        // is ready.
        advance(1.1);
        EXPECT_EQ(hud.reloads == 1, c.reloads) << c.coins;
        if (c.buttons == 0) {
            EXPECT_TRUE(dialogs.dialogs.empty());
        } else {
            ASSERT_EQ(dialogs.dialogs.size(), 1u);
            EXPECT_EQ(dialogs.dialogs[0].buttons.size(), c.buttons);
            EXPECT_EQ(dialogs.dialogs[0].title, client->Game.GetLocTxt(LKeys::NOCOINS));
        }
    }
}

TEST_F(Stakes, AWatchedVideoPaysItsRewardAndKeepsThePlayerAtTheTable) {
    ads.ready = true;
    client->PlayerPreference.setCoins(20);
    t().onNewGame();
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].text, client->Game.GetLocTxt(LKeys::NOCOINSMSG) + "\n\n" +
                                           client->Game.GetLocTxt(LKeys::WATCHVIDEOAD));
    dialogs.answer(true);
    ASSERT_TRUE(ads.pending);
    // The kept callback is called twice to play both outcomes. An unfinished video leaves 20 coins
    // and opens no dialog; a finished one adds the reward it reports, 20 + 150 = 170.
    ads.pending(false, 0);  // not finished: nothing
    EXPECT_EQ(coins(), 20);
    EXPECT_EQ(dialogs.dialogs.size(), 1u);
    ads.pending(true, 150);
    EXPECT_EQ(coins(), 170);
    ASSERT_EQ(dialogs.dialogs.size(), 2u);
    EXPECT_EQ(dialogs.dialogs[1].text,
              client->Game.GetLocTxt(LKeys::YOUGOT) + " 150 " + client->Game.GetLocTxt(LKeys::COINS));
    dialogs.answer(true);
    EXPECT_EQ(hud.quits, 0);
    EXPECT_EQ(hud.reloads, 0);
}

TEST_F(Stakes, RetryAsksTheSessionOrGoesToTheMenuThroughContinue) {
    t().setSession(&session);
    client->PlayerPreference.setCoins(500);
    t().RetryGame();
    EXPECT_TRUE(session.count("onNewMatch"));
    client->GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
    t().RetryGame();
    EXPECT_TRUE(session.count("onRematch"));
    // Ten coins do not cover the stake, so this retry opens a dialog. It is the first one, which
    // shows that the two retries with 500 coins went to the session without asking.
    client->PlayerPreference.setCoins(10);
    t().RetryGame();
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    dialogs.answer(true);
    EXPECT_EQ(hud.continues, 1);
    EXPECT_EQ(hud.quits, 0);
}

}  // namespace
}  // namespace gr::test
