// The table screen's drawing cost and the start-up to the first frame, both through the software renderer
// at 1280 x 720 (the screenshot path; a window's accelerated renderer is faster). Frames are of the table
// after the deal, with the HUD over it; start-ups build a fresh client, art, table screen and renderer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/context.h"
#include "apps/ginrummy/game/interface_pictures.h"
#include "apps/ginrummy/game/table_screen.h"
#include "apps/ginrummy/game/table_script.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/software_renderer.h"
#include "platform/store/map_preference_store.h"
#include "ui/art/game_art.h"

namespace gr::bench {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// No display is needed for the software renderer; a setting of the caller's own wins.
void headlessDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

GameSkinsSettings quietOfflineSkins() {
    GameSkinsSettings settings = ClientContext::builtInGameSkins();
    settings.skins.at(0).gameData.gameMode = GameMode::Offline;
    settings.skins.at(0).gameData.useLogs = false;
    return settings;
}

// One client at the table screen, drawn by its own software renderer.
struct DrawnTable {
    DrawnTable()
        : context(ClientServices{.preferences = store,
                                 .logger = logger,
                                 .network = network,
                                 .audio = audio,
                                 .randomSeed = 7,
                                 .displaySize = Vec2{kWidth, kHeight},
                                 .gameSkins = quietOfflineSkins()}) {
        context.GameManager.Awake();
        screen = std::make_unique<TableScreen>(
            TableScreenServices{.context = context, .tree = tree, .onLeave = {}});
        screen->start();
    }
    ~DrawnTable() {
        screen.reset();
        tree.clear();
    }

    MemoryPreferenceStore store;
    RecordingLogger logger;
    AssumedNetwork network;
    SilentAudio audio;
    ClientContext context;
    VirtualClock clock{context.scheduler};
    SceneTree tree;
    GameArt art;
    InterfacePictures pictures{art};
    std::unique_ptr<TableScreen> screen;
};

void tableFrames(benchmark::State& state) {
    headlessDrivers();
    DrawnTable table;
    const auto steps = parseTableScript("deal").steps;
    if (runTableScript(*table.screen, table.clock, steps)) {
        state.SkipWithError("the deal did not finish");
        return;
    }
    SoftwareRenderer renderer(kWidth, kHeight, table.pictures, FontLocator::fromEnvironment());
    if (!renderer.ok()) {
        state.SkipWithError(renderer.error().c_str());
        return;
    }
    // The first frame draws every picture and text once; the figure is the steady frame after it.
    renderer.render(table.tree);
    for (auto _ : state) renderer.render(table.tree);
    state.SetItemsProcessed(state.iterations());
}

void startupToFirstFrame(benchmark::State& state) {
    headlessDrivers();
    for (auto _ : state) {
        DrawnTable table;
        SoftwareRenderer renderer(kWidth, kHeight, table.pictures, FontLocator::fromEnvironment());
        if (!renderer.ok()) {
            state.SkipWithError(renderer.error().c_str());
            return;
        }
        renderer.render(table.tree);
        benchmark::DoNotOptimize(renderer.image().rgba.data());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace
}  // namespace gr::bench

// Rates per second like the other figures: frames drawn, and start-ups completed (1000 / rate = ms each).
BENCHMARK(gr::bench::tableFrames)->Name("frame_table_software_1280x720")->Unit(benchmark::kMillisecond);
BENCHMARK(gr::bench::startupToFirstFrame)->Name("startup_to_first_frame")->Unit(benchmark::kMillisecond);
