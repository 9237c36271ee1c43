/*
 * Checks what happens from the knock to the end of a match: evaluating both hands, laying off
 * cards, scoring the difference and finding the winner. Most tests fill a Table with hands written
 * as text, mark a knocker, and compare melds, deadwood, flags and points with literal values. A
 * hand goes through endHandOffline or endHandOnline, then makeLayOffs, then calculatePoints, and
 * each step reads what the earlier ones left on the seats. Tests that skip the hand-end step group
 * the cards themselves through Table::deal.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cards/scoring.h"
#include "tests/cards/hand_text.h"

namespace gr {
namespace {

using test::CardBox;
using test::meldNames;
using test::names;

// Two seats, seat 0 the knocker unless a test says otherwise; hands evaluated regardless of order.
struct Table {
    CardBox box;
    Player you, other;
    // These point at the table's own seats, so a copied Table would still work on the seats of the
    // first one.
    std::vector<Player*> seats{&you, &other};

    // Fills the seat's melds and deadwood, which scoring and layoffs read, but marks nobody as
    // knocker. Tests of the hand end often set mCards directly instead, because there the
    // evaluation is itself under test.
    void deal(Player& seat, const char* hand) {
        seat.mCards = box.hand(hand);
        seat.groupCards(false);
    }
};

struct PointsCase {
    // Becomes part of the gtest name, so it must be unique in its list and made of letters, digits
    // or underscores.
    const char* name;
    const char* knocker;
    const char* defender;
    int k, d;           // deadwood totals the hands must have
    int knockerPoints;  // -1: no entry
    int defenderPoints;
    bool gin, bigGin, undercut;
};

class HandPoints : public testing::TestWithParam<PointsCase> {};

TEST_P(HandPoints, ScoresTheDeadwoodDifferenceAndBonuses) {
    const PointsCase& c = GetParam();
    Table t;
    t.deal(t.you, c.knocker);
    t.deal(t.other, c.defender);
    // The deadwood totals are asserted first, so that a hand grouped in an unexpected way is
    // reported as such and not as a scoring error.
    ASSERT_EQ(Player::getCardSum(t.you.mDeadWoodList), c.k);
    ASSERT_EQ(Player::getCardSum(t.other.mDeadWoodList), c.d);
    t.you.setKnocked();
    calculatePoints(t.seats);
    EXPECT_EQ(t.you.mRoundPoints,
              c.knockerPoints < 0 ? std::vector<int>{} : std::vector<int>{c.knockerPoints});
    EXPECT_EQ(t.other.mRoundPoints,
              c.defenderPoints < 0 ? std::vector<int>{} : std::vector<int>{c.defenderPoints});
    // A seat without an entry must show 0 for the hand, so the -1 in the case turns into 0 here.
    EXPECT_EQ(t.you.mRoundPoint, std::max(c.knockerPoints, 0));
    EXPECT_EQ(t.other.mRoundPoint, std::max(c.defenderPoints, 0));
    EXPECT_EQ(t.you.isGinRummy, c.gin);
    EXPECT_EQ(t.you.isBigG, c.bigGin);
    EXPECT_EQ(t.other.isUnderCutBonus, c.undercut);
}

// The points follow from the totals. A plain knock wins the difference, 20 - 6 = 14. A defender
// with equal or less deadwood undercuts for the difference plus 25: 8 - 8 + 25 = 25 and 8 - 5 + 25
// = 28. Gin adds 25 to the defender's deadwood, 30 + 25 = 55, and big gin adds 31, 30 + 31 = 61.
// Gin against gin is 0 against 0, yet it is no undercut: the knocker still gets 25.
INSTANTIATE_TEST_SUITE_P(
    Examples, HandPoints,
    testing::Values(PointsCase{"Knock6Against20", "Ah 2h 3h 9c 9d 9s Jc Qc Kc 6s",
                               "4d 5d 6d 7s 7h 7c Ks 5c 3h 2s", 6, 20, 14, -1, false, false, false},
                    PointsCase{"Undercut8Against8", "Ah 2h 3h 9c 9d 9s Jc Qc Kc 8s",
                               "4d 5d 6d 7s 7h 7c Js Qs Ks 8d", 8, 8, -1, 25, false, false, true},
                    PointsCase{"Undercut8Against5", "Ah 2h 3h 9c 9d 9s Jc Qc Kc 8s",
                               "4d 5d 6d 7s 7h 7c Js Qs Ks 5c", 8, 5, -1, 28, false, false, true},
                    PointsCase{"GinAgainst30", "Ah 2h 3h 4h 9c 9d 9s Jc Qc Kc",
                               "4d 5d 6d 7d 7s 7h 7c Ks Qd Jh", 0, 30, 55, -1, true, false, false},
                    PointsCase{"BigGinAgainst30", "Ah 2h 3h 4h 9c 9d 9s 9h Jc Qc Kc",
                               "4d 5d 6d 7d 7s 7h 7c Ks Qd Jh", 0, 30, 61, -1, false, true,
                               false},  // the gin flag of a big gin is set when the hand ends
                    PointsCase{"GinAgainstGin", "Ah 2h 3h 4h 9c 9d 9s Jc Qc Kc", "4d 5d 6d 7d 7s 7h 7c", 0, 0,
                               25, -1, true, false, false}),
    [](const testing::TestParamInfo<PointsCase>& param) { return std::string(param.param.name); });

TEST(HandPoints, SmallExamplesByDeadwoodTotal) {
    // Knocker deadwood 6 against 20 scores 14; 8 against 8 and 5 is an undercut of 25 and 28.
    struct Case {
        const char* knocker;
        const char* defender;
        int knockerWins, defenderWins;
    };
    // The last case is the narrowest win: 7 against 4 + 4 = 8 gives the knocker 1 point, while 8
    // against 8 already goes to the defender. An ace counts 1, so 4s Ad is 5.
    for (const Case& c : {Case{"Ah 2h 3h 6s", "Kd Qh", 14, 0}, Case{"Ah 2h 3h 8s", "4s 4d", 0, 25},
                          Case{"Ah 2h 3h 8s", "4s Ad", 0, 28}, Case{"Ah 2h 3h 7s", "4s 4d", 1, 0}}) {
        Table t;
        t.deal(t.you, c.knocker);
        t.deal(t.other, c.defender);
        t.you.setKnocked();
        calculatePoints(t.seats);
        EXPECT_EQ(t.you.getTotalPoints(), c.knockerWins) << c.knocker << " / " << c.defender;
        EXPECT_EQ(t.other.getTotalPoints(), c.defenderWins) << c.knocker << " / " << c.defender;
    }
}

TEST(HandPoints, TheKnockerCanBeAnySeat) {
    Table t;
    t.deal(t.you, "Kd Qh 5c");
    t.deal(t.other, "Ah 2h 3h 6s");
    t.other.setKnocked();
    calculatePoints(t.seats);
    // The defender holds 10 + 10 + 5 = 25 and the knocker 6, which leaves 19.
    EXPECT_EQ(t.other.mRoundPoints, std::vector<int>{19});
    EXPECT_TRUE(t.you.mRoundPoints.empty());
}

// Scoring needs exactly one knocker: with none and with two, neither seat gets an entry.
TEST(HandPoints, NothingIsScoredWithoutAKnock) {
    Table t;
    t.deal(t.you, "Kd Qh 5c");
    t.deal(t.other, "Ah 2h 3h 6s");
    calculatePoints(t.seats);
    EXPECT_TRUE(t.you.mRoundPoints.empty());
    EXPECT_TRUE(t.other.mRoundPoints.empty());
    t.you.setKnocked();
    t.other.setKnocked();
    calculatePoints(t.seats);
    EXPECT_TRUE(t.you.mRoundPoints.empty());
    EXPECT_TRUE(t.other.mRoundPoints.empty());
}

TEST(LayOffs, RunExtendsAtBothEnds) {
    Table t;
    t.deal(t.you, "4c 5c 6c 9d 9h 9s 2d");
    t.deal(t.other, "3c 7c Kh");
    t.you.setKnocked();
    auto result = makeLayOffs(t.seats);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(names(result->laidOff), "3c 7c");
    EXPECT_EQ(meldNames(result->melds), (std::vector<std::string>{"3c 4c 5c 6c 7c", "9d 9h 9s"}));
    EXPECT_EQ(names(t.other.mDeadWoodList), "Kh");
    EXPECT_EQ(names(t.other.mCards), "Kh");
    EXPECT_EQ(Player::getCardSum(t.other.mDeadWoodList), 10);
    // Laid-off cards leave the defender's hand and are appended to the knocker's, so the number of
    // cards held by both seats stays the same.
    EXPECT_EQ(names(t.you.mCards), "4c 5c 6c 9d 9h 9s 2d 3c 7c");
    calculatePoints(t.seats);
    // The knocker's own deadwood is still 2, so the king left with the defender gives 10 - 2 = 8;
    // before the layoff it would have been 20 - 2 = 18.
    EXPECT_EQ(t.you.mRoundPoints, std::vector<int>{8});
}

// Runs are extended before sets are completed: 7h could go onto the sevens, but then 8h would stay with
// the defender (18 kept instead of 10), and the knock would win 8 instead of losing to an undercut.
TEST(LayOffs, RunExtensionsComeBeforeSetCompletions) {
    Table t;
    t.deal(t.you, "4h 5h 6h 7c 7d 7s Kc");
    t.deal(t.other, "7h 8h Qs");
    ASSERT_EQ(meldNames(t.you.mMelds), (std::vector<std::string>{"4h 5h 6h", "7c 7d 7s"}));
    t.you.setKnocked();
    auto result = makeLayOffs(t.seats);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(names(result->laidOff), "7h 8h");
    EXPECT_EQ(meldNames(result->melds), (std::vector<std::string>{"4h 5h 6h 7h 8h", "7c 7d 7s"}));
    // The extended melds are returned and also stored on the knocker, so both views must agree.
    EXPECT_EQ(meldNames(t.you.mMelds), meldNames(result->melds));
    EXPECT_EQ(names(t.other.mDeadWoodList), "Qs");
    EXPECT_EQ(names(t.other.mCards), "Qs");
    EXPECT_EQ(Player::getCardSum(t.other.mDeadWoodList), 10);
    EXPECT_EQ(names(t.you.mCards), "4h 5h 6h 7c 7d 7s Kc 7h 8h");
    calculatePoints(t.seats);  // 10 against 10: the defender undercuts
    EXPECT_TRUE(t.you.mRoundPoints.empty());
    EXPECT_EQ(t.other.mRoundPoints, std::vector<int>{25});
    EXPECT_TRUE(t.other.isUnderCutBonus);
}

TEST(LayOffs, RunTakesEveryCardThatContinuesItWithoutAGap) {
    Table t;
    t.deal(t.you, "5h 6h 7h Kc");
    // 3h stands first in the hand but fits only after 4h has joined the run, so a single pass in
    // hand order would miss it. 9h stays behind because 8h is absent.
    t.deal(t.other, "3h 4h 9h");
    t.you.setKnocked();
    auto result = makeLayOffs(t.seats);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(meldNames(result->melds), (std::vector<std::string>{"3h 4h 5h 6h 7h"}));
    EXPECT_EQ(names(t.other.mDeadWoodList), "9h");
}

TEST(LayOffs, FourthCardOntoASet) {
    Table t;
    t.deal(t.you, "9c 9d 9s 2d");
    t.deal(t.other, "9h Kd");
    t.you.setKnocked();
    auto result = makeLayOffs(t.seats);
    ASSERT_TRUE(result.has_value());
    // The added card goes to the end of the set, whatever its suit.
    EXPECT_EQ(meldNames(result->melds), (std::vector<std::string>{"9c 9d 9s 9h"}));
    EXPECT_EQ(names(t.other.mDeadWoodList), "Kd");
}

TEST(LayOffs, NothingToLayOffChangesNothing) {
    Table t;
    t.deal(t.you, "9c 9d 9s 2d");
    t.deal(t.other, "Kh Qd 5s");
    t.you.setKnocked();
    // An empty result tells the caller that nothing moved, and both hands keep their size.
    EXPECT_FALSE(makeLayOffs(t.seats).has_value());
    EXPECT_EQ(t.other.mCards.size(), 3u);
    EXPECT_EQ(t.you.mCards.size(), 4u);
}

TEST(LayOffs, NeverOnAGin) {
    Table t;
    t.deal(t.you, "9c 9d 9s Ah 2h 3h 4h 5h 6h 7h 8h");  // eleven cards melded: big gin
    t.deal(t.other, "9h 10h Ks");                       // 9h and 10h would extend the run
    t.you.setKnocked();
    // The refusal must come from the melded hand itself, since endHandOffline has not run here to
    // set the gin flags.
    EXPECT_FALSE(makeLayOffs(t.seats).has_value());
    calculatePoints(t.seats);
    EXPECT_TRUE(t.you.isBigG);
    // The defender keeps 9 + 10 + 10 = 29, and the big gin adds 31, which makes 60.
    EXPECT_EQ(t.you.mRoundPoints, std::vector<int>{60});
}

// 9h would fit the nines, so only the lack of a knocker can be what stops the layoff.
TEST(LayOffs, WithoutAKnockerNothingHappens) {
    Table t;
    t.deal(t.you, "9c 9d 9s 2d");
    t.deal(t.other, "9h Kd");
    EXPECT_FALSE(makeLayOffs(t.seats).has_value());
    EXPECT_EQ(t.other.mCards.size(), 2u);
}

// The result is the position at which the card would be inserted: 0 puts it in front of a run, 3
// after its third card, and -1 means it does not fit. The last argument chooses the rule, true for
// a run and false for a set, so 8h is refused by the run 5h 6h 7h when false is passed.
TEST(LayOffs, IsUsefulPlacesTheCardWithoutChangingTheMeld) {
    CardBox box;
    Meld run(box.hand("5h 6h 7h"));
    EXPECT_EQ(Meld::isUseful(run, box.card("4h"), true), 0);
    EXPECT_EQ(Meld::isUseful(run, box.card("8h"), true), 3);
    EXPECT_EQ(Meld::isUseful(run, box.card("9h"), true), -1);
    EXPECT_EQ(Meld::isUseful(run, box.card("8h"), false), -1);
    Meld set(box.hand("9c 9d 9s"));
    EXPECT_EQ(Meld::isUseful(set, box.card("9h"), false), 3);
    EXPECT_EQ(Meld::isUseful(set, box.card("8h"), false), -1);
    EXPECT_EQ(set.getCardCount(), 3);
    EXPECT_EQ(run.getCardCount(), 3);
    // The result is empty although 9h fits the nines by the check above, so this call cannot be
    // used to find set completions.
    EXPECT_TRUE(Meld::getUsefullDeadwoods(set, box.hand("9h 10c")).empty());
}

// getWinner falls back to seat 1 when nobody has reached the limit, even with 99 against 30 in
// favour of seat 0. Its answer means something only after isGameOver has returned true. Exactly
// 100 is enough, as 96 + 4 shows.
TEST(GameEnd, FirstSeatToTheMatchPointWins) {
    struct Case {
        std::vector<int> you, other;
        bool over;
        int winner;  // seat index
    };
    for (const Case& c : {Case{{96, 4}, {}, true, 0}, Case{{99}, {30}, false, 1},
                          Case{{50}, {60, 40}, true, 1}, Case{{}, {}, false, 1}, Case{{120}, {}, true, 0}}) {
        Table t;
        t.you.mRoundPoints = c.you;
        t.other.mRoundPoints = c.other;
        EXPECT_EQ(isGameOver(t.seats, 100), c.over);
        EXPECT_EQ(getWinner(t.seats, 100), t.seats[static_cast<size_t>(c.winner)]);
    }
}

TEST(GameEnd, AHandOf4At96EndsTheGame) {
    Table t;
    t.you.mRoundPoints = {50, 46};
    t.deal(t.you, "Ah 2h 3h 6s");
    t.deal(t.other, "Kd");
    t.you.setKnocked();
    // The king against 6 gives 10 - 6 = 4, which is added to the earlier 50 + 46 and reaches
    // exactly 100.
    calculatePoints(t.seats);
    EXPECT_EQ(t.you.getTotalPoints(), 100);
    EXPECT_TRUE(isGameOver(t.seats, 100));
    EXPECT_EQ(getWinner(t.seats, 100), &t.you);
}

// The second argument counts seats from the front, so 2 gives 100 + 250 = 350. A count larger than
// the list is cut down to its length and does not read past the end.
TEST(Pot, SumOfTheStakesOfTheSeatsPlaying) {
    Player a, b, c;
    a.mBetAmount = 100;
    b.mBetAmount = 250;
    c.mBetAmount = 1000;
    std::vector<Player*> seats{&a, &b, &c};
    EXPECT_EQ(getCollectiveBetAmount(seats, 2), 350);
    EXPECT_EQ(getCollectiveBetAmount(seats, 3), 1350);
    EXPECT_EQ(getCollectiveBetAmount(seats, 5), 1350);
}

TEST(KnockLabel, CountGinAndBigGin) {
    // Any other key would give a question mark, so the expected labels also show that KNOCKFOR is
    // the one text looked up.
    TextLookup text = [](std::string_view key) {
        return key == "KNOCKFOR" ? std::string("Knock for") : std::string("?");
    };
    CardBox box;
    Player seat;
    // The label counts what is left after the highest deadwood card is thrown: without the king, 4
    // + 3 = 7. A lone king therefore leaves nothing and reads as gin, while no deadwood at all,
    // before any throw, is a big gin.
    seat.mDeadWoodList = box.hand("4c 3d Kh");
    EXPECT_EQ(knockLabel(seat, true, text), std::optional<std::string>("Knock for #7"));
    EXPECT_EQ(knockLabel(seat, false, text), std::nullopt);
    seat.mDeadWoodList = box.hand("Kh");
    EXPECT_EQ(knockLabel(seat, true, text), std::optional<std::string>("Knock for GIN!"));
    seat.mDeadWoodList = {};
    EXPECT_EQ(knockLabel(seat, true, text), std::optional<std::string>("Knock for BIG GIN!"));
    seat.mDeadWoodList = box.hand("6c 5d Kh");
    EXPECT_EQ(knockLabel(seat, true, text), std::nullopt);  // 11 left: cannot knock
}

TEST(HandEnd, DeadHandMakesBothHandsDeadwood) {
    Table t;
    t.deal(t.you, "Ah 2h 3h 6s");
    t.deal(t.other, "9c 9d 9s Kd");
    // Grouping has already found a meld in each hand. The dead hand must dissolve them, with every
    // card back in the deadwood in hand order, so that no seat shows a meld.
    HandEnd end = endHandOffline(t.seats, true);
    EXPECT_TRUE(end.deadHand);
    EXPECT_EQ(end.knocker, nullptr);
    EXPECT_TRUE(t.you.mMelds.empty());
    EXPECT_EQ(names(t.you.mDeadWoodList), "Ah 2h 3h 6s");
    EXPECT_EQ(names(t.other.mDeadWoodList), "9c 9d 9s Kd");
    calculatePoints(t.seats);
    EXPECT_TRUE(t.you.mRoundPoints.empty() && t.other.mRoundPoints.empty());
}

TEST(HandEnd, DeadHandToastOnTwoLines) {
    // The lookup wraps each key in brackets, which makes the keys, their order and the line break
    // between them visible in the result.
    TextLookup text = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    EXPECT_EQ(deadHandToastText(text), "<TWOCARDSLEFT1>\n<TWOCARDSLEFT2>");
}

TEST(HandEnd, LocalSeatByDisplayOtherSeatRegardlessOfOrder) {
    Table t;
    // Both hands hold a run in mixed order. The local seat is read as displayed, so 3h 5h 4h forms
    // no meld, while the same ranks in clubs are regrouped for the other seat and make a gin.
    // Three cards are enough for that: what counts is that no deadwood is left.
    t.you.mCards = t.box.hand("3h 5h 4h");
    t.other.mCards = t.box.hand("3c 5c 4c");
    t.other.setKnocked();
    HandEnd end = endHandOffline(t.seats, true);  // a knock counts even with two stock cards left
    EXPECT_FALSE(end.deadHand);
    EXPECT_EQ(end.knocker, &t.other);
    EXPECT_EQ(end.anim, HandEndAnim::Gin);
    EXPECT_TRUE(t.other.isGinRummy);
    EXPECT_TRUE(t.you.mMelds.empty());
    EXPECT_EQ(t.other.mMelds.size(), 1u);
}

TEST(HandEnd, BigGinIsAnnouncedForElevenMeldedCards) {
    Table t;
    t.you.mCards = t.box.hand("Ah 2h 3h 4h 5h 6h 7h 9c 9d 9s 9h");
    t.other.mCards = t.box.hand("Kd");
    t.you.setKnocked();
    HandEnd end = endHandOffline(t.seats, false);
    EXPECT_EQ(end.anim, HandEndAnim::BigGin);
    // A big gin sets both flags when the hand ends, so code that only asks for isGinRummy covers
    // it too.
    EXPECT_TRUE(t.you.isBigG && t.you.isGinRummy);
}

TEST(HandEnd, OnlineReadsTheOtherSeatFromItsMeldString) {
    Table t;
    t.you.mCards = t.box.hand("Kd Qs 5c");
    t.other.mCards = t.box.hand("3c 4c 5d 2c");
    t.other.setKnocked();
    // In the string each card is a rank and a suit, each followed by a comma, and then a star. A
    // bar closes each meld, and what follows the last bar is deadwood. The hand holds 2c last, but
    // the melds come out in the order of the string.
    HandEnd end = endHandOnline(t.seats, false, "2,c,*3,c,*4,c,*|5,d,*", false);
    EXPECT_EQ(end.knocker, &t.other);
    EXPECT_EQ(end.anim, HandEndAnim::None);
    EXPECT_EQ(meldNames(t.other.mMelds), (std::vector<std::string>{"2c 3c 4c"}));
    EXPECT_EQ(names(t.other.mDeadWoodList), "5d");
    calculatePoints(t.seats);
    // Seat 0 keeps 10 + 10 + 5 = 25 against the knocker's 5, which leaves 20.
    EXPECT_EQ(t.other.mRoundPoints, std::vector<int>{20});
}

// The cases below use designated initializers, which have to follow the order of these fields, so
// moving a field means reordering every case.
struct OnlineCase {
    const char* name;
    const char* you;    // seat 0, in displayed order
    const char* other;  // seat 1's hand on this device
    bool otherKnocked;  // else seat 0 knocked
    const char* meldString;
    bool ginFlag;  // seat 1's gin flag as received
    std::vector<std::string> otherMelds;
    const char* otherDeadwood;
    HandEndAnim anim;
    bool otherGin, otherBigGin;  // seat 1's flags once the hand has ended
    int youPoints, otherPoints;  // -1: no entry
};

class OnlineHandEnd : public testing::TestWithParam<OnlineCase> {};

// The seats get raw hands without grouping, so their melds and deadwood come from endHandOnline.
// Scoring runs last, after the flags have been checked, because it works from them.
TEST_P(OnlineHandEnd, ReadsSeatOneFromItsStringAndTrustsItsGinFlagOnlyAsDefender) {
    const OnlineCase& c = GetParam();
    Table t;
    t.you.mCards = t.box.hand(c.you);
    t.other.mCards = t.box.hand(c.other);
    Player& knocker = c.otherKnocked ? t.other : t.you;
    knocker.setKnocked();
    HandEnd end = endHandOnline(t.seats, false, c.meldString, c.ginFlag);
    EXPECT_FALSE(end.deadHand);
    EXPECT_EQ(end.knocker, &knocker);
    EXPECT_EQ(end.anim, c.anim);
    EXPECT_EQ(t.other.meldStr, c.meldString);
    EXPECT_EQ(meldNames(t.other.mMelds), c.otherMelds);
    EXPECT_EQ(names(t.other.mDeadWoodList), c.otherDeadwood);
    EXPECT_EQ(t.other.isGinRummy, c.otherGin);
    EXPECT_EQ(t.other.isBigG, c.otherBigGin);
    calculatePoints(t.seats);
    EXPECT_EQ(t.you.mRoundPoints, c.youPoints < 0 ? std::vector<int>{} : std::vector<int>{c.youPoints});
    EXPECT_EQ(t.other.mRoundPoints, c.otherPoints < 0 ? std::vector<int>{} : std::vector<int>{c.otherPoints});
}

// With seat 1 defending, the gin flag changes no points: 5 against a knock of 6 is an undercut of
// 6 - 5 + 25 = 26, and an empty deadwood gives 6 - 0 + 25 = 31 even with the flag false. With seat
// 1 knocking against 25, a plain knock scores 25 - 5 = 20, gin 25 + 25 = 50 and big gin 25 + 31 =
// 56. A string that ends in a bar has no deadwood.
INSTANTIATE_TEST_SUITE_P(
    Strings, OnlineHandEnd,
    testing::Values(
        // Seat 1 defends: its gin flag is taken as sent, true or false, whatever its deadwood.
        OnlineCase{.name = "DefenderGinFlagTrueAsSent",
                   .you = "Ah 2h 3h 6s",
                   .other = "3c 4c 5d 2c",
                   .otherKnocked = false,
                   .meldString = "2,c,*3,c,*4,c,*|5,d,*",
                   .ginFlag = true,
                   .otherMelds = {"2c 3c 4c"},
                   .otherDeadwood = "5d",
                   .anim = HandEndAnim::None,
                   .otherGin = true,
                   .otherBigGin = false,
                   .youPoints = -1,
                   .otherPoints = 26},
        OnlineCase{.name = "DefenderGinFlagFalseAsSent",
                   .you = "Ah 2h 3h 6s",
                   .other = "3c 4c 2c",
                   .otherKnocked = false,
                   .meldString = "2,c,*3,c,*4,c,*|",
                   .ginFlag = false,
                   .otherMelds = {"2c 3c 4c"},
                   .otherDeadwood = "",
                   .anim = HandEndAnim::None,
                   .otherGin = false,
                   .otherBigGin = false,
                   .youPoints = -1,
                   .otherPoints = 31},
        // Seat 1 knocks: its hand decides, the flag sent does not.
        OnlineCase{.name = "KnockWithDeadwoodIsPlainDespiteGinFlag",
                   .you = "Kd Qs 5c",
                   .other = "3c 4c 5d 2c",
                   .otherKnocked = true,
                   .meldString = "2,c,*3,c,*4,c,*|5,d,*",
                   .ginFlag = true,
                   .otherMelds = {"2c 3c 4c"},
                   .otherDeadwood = "5d",
                   .anim = HandEndAnim::None,
                   .otherGin = false,
                   .otherBigGin = false,
                   .youPoints = -1,
                   .otherPoints = 20},
        OnlineCase{.name = "GinKnockWithoutGinFlag",
                   .you = "Kd Qs 5c",
                   .other = "3c 4c 2c",
                   .otherKnocked = true,
                   .meldString = "2,c,*3,c,*4,c,*|",
                   .ginFlag = false,
                   .otherMelds = {"2c 3c 4c"},
                   .otherDeadwood = "",
                   .anim = HandEndAnim::Gin,
                   .otherGin = true,
                   .otherBigGin = false,
                   .youPoints = -1,
                   .otherPoints = 50},
        OnlineCase{.name = "BigGinOfElevenCardsFromTheString",
                   .you = "Kd Qs 5c",
                   .other = "Ah 2h 3h 4h 5h 6h 7h 9c 9d 9s 9h",
                   .otherKnocked = true,
                   .meldString = "a,h,*2,h,*3,h,*4,h,*5,h,*6,h,*7,h,*|9,c,*9,d,*9,s,*9,h,*|",
                   .ginFlag = false,
                   .otherMelds = {"Ah 2h 3h 4h 5h 6h 7h", "9c 9d 9s 9h"},
                   .otherDeadwood = "",
                   .anim = HandEndAnim::BigGin,
                   .otherGin = true,
                   .otherBigGin = true,
                   .youPoints = -1,
                   .otherPoints = 56}),
    [](const testing::TestParamInfo<OnlineCase>& param) { return std::string(param.param.name); });

TEST(HandEnd, OnlineDeadHandIgnoresTheMeldString) {
    Table t;
    t.deal(t.you, "Ah 2h 3h 6s");
    t.deal(t.other, "3c 4c 5d 2c");
    // Makes sure there is a meld to dissolve, otherwise the empty melds below would prove nothing.
    ASSERT_EQ(t.other.mMelds.size(), 1u);
    HandEnd end = endHandOnline(t.seats, true, "2,c,*3,c,*4,c,*|5,d,*", true);
    EXPECT_TRUE(end.deadHand);
    EXPECT_EQ(end.knocker, nullptr);
    EXPECT_EQ(end.anim, HandEndAnim::None);
    EXPECT_TRUE(t.other.meldStr.empty());
    EXPECT_TRUE(t.other.mMelds.empty());
    // The deadwood keeps the order of the hand, not the order in the string, which was not read.
    EXPECT_EQ(names(t.other.mDeadWoodList), "3c 4c 5d 2c");
    EXPECT_TRUE(t.you.mMelds.empty());
    EXPECT_EQ(names(t.you.mDeadWoodList), "Ah 2h 3h 6s");
    // The flag is still stored as received; with nobody knocked no gin is shown or scored.
    EXPECT_TRUE(t.other.isGinRummy);
    calculatePoints(t.seats);
    EXPECT_TRUE(t.you.mRoundPoints.empty() && t.other.mRoundPoints.empty());
}

TEST(HandEnd, OnlineKnockWithTwoStockCardsLeftStillReadsTheString) {
    Table t;
    t.you.mCards = t.box.hand("Kd Qs 5c");
    t.other.mCards = t.box.hand("3c 4c 5d 2c");
    t.other.setKnocked();
    // The second argument alone would make the hand dead; the knock takes precedence, so the
    // string is used as in any other knock.
    HandEnd end = endHandOnline(t.seats, true, "2,c,*3,c,*4,c,*|5,d,*", false);
    EXPECT_FALSE(end.deadHand);
    EXPECT_EQ(end.knocker, &t.other);
    EXPECT_EQ(meldNames(t.other.mMelds), (std::vector<std::string>{"2c 3c 4c"}));
    EXPECT_EQ(names(t.other.mDeadWoodList), "5d");
}

// The hand with the lower total sorts first: ace and two make 3, king and queen 20. Only mCards is
// filled, so the total covers the whole hand and not just its deadwood.
TEST(Sorting, WinnerSortByHandTotal) {
    CardBox box;
    Player a, b;
    a.mCards = box.hand("Kd Qd");
    b.mCards = box.hand("Ac 2c");
    EXPECT_TRUE(WinnerSort(&b, &a));
    EXPECT_FALSE(WinnerSort(&a, &b));
}

}  // namespace
}  // namespace gr
