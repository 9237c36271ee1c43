// Knocking and the end of a hand: the knock button's label, the local knock that throws the highest
// deadwood card, another seat's knock during a drag, and the hand's end at a connected table.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

// Sorted: Ac 2c 3c 4c 2d 7d 8d 9d 4h 4s: two runs, deadwood 2d 4h 4s = 10.
const std::string kKnocker = "Ac 2c 3c 7d 8d 9d 4h 4s 4c 2d";
// Two melds, 6h 7h 8h and the three fives, with Th Js Qh 8c loose: 10 + 10 + 10 + 8 = 38. It
// shares no card with kKnocker.
const std::string kOther = "6h 7h 8h 5s 5d 5h Th Js Qh 8c";

class Knock : public ::testing::Test, public TableFixture {
protected:
    // Both pass on the upcard; the local seat draws `drawn`.
    void drawAfterPasses(const std::string& drawn) {
        // The waits are part of the setup: 2.5 seconds cover the opponent's pass, and 0.45 lets
        // the drawn card land in the hand before a test acts on it.
        startOffline(dealOrder(kKnocker, kOther, "Kd", drawn));
        t().onPass();
        advance(2.5);
        ASSERT_TRUE(t().isLocalTurn());
        t().onDeckTap();
        advance(0.45);
    }
    std::string knockFor() { return client->Game.GetLocTxt(LKeys::KNOCKFOR); }
};

TEST_F(Knock, TheButtonNamesTheKnockCountOrGin) {
    // The drawn card lies at the right end; melds count only where their cards lie side by side, so a
    // drag next to its meld can make a gin.
    const std::string runs = "Ac 2c 3c 7d 8d 9d 4h 5h 6h";
    // Goes with the hands built from runs, because kOther holds 5h and 6h, which those hands
    // already use.
    const std::string other = "2s 3s 4s 5s 5d Th Js Qh 8c 9s";
    struct Case {
        std::string hand;
        const char* drawn;
        int dragTo;          // -1: left where it landed
        std::string suffix;  // what follows the knock-for text
    };
    // The count is what remains after the highest loose card is thrown. With 3d the loose cards
    // are 2d 3d 4h 4s = 13, less a four gives 9; with Ad they are 11, less 4 gives 7. The 7h
    // dragged to slot 9 joins 4h 5h 6h and leaves only Ks to throw, which is gin. The 4c at slot 3
    // joins Ac 2c 3c, so all eleven cards are melded and it is big gin.
    for (const Case& c : {Case{kKnocker, "Kh", -1, " #10"}, Case{kKnocker, "3d", -1, " #9"},
                          Case{kKnocker, "Ad", -1, " #7"}, Case{runs + " Ks", "Kc", -1, " #10"},
                          Case{runs + " Ks", "7h", 9, " GIN!"}, Case{runs + " 7h", "4c", 3, " BIG GIN!"}}) {
        // Each case starts over, because the one before it stops in mid-turn with a card drawn and
        // none thrown.
        make();
        startOffline(dealOrder(c.hand, c.hand == kKnocker ? kOther : other, "Kd", c.drawn));
        t().onPass();
        advance(2.5);
        ASSERT_TRUE(t().isLocalTurn());
        t().onDeckTap();
        advance(0.45);
        if (c.dragTo >= 0) t().dragCardToIndex(inHand(0, c.drawn), c.dragTo);
        EXPECT_TRUE(t().view().mKnockButton->isActive()) << c.drawn;
        EXPECT_EQ(TableView::textOf(t().view().mKnockForText), knockFor() + c.suffix) << c.drawn;
    }
}

TEST_F(Knock, NoButtonWhileTooMuchDeadwoodIsLeft) {
    // After the draw the loose cards are Kh Qs 4s 6h Jc = 40. Throwing a ten-point card still
    // leaves 30, far above the 10 with which the other hands here may knock.
    startOffline(dealOrder("Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h", "2h 3h 4h 5s 5d 5c Th Js Qh 8c", "Kd", "Jc"));
    t().onPass();
    advance(2.5);
    t().onDeckTap();
    advance(0.45);
    EXPECT_FALSE(t().view().mKnockButton->isActive());
    // Hiding the button is not the only guard: the handler, called directly, has to refuse as
    // well.
    t().onKnock();
    EXPECT_FALSE(seat(0).mIsKnocked);
}

TEST_F(Knock, TheLocalKnockThrowsTheHighestDeadwoodCardAndEndsTheHand) {
    drawAfterPasses("Kh");
    ASSERT_TRUE(t().view().mKnockButton->isActive());
    // The flag, the hidden button and the animation change at once, while the throw follows on a
    // timer. In between the hand still holds eleven cards and must accept no other move.
    t().onKnock();
    EXPECT_TRUE(seat(0).mIsKnocked);
    EXPECT_FALSE(t().view().mKnockButton->isActive());
    EXPECT_TRUE(t().view().mKnockAnim->isActive());
    EXPECT_FALSE(seat(0).mCards.front()->mIsPlayerCard) << "no card moves after a knock";
    t().onDiscardPileTap();  // the player cannot throw another card meanwhile
    EXPECT_EQ(seat(0).mCards.size(), 11u);
    // The two waits bracket the throw: the hand is still full at 0.55 seconds and one card shorter
    // at 0.65.
    advance(0.55);
    EXPECT_EQ(seat(0).mCards.size(), 11u);
    advance(0.1);
    ASSERT_EQ(seat(0).mCards.size(), 10u);
    // Card keys are rank and suit, each followed by a comma, so "k,h," is the card that the deal
    // strings write as Kh.
    EXPECT_EQ(seat(0).getCard("k,h,"), nullptr);
    // Time for the thrown card to reach the pile; the round is over only once it lies there.
    advance(0.45);
    EXPECT_EQ(names({t().pileTop()}), "Kh");
    EXPECT_EQ(t().phase(), TablePhase::RoundOver);
    EXPECT_FALSE(t().isLocalTurn());
    advance(2.0);
    // A single entry means that the result panel was opened once, after its own delay.
    EXPECT_EQ(panel.inits, std::vector<int>{1});
    EXPECT_EQ(seat(1).mCards.size(), 10u) << "the computer never got another turn";
}

TEST_F(Knock, ALocalBigGinKnocksWithoutAThrowAndEndsTheHandAfterTwoWaits) {
    startOffline(dealOrder("Ac 2c 3c 7d 8d 9d 4h 5h 6h 7h", "2s 3s 4s 5s 5d Th Js Qh 8c 9s", "Kd", "4c"));
    t().onPass();
    advance(2.5);
    t().onDeckTap();
    advance(0.45);
    // Beside Ac 2c 3c the 4c leaves no loose card in the hand, so the knock has nothing to throw.
    t().dragCardToIndex(inHand(0, "4c"), 3);
    t().onKnock();
    ASSERT_TRUE(seat(0).mIsKnocked);
    // With no throw to wait for, the end comes from the waits alone: not yet at 1.15 seconds,
    // reached by 1.25.
    advance(1.15);
    EXPECT_NE(t().phase(), TablePhase::RoundOver);
    advance(0.1);
    EXPECT_EQ(t().phase(), TablePhase::RoundOver);
    EXPECT_EQ(seat(0).mCards.size(), 11u);
    EXPECT_TRUE(seat(0).isBigG);
    EXPECT_TRUE(t().profile(0).animPlaying("mBigGinAnim"));
}

TEST_F(Knock, AKnockIsRefusedBeforeTheDrawAndOutsideTheTurn) {
    startOffline(dealOrder(kKnocker, kOther, "Kd", "Kh"));
    ASSERT_TRUE(t().isLocalTurn());
    t().onKnock();  // ten cards: nothing to throw from
    EXPECT_FALSE(seat(0).mIsKnocked);
    t().onPass();
    // The pass has just given the turn away, so this refusal comes outside the turn, while the one
    // before came in the turn but before a draw.
    t().onKnock();
    EXPECT_FALSE(seat(0).mIsKnocked);
}

TEST_F(Knock, AnotherSeatsKnockDuringADragEndsTheDragAndDelaysTheEffects) {
    drawAfterPasses("Kh");
    Card* card = seat(0).mCards[2];
    t().beginDrag(card);
    ASSERT_EQ(t().mDraggingCard, card);
    // Seat 1 is marked as knocked immediately, but its animation waits so that the interrupted
    // drag can be settled first.
    t().onKnockByPlayer(1);
    EXPECT_TRUE(seat(1).mIsKnocked);
    EXPECT_TRUE(t().isDragHandled);
    // The dragged card is back under mPlayerCardTarget although the test never released it; the
    // knock itself has to end the drag.
    EXPECT_EQ(cardNode(*card)->parent(), t().view().mPlayerCardTarget);
    EXPECT_FALSE(t().view().mKnockAnim->isActive());
    advance(1.55);
    EXPECT_TRUE(t().view().mKnockAnim->isActive());
}

class ConnectedHand : public ::testing::Test, public TableFixture {
protected:
    // Actor 1 sits at the local seat and is also the master, so this table has to announce the
    // hand's end. The session and both members are in place before the deck arrives, and 5.1
    // seconds cover the whole deal.
    void connected() {
        client->GameConsts.PLAY_MODE = PlayMode::Online;
        session.masterActor = 1;
        t().setSession(&session);
        t().initPlayers();
        t().updateJoinedPlayers({TableMember{1, true, true}, TableMember{2, false, true}}, true);
        ASSERT_TRUE(t().updateDeck(dealOrder(kKnocker, kOther, "Kd", "Kh")));
        advance(5.1);
    }
};

TEST_F(ConnectedHand, ThePlayersMovesAreSentAndTheMasterEndsTheHand) {
    connected();
    EXPECT_TRUE(session.count("onDealComplete"));
    EXPECT_FALSE(t().isLocalTurn()) << "the master gives the first turn";
    // setTurn takes an actor number, not a seat index: actor 1 is seat 0 and actor 2 is seat 1.
    t().setTurn(1);
    t().onPass();
    EXPECT_TRUE(session.count("onPassByPlayer 1"));
    EXPECT_TRUE(session.count("ackTurnOver"));
    // The session double records what the table sends, and the test plays the other side by
    // calling the table's receiving methods itself. Here the opponent's pass arrives and the turn
    // returns to actor 1.
    t().onPassByOppnt();
    t().setTurn(1);
    ASSERT_TRUE(t().isLocalTurn());
    t().onDeckTap();
    EXPECT_TRUE(session.count("onAddNewCard 1 k,h, 1"));
    advance(0.45);
    t().onKnock();
    EXPECT_TRUE(session.count("onKnockByOtherPlayer 1"));
    advance(0.65);
    EXPECT_TRUE(session.count("onCardDiscardedByPlayer 1 k,h, 1"));
    advance(0.45);
    EXPECT_TRUE(session.count("notifyGameOver")) << "the master announces the end";
    // Plays the announcement back to the table, which answers by sharing its own melds; that has
    // to be the last thing sent.
    t().onGameCompleted();
    ASSERT_FALSE(session.sent.empty());
    EXPECT_EQ(session.sent.back(), "share " + seat(0).getMeldstr());
    // Groups are parted by "|" and each card ends in "*". The first two groups are the melds and
    // the last is the deadwood: 10,h j,s q,h 8,c, hence 2 and 4 below.
    t().onGameOver("6,h,*7,h,*8,h,*|5,s,*5,d,*5,h,*|10,h,*j,s,*q,h,*8,c,*", false, false);
    EXPECT_EQ(seat(1).mMelds.size(), 2u) << "the opponent's melds come from its string";
    EXPECT_EQ(seat(1).mDeadWoodList.size(), 4u);
    advance(2.05);
    EXPECT_EQ(panel.inits, std::vector<int>{1});
}

TEST_F(ConnectedHand, AReceivedDrawAndDiscardReplayOnTheOpponentsSeat) {
    connected();
    // Sets the first-pick flags directly in place of playing the opening passes, so that actor 2
    // can draw from the deck at once.
    seat(0).mIsFirstPick = seat(1).mIsFirstPick = false;
    t().setTurn(2);
    t().onAddNewCardToPlayer(2, "k,h,", GameConsts::CARD_FROM_DECK);
    EXPECT_FALSE(seat(0).mIsFirstPick);
    // The opponent's draw from the deck is what lets the local seat take the discard that follows.
    EXPECT_TRUE(seat(0).mCanTakeDiscard);
    advance(0.35);
    ASSERT_EQ(seat(1).mCards.size(), 11u);
    t().dropACard(2, "q,h,", false);
    EXPECT_EQ(seat(1).mCards.size(), 10u);
    advance(0.45);
    EXPECT_EQ(names({t().pileTop()}), "Qh");
    // The card may still be turning over when this is read, so either a shown face or a turn under
    // way is accepted.
    EXPECT_TRUE(t().pileTop()->mFaceShown || cardNode(*t().pileTop())->turn() > 0);
    EXPECT_TRUE(session.count("ackTurnOver"));
    t().onAddNewCardToPlayer(2, "q,h,", GameConsts::CARD_FROM_DISCARD_PILE);
    advance(0.35);
    EXPECT_NE(seat(1).getCard("q,h,"), nullptr) << "taken back from the pile";
    // With the Qh gone from the pile, the upcard of the deal lies on top again.
    EXPECT_EQ(names({t().pileTop()}), "Kd");
}

}  // namespace
}  // namespace gr::test
