// The computer's level at the table: an offline table plays seat 1 at the level kept in the preferences
// (the exact arrangement lets a strong computer knock where the basic one cannot, and scores it so), a room
// game turned local keeps the basic play, and every seat can be given its level.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

const std::string kLocal = "Ac Ah As 7c 8s Kc Qc Jh 6d 9s";
// Runs first leave both other sevens loose; the exact arrangement melds 4h-6h and the three sevens.
const std::string kComputer = "4h 5h 6h 7h 7s 7d Ad 2d 3s 2c";

class ComputerLevelAtTable : public ::testing::Test, public TableFixture {
protected:
    // Round 2: the computer begins and passes the upcard, the local seat passes, the computer draws Kd.
    void toComputerDraw() {
        startOffline(dealOrder(kLocal, kComputer, "Ks", "Kd"), 1);
        advance(1.5);
        ASSERT_TRUE(t().isLocalTurn());
        t().onPass();
        advance(3.2);
    }
};

struct LevelCase {
    ComputerLevel stored;
    bool fallback;  // a room game that turned local
    ComputerLevel played;
    bool knocks;
};

class StoredLevel : public ComputerLevelAtTable, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(StoredLevel, OfflineComputerPlaysTheStoredLevel) {
    const LevelCase& c = GetParam();
    client->PlayerPreference.setComputerLevel(c.stored);
    t().offlineSession().setPlayingWithAi(c.fallback);
    toComputerDraw();
    EXPECT_EQ(t().computerLevel(GameScene::LEFT), c.played);
    EXPECT_EQ(t().computerLevel(GameScene::YOU), ComputerLevel::Basic);
    EXPECT_EQ(seat(1).mIsKnocked, c.knocks);
    ASSERT_NE(t().pileTop(), nullptr);
    if (c.knocks) {
        EXPECT_EQ(names({t().pileTop()}), "Kd");
        // Scored on the arrangement it knocked with: 8 points of deadwood, not the 22 runs-first leaves.
        EXPECT_EQ(Player::getCardSum(seat(1).mDeadWoodList), 8);
        EXPECT_EQ(t().phase(), TablePhase::RoundOver);
    } else {
        EXPECT_EQ(t().phase(), TablePhase::Turns);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, StoredLevel,
    ::testing::Values(LevelCase{ComputerLevel::Basic, false, ComputerLevel::Basic, false},
                      LevelCase{ComputerLevel::Strong, false, ComputerLevel::Strong, true},
                      LevelCase{ComputerLevel::Expert, false, ComputerLevel::Expert, true},
                      LevelCase{ComputerLevel::Expert, true, ComputerLevel::Basic, false}));

TEST_F(ComputerLevelAtTable, EveryMoveOfTheHandIsRaisedInOrder) {
    std::vector<TableMoveKind> kinds;
    std::vector<int> seats;
    Subscription sub = t().onTableMove().subscribe([&](const TableMove& m) {
        kinds.push_back(m.kind);
        seats.push_back(m.position);
    });
    client->PlayerPreference.setComputerLevel(ComputerLevel::Strong);
    toComputerDraw();
    const std::vector<TableMoveKind> expected = {
        TableMoveKind::Deal,      TableMoveKind::Upcard, TableMoveKind::Pass,   TableMoveKind::Pass,
        TableMoveKind::DrawStock, TableMoveKind::Knock,  TableMoveKind::Discard};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(seats, (std::vector<int>{-1, -1, 1, 0, 1, 1, 1}));
}

// The computer remembers what it saw the local player do: the upcard taken stays known as held until it is
// thrown again; a card drawn from the stock stays unknown.
TEST_F(ComputerLevelAtTable, RemembersTheLocalPlayersVisibleMoves) {
    client->PlayerPreference.setComputerLevel(ComputerLevel::Strong);
    // A computer hand far from a knock, so its turn ends in an ordinary throw.
    startOffline(dealOrder(kLocal, "4h 5h 2s 3s 7d 8d Td 2c Jc Qh", "Ks", "Kd 2h"));
    ASSERT_TRUE(t().isLocalTurn());
    Card* upcard = t().pileTop();
    ASSERT_NE(upcard, nullptr);
    const CardMask king = bitMask(*bitOf(*upcard));
    t().onCardTap(upcard);
    advance(1.0);
    EXPECT_EQ(t().computerMemory(GameScene::LEFT).opponentHolds(), king);
    EXPECT_EQ(t().computerMemory(GameScene::LEFT).pile(), 0u);
    // The local player throws the king back out in a later turn: no longer held, now on the pile.
    t().onCardTap(inHand(0, "9s"));
    t().onDiscardPileTap();
    advance(4.0);  // the computer's turn
    ASSERT_TRUE(t().isLocalTurn());
    t().onDeckTap();
    advance(0.5);
    EXPECT_EQ(t().computerMemory(GameScene::LEFT).opponentHolds(), king) << "a stock draw shows nothing";
    t().onCardTap(inHand(0, "Ks"));
    t().onDiscardPileTap();
    advance(0.5);
    EXPECT_EQ(t().computerMemory(GameScene::LEFT).opponentHolds(), 0u);
    EXPECT_TRUE(t().computerMemory(GameScene::LEFT).pile() & king);
    EXPECT_TRUE(t().computerMemory(GameScene::LEFT).opponentRefused() & king);
}

}  // namespace
}  // namespace gr::test
