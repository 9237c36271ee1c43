// A whole run of the game's scenes under LeakSanitizer (this program alone is linked with it): the boot page,
// the first start's sign-up, the main menu, six offline matches with a frame drawn after each, and the way
// back to the menu. The run leaks nothing at exit, and the heap does not grow from match to match once the
// caches are warm.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "apps/ginrummy/game/interface_pictures.h"
#include "apps/ginrummy/game/match_run.h"
#include "apps/ginrummy/game/menu_script.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/software_renderer.h"
#include "tests/app/test_client.h"
#include "ui/art/game_art.h"

// The sanitizer runtime's count of the bytes allocated and not yet freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

namespace gr::test {
namespace {

constexpr int kMatches = 6;
constexpr int kWarmMatches = 2;
// Room for what a long run keeps by design (the log's lines, the store's values): far below a leak of the
// tables, their cards or their pictures, which cost megabytes a match.
constexpr std::size_t kGrowthAllowed = 256 * 1024;

TEST(WholeRunLeaks, SixMatchesFromTheMenuLeakNothingAndDoNotGrow) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::size_t warm = 0, last = 0;
    {
        gr::testing::TestClient client{gr::testing::skinsWith(GameMode::Offline)};
        SceneTree tree;
        VirtualClock clock{client->scheduler};
        GameArt art;
        InterfacePictures pictures{art};
        std::optional<SceneSwitcher> scenes;
        scenes.emplace(SceneSwitcherServices{.context = *client, .tree = tree, .onQuit = {}});
        scenes->open(WindowScene::Boot);
        SoftwareRenderer renderer(1280, 720, pictures, FontLocator::fromEnvironment());
        ASSERT_TRUE(renderer.ok()) << renderer.error();
        const MenuScriptRun signup = runMenuScript({.scenes = *scenes, .tree = tree, .clock = clock},
                                                   parseMenuScript("signup:Robin").steps);
        ASSERT_FALSE(signup.error) << *signup.error;
        renderer.render(tree);
        // Every picture of the game drawn once, so the first time a card face shows is not counted as growth.
        Node& allArt = tree.addLayer("Warm", -1);
        for (const std::string& name : GameArt::allNames()) {
            Node& n = allArt.createChild(name);
            n.setSize({10, 10});
            n.setContent(PictureContent{name, "", Color::white()});
        }
        renderer.render(tree);
        tree.removeLayer("Warm");

        const auto failed = playMatchesFromMenu({*client, *scenes, tree, clock}, kMatches, [&](int match) {
            // As many frames as the window draws in a few seconds, so its text cache lets go of the last
            // match's words as it does there.
            // As many frames as the window draws in a few seconds, so its text cache lets go of the last
            // match's words as it does there.
            for (std::uint64_t i = 0; i <= SceneRenderer::kTextKeepFrames; ++i) renderer.render(tree);
            renderer.render(tree);
            // The test's logger keeps every line; the program's writes them out.
            client.logger.clear();
            if (match == kWarmMatches) warm = __sanitizer_get_current_allocated_bytes();
            if (match == kMatches) last = __sanitizer_get_current_allocated_bytes();
        });
        ASSERT_FALSE(failed) << *failed;
        // Back to the menu, as the result screen's quit does.
        scenes->LoadScene(std::string(Game::INTROSCENENAME), LoadSceneMode::Single);
        clock.advance(3);
        EXPECT_EQ(scenes->current(), WindowScene::Menu);
        renderer.render(tree);
        scenes.reset();
        tree.clear();
    }
    ASSERT_GT(warm, 0u);
    EXPECT_LE(last, warm + kGrowthAllowed) << "the heap grew by " << (last - warm) / 1024 << " KiB over "
                                           << kMatches - kWarmMatches << " matches";
    // LeakSanitizer checks the rest when the program ends.
}

}  // namespace
}  // namespace gr::test
