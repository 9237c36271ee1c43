/*
 * Checks how Spread groups a hand into runs, sets and half sequences, and how it judges a group it
 * is given. Hands are written as text, a CardBox turns them into cards, and names or meldNames
 * turn the results back into text, so expectations compare plain strings, order included. Two
 * kinds of search are told apart: getSequence and getAllSets leave a hand alone or take a
 * temporary, while getSets and getHalfSequences remove the cards they use, so their tests also
 * check what is left in the list.
 */
#include <gtest/gtest.h>

#include "cards/spread.h"
#include "tests/cards/hand_text.h"

namespace gr {
namespace {

using test::CardBox;
using test::meldNames;
using test::names;

struct FindCase {
    const char* hand;
    std::vector<std::string> expected;
};

class RunSearchTest : public testing::TestWithParam<FindCase> {};

TEST_P(RunSearchTest, FindsEveryMaximalStretchOnce) {
    CardBox box;
    CardList cards = box.hand(GetParam().hand);
    // Comparing with a copy covers order as well as content, so a search that sorted the hand in
    // place would fail here.
    const CardList before = cards;
    EXPECT_EQ(meldNames(Spread::getSequence(cards, 3)), GetParam().expected);
    EXPECT_EQ(cards, before);  // the input is left as it was
}

// Stretches of two are dropped: 5h 6h 8h 9h splits at the missing eight's lower neighbour, the
// seven, into two pairs and gives nothing, while 5h 6h 7h 9h 10h Jh splits at the eight into two
// runs of three.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunSearchTest,
    testing::Values(FindCase{"7h 3h 5h 4h 6h", {"3h 4h 5h 6h 7h"}},           // five in a row, once, unsplit
                    FindCase{"3c Ac 2c", {"Ac 2c 3c"}},                       // the ace is low
                    FindCase{"Qc Kc Ac", {}},                                 // and never above the king
                    FindCase{"Jc Qc Kc", {"Jc Qc Kc"}},                       //
                    FindCase{"4h 5h 6d 7h", {}},                              // a suit break ends the stretch
                    FindCase{"9s 8s 7s 2d 3d 4d", {"2d 3d 4d", "7s 8s 9s"}},  // by lowest card
                    FindCase{"5h 6h 8h 9h", {}},                              // a gap ends it
                    FindCase{"5h 6h 7h 9h 10h Jh", {"5h 6h 7h", "9h 10h Jh"}},
                    FindCase{"5h 5d 6h 6d 7h 7d", {"5h 6h 7h", "5d 6d 7d"}},  // ties keep input order
                    FindCase{"", {}}));

TEST(SetSearch, HandSetsHoldEveryCardOfTheRankInInputOrder) {
    CardBox box;
    // The two deuces are only a pair, so they appear in no set.
    CardList cards = box.hand("7h 2c 7s 7d 7c 9d 9h 9s 2d");
    EXPECT_EQ(meldNames(Spread::getAllSets(cards)), (std::vector<std::string>{"7h 7s 7d 7c", "9d 9h 9s"}));
    EXPECT_TRUE(Spread::getAllSets(box.hand("7h 7s Kd")).empty());
    EXPECT_TRUE(Spread::getAllSets({}).empty());
}

TEST(SetSearch, TakeDecisionSetsSortAndShortenTheirInput) {
    CardBox box;
    CardList cards = box.hand("7h Kc 7s 7d 2c 9d 7c");
    std::vector<Meld> sets = Spread::getSets(cards);
    // Must stop the test on failure, since the next check indexes sets[0].
    ASSERT_EQ(sets.size(), 1u);
    // Sorted by suit (diamonds, clubs, hearts, spades): found at the seven of diamonds.
    EXPECT_EQ(names(sets[0].mCards), "7d 7c 7h 7s");
    // Sorted, the hand is 7d 9d, 2c 7c Kc, 7h, 7s; taking the four sevens out leaves 9d 2c Kc, no
    // longer in the order it was dealt.
    EXPECT_EQ(names(cards), "9d 2c Kc");
}

TEST(SetSearch, APairAndAnUnrelatedCardAreNoSet) {
    CardBox box;
    CardList cards = box.hand("7h 7s 8d");
    EXPECT_TRUE(Spread::getSets(cards).empty());
    // Only the count is checked, so the test does not depend on whether a search without a result
    // reorders the hand.
    EXPECT_EQ(cards.size(), 3u);
    CardList two = box.hand("7h 7s");
    EXPECT_TRUE(Spread::getSets(two).empty());
    EXPECT_TRUE(Spread::getAllSets(box.hand("7h 7s")).empty());
}

TEST(SetSearch, BothSearchesFindTheSameGroups) {
    CardBox box;
    CardList cards = box.hand("Ah Ad As 5c 5d 5h 5s Kh Kd 3c 3d 3h");
    std::vector<Meld> all = Spread::getAllSets(cards);
    // getSets removes what it finds, so it works on a copy and the kings' pair can be checked
    // there afterwards.
    CardList copy = cards;
    std::vector<Meld> take = Spread::getSets(copy);
    // Equal counts close the other direction: the loop only shows that each set of the first
    // search is in the second, not that the second has no extra one.
    ASSERT_EQ(all.size(), take.size());
    // The searches may order cards differently, so two sets match when one contains the other and
    // both have the same size.
    for (const Meld& set : all) {
        bool found = false;
        for (const Meld& other : take)
            found = found || (Meld::containsMeld(set, other) && set.getCardCount() == other.getCardCount());
        EXPECT_TRUE(found) << names(set.mCards);
    }
    EXPECT_EQ(names(copy), "Kd Kh");
}

// The two verdicts are independent expectations for one group; both are false for a group that is
// neither run nor set.
struct ValidCase {
    const char* cards;
    bool pureSequence;
    bool validSet;
};

class ValidationTest : public testing::TestWithParam<ValidCase> {};

TEST_P(ValidationTest, JudgesAGivenGroup) {
    CardBox box;
    Meld meld(box.hand(GetParam().cards));
    EXPECT_EQ(Spread::isPureSequence(meld), GetParam().pureSequence) << GetParam().cards;
    EXPECT_EQ(Spread::isValidSet(meld, 2), GetParam().validSet) << GetParam().cards;
}

INSTANTIATE_TEST_SUITE_P(Groups, ValidationTest,
                         testing::Values(ValidCase{"9s 7s 8s", true, false},  // any order
                                         ValidCase{"7s 8s 9h", false, false},
                                         ValidCase{"Ad 2d 3d 4d", true, false},
                                         ValidCase{"Qd Kd Ad", false, false},
                                         ValidCase{"7s 8s", false, false}, ValidCase{"7s 7h 7d", false, true},
                                         ValidCase{"7s 7h 7d 7c", false, true},
                                         ValidCase{"7s 7h", false, false},     // two cards are no set
                                         ValidCase{"7s 7h 8d", false, false},  // two ranks
                                         ValidCase{"", false, false}));

TEST(Validation, SetRejectsASuitTwice) {
    CardBox box;
    // Two objects of the same card (two packs) never make a set.
    Card other(*parseCardCode("7,s,"), "7,s,");
    // With the extra seven of spades the group has three cards of one rank, so the repeated suit
    // is what must get it rejected, not its size.
    Meld meld(box.hand("7s 7h"));
    meld.addCard(&other);
    EXPECT_FALSE(Spread::isValidSet(meld, 2));
}

TEST(HalfSequences, TakeOneGapAndLeaveTheRest) {
    CardBox box;
    // 5h 7h lacks only the six. Adding 9h would open a second gap, as the eight here is a diamond,
    // so 9h stays behind with 8d.
    CardList cards = box.hand("5h 7h 8d 9h");
    std::vector<Meld> halves = Spread::getHalfSequences(cards);
    EXPECT_EQ(meldNames(halves), (std::vector<std::string>{"5h 7h"}));
    EXPECT_EQ(names(cards), "8d 9h");
}

TEST(HalfSequences, ChainsOfOneAndTwo) {
    // A half sequence may have one missing rank or none: 5h 6h 8h is taken whole, 5h 7h 9h stops
    // before its second gap, and 5h 8h lacks two ranks in a row and gives nothing.
    struct Case {
        const char* cards;
        std::vector<std::string> halves;
        const char* rest;
    };
    for (const Case& c :
         {Case{"5h 6h", {"5h 6h"}, ""}, Case{"5h 7h", {"5h 7h"}, ""}, Case{"5h 6h 7h", {"5h 6h 7h"}, ""},
          Case{"5h 6h 8h", {"5h 6h 8h"}, ""}, Case{"5h 7h 9h", {"5h 7h"}, "9h"}, Case{"5h 8h", {}, "5h 8h"},
          Case{"2c 5d 9s Kh", {}, "2c 5d 9s Kh"}, Case{"", {}, ""}}) {
        CardBox box;
        CardList cards = box.hand(c.cards);
        EXPECT_EQ(meldNames(Spread::getHalfSequences(cards)), c.halves) << c.cards;
        EXPECT_EQ(names(cards), c.rest) << c.cards;
    }
}

TEST(NeighbourTests, MissingCardsAreNeverNeighbours) {
    CardBox box;
    Card* five = box.card("5h");
    EXPECT_FALSE(Spread::isSequence(nullptr, five, true));
    EXPECT_FALSE(Spread::isSet(five, nullptr));
    EXPECT_FALSE(Spread::isHalfSequence(five, nullptr));
    // Two ranks apart in one suit is the widest step accepted; the eight is three away, and the
    // six of diamonds is adjacent but of another suit.
    EXPECT_TRUE(Spread::isHalfSequence(five, box.card("7h")));
    EXPECT_FALSE(Spread::isHalfSequence(five, box.card("8h")));
    EXPECT_FALSE(Spread::isHalfSequence(five, box.card("6d")));
}

TEST(CardStrings, CodesInOrderAndDisplayNames) {
    CardBox box;
    CardList cards = box.hand("Ad 10s Qh");
    // Codes put the rank first and end in a comma, the form parseCardCode is given above; log puts
    // the suit first, writes ace as 1 and queen as 12, and leaves a space after the last card too.
    EXPECT_EQ(Spread::getCardStr(cards), (std::vector<std::string>{"a,d,", "10,s,", "q,h,"}));
    EXPECT_EQ(Spread::log(cards), "D1 S10 H12 ");
}

}  // namespace
}  // namespace gr
