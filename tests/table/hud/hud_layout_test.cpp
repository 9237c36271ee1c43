// The gameplay HUD's placement at 1280 x 720: buttons keep the size they were laid out with, none
// covers another, icons show over their buttons and the result screen hides the table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/table/hud/hud_fixture.h"

namespace gr::test {
namespace {

// Checks the geometry of the built HUD against a 1280 x 720 display, using node sizes, world
// bounds, sibling order and pictures. The rectangle helper compares strictly, so boxes that merely
// share an edge do not overlap: one spanning x 0 to 10 and one starting at 10 pass. Nodes are
// found by path below their screen, so renaming or moving one in the layout breaks the lookup
// here. Most tests call start() first, because sizes and pictures must hold once the styles have
// drawn the buttons.
bool overlap(Rect a, Rect b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

const std::vector<std::string> kButtons = {
    "TopBar/PauseButton",        "SideButtons/ChatButton",  "SideButtons/RulesButton",
    "SideButtons/HowToPlayButton", "HandActions/SortButton", "HandActions/ArrangeButton",
    "HandActions/HintButton"};

TEST_F(HudTest, ButtonsKeepTheirLaidOutSizeAndNoneCoversAnother) {
    // Sizes are taken while the root is still inactive, before any style has drawn, so a style
    // that resizes a button to fit its picture shows up as a difference later.
    std::vector<Vec2> built;
    for (const std::string& path : kButtons) {
        Node* b = parts.gameplayScreen->find(path);
        ASSERT_NE(b, nullptr) << path;
        built.push_back(b->size());
    }
    start();  // the buttons' styles draw them now
    std::vector<Rect> bounds;
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        Node* b = parts.gameplayScreen->find(kButtons[i]);
        EXPECT_EQ(b->size().x, built[i].x) << kButtons[i];
        EXPECT_EQ(b->size().y, built[i].y) << kButtons[i];
        bounds.push_back(b->worldBounds());
    }
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const Rect r = bounds[i];
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= 1280 && r.y + r.height <= 720) << kButtons[i];
        // Starting at i + 1 tests each pair once and never a button against itself: 7 buttons make
        // 21 pairs.
        for (std::size_t j = i + 1; j < bounds.size(); ++j)
            EXPECT_FALSE(overlap(r, bounds[j])) << kButtons[i] << " covers " << kButtons[j];
    }
}

TEST_F(HudTest, SideButtonsAreWideEnoughForTheirLabels) {
    start();
    for (const char* path : {"SideButtons/RulesButton", "SideButtons/HowToPlayButton"}) {
        Node* b = parts.gameplayScreen->find(path);
        ASSERT_NE(b, nullptr);
        // "How to Play" in the bold button text needs about 220 units.
        EXPECT_GE(b->size().x, 230) << path;
        // An empty label would pass the width check above without proving anything, so the text
        // must be present too.
        EXPECT_FALSE(label(b->find("Label")).empty()) << path;
    }
}

TEST_F(HudTest, OpponentPointsCaptionHasRoomAndMeetsNothing) {
    start();
    Node* caption = parts.gameplayScreen->find("TopBar/PointsOppntCaption");
    Node* points = parts.gameplayScreen->find("TopBar/PointsOppnt");
    Node* pause = parts.gameplayScreen->find("TopBar/PauseButton");
    ASSERT_TRUE(caption && points && pause);
    EXPECT_GE(caption->size().x, 130);  // "Opponent" in the small text
    // The caption must clear the points and the points must clear the pause button. The caption
    // and the pause button are not compared directly.
    EXPECT_FALSE(overlap(caption->worldBounds(), points->worldBounds()));
    EXPECT_FALSE(overlap(points->worldBounds(), pause->worldBounds()));
}

TEST_F(HudTest, IconButtonsShowTheirIconOverTheButtonsPicture) {
    start();
    // The two sound switches are looked up on the pause screen, which has not been opened here;
    // the layout builds their icons in advance.
    const std::pair<Node*, const char*> icons[] = {
        {parts.gameplayScreen->find("TopBar/PauseButton"), "icon/pause"},
        {parts.gameplayScreen->find("SideButtons/ChatButton"), "icon/chat"},
        {parts.pauseScreen->find("PausePanel/MusicToggle/Switch"), "icon/music_off"},
        {parts.pauseScreen->find("PausePanel/SFXToggle/Switch"), "icon/sfx_off"}};
    for (const auto& [button, name] : icons) {
        ASSERT_NE(button, nullptr) << name;
        ASSERT_NE(button->picture(), nullptr) << name;
        // The icon has to be a separate child node. Set on the button itself, it would take the
        // place of the style's background.
        EXPECT_NE(button->picture()->picture, name);  // the button's own picture is its style's
        Node* icon = button->find("Icon");
        ASSERT_NE(icon, nullptr) << name;
        ASSERT_NE(icon->picture(), nullptr) << name;
        EXPECT_EQ(icon->picture()->picture, name);
    }
    // Each switch's tick mark is its on picture, covering the off one exactly.
    const std::pair<Node*, const char*> ticks[] = {{hud->toggleMusicTickMark, "icon/music_on"},
                                                   {hud->toggleSFXTickMark, "icon/sfx_on"}};
    // The off icon stays in place and the tick is shown or hidden over it. The tick therefore
    // needs the same horizontal extent and a higher sibling index, or the off picture would show
    // through or lie on top.
    for (const auto& [tick, name] : ticks) {
        ASSERT_NE(tick, nullptr);
        ASSERT_NE(tick->picture(), nullptr);
        EXPECT_EQ(tick->picture()->picture, name);
        const Node* icon = tick->parent()->find("Icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(tick->worldBounds().x, icon->worldBounds().x);
        EXPECT_EQ(tick->worldBounds().width, icon->worldBounds().width);
        EXPECT_GT(tick->siblingIndex(), icon->siblingIndex()) << "drawn over the off picture";
    }
}

// Runs without start(), so it checks the result screen as the layout builds it, before it has ever
// been shown.
TEST_F(HudTest, ResultScreenHidesTheTableUnderItsRows) {
    Node* screen = parts.resultRoot->parent();
    ASSERT_NE(screen, nullptr);
    Node* backdrop = screen->find("Backdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_LT(backdrop->siblingIndex(), parts.resultRoot->siblingIndex());  // drawn under the rows
    // The backdrop must take pointer hits as well as cover the view, not merely be a picture.
    EXPECT_TRUE(backdrop->raycastTarget());
    ASSERT_NE(backdrop->picture(), nullptr);
    EXPECT_FALSE(backdrop->picture()->picture.empty());
    const Rect r = backdrop->worldBounds();
    // The backdrop may extend past the display but must not fall short of any edge, or a strip of
    // the table would show beside the results.
    EXPECT_TRUE(r.x <= 0 && r.y <= 0 && r.x + r.width >= 1280 && r.y + r.height >= 720);
}

}  // namespace
}  // namespace gr::test
