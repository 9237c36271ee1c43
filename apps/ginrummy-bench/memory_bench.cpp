// The program's own resident memory (RssAnon: heap and other private pages, not the mapped libraries) of a
// whole headless run as the window plays it: the menu after the first start's sign-up, then after 1, 10
// and 20 offline matches, each frame drawn by the software renderer at 1280 x 720. Run first, in a fresh
// process, before the other figures' inputs exist.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/context.h"
#include "apps/ginrummy/game/interface_pictures.h"
#include "apps/ginrummy/game/match_run.h"
#include "apps/ginrummy/game/menu_script.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/heap_policy.h"
#include "platform/sdl/software_renderer.h"
#include "platform/store/map_preference_store.h"
#include "ui/art/game_art.h"

namespace gr::bench {

namespace {

// RssAnon of /proc/self/status in MB, or nothing where the system has no such file.
std::optional<double> rssAnonMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "RssAnon:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
        std::getline(status, key);
    }
    return std::nullopt;
}

void printFigure(const char* name) {
    returnFreeHeap();  // as the window does when it comes to rest
    if (const auto mb = rssAnonMegabytes()) std::printf("%s %.1f MB\n", name, *mb);
    std::fflush(stdout);
}

}  // namespace

void printMemoryFigures() {
    keepHeapCompact();  // as the game program does
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    GameSkinsSettings skins = ClientContext::builtInGameSkins();
    skins.skins.at(0).gameData.gameMode = GameMode::Offline;
    skins.skins.at(0).gameData.useLogs = false;
    MemoryPreferenceStore store;
    RecordingLogger logger;
    AssumedNetwork network;
    SilentAudio audio;
    ClientContext context(ClientServices{.preferences = store,
                                         .logger = logger,
                                         .network = network,
                                         .audio = audio,
                                         .randomSeed = 11,
                                         .displaySize = Vec2{1280, 720},
                                         .gameSkins = skins});
    context.GameManager.Awake();
    VirtualClock clock{context.scheduler};
    SceneTree tree;
    GameArt art;
    InterfacePictures pictures{art};
    {
        SoftwareRenderer renderer(1280, 720, pictures, FontLocator::fromEnvironment());
        SceneSwitcher scenes(SceneSwitcherServices{.context = context, .tree = tree, .onQuit = {}});
        scenes.open(WindowScene::Boot);
        const MenuScriptRun signup = runMenuScript({.scenes = scenes, .tree = tree, .clock = clock},
                                                   parseMenuScript("signup:Robin").steps);
        if (signup.error || !renderer.ok()) {
            std::printf("memory_rss_anon error %s\n", signup.error ? signup.error->c_str() : "no renderer");
            return;
        }
        renderer.render(tree);
        printFigure("memory_rss_anon_menu");
        const auto failed = playMatchesFromMenu({context, scenes, tree, clock}, 20, [&](int match) {
            renderer.render(tree);
            logger.clear();  // a run's log lines are written out, not kept
            if (match == 1) printFigure("memory_rss_anon_after_1_match");
            // The pictures are made when first shown: by now every card face has been, so the last ten
            // matches show whether memory grows from match to match.
            if (match == 10) printFigure("memory_rss_anon_after_10_matches");
            if (match == 20) printFigure("memory_rss_anon_after_20_matches");
        });
        if (failed) std::printf("memory_rss_anon error %s\n", failed->c_str());
        tree.clear();
    }
}

}  // namespace gr::bench
