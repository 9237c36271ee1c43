/*
 * Checks the computer levels at two scales: whole seeded matches between two levels, and single
 * draws or throws that a ComputerBrain chooses for hand-written hands. The hand-written tests take
 * their cards from a CardBox, where the same text gives the same object, so a flag set on a card
 * is seen wherever that card is held. The memory tests feed sightings to a CardMemory in the order
 * of play, then read back the masks or the odds worked out from them. In a sighting, false marks a
 * move by the opponent.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "cards/computer_level.h"
#include "cards/level_match.h"
#include "tests/cards/hand_text.h"

namespace gr {
namespace {

using test::CardBox;
using test::names;

// The optional from bitOf is dereferenced unchecked, so the name must be a card that has a bit.
int bitFor(CardBox& box, const char* name) {
    return *bitOf(*box.card(name));
}

struct LevelPair {
    ComputerLevel stronger;
    ComputerLevel weaker;
};

class LevelOrderTest : public testing::TestWithParam<LevelPair> {};

// Sixty seeded matches, the two taking turns to begin: the stronger level must win most of them.
TEST_P(LevelOrderTest, StrongerLevelWinsMostSeededMatches) {
    constexpr int kMatches = 60;
    const int wins = levelMatchWins(GetParam().stronger, GetParam().weaker, 1, kMatches);
    // An even split is not enough: of 60 matches, 30 wins fail and 31 pass.
    EXPECT_GT(wins, kMatches / 2) << toString(GetParam().stronger) << " against "
                                  << toString(GetParam().weaker);
}

// Expert against Basic is listed as well, because beating a level that beats Basic does not by
// itself show that Expert beats Basic.
INSTANTIATE_TEST_SUITE_P(Levels, LevelOrderTest,
                         testing::Values(LevelPair{ComputerLevel::Strong, ComputerLevel::Basic},
                                         LevelPair{ComputerLevel::Expert, ComputerLevel::Strong},
                                         LevelPair{ComputerLevel::Expert, ComputerLevel::Basic}));

TEST(LevelMatchTest, SeedPlaysTheSameMatchAndEndsAtTheMatchPoints) {
    const LevelMatchResult a = playLevelMatch(ComputerLevel::Expert, ComputerLevel::Basic, 7);
    // The second call must not be influenced by anything the first one left behind, or the
    // comparisons below differ.
    const LevelMatchResult b = playLevelMatch(ComputerLevel::Expert, ComputerLevel::Basic, 7);
    EXPECT_EQ(a.winner, b.winner);
    EXPECT_EQ(a.points[0], b.points[0]);
    EXPECT_EQ(a.points[1], b.points[1]);
    EXPECT_EQ(a.hands, b.hands);
    // Asserted rather than expected because winner indexes points next, and a negative value would
    // read outside it.
    ASSERT_GE(a.winner, 0);
    EXPECT_GE(a.points[a.winner], 100);
    EXPECT_LT(a.points[1 - a.winner], 100);
}

// Runs first would take 4h-7h and leave both other sevens loose (22 points); the exact arrangement plays
// 4h-6h and the three sevens, so 8 points remain once the king goes.
TEST(ComputerLevelTest, StrongKnocksOnTheExactArrangementWhereBasicCannot) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand("4h 5h 6h 7h 7s 7d Ac 2d 3s 2c Ks");
    ComputerBrain basic(ComputerLevel::Basic);
    EXPECT_FALSE(basic.chooseThrow(seat, 20).knock);

    ComputerBrain strong(ComputerLevel::Strong);
    const AiThrow choice = strong.chooseThrow(seat, 20);
    EXPECT_TRUE(choice.knock);
    ASSERT_NE(choice.card, nullptr);
    EXPECT_EQ(choice.card->mCardStr, "k,s,");

    seat.removeCard(choice.card, 1);
    // The ten cards left give two melds and 1 + 2 + 3 + 2 = 8 points. This call also fills mMelds
    // and mDeadWoodList, so it has to come before they are read.
    EXPECT_EQ(arrangeExactly(seat, false), 8);
    EXPECT_EQ(seat.mMelds.size(), 2u);
    EXPECT_EQ(names(seat.mDeadWoodList), "Ac 2d 3s 2c");
}

// Eights of hearts and spades taken from the pile: the eight of clubs would give the opponent a set, and
// the nine of hearts a run with the eight and ten it took.
TEST(ComputerLevelTest, StrongAndExpertNeverThrowIntoAMeldTheyKnowOf) {
    for (ComputerLevel level : {ComputerLevel::Strong, ComputerLevel::Expert}) {
        CardBox box;
        Player seat(true);
        // Two runs leave 8c 9h 2h 3c Ah loose, 23 points. Even without the nine 14 remain, too
        // many to knock on.
        seat.mCards = box.hand("Ad 2d 3d 4s 5s 6s 8c 9h 2h 3c Ah");
        // Knowing nothing, the nine of hearts (the highest loose card) goes.
        const AiThrow blind = ComputerBrain(level).chooseThrow(seat, 25);
        ASSERT_NE(blind.card, nullptr);
        EXPECT_EQ(blind.card->mCardStr, "9,h,") << toString(level);

        // A new brain for each level, since what it observes stays with it and steers later
        // choices.
        ComputerBrain brain(level);
        for (const char* taken : {"8h", "8s", "Th"})
            brain.observe(SeenKind::TakeDiscard, false, box.card(taken));
        const AiThrow choice = brain.chooseThrow(seat, 25);
        ASSERT_NE(choice.card, nullptr) << toString(level);
        EXPECT_FALSE(choice.knock);
        EXPECT_NE(choice.card->mCardStr, "8,c,") << toString(level);
        EXPECT_NE(choice.card->mCardStr, "9,h,") << toString(level);
    }
}

TEST(ComputerLevelTest, TakesThePileCardThatMeldsAndNotOneThatOnlyPairs) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand("7c 7h 2d Ks Qh 9c 4s 5d Jc 3h");
    seat.mCanTakeDiscard = true;
    seat.mIsFirstPick = false;
    for (ComputerLevel level : {ComputerLevel::Strong, ComputerLevel::Expert}) {
        ComputerBrain brain(level);
        EXPECT_EQ(brain.chooseDraw(seat, box.card("7s"), 20), AiDraw::TakeDiscard) << toString(level);
        EXPECT_EQ(brain.chooseDraw(seat, box.card("Kd"), 20), AiDraw::DrawStock) << toString(level);
        // For a card that is refused, the first pick turns the answer from drawing into passing.
        // The flag is put back below because both levels use this same seat.
        seat.mIsFirstPick = true;
        EXPECT_EQ(brain.chooseDraw(seat, box.card("Kd"), 20), AiDraw::Pass) << toString(level);
        seat.mIsFirstPick = false;
    }
}

TEST(ComputerLevelTest, CardTakenFromThePileIsNeverThrownBack) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand("Kc Kd Qh Qs Jc Jd 9h 9s 8c 8d Ks");
    // The last card of the text, Ks, plays the card just taken.
    seat.mCards.back()->mCanDiscard = false;
    for (ComputerLevel level : kComputerLevels) {
        const AiThrow choice = ComputerBrain(level).chooseThrow(seat, 20);
        ASSERT_NE(choice.card, nullptr) << toString(level);
        EXPECT_TRUE(choice.card->mCanDiscard) << toString(level);
    }
}

TEST(CardMemoryTest, RemembersWhatTheOpponentHoldsUntilItThrowsIt) {
    CardBox box;
    CardMemory memory;
    memory.observe(SeenKind::Upcard, false, bitFor(box, "5h"));
    memory.observe(SeenKind::TakeDiscard, false, bitFor(box, "5h"));
    memory.observe(SeenKind::Discard, false, bitFor(box, "Kc"));
    // A stock draw has no card bit to report, hence -1, and it must leave both masks below
    // unchanged.
    memory.observe(SeenKind::DrawStock, true, -1);
    memory.observe(SeenKind::Discard, true, bitFor(box, "Qd"));
    EXPECT_EQ(memory.opponentHolds(), bitMask(bitFor(box, "5h")));
    // The 5h was the upcard but left the pile when it was taken, so just the two throws remain.
    EXPECT_EQ(memory.pile(), bitMask(bitFor(box, "Kc")) | bitMask(bitFor(box, "Qd")));

    memory.observe(SeenKind::Discard, false, bitFor(box, "5h"));
    EXPECT_EQ(memory.opponentHolds(), 0u);
    // Throwing a held card also counts as refusing it.
    EXPECT_TRUE(memory.opponentRefused() & bitMask(bitFor(box, "5h")));
}

TEST(CardMemoryTest, OddsShareTheHiddenCardsAndFavourNeighboursOfWhatWasTaken) {
    CardBox box;
    CardMemory memory;
    memory.observe(SeenKind::Upcard, false, bitFor(box, "8h"));
    memory.observe(SeenKind::TakeDiscard, false, bitFor(box, "8h"));
    memory.observe(SeenKind::Discard, false, bitFor(box, "2c"));
    const CardMask own = *maskOf(box.hand("Ad 2d 3d 4s 5s 6s 8c 9c Kc Kd"));
    const HoldOdds odds = opponentOdds(memory, own, 10);
    EXPECT_FLOAT_EQ(odds.p[static_cast<size_t>(bitFor(box, "8h"))], 1.0f);
    EXPECT_FLOAT_EQ(odds.p[static_cast<size_t>(bitFor(box, "2c"))], 0.0f);
    EXPECT_FLOAT_EQ(odds.p[static_cast<size_t>(bitFor(box, "Ad"))], 0.0f);
    // The odds add up to a hand of ten. Taking off the certain 8h leaves nine places shared among
    // the unseen cards.
    const float hidden = std::accumulate(odds.p.begin(), odds.p.end(), 0.0f) - 1.0f;
    EXPECT_NEAR(hidden, 9.0f, 0.01f);
    // Qs is the yardstick, sharing neither suit nor rank with 8h or 2c.
    EXPECT_GT(odds.p[static_cast<size_t>(bitFor(box, "7h"))], odds.p[static_cast<size_t>(bitFor(box, "Qs"))]);
    EXPECT_LT(odds.p[static_cast<size_t>(bitFor(box, "3c"))], odds.p[static_cast<size_t>(bitFor(box, "Qs"))]);
}

}  // namespace
}  // namespace gr
