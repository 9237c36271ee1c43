// The table's look and pace follow the settings: the four-colour and large faces on every card, the
// large layout's bigger hand, stock and pile, and the fast pace that halves the deal and the computer's
// waits but leaves the turn timer's length alone.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

const std::string kLocal = "Ac Ah As 7c 8s Kc Qc Jh 6d 9s";
const std::string kComputer = "4h 5h 6h 2s 3s 7d 8d Td 2c Jc";

class TableLook : public ::testing::Test, public TableFixture {};

TEST_F(TableLook, FacesAndSizesFollowTheSettingsAtOnce) {
    startOffline(dealOrder(kLocal, kComputer, "Ks"));
    Node* node = cardNode(*inHand(0, "Ac"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->picture()->picture, "card/a,c,");
    const float plainWidth = t().view().mPlayerTarget->scale().x;

    client->PlayerPreference.setFourColourDeck(true);
    advance(0.05);
    EXPECT_EQ(node->picture()->picture, "card4/a,c,");
    client->PlayerPreference.setLargeCards(true);
    advance(0.05);
    EXPECT_EQ(node->picture()->picture, "cardL4/a,c,");
    EXPECT_GT(t().view().mPlayerTarget->scale().x, plainWidth);
    EXPECT_GT(t().view().mDiscardTarget->scale().x, 1.0f);
    // Eleven cards of the large hand still lie inside the canvas: slot 10's right edge in canvas units.
    const float scale = t().view().mPlayerTarget->scale().x;
    const float right =
        t().view().mPlayerTarget->position().x + scale * (GameScene::handSlotX(10) + kCardSize.x / 2);
    const float left =
        t().view().mPlayerTarget->position().x + scale * (GameScene::handSlotX(0) - kCardSize.x / 2);
    EXPECT_LT(right, 1280.0f);
    EXPECT_GT(left, 0.0f);
    // Cards still face down stay backs whatever the style.
    Node* computerCard = cardNode(*seat(1).mCards.front());
    ASSERT_NE(computerCard, nullptr);
    EXPECT_EQ(computerCard->picture()->picture, kCardBackPicture);

    client->PlayerPreference.setFourColourDeck(false);
    client->PlayerPreference.setLargeCards(false);
    advance(0.05);
    EXPECT_EQ(node->picture()->picture, "card/a,c,");
    EXPECT_FLOAT_EQ(t().view().mPlayerTarget->scale().x, plainWidth);
}

struct PaceCase {
    AnimationSpeed speed;
    double firstTurnBy;  // seconds after the start by which the local turn has begun (whole frames)
    double notBefore;    // and before which it has not
};

class TablePace : public TableLook, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(TablePace, FastHalvesTheTablesWaitsButNotTheTurnTimer) {
    client->PlayerPreference.setAnimationSpeed(GetParam().speed);
    ASSERT_TRUE(t().mCardsDeck.setDeck(dealOrder(kLocal, kComputer, "Ks")));
    t().start();
    advance(GetParam().notBefore);
    EXPECT_FALSE(t().isLocalTurn());
    advance(GetParam().firstTurnBy - GetParam().notBefore);
    ASSERT_TRUE(t().isLocalTurn());
    // The computer's answer to a pass: 0.8 s to its turn, its two waits and 0.3 s to ours (2.1 s).
    t().onPass();
    const double computerTurn = GetParam().speed == AnimationSpeed::Fast ? 1.05 : 2.1;
    advance(computerTurn - 0.15);
    EXPECT_FALSE(t().isLocalTurn());
    advance(0.3);
    EXPECT_TRUE(t().isLocalTurn());
    EXPECT_DOUBLE_EQ(t().timer(0).time, Timer::kDefaultTurnTime);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TablePace,
                         ::testing::Values(PaceCase{AnimationSpeed::Normal, 5.6, 5.4},
                                           PaceCase{AnimationSpeed::Fast, 3.0, 2.65}));

}  // namespace
}  // namespace gr::test
