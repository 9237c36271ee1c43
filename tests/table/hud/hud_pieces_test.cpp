// The HUD's small pieces: the how-to-play demonstration's timeline, the table layout's two orientations,
// and the helper labels in every language.
#include <gtest/gtest.h>

#include <algorithm>

#include "table/hud/hand_actions.h"
#include "tests/table/hud/hud_fixture.h"
#include "ui/ui_window.h"

namespace gr::test {
namespace {

// Exercises the how-to-play demonstration, the rules table and the hand-action labels. The derived
// fixture starts the HUD in its constructor, so its tests begin with the controller running and
// the demonstration window still closed. The demonstration is checked by stepping the virtual
// clock to either side of each change and looking at the card row and the active nodes. The label
// tests cover both the plain text lookup, which needs only a client, and a live label in the HUD.
class HowToPlayTest : public HudTest {
protected:
    HowToPlayTest() { start(); }
    HWPAnims& anims() { return *parts.howToPlay; }
    // Gives a card's place in the current row, or -1 while it is not part of it, as with a drawn
    // card still sliding in.
    int indexOf(Node* card) {
        auto& row = anims().mCards;
        auto it = std::find(row.begin(), row.end(), card);
        return it == row.end() ? -1 : static_cast<int>(it - row.begin());
    }
    std::vector<Node*> start_;
};

TEST_F(HowToPlayTest, OneCycleDrawsTheTwoCardsIntoTheirMeldsAndResets) {
    // Copied before the window opens, because the cycle inserts the two drawn cards into the row
    // itself.
    const std::vector<Node*> startOrder = anims().mCards;
    hud->ShowHowToPlayWindow();
    advance(1.95);
    EXPECT_FALSE(anims().hands[0]->isActive());
    advance(0.1);  // 2 s
    EXPECT_TRUE(anims().hands[0]->isActive());
    EXPECT_TRUE(anims().Club3->isActive());
    EXPECT_FLOAT_EQ(anims().Club3->position().y, HWPAnims::kDrawnAbove);
    advance(1.5);  // 3.55 s: the slide (from 2.8 s) is still running
    EXPECT_EQ(indexOf(anims().Club3), -1);
    advance(0.1);  // 3.65 s
    // Club3 enters at index 2 and lengthens the row by one, so the later index 6 for Heart5 is
    // counted in a row that already holds Club3.
    EXPECT_EQ(indexOf(anims().Club3), 2);
    EXPECT_FALSE(anims().hands[0]->isActive());
    EXPECT_TRUE(anims().colorSet1->isActive());
    advance(0.9);  // 4.55 s
    EXPECT_TRUE(anims().hands[1]->isActive());
    EXPECT_TRUE(anims().Heart5->isActive());
    advance(1.5);  // 6.05 s
    EXPECT_EQ(indexOf(anims().Heart5), 6);
    EXPECT_TRUE(anims().colorSet2->isActive());
    advance(0.5);  // 6.55 s: the row has realigned
    // The row now holds both drawn cards, and each card must sit at the slot for its current
    // index, including those pushed along by the insertions.
    for (size_t i = 0; i < anims().mCards.size(); ++i)
        EXPECT_FLOAT_EQ(anims().mCards[i]->position().x, HWPAnims::slotX(static_cast<int>(i)));
    advance(0.5);  // 7.05 s
    // Compares the node pointers in order, so the reset must both remove the two drawn cards and
    // restore the original sequence.
    EXPECT_EQ(anims().mCards, startOrder);
    EXPECT_FALSE(anims().colorSet1->isActive());
    EXPECT_FALSE(anims().colorSet2->isActive());
    EXPECT_FALSE(anims().Club3->isActive());
    // The hand appears 2 s into a cycle, so a cycle that began at 9 s shows it at 11 s: still
    // hidden at 10.95 s, visible at 11.05 s.
    advance(3.9);  // 10.95 s: the next cycle began at 9 s
    EXPECT_FALSE(anims().hands[0]->isActive());
    advance(0.1);
    EXPECT_TRUE(anims().hands[0]->isActive());
}

TEST_F(HowToPlayTest, ClosingTheWindowStopsTheCycleAndShowingItStartsAgain) {
    hud->ShowHowToPlayWindow();
    // Stops in the middle of the first draw: the hand has been showing since 2 s, and Club3 is not
    // yet in the row.
    advance(3.0);
    hud->HideWindow(UIWindows::HowToPlayWindow);
    advance(1.0);
    EXPECT_TRUE(anims().stopAnimation);
    EXPECT_FALSE(anims().node().activeInHierarchy());
    hud->ShowHowToPlayWindow();
    EXPECT_FALSE(anims().stopAnimation);
    advance(0.5);
    EXPECT_EQ(indexOf(anims().Club3), -1) << "a fresh cycle from the starting order";
    // The hand was showing when the window closed, so reopening has to hide it as well as restart
    // the clock. It returns after 2 s, within the 2.1 s reached below.
    EXPECT_FALSE(anims().hands[0]->isActive());
    advance(1.6);
    EXPECT_TRUE(anims().hands[0]->isActive());
}

TEST_F(HudTest, TheRulesTableTakesTheSettingOfTheOrientation) {
    struct Case {
        Vec2 display;
        float firstWidth, secondX, secondRowY;
    };
    // landscape {360, 160} columns 20 apart, rows 48 high 8 apart; portrait {300, 120}, 12, 56 high 6 apart.
    for (const Case& c : {Case{{1280, 720}, 360, 380, -56}, Case{{720, 1280}, 300, 312, -62}}) {
        // Set before the window opens, so that the table is laid out for this orientation when it
        // is shown.
        client->displaySize = c.display;
        start();
        hud->ShowGameRulesWindow();
        advance(1.0);
        TableLayoutGroupDuelLayout& group = *parts.rulesTable;
        Node& rows = group.node();
        EXPECT_FLOAT_EQ(rows.child(0).size().x, c.firstWidth);
        EXPECT_FLOAT_EQ(rows.child(1).position().x, c.secondX);
        // Cells fill two columns row by row, so child 2 is the first cell of the second row and
        // its x is back at 0.
        EXPECT_FLOAT_EQ(rows.child(2).position().y, c.secondRowY);
        EXPECT_FLOAT_EQ(rows.child(2).position().x, 0);
        hud->HideWindow(UIWindows::GameRulesWindow);
        // Lets the window finish closing before the next case changes the display and opens it
        // again.
        advance(1.5);
    }
}

TEST(HandActionText, EveryShippedLanguageHasItsOwnLabels) {
    gr::testing::TestClient client;
    Localization& loc = client->localization;
    struct Case {
        const char* lang;
        const char* sort;
        const char* arrange;
        const char* hint;
    };
    for (const Case& c :
         {Case{"en", "Sort", "Arrange", "Hint"}, Case{"fr", "Trier", "Ranger", "Indice"},
          Case{"de", "Sortieren", "Anordnen", "Tipp"}, Case{"es", "Ordenar", "Organizar", "Pista"},
          Case{"it", "Ordina", "Sistema", "Suggerimento"}, Case{"pt", "Ordenar", "Organizar", "Dica"}}) {
        // setLanguage returns a value only on failure, so an empty result means the language was
        // accepted.
        ASSERT_FALSE(loc.setLanguage(c.lang).has_value()) << c.lang;
        EXPECT_EQ(handActionText(loc, "SORT"), c.sort);
        EXPECT_EQ(handActionText(loc, "ARRANGE"), c.arrange);
        EXPECT_EQ(handActionText(loc, "HINT"), c.hint);
    }
    // A table loaded later replaces the shipped text.
    ASSERT_FALSE(loc.load(R"({"HINT": {"en": "Tip", "pt": "Sugestão"}})").has_value());
    // The loop ended on Portuguese, so the newly loaded "pt" entry is the one read here.
    EXPECT_EQ(handActionText(loc, "HINT"), "Sugestão");
}

TEST_F(HudTest, HelperLabelsFollowTheLanguage) {
    start();
    Node* label = parts.gameplayScreen->find("HandActions/SortButton/Label");
    EXPECT_EQ(LumoUiFramework::testing::textOf(label), "Sort");
    // The label must change on the language switch itself: no time is advanced before it is read
    // again.
    ASSERT_FALSE(ctx().localization.setLanguage("de").has_value());
    EXPECT_EQ(LumoUiFramework::testing::textOf(label), "Sortieren");
}

}  // namespace
}  // namespace gr::test
