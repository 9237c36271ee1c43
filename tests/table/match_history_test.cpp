// The match history at the table: a whole match between the scripted local player and the computer is
// recorded hand by hand, kept in the history, read back, and every hand replayed from the record on a
// fresh table ends with the same points; a replay moves no coins.
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "table/headless_ports.h"
#include "table/match_recorder.h"
#include "table/result_panel.h"
#include "table/round_replay.h"
#include "table/scripted_player.h"
#include "tests/app/test_client.h"

namespace gr::test {
namespace {

// One client with a table and its real result panel, which lays off and scores each hand.
struct PanelTable {
    explicit PanelTable(gr::testing::TestClient& client)
        : clock(client->scheduler),
          table(std::make_unique<GameScene>(
              TableServices{*client.context, tree.addLayer("Scene", 0), dialogs, hud, ads, nullptr})),
          panel(std::make_unique<UIGameOverPanel>(*table, tree.addLayer("Screens", 1))) {
        table->setResultPanel(panel.get());
    }
    ~PanelTable() {
        panel.reset();
        table.reset();
        tree.clear();
    }
    VirtualClock clock;
    SceneTree tree;
    SilentTableDialogs dialogs;
    HeadlessTableHud hud;
    NoTableAds ads;
    std::unique_ptr<GameScene> table;
    std::unique_ptr<UIGameOverPanel> panel;
};

class MatchHistoryAtTable : public ::testing::TestWithParam<ComputerLevel> {
protected:
    // Plays a whole match and returns what the recorder handed over.
    std::optional<MatchRecord> recordMatch() {
        client->PlayerPreference.setComputerLevel(GetParam());
        PanelTable t(client);
        std::optional<MatchRecord> finished;
        MatchRecorder recorder(
            *t.table, [&](MatchRecord m) { finished = std::move(m); }, [] { return 1767000000; });
        ScriptedPlayer player(*t.table);
        t.table->start();
        while (!finished && t.clock.sinceStart() < 3 * 3600.0) t.clock.step();
        return finished;
    }

    gr::testing::TestClient client{gr::testing::skinsWith(GameMode::Offline), 11};
};

TEST_P(MatchHistoryAtTable, RecordedMatchReplaysToTheSameScores) {
    const std::optional<MatchRecord> recorded = recordMatch();
    ASSERT_TRUE(recorded.has_value()) << "the match did not end";
    ASSERT_FALSE(recorded->rounds.empty());
    EXPECT_EQ(recorded->opponentLevel, toString(GetParam()));
    EXPECT_EQ(recorded->mode, "Offline");
    EXPECT_EQ(recorded->stake, client->GameConsts.PLAYER_BET_AMOUNT);
    EXPECT_EQ(recorded->finishedAt, 1767000000);
    EXPECT_GE(std::max(recorded->scores[0], recorded->scores[1]), 100);
    EXPECT_EQ(recorded->won, recorded->scores[0] >= 100);
    EXPECT_EQ(recorded->rounds.back().totals, recorded->scores);

    // Kept and read back whole.
    MemoryPreferenceStore store;
    MatchHistory history(store);
    const int id = history.add(*recorded);
    ASSERT_GT(id, 0);
    std::optional<MatchRecord> stored = history.match(id);
    ASSERT_TRUE(stored.has_value());
    MatchRecord expected = *recorded;
    expected.id = id;
    EXPECT_EQ(*stored, expected);

    const int coins = client->PlayerProfile.totalCoins();
    int sum[2] = {0, 0};
    for (const RoundRecord& round : stored->rounds) {
        SCOPED_TRACE("hand " + std::to_string(round.round));
        PanelTable t(client);
        bool scored = false;
        Subscription sub = t.table->onRoundScored().subscribe([&] { scored = true; });
        RoundReplay replay(*t.table, round);
        ASSERT_TRUE(replay.start());
        replay.autoplay(0.2);
        while (!scored && !replay.failed() && t.clock.sinceStart() < 600.0) t.clock.step();
        // A dead hand is never scored: it ends with every move played and nobody's points.
        const bool dead = round.points[0] == 0 && round.points[1] == 0;
        if (dead) {
            while (t.table->phase() != TablePhase::RoundOver && !replay.failed() &&
                   t.clock.sinceStart() < 600.0)
                t.clock.step();
        }
        ASSERT_FALSE(replay.failed()) << "stopped at move " << replay.played();
        EXPECT_TRUE(replay.done());
        EXPECT_GT(replay.played(), 3u);
        EXPECT_EQ(t.table->totalPoints(GameScene::YOU), round.points[0]);
        EXPECT_EQ(t.table->totalPoints(GameScene::LEFT), round.points[1]);
        sum[0] += t.table->totalPoints(GameScene::YOU);
        sum[1] += t.table->totalPoints(GameScene::LEFT);
    }
    EXPECT_EQ(sum[0], recorded->scores[0]);
    EXPECT_EQ(sum[1], recorded->scores[1]);
    EXPECT_EQ(client->PlayerProfile.totalCoins(), coins) << "a replay takes and pays no stake";
}

INSTANTIATE_TEST_SUITE_P(Levels, MatchHistoryAtTable,
                         ::testing::Values(ComputerLevel::Basic, ComputerLevel::Expert),
                         [](const auto& param) { return std::string(toString(param.param)); });

}  // namespace
}  // namespace gr::test
