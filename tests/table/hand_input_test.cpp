// The local player's input on the hand: the layout, selection, taking the upcard, the card taken from the
// pile that cannot be thrown back, drags to any place, and a drag that the end of the round interrupts.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

// Plays the local seat's input on an offline two-seat table and checks the hand both as a list of
// cards and as placed nodes. A drag has three steps: beginDrag opens a placeholder where the card
// was, dragTo moves that placeholder among the cards, and endDrag puts the card where it stands;
// dragCardToIndex lands a card at a given place in one call. The list changes at once while the
// nodes glide after it, so order is checked immediately and positions after advance. Slot i lies
// at x = 60 + 60 * i, counted from 0.
const std::string kHand0 = "Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h";
const std::string kHand1 = "2h 3h 4h 5s 5d 5c Th Js Qh 8c";
// The order the table itself gives kHand0: the club run, the diamond run, then the loose cards,
// worth 6 + 10 + 4 + 10 = 30.
const std::string kSorted0 = "Ac 2c 3c 7d 8d 9d 6h Kh 4s Qs";

class HandInput : public ::testing::Test, public TableFixture {
protected:
    // The local seat's turn after both passed on the upcard: it may draw from the stock.
    void toLocalDraw() {
        // Kd is the upcard and Jc the first card drawn from the stock. The wait below lets the
        // computer pass as well and hand the turn back.
        startOffline(dealOrder(kHand0, kHand1, "Kd", "Jc"));
        t().onPass();
        advance(2.5);
        ASSERT_TRUE(t().isLocalTurn());
    }
    float xOf(Card* c) { return cardNode(*c)->position().x; }
    float yOf(Card* c) { return cardNode(*c)->position().y; }
};

TEST_F(HandInput, CardsLieSixtyApartFromSixtyAndTheEleventhGoesTo660) {
    toLocalDraw();
    for (int i = 0; i < 10; ++i) {
        Card* c = seat(0).mCards[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(xOf(c), 60.0f + 60.0f * static_cast<float>(i)) << names({c});
        EXPECT_FLOAT_EQ(yOf(c), 0);
        EXPECT_EQ(cardNode(*c)->parent(), t().view().mPlayerCardTarget);
    }
    t().onDeckTap();
    // At 0.35 seconds the card has arrived but still lies face down, at 0.45 it is partway through
    // its turn, and by 1.05 it lies flat and face up.
    advance(0.35);
    Card* drawn = seat(0).mCards.back();
    EXPECT_EQ(names({drawn}), "Jc");
    EXPECT_FLOAT_EQ(xOf(drawn), 660);
    EXPECT_FALSE(drawn->mFaceShown) << "it arrives face down and turns over";
    advance(0.1);
    EXPECT_GT(cardNode(*drawn)->turn(), 0.0f);
    advance(0.6);
    EXPECT_TRUE(drawn->mFaceShown);
    EXPECT_FLOAT_EQ(cardNode(*drawn)->turn(), 0.0f);
}

TEST_F(HandInput, TappingSelectsLiftsAndTappingAgainLowers) {
    toLocalDraw();
    Card* a = seat(0).mCards[0];
    Card* b = seat(0).mCards[1];
    t().onCardTap(a);
    EXPECT_TRUE(a->mSelected);
    EXPECT_FLOAT_EQ(yOf(a), 16.5f);
    t().onCardTap(b);
    EXPECT_FALSE(a->mSelected) << "one selected card at a time";
    EXPECT_FLOAT_EQ(yOf(a), 0);
    EXPECT_FLOAT_EQ(yOf(b), 16.5f);
    t().onCardTap(b);
    EXPECT_FALSE(b->mSelected);
    EXPECT_FLOAT_EQ(yOf(b), 0);
    EXPECT_TRUE(seat(0).mSelectedCards.empty());
}

TEST_F(HandInput, TapsAreRefusedOutsideTheLocalTurnButDragsAreNot) {
    startOffline(dealOrder(kHand0, kHand1, "Kd"), 1);  // the computer begins
    ASSERT_FALSE(t().isLocalTurn());
    Card* a = seat(0).mCards[0];
    t().onCardTap(a);
    EXPECT_FALSE(a->mSelected);
    t().onDeckTap();
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    t().dragCardToIndex(a, 9);
    EXPECT_EQ(seat(0).mCards.back(), a) << "the hand may be reordered in the opponent's turn";
}

TEST_F(HandInput, TheCardTakenFromThePileCannotBeThrownBackThisTurn) {
    startOffline(dealOrder(kHand0, kHand1, "Kd"), 1);
    advance(1.5);
    ASSERT_TRUE(t().isLocalTurn());
    Card* upcard = t().pileTop();
    t().onCardTap(upcard);
    advance(0.8);
    ASSERT_EQ(seat(0).mCards.size(), 11u);
    EXPECT_FALSE(upcard->mCanDiscard);
    // The card may still be selected. The refusal comes at the pile, where the tap leaves eleven
    // cards in the hand and the turn unchanged.
    t().onCardTap(upcard);
    EXPECT_TRUE(upcard->mSelected);
    EXPECT_FALSE(t().view().mDiscardPileGlowAnim->isActive()) << "no glow for a card that may not go";
    t().onDiscardPileTap();
    EXPECT_EQ(seat(0).mCards.size(), 11u);
    EXPECT_TRUE(t().isLocalTurn());
    Card* qs = inHand(0, "Qs");
    t().onCardTap(qs);
    t().onDiscardPileTap();
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    EXPECT_FALSE(t().isLocalTurn());
    EXPECT_TRUE(upcard->mCanDiscard) << "it may be thrown in later turns";
    advance(0.45);
    EXPECT_EQ(t().pileTop(), qs);
}

TEST_F(HandInput, OnlyThePilesTopCardCanBeTaken) {
    startOffline(dealOrder(kHand0, kHand1, "Kd"), 1);
    advance(1.5);
    ASSERT_TRUE(t().isLocalTurn());
    Card* top = t().pileTop();
    top->mIsDeckCard = true;
    // A card under the top one: give the pile a second card by hand.
    Card* buried = inHand(1, "8c");
    seat(1).removeCard(buried, 1);
    buried->mPlayerID = -1;
    buried->mIsDeckCard = true;
    // The end of the list is the top of the pile, so inserting at the front puts 8c under Kd, and
    // it becomes the top once Kd is taken.
    t().mDiscardPile.insert(t().mDiscardPile.begin(), buried);
    t().onCardTap(buried);
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    t().onCardTap(top);
    EXPECT_EQ(seat(0).mCards.size(), 11u);
    EXPECT_EQ(t().pileTop(), buried);
}

// The place is counted in the hand after the move. Taking 7d from index 3 leaves Ac 2c 3c 8d 9d 6h
// at the front, and putting it back at 5 lands it after 9d. The 8d case drops a card on its own
// place.
struct DragCase {
    const char* card;
    int to;
    const char* expected;
};

class HandDrag : public HandInput, public ::testing::WithParamInterface<DragCase> {};

TEST_P(HandDrag, ADropLandsTheCardAtThatPlaceAndKeepsTheOthersInOrder) {
    toLocalDraw();
    ASSERT_EQ(hand(0), kSorted0);
    const DragCase& c = GetParam();
    Card* card = inHand(0, c.card);
    t().dragCardToIndex(card, c.to);
    EXPECT_EQ(hand(0), c.expected);
    EXPECT_EQ(t().mDraggingCard, nullptr);
    EXPECT_FALSE(t().view().mEmptyCard->isActive());
    // During a drag the placeholder stands among the cards and takes up a sibling index. Left
    // there, it would shift the indices checked below.
    EXPECT_EQ(t().view().mEmptyCard->parent(), t().view().mPlayerTarget);
    advance(0.4);
    EXPECT_EQ(cardNode(*card)->parent(), t().view().mPlayerCardTarget);
    EXPECT_EQ(cardNode(*card)->siblingIndex(), c.to);
    EXPECT_FLOAT_EQ(xOf(card), 60.0f + 60.0f * static_cast<float>(c.to));
    EXPECT_FLOAT_EQ(cardNode(*card)->scale().x, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Places, HandDrag,
                         ::testing::Values(DragCase{"Qs", 0, "Qs Ac 2c 3c 7d 8d 9d 6h Kh 4s"},
                                           DragCase{"Ac", 9, "2c 3c 7d 8d 9d 6h Kh 4s Qs Ac"},
                                           DragCase{"7d", 5, "Ac 2c 3c 8d 9d 7d 6h Kh 4s Qs"},
                                           DragCase{"6h", 2, "Ac 2c 6h 3c 7d 8d 9d Kh 4s Qs"},
                                           DragCase{"8d", 4, "Ac 2c 3c 7d 8d 9d 6h Kh 4s Qs"}));

TEST_F(HandInput, DragsBackToBackInOneFrameEachLandWhereAsked) {
    toLocalDraw();
    ASSERT_EQ(hand(0), kSorted0);
    // No frame passes between the drags: the cards are still gliding from the previous drop.
    t().dragCardToIndex(inHand(0, "Qs"), 0);
    t().dragCardToIndex(inHand(0, "Kh"), 1);
    t().dragCardToIndex(inHand(0, "6h"), 9);
    t().dragCardToIndex(inHand(0, "3c"), 4);
    // After Qs and Kh the hand reads Qs Kh Ac 2c 3c 7d 8d 9d 6h 4s. Then 6h goes last, and 3c is
    // already at index 4, so its drag changes nothing.
    EXPECT_EQ(hand(0), "Qs Kh Ac 2c 3c 7d 8d 9d 4s 6h");
    advance(0.4);
    for (int i = 0; i < 10; ++i) {
        Card* c = seat(0).mCards[static_cast<size_t>(i)];
        EXPECT_EQ(cardNode(*c)->siblingIndex(), i) << names({c});
        EXPECT_FLOAT_EQ(xOf(c), 60.0f + 60.0f * static_cast<float>(i)) << names({c});
    }
}

TEST_F(HandInput, BackToBackDragsOfElevenCardsReachBothEnds) {
    toLocalDraw();
    t().onDeckTap();
    advance(0.5);
    ASSERT_EQ(hand(0), kSorted0 + " Jc");
    t().dragCardToIndex(inHand(0, "Ac"), 10);
    t().dragCardToIndex(inHand(0, "Jc"), 0);
    t().dragCardToIndex(inHand(0, "Qs"), 10);
    t().dragCardToIndex(inHand(0, "2c"), 9);
    // Index 10 exists only while eleven cards are held. After the third drag the hand ends in 4s
    // Ac Qs; lifting 2c moves Ac down to 8, so 2c lands between Ac and Qs.
    EXPECT_EQ(hand(0), "Jc 3c 7d 8d 9d 6h Kh 4s Ac 2c Qs");
}

TEST_F(HandInput, ThePlaceholderGlidesToItsNewSlotWithTheCards) {
    toLocalDraw();
    Card* qs = inHand(0, "Qs");
    Node& placeholder = *t().view().mEmptyCard;
    t().beginDrag(qs);
    EXPECT_FLOAT_EQ(placeholder.position().x, 600) << "it opens at once where the card was";
    t().dragTo(qs, 270);  // just left of the fifth card
    // 270 lies between slot 3 at 240 and slot 4 at 300, so the placeholder takes index 4, and 8d,
    // until now at 300, heads for 360.
    ASSERT_EQ(placeholder.siblingIndex(), 4);
    advance(0.1);
    EXPECT_GT(placeholder.position().x, 300);
    EXPECT_LT(placeholder.position().x, 600);
    Node& fifth = *cardNode(*seat(0).mCards[4]);
    EXPECT_GT(fifth.position().x, 300) << "the card it displaced glides right at the same time";
    advance(0.22);
    EXPECT_FLOAT_EQ(placeholder.position().x, 300);
    EXPECT_FLOAT_EQ(fifth.position().x, 360);
    t().endDrag(qs);
    EXPECT_EQ(seat(0).mCards[4], qs);
}

TEST_F(HandInput, ACardDrawnAndDraggedAtOnceStillTurnsFaceUp) {
    toLocalDraw();
    t().onDeckTap();
    Card* drawn = seat(0).mCards.back();
    ASSERT_EQ(names({drawn}), "Jc");
    advance(0.1);  // still on its way from the stock
    // Moving Ac from 0 to 5 changes the places of cards 0 to 5 only. Jc keeps index 10, so its
    // flight must run on to 660 undisturbed.
    t().dragCardToIndex(inHand(0, "Ac"), 5);
    advance(1.0);
    EXPECT_TRUE(drawn->mFaceShown) << "the drag must not cancel the drawn card's turn-over";
    EXPECT_FLOAT_EQ(drawn->mCardCurPos.x, 660) << "its arrival is recorded";
}

TEST_F(HandInput, ADropFarLeftOrFarRightMakesTheFirstOrLastCard) {
    toLocalDraw();
    Card* kh = inHand(0, "Kh");
    t().beginDrag(kh);
    // This target and the one at 2000 lie far outside the slots from 60 to 600 and must end at the
    // nearest end of the hand.
    t().dragTo(kh, -400);
    t().endDrag(kh);
    EXPECT_EQ(seat(0).mCards.front(), kh);
    t().beginDrag(kh);
    t().dragTo(kh, 2000);
    t().endDrag(kh);
    EXPECT_EQ(seat(0).mCards.back(), kh);
    EXPECT_EQ(seat(0).mCards.size(), 10u);
}

TEST_F(HandInput, APointerDragOnTheCardNodeReordersTheHand) {
    toLocalDraw();
    Card* qs = inHand(0, "Qs");
    const Vec2 from = cardNode(*qs)->worldPosition();
    // 40 is left of the first slot at 60, so the drop belongs at index 0. The pointer works in
    // world coordinates, hence the conversion.
    const Vec2 to = t().view().mPlayerCardTarget->localToWorld({40, 0});
    tree.pointerDown(from);
    for (int i = 1; i <= 10; ++i) tree.pointerMove(from + (to - from) * (static_cast<float>(i) / 10));
    tree.pointerUp(to);
    EXPECT_EQ(seat(0).mCards.front(), qs);
}

TEST_F(HandInput, ADraggedCardPullsTowardTheFingerAndFollowsItsXOnly) {
    toLocalDraw();
    Card* qs = inHand(0, "Qs");
    Node& node = *cardNode(*qs);
    const Vec2 start = node.worldPosition();
    tree.pointerDown(start);
    const Vec2 touch = start + Vec2{-100, 40};
    tree.pointerMove(touch);  // the drag begins and takes its first step with this move
    ASSERT_EQ(t().mDraggingCard, qs);
    // In the hand's units: 10 % toward the finger at the start, then 80 % of the way in x.
    const float startX = 600, touchX = 500;
    // From 600 with the finger at 500, the card first goes to 590, then 0.8 of the remaining 90
    // further, to 518. That lies between slot 7 at 480 and slot 8 at 540, so the drop lands at
    // index 8.
    const float begun = startX + 0.1f * (touchX - startX);
    EXPECT_NEAR(node.position().x, begun + 0.8f * (touchX - begun), 0.01f);
    EXPECT_FLOAT_EQ(node.position().y, 0) << "the card stays on the hand's line";
    EXPECT_EQ(node.parent(), t().view().mDragCardTarget);
    EXPECT_TRUE(t().view().mEmptyCard->isActive());
    tree.pointerUp(touch);
    EXPECT_EQ(t().mDraggingCard, nullptr);
    EXPECT_EQ(seat(0).mCards[8], qs) << "dropped left of 4s";
}

TEST_F(HandInput, ACardThePlayerMayNotTouchDoesNotDrag) {
    startOffline(dealOrder(kHand0, kHand1, "Kd"));
    Card* c = seat(1).mCards[0];
    t().beginDrag(c);
    EXPECT_EQ(t().mDraggingCard, nullptr) << "the opponent's card";
    Card* mine = seat(0).mCards[0];
    // The card is in the local hand, yet without this flag it cannot be dragged. The end of a
    // round clears the same flag, as the next test checks.
    mine->mIsPlayerCard = false;
    t().beginDrag(mine);
    EXPECT_EQ(t().mDraggingCard, nullptr);
}

TEST_F(HandInput, ARoundEndingDuringADragLeavesTheCardOnceInTheHandAtThePlaceholder) {
    toLocalDraw();
    // One draw from 49 brings the stock to the point where the next throw to land ends the round.
    // Kh is that throw, and the drag begins during its flight.
    t().mCardsDeck.mDeckTopPtr = 49;
    t().onDeckTap();
    advance(0.5);
    t().onCardTap(inHand(0, "Kh"));
    t().onDiscardPileTap();
    Card* ac = inHand(0, "Ac");
    t().beginDrag(ac);
    t().dragTo(ac, 60 + 60 * 4);  // over the fifth card: the placeholder moves to index 3
    // Read before the round ends, because the placeholder is put away then and its index no longer
    // tells where the card belongs.
    const int placeholderAt = t().view().mEmptyCard->siblingIndex();
    advance(0.45);  // the discard lands on an exhausted stock: the round ends while the card is held
    ASSERT_EQ(t().phase(), TablePhase::RoundOver);
    EXPECT_TRUE(t().isDragHandled);
    // The interrupted drag has to put the card back itself. The endDrag that comes later must find
    // nothing left to do, or Ac would be in the hand twice.
    EXPECT_EQ(std::count(seat(0).mCards.begin(), seat(0).mCards.end(), ac), 1);
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    EXPECT_EQ(seat(0).mCards[static_cast<size_t>(placeholderAt)], ac);
    EXPECT_EQ(cardNode(*ac)->parent(), t().view().mPlayerCardTarget);
    t().endDrag(ac);  // the finger lifts afterwards
    EXPECT_EQ(std::count(seat(0).mCards.begin(), seat(0).mCards.end(), ac), 1);
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    EXPECT_EQ(seat(0).mCards[static_cast<size_t>(placeholderAt)], ac);
    EXPECT_FALSE(t().view().mEmptyCard->isActive());
    EXPECT_FALSE(ac->mIsPlayerCard);
}

TEST_F(HandInput, TheDeadwoodCounterAndKnockButtonFollowADraw) {
    toLocalDraw();
    EXPECT_EQ(TableView::textOf(t().view().mKnockSumCounterText), "30") << "6h Kh 4s Qs";
    t().onDeckTap();  // Jc: no meld
    advance(0.45);
    // Jc adds 10 to the 30. Throwing a card worth 10 still leaves 30, and a knock allows 10 at
    // most.
    EXPECT_EQ(TableView::textOf(t().view().mKnockSumCounterText), "40");
    EXPECT_FALSE(t().view().mKnockButton->isActive()) << "30 left after the throw is too many to knock";
}

}  // namespace
}  // namespace gr::test
