// The table with the real hand-result panel: a dead hand counts down into the next round, a knocked hand
// is laid off and scored on the table's seats, and a table destroyed while the panel animates leaves the
// panel harmless.
#include <gtest/gtest.h>

#include "table/result_panel.h"
#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

class PanelSeam : public ::testing::Test, public TableFixture {
protected:
    void SetUp() override {
        realPanel = std::make_unique<UIGameOverPanel>(t(), tree.addLayer("HUD", 1));
        t().setResultPanel(realPanel.get());
    }
    std::unique_ptr<UIGameOverPanel> realPanel;
};

TEST_F(PanelSeam, ADeadHandCountsDownIntoTheNextRoundOfTheMatch) {
    startOffline(dealOrder("Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h", "2h 3h 4h 5s 5d 5c Th Js Qh 8c", "Kd", "Jc"));
    playIntoADeadHand("Kh");
    ASSERT_TRUE(realPanel->settled());
    EXPECT_TRUE(seat(0).mRoundPoints.empty()) << "a dead hand scores nothing";
    advance(17);
    EXPECT_EQ(t().mRound, 2);
    advance(5);
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    EXPECT_EQ(seat(1).mCards.size(), 10u);
    EXPECT_EQ(t().mCardsDeck.madeCards().size(), 21u) << "the last hand's cards are gone from the rows";
    EXPECT_EQ(coins(), 900);
}

TEST_F(PanelSeam, AComputerKnockIsLaidOffAndScoredOnTheTablesSeats) {
    // The computer knocks with 4h and 6c (throwing 6c); the local deadwood 2d, 7s and Jh stays unmelded
    // (no run of spades, no set), the 5c on the computer's run 2c 3c 4c is laid off.
    startOffline(dealOrder("Ac Ah As 7s 5c Kc Qc Jh 6d 2d", "2c 3c 4c 5h 5s 5d 9d Td Jd 4h", "Ks", "6c"), 1);
    advance(1.5);
    ASSERT_TRUE(t().isLocalTurn());
    t().onPass();
    advance(3.2);
    ASSERT_TRUE(seat(1).mIsKnocked);
    advance(6);
    ASSERT_TRUE(realPanel->settled());
    EXPECT_NE(seat(1).getCard("5,c,"), nullptr) << "the laid-off card joined the knocker's hand";
    EXPECT_EQ(seat(0).getCard("5,c,"), nullptr);
    ASSERT_EQ(seat(1).mRoundPoints.size(), 1u);
    EXPECT_EQ(seat(1).mRoundPoints[0], seat(1).mRoundPoint);
    EXPECT_GT(seat(1).mRoundPoint, 0);
}

TEST_F(PanelSeam, ATableDestroyedDuringTheLayoffsLeavesThePanelHarmless) {
    startOffline(dealOrder("Ac Ah As 7s 5c Kc Qc Jh 6d 2d", "2c 3c 4c 5h 5s 5d 9d Td Jd 4h", "Ks", "6c"), 1);
    advance(1.5);
    t().onPass();
    advance(3.2);
    advance(2.5);  // the panel opened and waits before its layoffs
    ASSERT_FALSE(realPanel->settled());
    table.reset();
    advance(5);
    EXPECT_FALSE(realPanel->settled());
    realPanel->resetResItems();
}

}  // namespace
}  // namespace gr::test
