// The main menu's match history window and the lobby's computer level: finished matches listed newest
// first with their opponent, level, result and stake; a hand replayed step by step in the window to its
// recorded points; an empty or unreadable history says so; the level button cycles and is kept.
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/scene/text_markup.h"
#include "platform/store/map_preference_store.h"
#include "table/headless_ports.h"
#include "table/hud/layout_nodes.h"
#include "table/match_recorder.h"
#include "table/result_panel.h"
#include "table/scripted_player.h"
#include "tests/table/lobby/lobby_fixture.h"
#include "ui/menu/table_settings.h"
#include "ui/ui_button.h"

namespace gr::test {
namespace {

using LumoUiFramework::testing::textOf;

// A whole match between the scripted player and the computer on a client of its own.
MatchRecord playedMatch() {
    // Plays with the real table code on a virtual clock, so a whole match takes no real waiting.
    // The loop ends when the recorder hands over a finished match or after three simulated hours,
    // which keeps a stuck match from hanging the test.
    gr::testing::TestClient player{gr::testing::skinsWith(GameMode::Offline), 5};
    VirtualClock clock(player->scheduler);
    SceneTree tree;
    SilentTableDialogs dialogs;
    HeadlessTableHud hud;
    NoTableAds ads;
    auto table = std::make_unique<GameScene>(
        TableServices{*player.context, tree.addLayer("Scene", 0), dialogs, hud, ads, nullptr});
    auto panel = std::make_unique<UIGameOverPanel>(*table, tree.addLayer("Screens", 1));
    table->setResultPanel(panel.get());
    std::optional<MatchRecord> done;
    // The recorder gets a fixed time in seconds since the Unix epoch, which makes the date in the
    // history row predictable. Recorder and scripted player are both attached before start(), so
    // the first hand is covered.
    MatchRecorder recorder(
        *table, [&](MatchRecord m) { done = std::move(m); }, [] { return 1767000000; });
    ScriptedPlayer scripted(*table);
    table->start();
    while (!done && clock.sinceStart() < 3 * 3600.0) clock.step();
    // The panel was built on the table, so it goes before the table; the tree whose layers both
    // received is cleared last.
    panel.reset();
    table.reset();
    tree.clear();
    // A match that never finished comes back as an empty record, which the caller detects by its
    // empty rounds.
    return done.value_or(MatchRecord{});
}

class HistoryWindowTest : public LobbyTest {
protected:
    void open() {
        // The history has to be in the context before the click, since the window fills its list
        // from there when it opens.
        ctx().matchHistory = &history;
        parts.lobbyPanel->find("HistoryButton")->getComponent<LumoUiFramework::UIButton>()->TriggerClick();
        advance(1.0);
        ASSERT_TRUE(windowOpen(UIWindows::MatchHistoryWindow));
    }
    MemoryPreferenceStore store;
    // Built on store, so it must be declared after it: members are constructed in the order of
    // declaration. The test keeps store at hand to write raw entries past the history.
    MatchHistory history{store};
};

TEST_F(HistoryWindowTest, ListsMatchesNewestFirstAndReplaysAHandToItsPoints) {
    const MatchRecord match = playedMatch();
    ASSERT_FALSE(match.rounds.empty());
    MatchRecord older = match;
    // Markup characters in the name show whether the row escapes it or lets the tags take effect.
    older.opponent = "Older <b>One</b>";
    older.won = false;
    older.scores = {40, 101};
    // Added first, so it has to appear in the second row. Both records carry the same time, which
    // leaves the order of adding to tell them apart.
    history.add(older);
    history.add(match);
    open();
    MatchHistoryWindow& w = *parts.historyWindow;
    ASSERT_EQ(w.shown().size(), 2u);
    const std::string newest = layout::textOf(w.rowNode(0)->find("Label"));
    EXPECT_NE(newest.find(match.opponent), std::string::npos) << newest;
    EXPECT_NE(newest.find("2025-12-29 09:20"), std::string::npos) << newest;
    // Holds only as long as the scripted player wins the match from playedMatch(); the copy in the
    // second row covers the lost case.
    EXPECT_NE(newest.find(loc(LKeys::YOUWON)), std::string::npos) << newest;
    EXPECT_NE(newest.find(std::to_string(match.scores[0]) + " - " + std::to_string(match.scores[1])),
              std::string::npos);
    const std::string second = layout::textOf(w.rowNode(1)->find("Label"));
    EXPECT_NE(second.find(escapeMarkup("Older <b>One</b>")), std::string::npos)
        << "a name is shown as typed: " << second;
    EXPECT_NE(second.find(loc(LKeys::YOULOST)), std::string::npos);
    // One hand button per hand of the chosen match.
    for (int i = 0; i < MatchHistoryWindow::kHands; ++i)
        EXPECT_EQ(w.handNode(i)->isActive(), static_cast<size_t>(i) < match.rounds.size()) << i;

    // Kept to show at the end that replaying a hand neither charges a stake nor pays one out.
    const int coins = ctx().PlayerProfile.totalCoins();
    w.handNode(0)->getComponent<LumoUiFramework::UIButton>()->TriggerClick();
    advance(0.5);
    ASSERT_NE(w.replay(), nullptr);
    ASSERT_NE(w.replayTable(), nullptr);
    // Each tap plays one move once the table is ready for it; taps before the deal do nothing.
    w.NextMove();
    // The replay table is still dealing, so the tap must be ignored and not counted as a move.
    EXPECT_EQ(w.replay()->played(), 0u);
    advance(6.0);
    // A tap that plays nothing means the table was not ready, so half a second passes before the
    // next try. The limit of 400 rounds stops the loop if the replay never finishes, and the check
    // after it then fails.
    for (int guard = 0; guard < 400 && !w.replay()->done(); ++guard) {
        const size_t before = w.replay()->played();
        w.NextMove();
        if (w.replay()->played() == before) advance(0.5);
        ASSERT_FALSE(w.replay()->failed());
    }
    ASSERT_TRUE(w.replay()->done());
    // The last move still has to run through the end of the hand before the points are counted.
    advance(10.0);
    const RoundRecord& first = match.rounds.front();
    // The replay starts from a fresh score, so after the first hand the totals must equal that
    // hand's points alone.
    EXPECT_EQ(w.replayTable()->totalPoints(GameScene::YOU), first.points[0]);
    EXPECT_EQ(w.replayTable()->totalPoints(GameScene::LEFT), first.points[1]);
    EXPECT_EQ(ctx().PlayerProfile.totalCoins(), coins);
    w.CloseReplay();
    EXPECT_EQ(w.replay(), nullptr);
}

TEST_F(HistoryWindowTest, SaysWhenThereIsNothingOrWhenEntriesCannotBeRead) {
    open();
    MatchHistoryWindow& w = *parts.historyWindow;
    EXPECT_TRUE(w.shown().empty());
    Node* empty = menu->GetWindow(UIWindows::MatchHistoryWindow)->node().find("EmptyText");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isActive());
    EXPECT_EQ(textOf(empty), ctx().localization.text(kNoMatchesKey));
    // Puts malformed text straight into the store under an entry's key. Refresh() must then change
    // the message in the same text node from "no matches" to "damaged".
    store.setString("match.1", "{broken");
    w.Refresh();
    EXPECT_EQ(textOf(empty), ctx().localization.text(kHistoryDamagedKey));
    EXPECT_EQ(store.getString("match.1"), "{broken") << "the unreadable entry is left as it was";
}

TEST_F(LobbyTest, ComputerLevelButtonCyclesTheLevelsAndKeepsTheChoice) {
    Node* button = parts.lobbyPanel->find("ComputerLevelButton");
    ASSERT_NE(button, nullptr);
    const auto label = [&] { return layout::textOf(button->find("Label")); };
    EXPECT_EQ(label(), computerLevelText(ctx().localization, ComputerLevel::Basic));
    // Starting from Basic, three clicks go through the other two levels and back, which covers the
    // wrap at the end.
    const ComputerLevel order[] = {ComputerLevel::Strong, ComputerLevel::Expert, ComputerLevel::Basic};
    for (ComputerLevel expected : order) {
        button->getComponent<LumoUiFramework::UIButton>()->TriggerClick();
        advance(0.5);
        EXPECT_EQ(ctx().PlayerPreference.computerLevel(), expected);
        EXPECT_EQ(label(), computerLevelText(ctx().localization, expected));
    }
    // The label has to follow the language without a click, while the stored level stays Basic.
    ctx().localization.setLanguage("fr");
    advance(0.1);
    EXPECT_EQ(label(), computerLevelText(ctx().localization, ComputerLevel::Basic));
    // Compares with a literal word, because the check above takes both sides from the same lookup
    // and would also pass if the French text were not loaded.
    EXPECT_NE(label().find("Ordinateur"), std::string::npos);
}

}  // namespace
}  // namespace gr::test
