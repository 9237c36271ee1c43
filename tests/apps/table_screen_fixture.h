// The game program's table screen for tests: one offline client on the virtual clock with the game art
// behind the interface's picture names, and a software renderer of 1280 x 720 pixels for screenshot checks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "apps/ginrummy/game/interface_pictures.h"
#include "apps/ginrummy/game/menu_script.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "apps/ginrummy/game/table_screen.h"
#include "apps/ginrummy/game/table_script.h"
#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/software_renderer.h"
#include "tests/app/test_client.h"
#include "ui/art/game_art.h"

namespace gr::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline Rgb pixelOf(const Image& image, Vec2 at) {
    const int x = std::clamp(static_cast<int>(at.x), 0, image.width - 1);
    const int y = std::clamp(static_cast<int>(at.y), 0, image.height - 1);
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) *
        4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

inline int brightness(Rgb p) {
    return (p.r + p.g + p.b) / 3;
}

class TableScreenTest : public ::testing::Test {
protected:
    TableScreenTest() {
        // No display and no sound card in a test run.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        screen = std::make_unique<TableScreen>(
            TableScreenServices{.context = *client, .tree = tree, .onLeave = [this] { ++leaves; }});
        screen->start();
    }
    ~TableScreenTest() override {
        screen.reset();
        tree.clear();
    }

    void run(std::string_view steps) {
        const TableScriptParse parsed = parseTableScript(steps);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const auto failed = runTableScript(*screen, clock, parsed.steps);
        ASSERT_FALSE(failed.has_value()) << *failed;
    }

    // One frame of the tree; the renderer's fit maps canvas points to its pixels.
    const Image& render() {
        if (!renderer)
            renderer =
                std::make_unique<SoftwareRenderer>(1280, 720, pictures, FontLocator::fromEnvironment());
        EXPECT_TRUE(renderer->ok()) << renderer->error();
        renderer->render(tree);
        frame = renderer->image();
        return frame;
    }
    // The pixel showing a point of node, in the node's own units.
    Vec2 pixelAt(const Node& node, Vec2 local = {0, 0}) const {
        return renderer->fit().toWindow(node.localToWorld(local));
    }

    // Pixels near colour in the pixel box around centre.
    int countNear(Vec2 centre, Vec2 half, Rgb colour, int tolerance) const {
        int n = 0;
        for (int y = static_cast<int>(centre.y - half.y); y < static_cast<int>(centre.y + half.y); ++y)
            for (int x = static_cast<int>(centre.x - half.x); x < static_cast<int>(centre.x + half.x); ++x) {
                const Rgb p = pixelOf(frame, {static_cast<float>(x), static_cast<float>(y)});
                if (std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
                    std::abs(p.b - colour.b) <= tolerance)
                    ++n;
            }
        return n;
    }

    gr::testing::TestClient client{gr::testing::skinsWith(GameMode::Offline)};
    VirtualClock clock{client->scheduler};
    SceneTree tree;
    GameArt art;
    InterfacePictures pictures{art};
    int leaves = 0;
    std::unique_ptr<TableScreen> screen;
    std::unique_ptr<SoftwareRenderer> renderer;
    Image frame;
};

// The menu scene on the same renderer: the table the base opened goes and the menu takes the tree; runMenu
// plays a menu script (the README's screenshot steps) to its end.
class MenuSceneTest : public TableScreenTest {
protected:
    MenuSceneTest() {
        screen.reset();
        tree.clear();
        scenes = std::make_unique<SceneSwitcher>(
            SceneSwitcherServices{.context = *client, .tree = tree, .onQuit = {}});
        scenes->open(WindowScene::Menu);
    }
    ~MenuSceneTest() override {
        scenes.reset();
        tree.clear();
    }
    void runMenu(std::string_view steps) {
        const MenuScriptParse parsed = parseMenuScript(steps);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const MenuScriptRun r = runMenuScript(
            {.scenes = *scenes, .tree = tree, .clock = clock, .quitRequested = nullptr, .networkBusy = {}},
            parsed.steps);
        ASSERT_FALSE(r.error) << *r.error;
    }

    std::unique_ptr<SceneSwitcher> scenes;
};

}  // namespace gr::test
