#include <gtest/gtest.h>

#include <set>

#include "cards/computer.h"
#include "tests/cards/hand_text.h"

namespace gr {
namespace {

using test::CardBox;
using test::names;

struct TakeCase {
    const char* hand;
    const char* upcard;
    TakeDecision decision;
};

class TakeDecisionTest : public testing::TestWithParam<TakeCase> {};

TEST_P(TakeDecisionTest, TakesOnlyWhatMakesARunOrASet) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand(GetParam().hand);
    const CardList before = seat.mCards;
    Card* upcard = box.card(GetParam().upcard);
    EXPECT_EQ(evaluateTake(upcard, seat), GetParam().decision)
        << GetParam().hand << " + " << GetParam().upcard;
    EXPECT_EQ(canTakeTheCard(upcard, seat), GetParam().decision != TakeDecision::NotUseful);
    EXPECT_EQ(seat.mCards, before);  // the hand is not reordered by the set search
}

INSTANTIATE_TEST_SUITE_P(
    Upcards, TakeDecisionTest,
    testing::Values(TakeCase{"7c 7h 2d Ks", "7s", TakeDecision::TakeForSet},  // third of a rank
                    TakeCase{"7c 2d Ks Qh", "7s", TakeDecision::NotUseful},   // only a pair
                    TakeCase{"5h 6h 2d Ks", "7h", TakeDecision::TakeForSeq},  // pair into three in a row
                    TakeCase{"5h 7h 2d Ks", "6h", TakeDecision::TakeForSeq},  // fills the gap
                    TakeCase{"5h 6h 7h 2d", "Kc",
                             TakeDecision::NotUseful},  // the hand's own run is not enough
                    TakeCase{"Qh Kh 2d 3s", "Ah", TakeDecision::NotUseful},   // no wrap past the king
                    TakeCase{"5h 6h 7c 7d", "7h", TakeDecision::TakeForSeq},  // run checked before set
                    TakeCase{"", "7h", TakeDecision::NotUseful}));

TEST(TakeDecision, DiagnosticsNameTheOutcome) {
    EXPECT_EQ(toString(TakeDecision::TakeForSeq), "Take for Seq...");
    EXPECT_EQ(toString(TakeDecision::TakeForSet), "Take for Set...");
    EXPECT_EQ(toString(TakeDecision::NotUseful), "Discard Card not useful");
    CardBox box;
    Player seat(true);
    EXPECT_FALSE(canTakeTheCard(nullptr, seat));
}

struct DiscardCase {
    const char* hand;
    const char* notThrowable;  // cards taken from the pile this turn
    const char* expected;
};

class DiscardChoice : public testing::TestWithParam<DiscardCase> {};

TEST_P(DiscardChoice, ThrowsTheLowestLooseCardFirst) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand(GetParam().hand);
    for (Card* c : box.hand(GetParam().notThrowable)) c->mCanDiscard = false;
    Card* choice = seat.getCardToDiscard();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(names({choice}), GetParam().expected) << GetParam().hand;
}

INSTANTIATE_TEST_SUITE_P(
    Hands, DiscardChoice,
    // The half sequences Ah-2h and 2s-3s are kept; the lowest loose card goes.
    testing::Values(DiscardCase{"Ks 5d 4c 2h Ah 2s 3s", "", "4c"},
                    // Kc 5d 4h 2s: mixed suits, no half sequences.
                    DiscardCase{"Kc 5d 4h 2s 9d 9h 9s", "", "2s"}, DiscardCase{"5h 7h 9c 2d 3d 4d", "", "9c"},
                    // The only loose card was just taken: the first card of the half sequence goes.
                    DiscardCase{"5h 7h 9c 2d 3d 4d", "9c", "5h"},
                    DiscardCase{"5h 7h 9c 2d 3d 4d", "9c 5h", "7h"},
                    // Deadwood cards are preferred to melded ones, whatever their points.
                    DiscardCase{"Ah 2h 3h Kd", "", "Kd"}));

TEST(DiscardChoice, WhenNoDeadwoodMayBeThrownAMeldCardGoes) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand("Ah 2h 3h 4h Kd");
    box.card("Kd")->mCanDiscard = false;
    Card* choice = seat.getCardToDiscard();
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(choice->mCanDiscard);
    EXPECT_EQ(names({choice}), "4h");
    Player empty(true);
    EXPECT_EQ(empty.getCardToDiscard(), nullptr);
}

TEST(ComputerKnock, CountsAllElevenCards) {
    CardBox box;
    Player seat(true);
    // Deadwood over the 11 cards totals 10: knock and throw the highest-ranked deadwood card.
    seat.mCards = box.hand("Ah 2h 3h 9c 9d 9s Jc Qc Kc 6d 4s");
    EXPECT_TRUE(shouldComputerKnock(seat));
    EXPECT_EQ(names({seat.getDiscardCardOnKnock()}), "6d");
    // A total of 11 means an ordinary throw, though a person could knock (count 5 without the 6).
    seat.mCards = box.hand("Ah 2h 3h 9c 9d 9s Jc Qc Kc 6d 5s");
    EXPECT_FALSE(shouldComputerKnock(seat));
    EXPECT_TRUE(seat.canKnock());
    // All eleven melded: knock with nothing to throw.
    seat.mCards = box.hand("Ah 2h 3h 4h 9c 9d 9s 9h Jc Qc Kc");
    EXPECT_TRUE(shouldComputerKnock(seat));
    EXPECT_EQ(seat.getDiscardCardOnKnock(), nullptr);
    EXPECT_TRUE(seat.isBigGin());
}

TEST(ComputerTurn, PassesAtTheFirstPickAndDrawsLater) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand("2c 5d 9h Ks 3s 7d Jc 4h 8s Qd");
    Card* useless = box.card("6c");
    EXPECT_EQ(chooseDraw(seat, seat, useless), AiDraw::Pass);
    seat.mIsFirstPick = false;
    EXPECT_EQ(chooseDraw(seat, seat, useless), AiDraw::DrawStock);
    Card* useful = box.card("Kh");
    Player pair(true);
    pair.mCards = box.hand("Kd Kc 2h");
    pair.mIsFirstPick = true;
    EXPECT_EQ(chooseDraw(pair, pair, useful), AiDraw::TakeDiscard);
    pair.mCanTakeDiscard = false;  // may not take it (two passes on the upcard)
    EXPECT_EQ(chooseDraw(pair, pair, useful), AiDraw::Pass);
    EXPECT_EQ(chooseDraw(seat, seat, nullptr), AiDraw::DrawStock);
}

TEST(ComputerTurn, KnocksOrThrowsAfterTheDraw) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand("Ah 2h 3h 9c 9d 9s Jc Qc Kc 6d 4s");
    AiThrow knock = chooseThrow(seat, seat);
    EXPECT_TRUE(knock.knock);
    EXPECT_EQ(knock.card, box.card("6d"));
    seat.mCards = box.hand("Ah 2h 3h 9c 9d 9s Jc Qc Kc 6d 5s");
    AiThrow ordinary = chooseThrow(seat, seat);
    EXPECT_FALSE(ordinary.knock);
    EXPECT_EQ(ordinary.card, box.card("5s"));
    seat.mCards = box.hand("Ah 2h 3h 4h 9c 9d 9s 9h Jc Qc Kc");
    AiThrow bigGin = chooseThrow(seat, seat);
    EXPECT_TRUE(bigGin.knock);
    EXPECT_EQ(bigGin.card, nullptr);
}

TEST(ComputerDelay, HalfASecondOfflineElseOneOfTwelve) {
    int calls = 0;
    UniformInt counting = [&](int lo, int) {
        ++calls;
        return lo;
    };
    EXPECT_DOUBLE_EQ(getRandomDelay(PlayMode::Offline, counting), 0.5);
    EXPECT_EQ(calls, 0);
    std::set<double> seen;
    for (int i = 0; i < 12; ++i) {
        UniformInt fixed = [i](int lo, int hi) {
            EXPECT_EQ(lo, 0);
            EXPECT_EQ(hi, 12);
            return i;
        };
        seen.insert(getRandomDelay(PlayMode::Online, fixed));
    }
    EXPECT_EQ(seen, (std::set<double>{0.75, 1.0, 1.2, 1.5, 1.8, 2.0, 2.2, 2.5, 2.75, 2.8, 3.0, 3.25}));
    EXPECT_DOUBLE_EQ(getRandomDelay(PlayMode::PlayWithFriends, [](int, int) { return 99; }), 1.0);
}

TEST(ComputerTurn, TheTakenCardMayBeThrownInLaterTurns) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand("5h 7c 9d");
    box.card("7c")->mCanDiscard = false;
    EXPECT_EQ(restoreDiscardable(seat), box.card("7c"));
    EXPECT_TRUE(box.card("7c")->mCanDiscard);
    EXPECT_EQ(restoreDiscardable(seat), nullptr);
}

}  // namespace
}  // namespace gr
