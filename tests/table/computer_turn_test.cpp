// The computer's turn at the table: it takes a useful upcard, passes a useless one, knocks at 10 and not at
// 11, knocks a big gin without a throw, finishes the turn of a player who left, and never acts on a hand
// that was cleared or a table that was destroyed.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

const std::string kLocal = "Ac Ah As 7s 8s Kc Qc Jh 6d 2d";
const std::string kComputer = "2c 3c 4c 5h 5s 5d 9d Td Jd 4h";  // deadwood 4h

class ComputerTurn : public ::testing::Test, public TableFixture {
protected:
    CardBox box;  // card text to codes
    // Round 2: the computer begins and passes the upcard, the local seat passes, the computer draws.
    void toComputerDraw(const std::string& computer, const std::string& stockTop) {
        startOffline(dealOrder(kLocal, computer, "Ks", stockTop), 1);
        advance(1.5);
        ASSERT_TRUE(t().isLocalTurn());
        t().onPass();
    }
};

struct KnockCase {
    const char* drawn;
    bool knocks;
    const char* thrown;
};

class ComputerKnock : public ComputerTurn, public ::testing::WithParamInterface<KnockCase> {};

TEST_P(ComputerKnock, KnocksWhenTheElevenCardDeadwoodIsTenAtMost) {
    const KnockCase& c = GetParam();
    toComputerDraw(kComputer, c.drawn);
    advance(3.2);
    EXPECT_EQ(seat(1).mIsKnocked, c.knocks);
    ASSERT_NE(t().pileTop(), nullptr);
    EXPECT_EQ(names({t().pileTop()}), c.thrown);
    EXPECT_EQ(seat(1).mCards.size(), 10u);
    if (c.knocks) {
        EXPECT_EQ(t().phase(), TablePhase::RoundOver);
        EXPECT_FALSE(t().isLocalTurn());
        advance(2.1);
        EXPECT_EQ(panel.inits, std::vector<int>{2});
    } else {
        EXPECT_TRUE(t().isLocalTurn()) << "the turn moves on after an ordinary throw";
        EXPECT_EQ(t().phase(), TablePhase::Turns);
    }
}

INSTANTIATE_TEST_SUITE_P(Deadwood, ComputerKnock,
                         ::testing::Values(KnockCase{"6c", true, "6c"},     // 4h + 6c = 10
                                           KnockCase{"7h", false, "4h"}));  // 4h + 7h = 11

TEST_F(ComputerTurn, ABigGinKnocksWithoutAThrowAndEndsTheHand) {
    toComputerDraw("2c 3c 4c 5h 5s 5d 9d Td Jd Qd", "5c");
    const size_t pile = t().mDiscardPile.size();
    advance(3.0);
    EXPECT_TRUE(seat(1).mIsKnocked);
    EXPECT_EQ(seat(1).mCards.size(), 11u);
    EXPECT_EQ(t().mDiscardPile.size(), pile);
    EXPECT_EQ(t().phase(), TablePhase::RoundOver);
    EXPECT_TRUE(t().profile(1).animPlaying("mBigGinAnim"));
}

TEST_F(ComputerTurn, TakesAnUpcardThatMakesASetAndThrowsAnotherCard) {
    startOffline(dealOrder(kLocal, "2c 3c 4c 9h 9s 5d 7d Td Jd 4h", "9c"), 1);
    Card* upcard = t().pileTop();
    advance(2.5);  // take, wait, throw, the throw's flight and the 0.9 s to the next turn
    EXPECT_NE(seat(1).getCard("9,c,"), nullptr);
    EXPECT_NE(t().pileTop(), upcard);
    EXPECT_EQ(seat(1).mCards.size(), 10u);
    EXPECT_FALSE(seat(0).mIsFirstPick) << "taking the upcard ends the first pick for both";
    EXPECT_TRUE(t().isLocalTurn());
    EXPECT_FALSE(t().view().mPassButton->isActive());
}

TEST_F(ComputerTurn, ARoutineOfAClearedHandDoesNothingOnTheNextOne) {
    startOffline(dealOrder(kLocal, kComputer, "Ks"), 1);  // the computer's routine is in its first wait
    ASSERT_EQ(t().currentPosition(), 1);
    t().resetForNewRound();
    advance(3.0);
    EXPECT_TRUE(seat(1).mCards.empty());
    EXPECT_EQ(t().stockCount(), 52) << "no card drawn from the fresh pack";
    EXPECT_TRUE(t().mDiscardPile.empty());
    EXPECT_TRUE(t().mCardsDeck.madeCards().empty());
}

TEST_F(ComputerTurn, ARoutineOfADestroyedTableNeverRunsAgain) {
    startOffline(dealOrder(kLocal, kComputer, "Ks"), 1);
    ASSERT_GT(client->scheduler.routines().count(), 0u);
    table.reset();
    EXPECT_EQ(client->scheduler.routines().count(), 0u);
    EXPECT_EQ(client->scheduler.tweens().count(), 0u);
    EXPECT_EQ(client->scheduler.pendingCalls(), 0u);
    advance(10.0);  // the waits run out with nothing left to resume
    EXPECT_EQ(tree.find("Scene/GameScene"), nullptr);
}

TEST_F(ComputerTurn, ItsStepsAfterTheThrowStillRunWhenTheHandEnded) {
    // The throw that exhausts the stock ends the hand; the routine's last step (the pile card's right to
    // be thrown back) still runs on the hand it belongs to.
    startOffline(dealOrder(kLocal, "2c 3c 4c 9h 9s 5d 7d Td Jd 4h", "9c"), 1);
    advance(0.6);  // the computer took 9c: it may not throw it this turn
    Card* nine = seat(1).getCard("9,c,");
    ASSERT_NE(nine, nullptr);
    EXPECT_FALSE(nine->mCanDiscard);
    t().mCardsDeck.mDeckTopPtr = 50;  // the throw lands on an exhausted stock
    advance(1.0);
    EXPECT_EQ(t().phase(), TablePhase::RoundOver);
    EXPECT_TRUE(nine->mCanDiscard);
}

TEST_F(ComputerTurn, AtThreeSeatsEachComputerDecidesOnItsOwnHand) {
    // Seat 1 holds deadwood of 4 and would knock on any turn; seat 2's deadwood is high. Seat 2's turns
    // must be decided on seat 2's hand, so nobody knocks before seat 1 plays.
    client->GameConsts.NUM_OF_PLAYERS = 3;
    const CardList h0 = box.hand("Ac Ah As 7s 8s Kc Qc Jh 6c 2d");
    const CardList h1 = box.hand("2c 3c 4c 5h 5s 5d 9d Td Jd 4h");
    const CardList h2 = box.hand("Kh Qs Jc 9c 7h 2s 6d 8h Ks Qd");
    std::vector<std::string> order;
    for (size_t i = 0; i < 10; ++i)
        for (const CardList* h : {&h0, &h1, &h2}) order.push_back((*h)[i]->mCardStr);
    for (const char* c : {"3d", "Kd", "7c", "8c"}) order.push_back(codeOf(c));
    for (const std::string& code : packCodes())
        if (std::find(order.begin(), order.end(), code) == order.end()) order.push_back(code);
    startOffline(order);
    std::vector<int> turns;
    for (int frame = 0; frame < 60 * 60 && turns.size() < 6; ++frame) {
        if (turns.empty() || turns.back() != t().currentPosition()) {
            turns.push_back(t().currentPosition());
            if (t().currentPosition() == 1) {
                EXPECT_FALSE(seat(1).mIsKnocked) << "seat 1 knocked in seat 2's turn";
                EXPECT_FALSE(seat(2).mIsKnocked);
                EXPECT_NE(t().phase(), TablePhase::RoundOver);
            }
        }
        playPlainLocalMove();
        clock.step();
    }
    EXPECT_EQ(turns, (std::vector<int>{0, 2, 1, 0, 2, 1}));
}

class LeavingPlayer : public ::testing::Test, public TableFixture {
protected:
    // A connected two-seat table, the local actor 1 the master; the deal done; the opponent (actor 2) in
    // turn.
    void toOpponentTurn() {
        client->GameConsts.PLAY_MODE = PlayMode::Online;
        session.masterActor = 1;
        t().setSession(&session);
        t().initPlayers();
        t().updateJoinedPlayers({TableMember{1, true, true}, TableMember{2, false, true}}, true);
        ASSERT_TRUE(t().updateDeck(dealOrder(kLocal, kComputer, "Ks", "Kh 8h")));
        advance(5.1);
        ASSERT_TRUE(session.count("onDealComplete"));
        seat(0).mIsFirstPick = seat(1).mIsFirstPick = false;  // both passed on the upcard
        t().setTurn(2);
        ASSERT_EQ(t().currentPosition(), 1);
        advance(3.0);
        ASSERT_EQ(seat(1).mCards.size(), 10u) << "a real player's turn is not played by the computer";
    }
};

TEST_F(LeavingPlayer, AfterDrawingTheComputerOnlyThrowsHalfASecondLater) {
    toOpponentTurn();
    t().onAddNewCardToPlayer(2, "ignored", GameConsts::CARD_FROM_DECK);
    advance(0.35);
    ASSERT_EQ(seat(1).mCards.size(), 11u);
    const int stock = t().stockCount();
    const size_t pile = t().mDiscardPile.size();
    t().onPlayerDisconnected(2);
    EXPECT_TRUE(seat(1).mIsAI);
    EXPECT_FALSE(seat(1).mIsConnected);
    EXPECT_TRUE(session.playingWithAi);
    advance(0.45);
    EXPECT_EQ(seat(1).mCards.size(), 11u);
    advance(0.1);
    EXPECT_EQ(seat(1).mCards.size(), 10u);
    advance(0.5);
    EXPECT_EQ(t().stockCount(), stock) << "no second draw";
    EXPECT_EQ(t().mDiscardPile.size(), pile + 1);
    EXPECT_TRUE(session.count("onCardDiscardedByPlayer 2 " + t().pileTop()->mCardStr + " 0"));
    EXPECT_TRUE(session.count("ackTurnOver"));
    EXPECT_TRUE(dialogs.dialogs.empty()) << "the departure shows nothing";
}

TEST_F(LeavingPlayer, BeforeDrawingTheComputerPlaysTheWholeTurn) {
    toOpponentTurn();
    const int stock = t().stockCount();
    t().onPlayerDisconnected(2);
    advance(8.0);
    EXPECT_EQ(seat(1).mCards.size(), 10u);
    EXPECT_EQ(t().stockCount(), stock - 1);
    EXPECT_EQ(std::count_if(session.sent.begin(), session.sent.end(),
                            [](const std::string& s) { return s.rfind("onAddNewCard 2 ", 0) == 0; }),
              1);
}

TEST_F(LeavingPlayer, AnUnknownSeatOrTheLocalSeatIsNotHandedToTheComputer) {
    toOpponentTurn();
    t().onPlayerDisconnected(9);
    t().onPlayerDisconnected(1);
    EXPECT_FALSE(seat(0).mIsAI);
    EXPECT_FALSE(seat(1).mIsAI);
    EXPECT_FALSE(session.playingWithAi);
}

}  // namespace
}  // namespace gr::test
