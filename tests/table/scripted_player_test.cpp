// The local player's helpers and the scripted player at a real table: "arrange" reorders the hand by drags
// into its best melds (the deadwood counter and the knock button follow), the hint picks the throw and
// judges the pile's card, and the scripted player takes, passes, draws, throws and knocks through the
// table's own inputs.
#include <gtest/gtest.h>

#include "table/arrange_action.h"
#include "table/scripted_player.h"
#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

class Helpers : public ::testing::Test, public TableFixture {
protected:
    int shownDeadwood() { return std::stoi(TableView::textOf(t().view().mKnockSumCounterText)); }
};

TEST_F(Helpers, ArrangeDragsTheHandIntoItsBestMelds) {
    // Best: 4-5-6 of hearts and three nines (deadwood K, Q, 2, 3 = 25); sorted by suit the nines lie apart.
    startOffline(dealOrder("4h Kc 9s 5h 9d Qd 6h 9c 2s 3d", "2c 3c 4c 5s 6s 7d 8d Td Jd 4s", "Ks"), 0);
    ASSERT_TRUE(t().isLocalTurn());
    const int before = seat(0).updateMelds(true);
    const int drags = arrangeLocalHand(t());
    EXPECT_GT(drags, 0);
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    EXPECT_EQ(seat(0).updateMelds(true), 25);
    EXPECT_LT(25, before);
    EXPECT_EQ(shownDeadwood(), 25);
    // Arranged already: nothing more to drag.
    EXPECT_EQ(arrangeLocalHand(t()), 0);
    // The cards glide to the slots of their new order.
    advance(0.5);
    for (size_t i = 0; i < seat(0).mCards.size(); ++i)
        EXPECT_FLOAT_EQ(cardNode(*seat(0).mCards[i])->position().x,
                        GameScene::handSlotX(static_cast<int>(i)));
}

TEST_F(Helpers, ArrangeAfterTheDrawOffersTheKnockTheDealtOrderHid) {
    // Sorted by suit the three nines lie apart; arranged they meld and the deadwood is the ace and the king.
    startOffline(dealOrder("4h 5h 6h 9s 9d 9c 2c 3c 4c Ad", "2s 3d 7h 6s 8c 9h Tc Jd Ah 4s", "Qs", "Kd"), 0);
    ASSERT_TRUE(t().isLocalTurn());
    t().onPass();
    for (int i = 0; i < 40 && !t().isLocalTurn(); ++i) advance(0.25);
    ASSERT_TRUE(t().isLocalTurn());
    ASSERT_FALSE(seat(0).mIsFirstPick);
    t().onDeckTap();
    advance(0.5);
    ASSERT_EQ(seat(0).mCards.size(), 11u);
    EXPECT_FALSE(t().view().mKnockButton->isActive());
    EXPECT_GT(arrangeLocalHand(t()), 0);
    EXPECT_EQ(arrangeLocalHand(t()), 0) << "arranged hands stay arranged";
    EXPECT_EQ(shownDeadwood(), 11);
    EXPECT_TRUE(t().view().mKnockButton->isActive());
    EXPECT_EQ(names({seat(0).mCards.back()}), "Kd") << "the card to throw goes last";
    const Hint hint = localHint(t());
    ASSERT_NE(hint.discard, nullptr);
    EXPECT_EQ(names({hint.discard}), "Kd");
    EXPECT_FALSE(hint.takeDiscard);
}

TEST_F(Helpers, TheLocalHintOnlyOffersThePileCardWhenItMayBeTaken) {
    startOffline(dealOrder("4h 5h 6h 9s 9d Kc Qd 2s 3d 7c", "2c 3c 4c 5s 6s 7d 8d Td Jd 4s", "9c"), 0);
    ASSERT_TRUE(t().isLocalTurn());
    EXPECT_TRUE(localHint(t()).takeDiscard);
    t().onPass();
    EXPECT_FALSE(localHint(t()).takeDiscard) << "not the local turn";
}

struct HintCase {
    const char* name;
    const char* hand;
    const char* top;  // "" for an empty pile
    bool takeDiscard;
    const char* discard;  // "" for none
    const char* stuck;    // a card that may not be thrown this turn, or ""
    int deadwood;
};

class HintTest : public ::testing::TestWithParam<HintCase> {
protected:
    CardBox box;
};

TEST_P(HintTest, SuggestsTheThrowAndJudgesThePileCard) {
    const HintCase& c = GetParam();
    CardList hand = box.hand(c.hand);
    if (*c.stuck) box.card(c.stuck)->mCanDiscard = false;
    const Card* top = *c.top ? box.card(c.top) : nullptr;
    const Hint hint = getHint(hand, top);
    EXPECT_EQ(hint.takeDiscard, c.takeDiscard);
    EXPECT_EQ(hint.discard ? names({hint.discard}) : std::string(), c.discard);
    EXPECT_EQ(hint.deadwood, c.deadwood);
    // The hand's order plays no part: a rearranged hand keeps its throw (else arranging never settles).
    CardList reversed(hand.rbegin(), hand.rend());
    EXPECT_EQ(getHint(reversed, top).discard, hint.discard);
}

INSTANTIATE_TEST_SUITE_P(
    Hands, HintTest,
    ::testing::Values(
        // The pile's card completes a run: taken, and the king goes after it (deadwood 2+3+7+4 = 16).
        HintCase{"CompletesARun", "7h 8h 9s 9d 9c Kc 2s 3d 7c 4h", "9h", true, "", "", 16},
        // The pile's card completes a set of nines.
        HintCase{"CompletesASet", "4h 5h 6h 9s 9d Kc Qd 2s 3d 7c", "9c", true, "", "", 22},
        // Only a pair: not worth taking.
        HintCase{"OnlyAPair", "4h 5h 6h 9s 8d Kc Qd 2s 3d 7c", "Ks", false, "", "", 49},
        // A low card that melds nothing is not taken even though it is low.
        HintCase{"LowButUseless", "4h 5h 6h 9s 8d Kc Qd 2s 3d 7c", "Ad", false, "", "", 49},
        // Nothing on the pile.
        HintCase{"EmptyPile", "4h 5h 6h 9s 8d Kc Qd 2s 3d 7c", "", false, "", "", 49},
        // Eleven cards: the throw that leaves the least deadwood; the king before the queen on equal cost.
        HintCase{"ThrowTheKing", "4h 5h 6h 9s 9d 9c Kc Qd 2s 3d 7c", "", false, "Kc", "", 22},
        // The card just taken may not go back: the next best throw.
        HintCase{"NotTheTakenCard", "4h 5h 6h 9s 9d 9c Kc Qd 2s 3d 7c", "", false, "Qd", "Kc", 22},
        // Breaking a meld can be the best throw: the fourth nine of a set of four leaves the set whole.
        HintCase{"FourthOfASet", "4h 5h 6h 7h 9s 9d 9c 9h 2s 3d Ac", "", false, "3d", "", 3},
        // A hand naming a card twice gets no hint.
        HintCase{"Invalid", "4h 4h 6h 9s 8d Kc Qd 2s 3d 7c", "9c", false, "", "", 0}),
    [](const auto& param) { return std::string(param.param.name); });

class Scripted : public Helpers {
protected:
    std::unique_ptr<ScriptedPlayer> player;
    void play(const std::vector<std::string>& order) {
        ASSERT_TRUE(table->mCardsDeck.setDeck(order));
        table->mRound = 0;  // round 1: the local seat begins
        player = std::make_unique<ScriptedPlayer>(*table);
        table->start();
    }
};

TEST_F(Scripted, TakesAUsefulUpcardByTappingItAndThrowsAnotherCard) {
    play(dealOrder("4h 5h 6h 9s 9d Kc Qd 2s 3d 7c", "2c 3c 4c 5s 6s 7d 8d Td Jd 4s", "9c"));
    advance(5.6);  // the first turn began at 5.5 s
    Card* upcard = t().pileTop();
    ASSERT_TRUE(t().isLocalTurn());
    advance(0.3);
    EXPECT_EQ(player->counts().upcardsTaken, 0) << "it thinks for half a second first";
    advance(0.3);
    EXPECT_EQ(player->counts().upcardsTaken, 1);
    EXPECT_EQ(upcard->mPlayerID, GameScene::YOU);
    advance(1.5);  // it arranges, waits for the glide, then throws
    EXPECT_EQ(player->counts().discards, 1);
    ASSERT_NE(t().pileTop(), nullptr);
    EXPECT_TRUE(names({t().pileTop()}) == "Kc" || names({t().pileTop()}) == "Qd") << names({t().pileTop()});
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    EXPECT_NE(inHand(0, "9c"), nullptr);
    EXPECT_FALSE(t().isLocalTurn());
    EXPECT_EQ(seat(0).updateMelds(true), 22) << "the hand is left in its best melds";
}

TEST_F(Scripted, PassesAUselessUpcardThenDrawsAndKnocks) {
    // Deadwood 6 of diamonds; the upcard helps nobody; the stock's five of diamonds lets it knock for 5.
    play(dealOrder("2c 3c 4c 7h 8h 9h Ks Kd Kh 6d", "2s 3d 5h 6s 8c 9d Tc Jd Ah 4s", "Qs", "5d"));
    advance(5.6 + 0.6);
    EXPECT_EQ(player->counts().passes, 1);
    EXPECT_FALSE(seat(0).mIsFirstPick);
    for (int i = 0; i < 40 && !seat(0).mIsKnocked; ++i) advance(0.25);
    ASSERT_TRUE(seat(0).mIsKnocked);
    EXPECT_EQ(player->counts().stockDraws, 1);
    EXPECT_EQ(player->counts().knocks, 1);
    EXPECT_EQ(player->counts().discards, 0);
    advance(1.5);
    EXPECT_EQ(t().phase(), TablePhase::RoundOver);
    EXPECT_EQ(names({t().pileTop()}), "6d") << "the table threw the knock card";
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    advance(5.0);
    EXPECT_EQ(player->counts().discards, 0) << "nothing is thrown after the knock";
    EXPECT_EQ(panel.inits, std::vector<int>{1});
}

TEST_F(Scripted, StopsWhenTheTableIsGone) {
    play(dealOrder("4h 5h 6h 9s 9d Kc Qd 2s 3d 7c", "2c 3c 4c 5s 6s 7d 8d Td Jd 4s", "9c"));
    advance(5.7);
    table.reset();
    advance(2.0);
    EXPECT_FALSE(player->act());
}

}  // namespace
}  // namespace gr::test
