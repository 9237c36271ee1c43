/*
 * Exercises the central Game object through a fresh client per test: screen changes, logging,
 * reachability, localized texts, orientation and starting values. Most tests change one piece of
 * the client's surroundings, such as the network, the language or the display size, and then ask
 * Game for the result. The recording logger serves as a second output, showing what was reported
 * along the way.
 */
#include "app/game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/app/test_client.h"

namespace gr {
namespace {

using testing::skinsWith;
using testing::TestClient;

TEST(GameUIState, KeepsThePreviousScreenAndAnnouncesTheNewOne) {
    TestClient client;
    Game& game = client->Game;
    EXPECT_EQ(game.uiScreen(), UIScreens::SplashScreen);
    std::vector<UIScreens> seen;
    auto sub = game.onUIStateChangedEvent.subscribe([&](UIScreens s) { seen.push_back(s); });
    game.SetUIState(UIScreens::MainMenuScreen);
    game.SetUIState(UIScreens::GameplayScreen);
    EXPECT_EQ(game.uiScreen(), UIScreens::GameplayScreen);
    EXPECT_EQ(game.prevUIScreen(), UIScreens::MainMenuScreen);
    // Setting the current screen again is not ignored: the previous screen becomes GameplayScreen
    // too, and subscribers hear a third event.
    game.SetUIState(UIScreens::GameplayScreen);
    EXPECT_EQ(game.prevUIScreen(), UIScreens::GameplayScreen);
    EXPECT_THAT(seen, ::testing::ElementsAre(UIScreens::MainMenuScreen, UIScreens::GameplayScreen,
                                             UIScreens::GameplayScreen));
    EXPECT_TRUE(client.logger.has("Game_SetUIState MainMenuScreen"));
}

TEST(GameLog, WritesWithThePrefixOnlyWhenTheSkinAsksForLogs) {
    TestClient quiet(skinsWith(GameMode::Online, /*useLogs=*/false));
    // Drops lines written while the client was being built, so the emptiness check below concerns
    // only Log().
    quiet.logger.clear();
    quiet->Game.Log("hello");
    EXPECT_TRUE(quiet.logger.lines().empty());

    TestClient loud(skinsWith(GameMode::Online, true));
    loud.logger.setEnabled(false);  // Game.Log switches the platform logger back on
    loud->Game.Log("hello", LogType::Warning, Color::rgb(0xff0000));
    EXPECT_TRUE(loud.logger.enabled());
    EXPECT_TRUE(loud.logger.has("Game_hello"));
}

TEST(GameNetwork, FollowsThePlatformReachability) {
    TestClient client;
    EXPECT_TRUE(client->Game.isConnectedToInternet());
    client.network.setReachable(false);
    EXPECT_FALSE(client->Game.isConnectedToInternet());
}

TEST(GameLocalization, LooksTheKeyUpByNameInTheCurrentLanguage) {
    TestClient client;
    EXPECT_EQ(client->Game.GetLocTxt(LKeys::NONET), "No Internet Connection");
    // setLanguage returns an error text on failure, so nullopt means the switch worked.
    ASSERT_EQ(client->localization.setLanguage("de"), std::nullopt);
    EXPECT_EQ(client->Game.GetLocTxt(LKeys::NONET), "Keine Internetverbindung");
}

// An absent size stands for a scene without a main camera.
struct PortraitCase {
    std::optional<Vec2> size;
    bool portrait;
    bool logsError;
};

TEST(GamePortrait, ComparesTheMainCameraAspect) {
    // Portrait means width divided by height is below 1: 999 by 1000 gives 0.999 and counts, while
    // a square does not. A missing size and a zero height have no usable ratio, so both answer
    // false and log the camera error.
    const PortraitCase cases[] = {
        {Vec2{720, 1280}, true, false}, {Vec2{1280, 720}, false, false}, {Vec2{1000, 1000}, false, false},
        {Vec2{999, 1000}, true, false}, {std::nullopt, false, true},     {Vec2{100, 0}, false, true},
    };
    for (const auto& c : cases) {
        TestClient client;
        client->displaySize = c.size;
        client.logger.clear();
        EXPECT_EQ(client->Game.isPortrait(), c.portrait);
        EXPECT_EQ(client.logger.has("Set at least one camera tag as main camera in every scene"),
                  c.logsError);
    }
}

TEST(GameDevice, IsNotAnIOSDevice) {
    TestClient client;
    EXPECT_EQ(client->Game.GetIOSVersion(), 0.0f);
    EXPECT_EQ(client->Game.GetIOSVersionEx(), 0.0f);
}

TEST(GameState, StartsFromTheDocumentedValues) {
    TestClient client;
    const Game& game = client->Game;
    // The version check treats this -1 as "not read yet" and stays silent on it.
    EXPECT_EQ(game.photonRemoteGameVersion, -1);
    EXPECT_EQ(game.admobPriority, -1);
    EXPECT_EQ(game.interstitialLaunchFrequncy, 1);
    EXPECT_FALSE(game.showInterstitialOnLaunch);
    EXPECT_EQ(game.curLevel, 0);
    EXPECT_EQ(game.prevLevel, 0);
}

}  // namespace
}  // namespace gr
