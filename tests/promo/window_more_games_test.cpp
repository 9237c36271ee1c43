// The game window's More Games page and house ad against the server in this process, over real HTTP.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/ginrummy/game/menu_script.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "apps/ginrummy/game/window_promo.h"
#include "platform/clock.h"
#include "platform/curl/curl_http_client.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/sdl_picture_decoder.h"
#include "promo/more_games_views.h"
#include "promo_fakes.h"
#include "server/net/server_app.h"
#include "tests/app/test_client.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/ui_button.h"
#include "ui/ui_window.h"

namespace gr {
namespace {

namespace fs = std::filesystem;

using LumoUiFramework::UIWindow;

// Runs the real HTTP client, picture decoder and embedded server together, with only the clock
// virtual and the opened links recorded. The server starts in the constructor because openMenu
// needs its port, and each test gets a scratch folder for the icon cache.
class WindowPromoTest : public ::testing::Test {
protected:
    WindowPromoTest() {
        EXPECT_EQ(server.start(), std::nullopt);
        folder = testing_promo::makeScratchFolder("gr-window-promo");
    }
    ~WindowPromoTest() override {
        // Teardown goes from user to used. The scenes hold pointers to the tree and to promo, so
        // they go first, and promo goes while the client, HTTP client, decoder and pictures it was
        // built on are still alive. The folder is deleted last, when nothing is left to write to
        // it.
        scenes.reset();
        tree.clear();
        promo.reset();
        fs::remove_all(folder);
    }

    // Kept out of the constructor so that a test can change the client first, as the launch count
    // test does. Promo has to be built before the scenes, which take its address.
    void openMenu() {
        promo.emplace(*client, http, decoder, pictures,
                      WindowPromoSettings{.serverBase = "http://127.0.0.1:" + std::to_string(server.port()),
                                          .dataFolder = folder});
        scenes = std::make_unique<SceneSwitcher>(SceneSwitcherServices{
            .context = *client, .tree = tree, .urlOpener = &links, .onQuit = {}, .promo = &*promo});
        scenes->open(WindowScene::Menu);
    }
    // Returns nothing on success and otherwise the error text. A script that does not parse is
    // refused before any of its steps run.
    std::optional<std::string> run(std::string_view steps) {
        const MenuScriptParse parsed = parseMenuScript(steps);
        if (!parsed.ok()) return parsed.error;
        // Replies arrive over a real connection while the clock is virtual, so the runner is also
        // given a way to ask whether promo still has work under way.
        return runMenuScript({.scenes = *scenes,
                              .tree = tree,
                              .clock = clock,
                              .quitRequested = nullptr,
                              .networkBusy = [this] { return promo->busy(); }},
                             parsed.steps)
            .error;
    }
    // Gives null when the window does not exist or has no such panel. The menu must be open
    // already, as the scenes are used without a check.
    UIMoreGamesPanel* panel() {
        UIWindow* w = scenes->menu()->controller().GetWindow(UIWindows::MoreGamesWindow);
        return w == nullptr ? nullptr : w->node().getComponent<UIMoreGamesPanel>();
    }

    server::net::EmbeddedServer server;
    // Declared before the clock and the HTTP client because both are built on its scheduler.
    gr::testing::TestClient client;
    SceneTree tree;
    VirtualClock clock{client->scheduler};
    CurlHttpClient http{client->scheduler};
    SdlPictureDecoder decoder;
    PromoPictures pictures;
    LumoUiFramework::testing::RecordingLinks links;
    fs::path folder;
    std::optional<WindowPromo> promo;
    std::unique_ptr<SceneSwitcher> scenes;
};

TEST_F(WindowPromoTest, MoreGamesButtonShowsTheServedGamesSortedWithTheirIcons) {
    openMenu();
    ASSERT_EQ(run("signup:Robin,tap:MoreGamesButton,wait:1"), std::nullopt);
    UIMoreGamesPanel* p = panel();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->node().activeInHierarchy());
    // The remote settings put these two first; the rest follow in the list's order.
    EXPECT_EQ(p->shown(), (std::vector<std::string>{"org.ginrummy.hearts", "org.ginrummy.spades",
                                                    "org.ginrummy.solitaire", "org.ginrummy.crazyeights",
                                                    "org.ginrummy.cribbage"}));
    Node* hearts = p->grid->findDescendant("Game_org.ginrummy.hearts");
    ASSERT_NE(hearts, nullptr);
    // Looking the picture up by the node's own handle shows that the served icon was decoded and
    // attached to this game.
    const Image* icon = pictures.picture(hearts->picture()->picture);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 160);
    // The icons were kept as files, one per game, inside the cache folder.
    std::size_t files = 0;
    // Adds one for each regular file and nothing for other entries. If the cache folder was never
    // made, the iterator throws and the test fails here.
    for (const auto& entry : fs::directory_iterator(folder / "MoreGames")) files += entry.is_regular_file();
    EXPECT_EQ(files, 5u);
    // The click goes to the recorder, so no browser opens and the address can be compared.
    hearts->getComponent<LumoUiFramework::UIButton>()->TriggerClick();
    EXPECT_EQ(links.opened, (std::vector<std::string>{"https://ginrummy.example.org/get/hearts"}));
}

TEST_F(WindowPromoTest, TheSeventhLaunchShowsTheServedHouseAd) {
    // Set before the menu opens, so that the whole session already sees the seventh launch.
    client->PlayerPreference.setLaunchCount(7);
    openMenu();
    ASSERT_EQ(run("signup:Robin,housead,wait:1"), std::nullopt);
    UIWindow* w = scenes->menu()->controller().GetWindow(UIWindows::PebbleAdsWindow);
    ASSERT_NE(w, nullptr);
    // Finding the window is not enough, it must also be the active one.
    EXPECT_TRUE(w->IsActive());
    EXPECT_TRUE(client.logger.has("Game_Fetch Ad Data Complete"));
}

}  // namespace
}  // namespace gr
