// Two clients in one process, each with its own table, joined by a relay that carries the game messages
// between them: both deal the same cards to the same members from one deck order, and a pass, a draw and a
// discard made on one table are replayed on the other.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

// Delivers each message to the other client's table at once, as the room service would.
class RelaySession final : public QuietSession {
public:
    explicit RelaySession(bool isMaster) {
        master = isMaster;
        masterActor = 1;
    }
    void connect(GameScene& peer) { peer_ = &peer; }
    // Both seats are real players, whatever the table asks.
    void setPlayingWithAi(bool) override {}
    void broadcastProfile(int id, const std::string& name, const std::string& url, int bet,
                          const std::string& pfid) override {
        peer_->updateOtherPlayerInfo(id, name, url, bet, pfid);
    }
    void onAddNewCard(int id, const std::string& card, int from) override {
        peer_->onAddNewCardToPlayer(id, card, from);
    }
    void onCardDiscardedByPlayer(int id, const std::string& card, bool knocked) override {
        peer_->dropACard(id, card, knocked);
    }
    void onPassByPlayer(int) override { peer_->onPassByOppnt(); }
    void onKnockByOtherPlayer(int id) override { peer_->onKnockByPlayer(id); }
    void ackTurnOver() override { ++acks; }
    void onDealComplete() override { ++dealAcks; }
    void notifyGameOver() override { ++gameOvers; }
    void shareCardsOnGameOver(const std::string& meld, bool gin, bool bigGin) override {
        peer_->onGameOver(meld, gin, bigGin);
    }

    int acks = 0, dealAcks = 0, gameOvers = 0;

private:
    GameScene* peer_ = nullptr;
};

struct Client : TableFixture {
    RelaySession relay;
    Client(int actor, bool master) : relay(master) {
        client->GameConsts.PLAY_MODE = PlayMode::Online;
        t().setSession(&relay);
        t().initPlayers();
        t().updateJoinedPlayers({TableMember{1, actor == 1, true}, TableMember{2, actor == 2, true}}, true);
    }
    // The seat's cards in a fixed order: the local hand is sorted for display, the other seats' are not.
    std::string handOf(int id) {
        CardList cards = t().seatById(id)->mCards;
        std::sort(cards.begin(), cards.end(),
                  [](const Card* x, const Card* y) { return x->mCardStr < y->mCardStr; });
        return names(cards);
    }
};

class TwoClients : public ::testing::Test {
protected:
    TwoClients() {
        a.relay.connect(b.t());
        b.relay.connect(a.t());
    }
    void advance(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            a.clock.step();
            b.clock.step();
        }
    }
    Client a{1, true};
    Client b{2, false};
};

TEST_F(TwoClients, BothTablesDealTheSameCardsToTheSameMembers) {
    const std::vector<std::string> order = a.t().getShuffledDeck();
    ASSERT_TRUE(a.t().updateDeck(order));
    ASSERT_TRUE(b.t().updateDeck(order));
    advance(5.2);
    EXPECT_EQ(a.handOf(1), b.handOf(1));
    EXPECT_EQ(a.handOf(2), b.handOf(2));
    EXPECT_EQ(a.t().seat(0)->mCards.size(), 10u);
    EXPECT_EQ(names({a.t().pileTop()}), names({b.t().pileTop()}));
    EXPECT_EQ(a.t().stockCount(), b.t().stockCount());
    EXPECT_EQ(a.relay.dealAcks, 1);
    EXPECT_EQ(b.relay.dealAcks, 1);
    EXPECT_FALSE(a.t().isLocalTurn()) << "turns come from the master's message";
}

TEST_F(TwoClients, PassesDrawsAndDiscardsAreReplayedOnTheOtherTable) {
    const std::vector<std::string> order = a.t().getShuffledDeck();
    a.t().updateDeck(order);
    b.t().updateDeck(order);
    advance(5.2);
    // Actor 1 passes, then actor 2 passes, then actor 1 draws from the stock and throws.
    a.t().setTurn(1);
    b.t().setTurn(1);
    ASSERT_TRUE(a.t().isLocalTurn());
    a.t().onPass();
    EXPECT_FALSE(b.t().seatById(1)->mIsFirstPick);
    a.t().setTurn(2);
    b.t().setTurn(2);
    ASSERT_TRUE(b.t().isLocalTurn());
    b.t().onPass();
    a.t().setTurn(1);
    b.t().setTurn(1);
    EXPECT_FALSE(a.t().view().mPassButton->isActive());
    a.t().onDeckTap();
    advance(0.5);
    EXPECT_EQ(a.handOf(1), b.handOf(1)) << "the other table drew the same card from its copy of the stock";
    EXPECT_EQ(a.t().stockCount(), b.t().stockCount());
    Card* thrown = a.t().seat(0)->mCards.front();
    const std::string code = thrown->mCardStr;
    a.t().onCardTap(thrown);
    a.t().onDiscardPileTap();
    advance(0.5);
    ASSERT_NE(b.t().pileTop(), nullptr);
    EXPECT_EQ(b.t().pileTop()->mCardStr, code);
    EXPECT_EQ(a.t().pileTop()->mCardStr, code);
    EXPECT_EQ(a.handOf(1), b.handOf(1));
    EXPECT_EQ(a.relay.acks, 2) << "a pass and a turn over";
    EXPECT_EQ(b.relay.acks, 2) << "a pass and the replayed discard";
    // Actor 2 takes the thrown card from the pile.
    a.t().setTurn(2);
    b.t().setTurn(2);
    b.t().onCardTap(b.t().pileTop());
    advance(0.5);
    EXPECT_EQ(a.handOf(2), b.handOf(2));
    EXPECT_NE(b.t().seatById(2)->getCard(code), nullptr);
    EXPECT_EQ(a.t().mDiscardPile.size(), b.t().mDiscardPile.size());
}

}  // namespace
}  // namespace gr::test
