/*
 * Writes a grouped hand as a meld string and reads such strings back, good and damaged alike. On
 * the sending side groupCards splits mCards into melds and deadwood and getMeldstr writes them; on
 * the receiving side updateMelds matches the text against the cards the seat already holds. The
 * text can therefore rearrange a hand but not add or lose a card, which expectPartition checks
 * after the reads.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cards/player.h"
#include "tests/cards/hand_text.h"

namespace gr {
namespace {

using test::CardBox;
using test::meldNames;
using test::names;

// Melds and deadwood together hold every card of the hand exactly once.
void expectPartition(const Player& seat) {
    CardList all = Meld::getAllCards(seat.mMelds);
    all.insert(all.end(), seat.mDeadWoodList.begin(), seat.mDeadWoodList.end());
    CardList hand = seat.mCards;
    // Both lists hold card pointers, and sorting them removes the differences in order between
    // melds and hand. A card listed in two melds makes the first list longer, so it fails as
    // surely as a missing one.
    std::sort(all.begin(), all.end());
    std::sort(hand.begin(), hand.end());
    EXPECT_EQ(all, hand);
}

TEST(MeldString, WritesMeldsWithBarsAndDeadwoodLast) {
    CardBox box;
    Player seat;
    seat.mCards = box.hand("Ad 2d 3d 10s Js");
    seat.groupCards(false);
    EXPECT_EQ(seat.getMeldstr(), "a,d,*2,d,*3,d,*|10,s,*j,s,*");
}

TEST(MeldString, NoMeldsHasNoBarAndNoDeadwoodEndsWithOne) {
    CardBox box;
    Player loose;
    loose.mCards = box.hand("2c 9h Kd");
    loose.groupCards(false);
    EXPECT_EQ(loose.getMeldstr(), "2,c,*9,h,*k,d,*");
    Player gin;
    gin.mCards = box.hand("4s 5s 6s 8h 8d 8c");
    gin.groupCards(false);
    // A bar closes each meld, so a hand without deadwood ends in a bar, while the loose hand above
    // has none and is deadwood throughout.
    EXPECT_EQ(gin.getMeldstr(), "4,s,*5,s,*6,s,*|8,h,*8,d,*8,c,*|");
}

TEST(MeldString, RoundTripGivesTheSameMeldsAndDeadwood) {
    CardBox box;
    Player sender;
    sender.mCards = box.hand("Ah 2h 3h 4h 9c 9d 9s Jd 5c Kh");
    sender.groupCards(false);
    Player receiver;
    // The hand is reversed so that equal results must come from the text, not from the receiver's
    // own card order.
    receiver.mCards = box.hand("Kh 5c Jd 9s 9d 9c 4h 3h 2h Ah");  // its own copy of the hand, any order
    receiver.updateMelds(sender.getMeldstr(), true);
    EXPECT_EQ(meldNames(receiver.mMelds), meldNames(sender.mMelds));
    EXPECT_EQ(names(receiver.mDeadWoodList), names(sender.mDeadWoodList));
    EXPECT_EQ(receiver.meldStr, sender.getMeldstr());
    EXPECT_EQ(box.card("3h")->mTintColor, Player::kMeldColors[0]);
    EXPECT_EQ(box.card("9s")->mTintColor, Player::kMeldColors[3]);
    EXPECT_FALSE(box.card("Kh")->mTintVisible);
    expectPartition(receiver);
}

struct ReadCase {
    const char* name;
    const char* text;
    std::vector<std::string> melds;
    const char* deadwood;
};

class MeldStringRead : public testing::TestWithParam<ReadCase> {};

// The only meld these five cards can form is Ad 2d 3d, so a row expects either that one or none.
TEST_P(MeldStringRead, KeepsTheHandConsistent) {
    CardBox box;
    Player seat;
    seat.mCards = box.hand("Ad 2d 3d 10s Js");
    seat.updateMelds(GetParam().text, false);
    EXPECT_EQ(meldNames(seat.mMelds), GetParam().melds);
    EXPECT_EQ(names(seat.mDeadWoodList), GetParam().deadwood);
    expectPartition(seat);
}

// Cards the text leaves out, as in NotAllNamed, still land in the deadwood. Without a star, as in
// NoSeparators, the text is one piece that names no card, so the whole hand is deadwood.
INSTANTIATE_TEST_SUITE_P(
    Texts, MeldStringRead,
    testing::Values(ReadCase{"AsSent", "a,d,*2,d,*3,d,*|10,s,*j,s,*", {"Ad 2d 3d"}, "10s Js"},
                    // Deadwood that forms a meld counts as one on the receiving side.
                    ReadCase{"DeadwoodPieceIsAMeld", "10,s,*j,s,*|a,d,*2,d,*3,d,*", {"Ad 2d 3d"}, "10s Js"},
                    ReadCase{"NoSeparators", "a,d,2,d,3,d,", {}, "Ad 2d 3d 10s Js"},
                    ReadCase{"UnknownCodesAreLost", "a,d,*x*2,d,*q,h,*3,d,*|", {"Ad 2d 3d"}, "10s Js"},
                    ReadCase{"CardNamedTwice", "a,d,*2,d,*3,d,*|a,d,*10,s,*j,s,*", {"Ad 2d 3d"}, "10s Js"},
                    ReadCase{"TwiceInOneGroup", "a,d,*a,d,*2,d,*3,d,*", {"Ad 2d 3d"}, "10s Js"},
                    ReadCase{"TwoCardGroupIsDeadwood", "a,d,*2,d,*|3,d,*10,s,*j,s,*", {}, "Ad 2d 3d 10s Js"},
                    ReadCase{"Empty", "", {}, "Ad 2d 3d 10s Js"},
                    ReadCase{"OnlyBars", "||||", {}, "Ad 2d 3d 10s Js"},
                    ReadCase{"NotAllNamed", "a,d,*2,d,*3,d,*|", {"Ad 2d 3d"}, "10s Js"},
                    ReadCase{"Garbage", "\x01\xff*|*|**,,,|a,d", {}, "Ad 2d 3d 10s Js"}),
    [](const testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

TEST(MeldStringRead, AHugeStringIsReadWithoutHarm) {
    CardBox box;
    Player seat;
    seat.mCards = box.hand("Ad 2d 3d 10s Js");
    std::string huge;
    // Repeats after the first name cards already placed, so still one meld results.
    for (int i = 0; i < 20000; ++i) huge += "a,d,*2,d,*3,d,*|";
    seat.updateMelds(huge, true);
    EXPECT_EQ(meldNames(seat.mMelds), (std::vector<std::string>{"Ad 2d 3d"}));
    expectPartition(seat);
}

TEST(MeldStringRead, ReadingTwiceReplacesTheFirstResult) {
    CardBox box;
    Player seat;
    seat.mCards = box.hand("7c 7h 7s 2d");
    seat.updateMelds("7,c,*7,h,*7,s,*|2,d,*", true);
    ASSERT_EQ(seat.mMelds.size(), 1u);
    // Without the bar the 2d joins the sevens in one group of four, which is no meld. The three
    // sevens are not picked out of it, so all four cards become deadwood.
    seat.updateMelds("7,c,*7,h,*7,s,*2,d,*", true);
    EXPECT_TRUE(seat.mMelds.empty());
    EXPECT_EQ(names(seat.mDeadWoodList), "7c 7h 7s 2d");
    expectPartition(seat);
}

}  // namespace
}  // namespace gr
