/*
 * Checks how a seat evaluates its hand and what follows from that: tints, knocking, gin, sorting
 * and the resets between hands and games. Two evaluations are compared with fixed hands.
 * updateMelds accepts only melds whose cards lie side by side as displayed, while groupCards
 * searches the hand in any order. Both fill mMelds and mDeadWoodList and return the deadwood
 * points, and the knock and gin questions then build on that result, so a hand changed directly
 * has to be evaluated again first.
 */
#include <gtest/gtest.h>

#include "cards/player.h"
#include "tests/cards/hand_text.h"

namespace gr {
namespace {

using test::CardBox;
using test::meldNames;
using test::names;

// One displayed hand and its expected split. Points in deadwoodSum count an ace as 1 and jack,
// queen and king as 10, so Qs Kd 2c Ah gives 10 + 10 + 2 + 1 = 23.
struct EvalCase {
    const char* hand;  // in displayed order
    std::vector<std::string> melds;
    const char* deadwood;
    int deadwoodSum;
};

class LocalSeatEvaluation : public testing::TestWithParam<EvalCase> {};

TEST_P(LocalSeatEvaluation, MeldsCountOnlyWhereTheyLieSideBySide) {
    CardBox box;
    Player seat;
    seat.mCards = box.hand(GetParam().hand);
    EXPECT_EQ(seat.updateMelds(true), GetParam().deadwoodSum);
    // Runs are listed before sets even when the set lies further left, and a run is listed in
    // ascending order even if displayed descending.
    EXPECT_EQ(meldNames(seat.mMelds), GetParam().melds);
    EXPECT_EQ(names(seat.mDeadWoodList), GetParam().deadwood);
}

// In 4h 5h 6h Kc 7h 7c 7s the hearts sit at positions 0 1 2 4. The stretch 0 1 2 becomes the run,
// and 7h at 4 is left over to form a set with its neighbours at 5 and 6. Only Kc remains, 10
// points.
INSTANTIATE_TEST_SUITE_P(
    Hands, LocalSeatEvaluation,
    testing::Values(EvalCase{"3h 5h 4h", {}, "3h 5h 4h", 12},   // positions 0 2 1 in rank order: no run
                    EvalCase{"5h 4h 3h", {"3h 4h 5h"}, "", 0},  // descending is a run
                    EvalCase{"3h 4h 5h", {"3h 4h 5h"}, "", 0},  // ascending too
                    EvalCase{"4h 5h 6h Kc 7h", {"4h 5h 6h"}, "Kc 7h", 17},  // a card between splits the run
                    // A card cut off a run is offered to the sets: the set keeps the displayed order.
                    EvalCase{"4h 5h 6h Kc 7h 7c 7s", {"4h 5h 6h", "7h 7c 7s"}, "Kc", 10},
                    EvalCase{"7c 7s 7h Kc 4h 5h 6h", {"4h 5h 6h", "7c 7s 7h"}, "Kc", 10},
                    EvalCase{"7c 7h 7s 2d 7d", {"7c 7h 7s"}, "2d 7d", 9},  // fourth seven elsewhere
                    EvalCase{"7s 7c 7h 7d", {"7s 7c 7h 7d"}, "", 0},
                    // The seven of hearts is in the run, so only two sevens are left for the set.
                    EvalCase{"5h 6h 7h 7c 7s", {"5h 6h 7h"}, "7c 7s", 14},
                    // Three other sevens side by side still make the set.
                    EvalCase{"5h 6h 7h 7c 7s 7d", {"5h 6h 7h", "7c 7s 7d"}, "", 0},
                    // Runs and sets mixed, with the set split by a run.
                    EvalCase{"Ad 2d 3d Ks Kh 9c Kd", {"Ad 2d 3d"}, "Ks Kh 9c Kd", 39},
                    EvalCase{"Qs Kd 2c Ah", {}, "Qs Kd 2c Ah", 23}, EvalCase{"", {}, "", 0}));

TEST(LocalSeatEvaluation, TintsRunsBySuitAndSetsInTheSetColour) {
    CardBox box;
    Player seat;
    seat.mCards = box.hand("Ah 2h 3h 9c 9d 9s Qd");
    box.card("Qd")->setHighlighted(kRedRankColor, true);  // tint left over from an earlier evaluation
    // Evaluation also has to clear old tints: Qd belongs to no meld now, so its highlight must go.
    seat.updateMelds(true);
    EXPECT_EQ(box.card("2h")->mTintColor, Player::kMeldColors[0]);
    EXPECT_TRUE(box.card("2h")->mTintVisible);
    EXPECT_EQ(box.card("9d")->mTintColor, Player::kMeldColors[3]);
    EXPECT_FALSE(box.card("Qd")->mTintVisible);
    // Without colour the sets stay plain but runs are still tinted.
    seat.updateMelds(false);
    EXPECT_FALSE(box.card("9d")->mTintVisible);
    EXPECT_TRUE(box.card("2h")->mTintVisible);
}

// Spades and the set marker share one colour, so a tint alone does not tell a spade run from a
// set. The numbers here are suit numbers, not indexes into kMeldColors: hearts are 2 here, yet a
// heart run is expected to have kMeldColors[0].
TEST(Tints, ColourPerSuitAndForSets) {
    EXPECT_EQ(Player::getColorForSymbol(0), (CardRgba{222, 233, 113, 100}));  // diamonds
    EXPECT_EQ(Player::getColorForSymbol(1), (CardRgba{111, 213, 107, 100}));  // clubs
    EXPECT_EQ(Player::getColorForSymbol(2), (CardRgba{115, 184, 225, 100}));  // hearts
    EXPECT_EQ(Player::getColorForSymbol(3), (CardRgba{136, 255, 139, 100}));  // spades
    EXPECT_EQ(Player::getColorForSymbol(Player::kSetMarker), (CardRgba{136, 255, 139, 100}));
}

TEST(GroupCards, TakesRunsFirstRegardlessOfOrder) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand("7c 5s 7h Ks 6s 7s");
    // The spades lie at positions 1, 4 and 5, which does not matter here. The run takes 7s first,
    // so 7c and 7h are too few for a set and the deadwood is 7 + 7 + 10 = 24.
    EXPECT_EQ(seat.groupCards(false), 24);
    EXPECT_EQ(meldNames(seat.mMelds), (std::vector<std::string>{"5s 6s 7s"}));
    EXPECT_EQ(names(seat.mDeadWoodList), "7c 7h Ks");
    EXPECT_FALSE(box.card("5s")->mTintVisible);
}

TEST(GroupCards, FindsSetsOfTheRestAndPartitionsTheHand) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand("9d 3c 9h Kc 4c 2c 9s Jd 5h");
    EXPECT_EQ(seat.groupCards(true), 25);
    // The run is put in rank order, but the set keeps the order of the hand. What is left counts
    // 10 + 10 + 5 = 25.
    EXPECT_EQ(meldNames(seat.mMelds), (std::vector<std::string>{"2c 3c 4c", "9d 9h 9s"}));
    EXPECT_EQ(names(seat.mDeadWoodList), "Kc Jd 5h");
    EXPECT_EQ(box.card("3c")->mTintColor, Player::kMeldColors[2]);
}

// A stretch moves by one in a single direction, up or down, and needs at least three numbers. In 0
// 2 1 the step from 0 to 2 is a gap and 2 1 is too short, so nothing is returned.
TEST(GetConsecutiveSequences, KeepsStretchesLongerThanTwo) {
    using V = std::vector<std::vector<int>>;
    EXPECT_EQ(Player::getConsecutiveSequences({0, 2, 1}), V{});
    EXPECT_EQ(Player::getConsecutiveSequences({2, 1, 0}), (V{{2, 1, 0}}));
    EXPECT_EQ(Player::getConsecutiveSequences({0, 1, 2, 4}), (V{{0, 1, 2}}));
    // The jump from 7 to 3 ends the rising stretch, and a falling one starts afresh at 3.
    EXPECT_EQ(Player::getConsecutiveSequences({5, 6, 7, 3, 2, 1, 0}), (V{{5, 6, 7}, {3, 2, 1, 0}}));
    EXPECT_EQ(Player::getConsecutiveSequences({}), V{});
}

struct KnockCase {
    const char* deadwood;
    int count;
    bool canKnock;
    const char* knockCard;
};

class KnockCount : public testing::TestWithParam<KnockCase> {};

// The deadwood is set by hand, so no grouping is needed. The count is what remains after throwing
// the highest card, and 10 is the most that still allows a knock: 5h 5d Ks leaves 10, while 6h 5d
// Ks leaves 11.
TEST_P(KnockCount, LeavesOutTheHighestRankedDeadwood) {
    CardBox box;
    Player seat;
    seat.mDeadWoodList = box.hand(GetParam().deadwood);
    EXPECT_EQ(seat.getCountForKnock(), GetParam().count);
    EXPECT_EQ(seat.canKnock(), GetParam().canKnock);
    Card* card = seat.getDiscardCardOnKnock();
    // The card is chosen by rank, not points: of Qh and Jc, both worth 10, the queen goes. A card
    // is returned even when canKnock is false, and null comes back only when there is no deadwood.
    EXPECT_EQ(card ? card->toString() : std::string("none"), GetParam().knockCard);
}

INSTANTIATE_TEST_SUITE_P(Deadwood, KnockCount,
                         testing::Values(KnockCase{"Kd 4c Ah", 5, true, "D13"},
                                         KnockCase{"Qh Jc 2d", 12, false, "H12"},
                                         KnockCase{"9s", 0, true, "S9"}, KnockCase{"", 0, true, "none"},
                                         KnockCase{"5h 5d Ks", 10, true, "S13"},
                                         KnockCase{"6h 5d Ks", 11, false, "S13"}));

TEST(GinFlags, GinWantsNoDeadwoodAndBigGinElevenCards) {
    CardBox box;
    Player seat;
    seat.mCards = box.hand("Ah 2h 3h 4h 9c 9d 9s Jd Qd Kd");
    seat.groupCards(false);
    EXPECT_TRUE(seat.isGin());
    EXPECT_FALSE(seat.isBigGin());
    EXPECT_TRUE(seat.isGinRummy);
    EXPECT_FALSE(seat.isBigG);
    // The fourth nine joins the set, giving eleven cards without deadwood. Since mCards is changed
    // directly, groupCards must run again before the gin questions are asked.
    seat.mCards.push_back(box.card("9h"));
    seat.groupCards(false);
    EXPECT_TRUE(seat.isBigGin());
    EXPECT_TRUE(seat.isBigG);
    // 2c fits no meld and becomes deadwood, so the gin flag set earlier has to drop back to false.
    seat.mCards.push_back(box.card("2c"));
    seat.groupCards(false);
    EXPECT_FALSE(seat.isGin());
    EXPECT_FALSE(seat.isBigGin());
    EXPECT_FALSE(seat.isGinRummy);
}

TEST(HandSort, GroupsSuitsInTheOrderSeenEachAscending) {
    CardBox box;
    CardList hand = box.hand("9s 4h 2s Kh Ah 5s 3d");
    sortHand(hand);
    // Spades come first because 9s is the first card, then hearts and diamonds as they appear. The
    // ace sorts low, before 4h.
    EXPECT_EQ(names(hand), "2s 5s 9s Ah 4h Kh 3d");
    CardList empty;
    sortHand(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(PlayerHand, AddAndRemoveMarkTheLocalSeatsCards) {
    CardBox box;
    Player seat;
    Card* five = box.card("5h");
    // The second argument decides the marking: with 0 the card becomes draggable and loses that on
    // removal, with 1 it is left undraggable.
    seat.addCard(five, 0);
    EXPECT_TRUE(five->mIsDraggable);
    EXPECT_EQ(seat.mLastAddedCard, five);
    EXPECT_EQ(seat.getCard("5,h,"), five);
    EXPECT_EQ(seat.getCard("5,d,"), nullptr);
    seat.removeCard(five, 0);
    EXPECT_FALSE(five->mIsDraggable);
    EXPECT_TRUE(seat.isCardsEmpty());
    Player other;
    Card* six = box.card("6h");
    other.addCard(six, 1);
    EXPECT_FALSE(six->mIsDraggable);
}

TEST(PlayerHand, SetDefaultsForANewHandAndANewGame) {
    CardBox box;
    Player seat;
    seat.mCards = box.hand("5h 6h");
    seat.mDeadWoodList = seat.mCards;
    seat.mRoundPoint = 14;
    seat.mRoundPoints = {14, 30};
    seat.isGinRummy = seat.isBigG = seat.isUnderCutBonus = seat.mIsCardTaken = true;
    seat.mIsFirstPick = seat.mCanTakeDiscard = false;
    seat.mIsKnocked = true;
    seat.setDefaluts(false);
    EXPECT_TRUE(seat.mCards.empty());
    EXPECT_TRUE(seat.mDeadWoodList.empty());
    EXPECT_EQ(seat.mRoundPoint, 0);
    EXPECT_FALSE(seat.isGinRummy || seat.isBigG || seat.isUnderCutBonus || seat.mIsCardTaken);
    EXPECT_TRUE(seat.mIsFirstPick && seat.mCanTakeDiscard);
    // A new hand resets mRoundPoint but keeps the list of past rounds, so the total is still 14 +
    // 30 = 44. Only a new game, with true, empties the list.
    EXPECT_EQ(seat.getTotalPoints(), 44);
    EXPECT_TRUE(seat.mIsKnocked);  // the table clears the knock
    seat.setDefaluts(true);
    EXPECT_EQ(seat.getTotalPoints(), 0);
    EXPECT_TRUE(seat.mRoundPoints.empty());
}

TEST(PlayerHand, TurnOverCountersClearOneAtATime) {
    Player seat;
    seat.isCurrentHit = true;
    seat.isCurrentSpread = true;
    seat.mKnockCounter = 1;
    // A call clears one thing at a time: first the hit, then the spread, and the knock counter
    // starts to fall only after both are gone. The extra call at the end shows it rests at 0 and
    // does not go negative.
    seat.onTurnOver();
    EXPECT_FALSE(seat.isCurrentHit);
    EXPECT_TRUE(seat.isCurrentSpread);
    seat.onTurnOver();
    EXPECT_FALSE(seat.isCurrentSpread);
    EXPECT_EQ(seat.mKnockCounter, 1);
    seat.onTurnOver();
    seat.onTurnOver();
    EXPECT_EQ(seat.mKnockCounter, 0);
}

TEST(PlayerHand, DraggableAndSelection) {
    CardBox box;
    Player seat;
    seat.mCards = box.hand("5h 6h");
    // This switches mIsPlayerCard for the cards in the hand, a different flag from the
    // mIsDraggable that addCard sets.
    seat.enableDraggable();
    EXPECT_TRUE(box.card("5h")->mIsPlayerCard && box.card("6h")->mIsPlayerCard);
    seat.disableDraggable();
    EXPECT_FALSE(box.card("5h")->mIsPlayerCard);
    EXPECT_FALSE(seat.isAnyCardSelected());
    box.card("6h")->mSelected = true;
    EXPECT_TRUE(seat.isAnyCardSelected());
    seat.deselectAllCards();
    EXPECT_FALSE(seat.isAnyCardSelected());
}

}  // namespace
}  // namespace gr
