// Whole matches per second: the scripted local player against the computer at an offline table with the
// result panel, from the deal of the first hand to the winner, on the virtual clock (frames of 1/60 s run
// as fast as the core allows). A fresh client and table per match, made outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/context.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/scene/scene_tree.h"
#include "platform/store/map_preference_store.h"
#include "table/game_scene.h"
#include "table/result_panel.h"
#include "table/headless_ports.h"
#include "table/scripted_player.h"

namespace gr::bench {
namespace {

GameSkinsSettings offlineSkins() {
    GameSkinsSettings settings = ClientContext::builtInGameSkins();
    settings.skins.at(0).gameData.gameMode = GameMode::Offline;
    settings.skins.at(0).gameData.useLogs = false;
    return settings;
}

// One client with an offline table, its result panel and the scripted player.
struct MatchTable {
    explicit MatchTable(std::uint64_t seed)
        : context(std::make_unique<ClientContext>(ClientServices{.preferences = store,
                                                                 .logger = logger,
                                                                 .network = network,
                                                                 .audio = audio,
                                                                 .randomSeed = seed,
                                                                 .displaySize = std::nullopt,
                                                                 .gameSkins = offlineSkins()})) {
        context->GameManager.Awake();
        clock = std::make_unique<VirtualClock>(context->scheduler);
        table = std::make_unique<GameScene>(
            TableServices{*context, tree.addLayer("Scene", 0), dialogs, hud, ads, nullptr});
        panel = std::make_unique<UIGameOverPanel>(*table, tree.addLayer("Screens", 1));
        table->setResultPanel(panel.get());
        player = std::make_unique<ScriptedPlayer>(*table);
    }
    ~MatchTable() {
        player.reset();
        panel.reset();
        table.reset();
        tree.clear();
    }

    // Frames until a seat has won and the panel shows it; false past four virtual hours.
    bool play() {
        table->start();
        while (clock->sinceStart() < 4 * 3600.0) {
            clock->step();
            if (table->mIsGameOver && panel->settled()) return true;
        }
        return false;
    }

    MemoryPreferenceStore store;
    RecordingLogger logger;
    AssumedNetwork network;
    SilentAudio audio;
    std::unique_ptr<ClientContext> context;
    std::unique_ptr<VirtualClock> clock;
    SceneTree tree;
    SilentTableDialogs dialogs;
    HeadlessTableHud hud;
    NoTableAds ads;
    std::unique_ptr<GameScene> table;
    std::unique_ptr<UIGameOverPanel> panel;
    std::unique_ptr<ScriptedPlayer> player;
};

void wholeMatches(benchmark::State& state) {
    std::uint64_t seed = 1;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto match = std::make_unique<MatchTable>(seed++);
        state.ResumeTiming();
        const bool ended = match->play();
        state.PauseTiming();
        frames += match->clock->frames();
        match.reset();
        state.ResumeTiming();
        if (!ended) {
            state.SkipWithError("a match did not end");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_match"] = benchmark::Counter(
        static_cast<double>(frames) / static_cast<double>(std::max<std::int64_t>(1, state.iterations())));
}

}  // namespace
}  // namespace gr::bench

// Registered with the bench's other figures; the program's main runs them all.
BENCHMARK(gr::bench::wholeMatches)->Name("match_scripted_vs_computer")->Unit(benchmark::kMillisecond);
