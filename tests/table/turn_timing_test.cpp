// The pacing of a turn at an offline table, frame by frame on the virtual clock: how long after a pass or a
// discard the next seat's turn begins, the discard's flight onto the pile, the "PASS" notice of the
// computer, and the shrinking deal into the opponent's hand.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

const std::string kHand0 = "Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h";
const std::string kHand1 = "2h 3h 4h 5s 5d 5c Th Js Qh 8c";
const std::string kUpcard = "Kd";  // useful to neither hand: the computer passes on it

class TurnTiming : public ::testing::Test, public TableFixture {};

TEST_F(TurnTiming, ALocalPassHandsTheTurnOnAfter0_8sAndTheComputersPassBackAfter0_3s) {
    startOffline(dealOrder(kHand0, kHand1, kUpcard));
    ASSERT_TRUE(t().isLocalTurn());
    t().onPass();
    EXPECT_FALSE(t().isLocalTurn());
    advance(0.78);
    EXPECT_EQ(t().currentPosition(), 0);
    advance(0.04);  // 0.82 s
    EXPECT_EQ(t().currentPosition(), 1);
    // The computer waits 0.5 s, decides to pass, waits 0.5 s more and passes.
    advance(0.96);  // 1.78 s
    EXPECT_FALSE(t().profile(1).winTypeShown());
    advance(0.04);  // 1.82 s
    EXPECT_EQ(t().profile(1).winType(), "PASS");
    EXPECT_FALSE(seat(1).mIsFirstPick);
    advance(0.26);  // 2.08 s
    EXPECT_EQ(t().currentPosition(), 1);
    advance(0.04);  // 2.12 s
    EXPECT_EQ(t().currentPosition(), 0);
    EXPECT_TRUE(t().isLocalTurn());
    advance(1.66);  // 3.78 s: the notice stays 2 s
    EXPECT_TRUE(t().profile(1).winTypeShown());
    advance(0.04);
    EXPECT_FALSE(t().profile(1).winTypeShown());
}

TEST_F(TurnTiming, ADiscardSpinsOntoThePileIn0_4sAndTheNextTurnBegins0_9sAfterItLands) {
    startOffline(dealOrder(kHand0, kHand1, kUpcard, "Jc"));
    t().onPass();
    advance(2.5);
    ASSERT_TRUE(t().isLocalTurn());
    t().onDeckTap();
    advance(0.5);
    Card* qs = inHand(0, "Qs");
    t().onCardTap(qs);
    t().onDiscardPileTap();
    Node& node = *cardNode(*qs);
    EXPECT_EQ(node.parent(), t().view().mDiscardTarget);
    advance(0.2);
    EXPECT_LT(node.rotation(), 0.0f);
    EXPECT_GT(node.rotation(), -720.0f) << "half way through its turn";
    EXPECT_NE(t().pileTop(), qs) << "it is still flying";
    advance(0.22);  // 0.42 s
    EXPECT_FLOAT_EQ(node.rotation(), 0.0f) << "two whole turns leave it upright";
    EXPECT_FLOAT_EQ(node.position().x, 0);
    EXPECT_FLOAT_EQ(node.position().y, 0);
    EXPECT_FLOAT_EQ(node.scale().x, 1.0f);
    EXPECT_EQ(t().pileTop(), qs);
    advance(0.86);  // 1.28 s
    EXPECT_EQ(t().currentPosition(), 0);
    advance(0.04);  // 1.32 s
    EXPECT_EQ(t().currentPosition(), 1);
}

TEST_F(TurnTiming, TheDeadwoodCounterFollowsAStockDrawAfter0_4sAndATakenUpcardAfter0_7s) {
    struct Case {
        bool fromPile;
        double wait;
    };
    for (Case c : {Case{false, 0.4}, Case{true, 0.7}}) {
        SCOPED_TRACE(c.fromPile ? "upcard" : "stock");
        make();
        // The upcard: the computer begins and passes. The stock: both pass first.
        startOffline(dealOrder(kHand0, kHand1, kUpcard, "Jc"), c.fromPile ? 1 : 0);
        if (c.fromPile) {
            advance(1.5);
        } else {
            t().onPass();
            advance(2.5);
        }
        ASSERT_TRUE(t().isLocalTurn());
        const std::string before = TableView::textOf(t().view().mKnockSumCounterText);
        EXPECT_EQ(before, "30") << "6h Kh 4s Qs";
        if (c.fromPile)
            t().onCardTap(t().pileTop());
        else
            t().onDeckTap();
        ASSERT_EQ(seat(0).mCards.size(), 11u);
        advance(c.wait - 0.02);
        EXPECT_EQ(TableView::textOf(t().view().mKnockSumCounterText), before);
        advance(0.04);
        EXPECT_EQ(TableView::textOf(t().view().mKnockSumCounterText), "40") << "a loose king or jack more";
    }
}

TEST_F(TurnTiming, ACardDealtToTheOpponentShrinksToNothingInHalfASecond) {
    ASSERT_TRUE(t().mCardsDeck.setDeck(dealOrder(kHand0, kHand1, kUpcard)));
    t().start();
    // The deal routine starts 1 s after the start and waits 0.5 s; the opponent's first card goes 0.05 s
    // after the local seat's.
    advance(1.56);
    ASSERT_EQ(seat(1).mCards.size(), 1u);
    Node& node = *cardNode(*seat(1).mCards[0]);
    EXPECT_EQ(node.parent(), t().view().mLeftPlayerTarget);
    advance(0.32);  // its move of 0.3 s is over, the shrinking is not
    EXPECT_FLOAT_EQ(node.position().x, 0);
    EXPECT_FLOAT_EQ(node.position().y, 0);
    EXPECT_GT(node.scale().x, 0.0f);
    advance(0.2);  // 0.52 s
    EXPECT_FLOAT_EQ(node.scale().x, 0.0f);
    EXPECT_FALSE(seat(1).mCards[0]->mFaceShown);
}

}  // namespace
}  // namespace gr::test
