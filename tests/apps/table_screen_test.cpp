// The game program's glue: the back key's paths out of the table, the fresh table the HUD asks for, the
// dialog seam on the real dialog layer, the interface's picture names, and the script of scripted starts.
#include <array>

#include "table/hud/hud_dialogs.h"
#include "table/scripted_player.h"
#include "tests/apps/table_screen_fixture.h"
#include "ui/dialog.h"
#include "ui/ui_button.h"
#include "ui/ui_data.h"
#include "ui/ui_flash_animation.h"

namespace gr::test {
namespace {

using Glue = TableScreenTest;

LumoUiFramework::Dialog& box(TableScreen& s) {
    return *s.dialogBox().messageBox();
}

TEST_F(Glue, BackKeyPausesThenThePauseScreensQuitAsksAndLeaves) {
    run("deal");
    // A screen change closes the open screen (0.25 s), then opens the next (0.5 s).
    screen->onBackKey();
    clock.advance(1.0);
    EXPECT_EQ(client->Game.uiScreen(), UIScreens::PauseScreen);
    screen->onBackKey();
    clock.advance(1.0);
    EXPECT_EQ(client->Game.uiScreen(), UIScreens::GameplayScreen);

    screen->onBackKey();
    clock.advance(1.0);
    screen->hud().QuitGame();
    clock.advance(0.6);
    ASSERT_TRUE(box(*screen).showingDialog);
    // The back key on an open question cancels it and stays at the table.
    screen->onBackKey();
    clock.advance(1.0);
    EXPECT_FALSE(box(*screen).showingDialog);
    EXPECT_EQ(leaves, 0);

    screen->hud().QuitGame();
    clock.advance(0.6);
    ASSERT_TRUE(box(*screen).showingDialog);
    box(*screen).OnYesButton();
    clock.advance(2.0);
    EXPECT_EQ(leaves, 1);
}

// Every seat's stake label, once shown, stands below the top bar: the seat across sits just under it, and
// its stake over the ping label made both unreadable at every online table.
TEST_F(Glue, EverySeatsStakeStaysClearOfTheTopBar) {
    run("deal");
    const Node* bar = tree.layer(kHudLayer)->findDescendant("TopBar");
    ASSERT_NE(bar, nullptr);
    float barBottom = bar->worldPosition().y;
    for (std::size_t i = 0; i < bar->childCount(); ++i) {
        const Node& item = bar->child(i);
        if (item.size().y > 0) barBottom = std::min(barBottom, item.worldBounds().y);
    }
    constexpr float kHalfLine = 14;  // half the height of the stake's text
    for (const char* seat : {"Profile0", "Profile1", "Profile2"}) {
        SCOPED_TRACE(seat);
        Node* widget = tree.layer(kTableLayer)->findDescendant(seat);
        ASSERT_NE(widget, nullptr);
        const Node* bet = widget->findDescendant("mBetAmountFrame");
        ASSERT_NE(bet, nullptr);
        EXPECT_LT(bet->worldPosition().y + kHalfLine, barBottom);
    }
}

TEST_F(Glue, BackKeyOnTheResultScreenAsksToQuit) {
    run("deal,result");
    EXPECT_EQ(client->Game.uiScreen(), UIScreens::GameOverScreen);
    screen->onBackKey();
    clock.advance(0.6);
    EXPECT_TRUE(box(*screen).showingDialog);
    EXPECT_EQ(leaves, 0);
}

TEST_F(Glue, FreshTableIsBuiltOnTheNextFrameAndDeals) {
    run("deal");
    GameScene* first = &screen->table();
    screen->hud().reloadTable();
    EXPECT_EQ(&screen->table(), first) << "the table is never swapped under the handler that asked";
    EXPECT_EQ(screen->tablesBuilt(), 1);
    clock.step(2);
    EXPECT_EQ(screen->tablesBuilt(), 2);
    run("deal");
    EXPECT_EQ(screen->table().seat(GameScene::YOU)->mCards.size(), 10u);
    // One table's nodes on the table layer, one HUD.
    EXPECT_EQ(tree.layer(kTableLayer)->childCount(), 1u);
    EXPECT_EQ(tree.layer(kHudLayer)->childCount(), 1u);
}

TEST_F(Glue, TableDialogsReachTheDialogLayerWithTheirAnswers) {
    run("deal");
    std::vector<std::pair<bool, bool>> answers;
    screen->dialogs().showTwoButtonDialog("Title", "Text", "Yes", "No", [&](bool response, bool cancel) {
        answers.emplace_back(response, cancel);
    });
    clock.advance(0.6);
    ASSERT_TRUE(box(*screen).showingDialog);
    EXPECT_EQ(box(*screen).title->text()->text, "TITLE") << "titles are shown in capitals";
    screen->dialogs().closeDialog();
    clock.advance(1.0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].second) << "closing goes through the cancel path";

    screen->dialogs().showOneButtonDialog(
        "T", "Body", "OK", [&](bool response, bool cancel) { answers.emplace_back(response, cancel); });
    clock.advance(0.6);
    box(*screen).OnOkButton();
    clock.advance(1.0);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], std::make_pair(true, false));
}

TEST(InterfacePictures, EveryNameTheBuiltInStylesDrawHasAPicture) {
    GameArt art;
    InterfacePictures pictures(art);
    const auto styles = LumoUiFramework::makeBuiltInUIData();
    std::vector<std::string> names;
    for (const auto& record : styles->buttonStyles)
        for (const auto& entry : record.styles) names.push_back(entry.sprite);
    for (const auto& record : styles->imageStyles)
        for (const auto& entry : record.styles) names.push_back(entry.sprite);
    for (const auto& clip : styles->flashClips)
        for (const auto& part : clip.parts) names.push_back(part.picture);
    ASSERT_GE(names.size(), 14u);
    for (const std::string& name : names) {
        const Image* image = pictures.picture(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_FALSE(image->empty()) << name;
    }
    EXPECT_NE(pictures.picture("card/S1"), nullptr);
    EXPECT_NE(pictures.picture("loading_wheel"), nullptr);  // the menus' name for the wheel
    EXPECT_EQ(pictures.picture("no-such-picture"), nullptr);
}

TEST(TableScript, ParsesStepsAndRefusesWhatItDoesNotKnow) {
    struct Case {
        const char* text;
        bool ok;
        std::size_t steps;
    };
    const std::array<Case, 9> cases = {{{"deal", true, 1},
                                        {" deal , dialog ,", true, 2},
                                        {"deal,wait:2.5,result", true, 3},
                                        {"", true, 0},
                                        {"deal,wait:-1", false, 0},
                                        {"wait:1e9", false, 0},
                                        {"wait:abc", false, 0},
                                        {"wait:", false, 0},
                                        {"deal,dance", false, 0}}};
    for (const Case& c : cases) {
        const TableScriptParse parsed = parseTableScript(c.text);
        EXPECT_EQ(parsed.ok(), c.ok) << c.text << ": " << parsed.error;
        if (c.ok) {
            EXPECT_EQ(parsed.steps.size(), c.steps) << c.text;
        }
    }
    const TableScriptParse wait = parseTableScript("wait:2.5");
    ASSERT_EQ(wait.steps.size(), 1u);
    EXPECT_EQ(wait.steps[0].kind, TableStepKind::Wait);
    EXPECT_DOUBLE_EQ(wait.steps[0].seconds, 2.5);
}

}  // namespace
}  // namespace gr::test

namespace gr::test {
namespace {

// Taps go through the tree's pointer input at the places the cards, stock and pile are drawn: the HUD's
// pages over the table must let them through, or a person with a mouse could not play.
TEST_F(Glue, PointerTapsReachTheTableThroughTheHud) {
    run("deal");
    ScriptedPlayerOptions options;
    options.pointerTaps = true;
    ScriptedPlayer player(screen->table(), options);
    ASSERT_TRUE(advanceUntil(clock, 900, [&] { return screen->resultPanel().settled(); }));
    const ScriptedPlayer::Counts& counts = player.counts();
    EXPECT_GT(counts.discards + counts.knocks, 0);
    EXPECT_EQ(counts.missedTaps, 0);
}

}  // namespace
}  // namespace gr::test

namespace gr::test {
namespace {

// A whole match in the window's wiring: hands follow each other through the result panel's countdown until
// a seat wins; the panel's new-game button, tapped where it is drawn, starts the next match.
TEST_F(Glue, WholeMatchEndsWithTheNewGameButtonThatStartsTheNextMatch) {
    run("deal");
    ScriptedPlayerOptions options;
    options.pointerTaps = true;
    ScriptedPlayer player(screen->table(), options);
    UIGameOverPanel& panel = screen->resultPanel();
    ASSERT_TRUE(advanceUntil(clock, 3600, [&] {
        return panel.settled() && panel.mNewGameBtn != nullptr && panel.mNewGameBtn->activeInHierarchy();
    })) << "no match ended within an hour of play";
    EXPECT_GE(
        std::max(screen->table().totalPoints(GameScene::YOU), screen->table().totalPoints(GameScene::LEFT)),
        client->GameConsts.MATCH_POINT);
    EXPECT_EQ(leaves, 0);
    // The finished match waits for the button.
    clock.advance(5);
    EXPECT_EQ(screen->table().phase(), TablePhase::RoundOver);

    const Vec2 at = panel.mNewGameBtn->localToWorld({0, 0});
    tree.pointerDown(at);
    tree.pointerUp(at);
    ASSERT_TRUE(advanceUntil(clock, 30,
                             [&] {
                                 const TablePhase p = screen->table().phase();
                                 return p == TablePhase::FirstPick || p == TablePhase::Turns;
                             }))
        << "phase " << static_cast<int>(screen->table().phase()) << ", built " << screen->tablesBuilt();
    EXPECT_EQ(screen->table().totalPoints(GameScene::YOU), 0);
    EXPECT_EQ(screen->table().totalPoints(GameScene::LEFT), 0);
    EXPECT_EQ(client->Game.uiScreen(), UIScreens::GameplayScreen);
}

}  // namespace
}  // namespace gr::test
