/*
 * Exercises a meld as an ordered list of card pointers, the helpers that work across several
 * melds, and the computer's decision to knock. CardBox hands out the same object whenever a card
 * is named again, so results can be compared by pointer as well as by name.
 */
#include <gtest/gtest.h>

#include "cards/computer.h"
#include "cards/meld.h"
#include "tests/cards/hand_text.h"

namespace gr {
namespace {

using test::CardBox;
using test::names;

TEST(MeldList, InsertRemoveAndLookUp) {
    CardBox box;
    Meld meld(box.hand("5h 6h 7h"));
    meld.addCardAt(box.card("4h"), 0);
    meld.addCardAt(box.card("8h"), 99);  // clamped to the end
    meld.addCardAt(box.card("3h"), -4);  // and to the front
    EXPECT_EQ(names(meld.mCards), "3h 4h 5h 6h 7h 8h");
    meld.removeCard(box.card("6h"));
    meld.removeCard(box.card("Kd"));  // not in it: nothing happens
    EXPECT_EQ(names(meld.mCards), "3h 4h 5h 7h 8h");
    // Removing by face and suit finds the meld's own object for another object of the same card.
    Card twin(*parseCardCode("7,h,"), "7,h,");
    meld.removeMatching(twin);
    EXPECT_EQ(names(meld.mCards), "3h 4h 5h 8h");
    EXPECT_EQ(meld.getLastCard(), box.card("8h"));
    meld.clear();
    EXPECT_EQ(meld.getLastCard(), nullptr);
    EXPECT_EQ(meld.getCardCount(), 0);
}

// Both sorts are stable, so rankSort followed by symSort gives suit groups that ascend inside: 2d
// stays before 7d. The suits come out as diamonds, clubs, hearts, spades.
TEST(MeldList, SortsKeepTiesInOrder) {
    CardBox box;
    Meld meld(box.hand("7s 7d 2h 7c 2d"));
    meld.rankSort();
    EXPECT_EQ(names(meld.mCards), "2h 2d 7s 7d 7c");
    meld.symSort();
    EXPECT_EQ(names(meld.mCards), "2d 7d 7c 2h 7s");
}

TEST(MeldList, ContainmentAcrossMelds) {
    CardBox box;
    std::vector<Meld> melds{Meld(box.hand("Ad 2d 3d")), Meld(box.hand("9c 9h 9s"))};
    EXPECT_EQ(names(Meld::getAllCards(melds)), "Ad 2d 3d 9c 9h 9s");
    EXPECT_TRUE(Meld::containsCard(melds, box.card("9h")));
    EXPECT_FALSE(Meld::containsCard(melds, box.card("9d")));
    EXPECT_FALSE(Meld::containsCard(std::vector<Meld>{Meld()}, box.card("9d")));
    // The first argument is the part and the second the whole; 3d 4d fails because 4d is not in
    // the run.
    EXPECT_TRUE(Meld::containsMeld(Meld(box.hand("2d 3d")), melds[0]));
    EXPECT_FALSE(Meld::containsMeld(Meld(box.hand("3d 4d")), melds[0]));
    EXPECT_EQ(Meld::toString(melds), "[D1 D2 D3 ] [C9 H9 S9 ] ");
}

TEST(MeldList, RunExtensionOnlyWithoutGaps) {
    CardBox box;
    Meld run(box.hand("5h 6h 7h"));
    // An accepted card becomes the new end of the run: 4h joins 5h, then 3h joins 4h, whatever
    // order they are offered in. 9h is refused because 8h is absent.
    EXPECT_EQ(names(Meld::getUsefullDeadwoods(run, box.hand("9h 3h 4h Kc"))), "3h 4h");
    EXPECT_EQ(names(Meld::getUsefullDeadwoods(run, box.hand("8h 9h 10h"))), "8h 9h 10h");
    EXPECT_TRUE(Meld::getUsefullDeadwoods(run, box.hand("9h 3h 5d")).empty());
    EXPECT_TRUE(Meld::getUsefullDeadwoods(Meld(), box.hand("9h")).empty());
    EXPECT_TRUE(Meld::getUsefullDeadwoods(run, {}).empty());
}

TEST(ComputerTurn, TakenOverTurnUsesTheTotalEvaluatedBeforeItsWait) {
    CardBox box;
    Player seat(true);
    seat.mCards = box.hand("Ah 2h 3h 9c 9d 9s Jc Qc Kc 6d 4s");
    // The deadwood is 6d and 4s, 10 points, so a fresh count would allow the knock. Passing 11
    // must still refuse it.
    seat.groupCards(false);
    // The remembered total decides, not a fresh evaluation.
    EXPECT_FALSE(chooseThrow(seat, seat, 11).knock);
    AiThrow knock = chooseThrow(seat, seat, 10);
    EXPECT_TRUE(knock.knock);
    EXPECT_EQ(knock.card, box.card("6d"));
}

}  // namespace
}  // namespace gr
