// The round at an offline table: the deal's pacing, who begins, the first pick and passes, the end of a round
// on an exhausted stock, the three-seat turn order and the next round after the countdown.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

// Seat 0 holds two runs and four loose cards; the computer holds a run, a set, a run and one loose card.
const std::string kHand0 = "Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h";
const std::string kHand1 = "2h 3h 4h 5s 5d 5c Th Js Qh 8c";
const std::string kUpcard = "Kd";  // useful to neither hand's melds

class RoundFlow : public ::testing::Test, public TableFixture {};

TEST_F(RoundFlow, DealTurnsUpTheFirstCardAt2_7sAndStartsTheTurnAt4_5sAfterTheRoutineStarts) {
    // Stacks the deck so that both hands and the upcard are known in advance.
    ASSERT_TRUE(t().mCardsDeck.setDeck(dealOrder(kHand0, kHand1, kUpcard)));
    t().start();  // offline: the deal routine starts 1 s later, with the stake
    advance(1.0);
    EXPECT_EQ(coins(), 900);
    advance(0.49);
    EXPECT_EQ(t().stockCount(), 52) << "the routine waits 0.5 s before the first card";
    // At 2.49 s both hands are complete, and 52 - 20 = 32 cards remain until the upcard is turned.
    advance(1.0);
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    EXPECT_EQ(seat(1).mCards.size(), 10u);
    advance(1.2);  // 3.69 s since start
    EXPECT_EQ(t().stockCount(), 32) << "no upcard before 2.7 s into the routine";
    // Crosses 3.70 s, which is the 1 s start delay plus 2.7 s.
    advance(0.02);
    EXPECT_EQ(t().stockCount(), 31);
    EXPECT_TRUE(t().mCanTakeDiscardCard);
    advance(1.77);  // 5.48 s
    EXPECT_FALSE(t().isLocalTurn());
    EXPECT_EQ(t().currentPosition(), 0) << "the offline start sets position 0 before the deal";
    // Crosses 5.50 s, which is the 1 s start delay plus 4.5 s.
    advance(0.03);
    EXPECT_TRUE(t().isLocalTurn()) << "round 1 begins with the local seat 4.5 s into the routine";
    EXPECT_EQ(hand(0), "Ac 2c 3c 7d 8d 9d 6h Kh 4s Qs") << "sorted by suit of first appearance, then rank";
}

TEST_F(RoundFlow, ADealStartedWhileTheHandIsDealtOnlyTurnsUpACard0_7sLater) {
    startOffline(dealOrder(kHand0, kHand1, kUpcard));
    // Makes sure that the second request really arrives during a deal.
    ASSERT_TRUE(t().mDealing);
    const int stock = t().stockCount();
    t().dealCards(0);
    // With the next step this brackets the 0.7 s delay between 0.65 s and 0.75 s.
    advance(0.65);
    EXPECT_EQ(t().stockCount(), stock);
    advance(0.1);
    EXPECT_EQ(t().stockCount(), stock - 1);
    EXPECT_EQ(seat(0).mCards.size(), 10u) << "no hand is dealt again";
    EXPECT_EQ(seat(1).mCards.size(), 10u);
}

TEST_F(RoundFlow, TheSeatsTakeTurnsBeginningAndRoundsAlternate) {
    // Round 1 begins with the local seat, round 2 with the computer, round 3 with the local seat again.
    struct Case {
        int roundBefore;
        bool localBegins;
    };
    for (Case c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        // A new table for each case, so no turn or round state carries over.
        make();
        startOffline(dealOrder(kHand0, kHand1, kUpcard), c.roundBefore);
        EXPECT_EQ(t().mRound, c.roundBefore + 1);
        EXPECT_EQ(t().isLocalTurn(), c.localBegins) << "round " << t().mRound;
        EXPECT_EQ(t().currentPosition(), c.localBegins ? 0 : 1);
        // The indicator has to agree with the turn: lit at the beginning seat and dark at the
        // other.
        EXPECT_TRUE(t().profile(c.localBegins ? 0 : 1).turnIndicatorShown());
        EXPECT_FALSE(t().profile(c.localBegins ? 1 : 0).turnIndicatorShown());
    }
}

TEST_F(RoundFlow, BothSeatsPassingLeavesTheLocalSeatTheStockOnly) {
    // Begins in round 1, so the local seat is asked first.
    startOffline(dealOrder(kHand0, kHand1, kUpcard));
    ASSERT_TRUE(t().isLocalTurn());
    EXPECT_TRUE(t().view().mPassButton->isActive());
    EXPECT_FALSE(t().view().mDeckGlowAnim->isActive()) << "the stock is not offered at the first pick";
    t().onPass();
    EXPECT_FALSE(t().view().mPassButton->isActive());
    advance(2.5);  // 0.8 s to the computer, its two waits and its pass, 0.3 s back
    ASSERT_TRUE(t().isLocalTurn());
    EXPECT_FALSE(seat(1).mIsFirstPick);
    EXPECT_EQ(t().profile(1).winType(), "PASS");
    EXPECT_FALSE(t().view().mPassButton->isActive()) << "no second pass";
    EXPECT_TRUE(t().view().mDeckGlowAnim->isActive());
    EXPECT_FALSE(t().view().mDiscardPileGlowAnim->isActive());
    // Kept to show that after the refused tap the very same card still lies on the pile.
    Card* upcard = t().pileTop();
    t().onCardTap(upcard);
    EXPECT_EQ(seat(0).mCards.size(), 10u) << "the upcard is refused after both passed";
    EXPECT_EQ(t().pileTop(), upcard);
    t().onDeckTap();
    EXPECT_EQ(seat(0).mCards.size(), 11u);
    // One of the 31 cards left after the upcard has been drawn.
    EXPECT_EQ(t().stockCount(), 30);
}

TEST_F(RoundFlow, AComputerPassStillOffersTheUpcardAndNotTheStock) {
    // Starting from one round already played makes this round 2, which the computer begins.
    startOffline(dealOrder(kHand0, kHand1, kUpcard), 1);
    ASSERT_FALSE(t().isLocalTurn());
    advance(1.5);
    ASSERT_TRUE(t().isLocalTurn());
    EXPECT_TRUE(t().view().mPassButton->isActive());
    EXPECT_TRUE(t().view().mDiscardPileGlowAnim->isActive());
    EXPECT_FALSE(t().view().mDeckGlowAnim->isActive());
    // The tap must be ignored: neither the hand nor the stock changes.
    t().onDeckTap();
    EXPECT_EQ(seat(0).mCards.size(), 10u) << "no stock draw during the first pick";
    EXPECT_EQ(t().stockCount(), 31);
    t().onCardTap(t().pileTop());
    EXPECT_EQ(seat(0).mCards.size(), 11u);
    EXPECT_TRUE(t().mDiscardPile.empty());
    // Taking the upcard ends the first pick for both seats, not just for the one that took it.
    EXPECT_FALSE(seat(0).mIsFirstPick);
    EXPECT_FALSE(seat(1).mIsFirstPick);
    EXPECT_TRUE(seat(1).mCanTakeDiscard);
    EXPECT_EQ(t().mPassCount, -1);
}

TEST_F(RoundFlow, ADiscardLeavingTwoStockCardsEndsTheRoundAsADeadHand) {
    startOffline(dealOrder(kHand0, kHand1, kUpcard, "Jc"));
    t().onPass();
    advance(2.5);
    ASSERT_TRUE(t().isLocalTurn());
    // Places the deck three cards from its end: 52 - 49 = 3.
    t().mCardsDeck.mDeckTopPtr = 49;  // three undrawn cards: the draw leaves two
    t().onDeckTap();
    advance(0.5);
    Card* kh = inHand(0, "Kh");
    t().onCardTap(kh);
    t().onDiscardPileTap();
    // The stock counts as exhausted with two cards still undrawn, so the rule does not wait for
    // zero.
    EXPECT_TRUE(t().mCardsDeck.isEmpty());
    EXPECT_NE(t().phase(), TablePhase::RoundOver) << "the round ends when the discard lands";
    advance(0.45);
    EXPECT_EQ(t().pileTop(), kh);
    EXPECT_EQ(t().phase(), TablePhase::RoundOver);
    ASSERT_EQ(dialogs.toasts.size(), 1u);
    EXPECT_EQ(dialogs.toasts[0].second, 2);
    // Both hands held melds, so empty lists show that a dead hand discards the grouping.
    EXPECT_TRUE(seat(0).mMelds.empty());
    EXPECT_TRUE(seat(1).mMelds.empty());
    EXPECT_EQ(seat(0).mDeadWoodList.size(), 10u) << "both hands are all deadwood";
    EXPECT_EQ(seat(1).mDeadWoodList.size(), 10u);
    advance(1.5);
    EXPECT_FALSE(t().isLocalTurn());
    EXPECT_EQ(seat(1).mCards.size(), 10u) << "the computer's next turn never starts";
    EXPECT_TRUE(panel.inits.empty());
    advance(0.6);
    EXPECT_EQ(panel.inits, std::vector<int>{1}) << "the result panel opens 2 s after the end";
    // The players and the table are already handed over when the panel opens, since the result
    // screen reads its data from there.
    EXPECT_EQ(client->GameManager.mPlayers.size(), 2u);
    EXPECT_EQ(client->GameManager.mGameComp, &t());
    EXPECT_EQ(hud.current, UIScreens::GameOverScreen);
}

TEST_F(RoundFlow, ThreeSeatsPlayInTheOrder0Then2Then1) {
    client->GameConsts.NUM_OF_PLAYERS = 3;
    t().start();
    // Just past 5.5 s, when the first turn has begun.
    advance(5.6);
    std::vector<int> order;
    // At most 2400 frames, or 40 s, so a table that stops passing the turn fails the size check
    // below instead of looping forever.
    for (int frame = 0; frame < 60 * 40 && order.size() < 7; ++frame) {
        // Records only changes of position, so a turn that lasts many frames gives one entry.
        if (order.empty() || order.back() != t().currentPosition()) order.push_back(t().currentPosition());
        if (t().phase() != TablePhase::RoundOver) playPlainLocalMove();
        clock.step();
    }
    ASSERT_GE(order.size(), 7u);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 1, 0, 2, 1, 0}));
}

TEST_F(RoundFlow, RoundsOfAMatchFollowTheCountdownWithoutAnotherStake) {
    panel.onInit = [this] { t().startNewGameNotice(); };
    startOffline(dealOrder(kHand0, kHand1, kUpcard, "Jc"));
    playIntoADeadHand("Kh");
    ASSERT_EQ(panel.inits.size(), 1u);
    std::vector<int> counted;
    // Subscribed after the countdown has begun. The values seen from here are 14 in number and end
    // at 1.
    Subscription sub = t().newGameCountdownEvent().subscribe([&](int s) { counted.push_back(s); });
    advance(14.5);
    ASSERT_EQ(counted.size(), 14u);
    EXPECT_EQ(counted.back(), 1);
    EXPECT_EQ(coins(), 900);
    advance(2.0);  // the countdown's end, the next hand 1 s later
    EXPECT_EQ(t().mRound, 2);
    // Covers the 4.5 s from the start of the deal to the first turn, so the hands and the position
    // are settled.
    advance(5.0);
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    EXPECT_EQ(seat(1).mCards.size(), 10u);
    EXPECT_EQ(coins(), 900) << "further rounds of the match take no stake";
    EXPECT_EQ(t().currentPosition(), 1) << "round 2 begins with the computer";
    EXPECT_GE(panel.resets, 1);
}

}  // namespace
}  // namespace gr::test
