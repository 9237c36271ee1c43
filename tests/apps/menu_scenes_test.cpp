// The game window's menu path: the boot page, typed text from the window's input router reaching the
// focused text field, a whole start from the menu (guest sign-up with a typed name, the main menu, offline
// play, the table) and back to the menu through the pause screen's quit, each scene torn down when it is
// left, and the menu's header coin and store links as the program wires them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "apps/ginrummy/game/scene_input.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/input_router.h"
#include "tests/app/test_client.h"
#include "ui/dialog.h"
#include "ui/ui_flash_animation.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr::test {
namespace {

SDL_Event typed(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    text.copy(e.text.text, sizeof(e.text.text) - 1);
    return e;
}
SDL_Event keyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

struct RecordingOpener final : public LumoUiFramework::UrlOpener {
    std::vector<std::string> opened;
    bool OpenURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

class MenuScenesTest : public ::testing::Test {
protected:
    MenuScenesTest() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        scenes.emplace(SceneSwitcherServices{
            .context = *client, .tree = tree, .urlOpener = &links, .onQuit = [this] { ++quits; }});
        keys.emplace(router, *scenes, client->scheduler);
        scenes->open(WindowScene::Menu);
    }
    ~MenuScenesTest() override {
        keys.reset();
        scenes.reset();
        tree.clear();
    }

    MenuScreen& menu() {
        EXPECT_NE(scenes->menu(), nullptr);
        return *scenes->menu();
    }
    LumoUiFramework::IntroScreenUIController& controller() { return menu().controller(); }
    std::string guestField() {
        const TextContent* t = controller().guestNameInputField->text();
        return t != nullptr ? t->text : std::string();
    }
    // Past the splash and the page animations.
    void afterSplash() { clock.advance(controller().splashScreenDisplayDuration + 1.5); }
    void type(const std::string& text) { router.handle(typed(text)); }
    void press(SDL_Keycode key) { router.handle(keyDown(key)); }
    static Vec2 middle(const Node& node) {
        const Rect r = node.worldBounds();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // A tap at the middle of the node, as the pointer gives it.
    void tap(const Node& node) {
        const Vec2 at = middle(node);
        tree.pointerDown(at);
        tree.pointerUp(at);
    }
    UIScreens screen() { return client->Game.uiScreen(); }
    void signUp() {
        afterSplash();
        type("Robin");
        press(SDLK_RETURN);
        clock.advance(2.0);
        ASSERT_EQ(screen(), UIScreens::MainMenuScreen);
    }

    gr::testing::TestClient client{gr::testing::skinsWith(GameMode::Offline)};
    RecordingOpener links;
    SceneTree tree;
    VirtualClock clock{client->scheduler};
    InputRouter router{tree, {1280, 720}};
    std::optional<SceneSwitcher> scenes;
    std::optional<SceneInput> keys;
    int quits = 0;
};

TEST_F(MenuScenesTest, TypedTextReachesTheShownFieldOnlyWhileItTakesText) {
    // During the splash no field is shown: the text input is off and typing goes nowhere.
    clock.advance(0.5);
    EXPECT_FALSE(router.textInput());
    EXPECT_FALSE(router.handle(typed("x")));

    afterSplash();
    ASSERT_TRUE(controller().guestNameInputField->activeInHierarchy()) << "the first start asks for a name";
    EXPECT_TRUE(router.textInput());
    type("Rob");
    type("in");
    press(SDLK_BACKSPACE);
    type("\xC3\xA9");  // one two-byte character
    EXPECT_EQ(guestField(), "Robi\xC3\xA9");
    press(SDLK_BACKSPACE);
    EXPECT_EQ(guestField(), "Robi") << "Backspace takes the whole character";

    // Enter on an empty name: the alert is in front, and typing does not reach the field behind it.
    for (int i = 0; i < 4; ++i) press(SDLK_BACKSPACE);
    ASSERT_EQ(guestField(), "");
    press(SDLK_RETURN);
    clock.advance(1.0);
    ASSERT_TRUE(menu().dialogBox().showingDialog());
    type("zz");
    EXPECT_EQ(guestField(), "");
    clock.advance(0.1);
    EXPECT_FALSE(router.textInput());
    // The back key closes the alert; the field takes text again.
    scenes->onBackKey();
    clock.advance(1.5);
    ASSERT_FALSE(menu().dialogBox().showingDialog());
    EXPECT_TRUE(router.textInput());
    type("Ann");
    EXPECT_EQ(guestField(), "Ann");
}

TEST_F(MenuScenesTest, GuestSignUpPlaysOfflineAndThePauseScreensQuitReturnsToTheMenu) {
    afterSplash();
    type("Robin");
    press(SDLK_RETURN);
    clock.advance(2.0);
    EXPECT_EQ(client->PlayerProfile.playerName(), "Robin");
    EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
    EXPECT_FALSE(router.textInput()) << "no field is shown on the main menu";

    // Offline play from the lobby's button: the table replaces the menu on the next frame.
    Node* offline = menu().lobbyLayout().lobbyPanel->findDescendant("PlayOfflineButton");
    ASSERT_NE(offline, nullptr);
    ASSERT_EQ(tree.hitTest(middle(*offline)), offline);
    const LifetimeWatch menuAlive = controller().lifetime().watch();
    tap(*offline);
    clock.advance(0.5);
    ASSERT_EQ(scenes->current(), WindowScene::Table);
    EXPECT_FALSE(menuAlive.alive());
    EXPECT_EQ(scenes->menu(), nullptr);
    EXPECT_EQ(tree.layer(kMenuLayer), nullptr);
    EXPECT_EQ(tree.layer(kMenuDialogLayer), nullptr);
    ASSERT_NE(tree.layer(kTableLayer), nullptr);
    EXPECT_EQ(client->GameConsts.PLAY_MODE, PlayMode::Offline);

    // The deal, then the back key pauses and the pause screen's quit, once confirmed, leaves the table.
    clock.advance(6.0);
    TableScreen& table = *scenes->table();
    const LifetimeWatch hudAlive = table.hud().lifetime().watch();
    scenes->onBackKey();
    clock.advance(1.0);
    ASSERT_EQ(screen(), UIScreens::PauseScreen);
    table.hud().QuitGame();
    clock.advance(0.6);
    ASSERT_TRUE(table.dialogBox().messageBox()->showingDialog);
    table.dialogBox().messageBox()->OnYesButton();
    clock.advance(2.0);
    ASSERT_EQ(scenes->current(), WindowScene::Menu);
    EXPECT_FALSE(hudAlive.alive());
    EXPECT_EQ(scenes->table(), nullptr);
    EXPECT_EQ(tree.layer(kTableLayer), nullptr);
    EXPECT_EQ(tree.layer(kHudLayer), nullptr);
    EXPECT_EQ(tree.layer(kDialogLayer), nullptr);
    EXPECT_EQ(quits, 0) << "leaving the table does not end the game";

    // The stored name takes the next start straight to the main menu.
    afterSplash();
    EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
    EXPECT_EQ(scenes->scenesBuilt(), 3);
}

TEST_F(MenuScenesTest, EveryButtonOfTheMainMenuTakesItsOwnTaps) {
    afterSplash();
    type("Robin");
    press(SDLK_RETURN);
    clock.advance(2.0);
    Node& mainMenu = controller().GetScreen(UIScreens::MainMenuScreen)->node();
    // The lobby's buttons stand where the menu's Play button and its neighbours were: none may cover
    // another, or a tap would reach the wrong one.
    for (const char* name : {"PlayOfflineButton", "PlayOnlineButton", "PlayWithFriendsButton",
                             "FreeCoinsButton", "SpinAndWinButton"}) {
        SCOPED_TRACE(name);
        Node* button = mainMenu.findDescendant(name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->activeInHierarchy());
        const Rect r = button->worldBounds();
        for (Vec2 corner : {Vec2{r.x + 2, r.y + 2}, Vec2{r.x + r.width - 2, r.y + r.height - 2},
                            Vec2{r.x + 2, r.y + r.height - 2}, Vec2{r.x + r.width - 2, r.y + 2}}) {
            const Node* hit = tree.hitTest(corner);
            while (hit != nullptr && hit != button) hit = hit->parent();
            EXPECT_EQ(hit, button) << "at " << corner.x << "," << corner.y;
        }
    }
}

TEST_F(MenuScenesTest, BackKeyOnTheMainMenuAsksToQuitAndYesEndsTheGame) {
    afterSplash();
    type("Robin");
    press(SDLK_RETURN);
    clock.advance(2.0);
    ASSERT_EQ(screen(), UIScreens::MainMenuScreen);
    scenes->onBackKey();
    clock.advance(1.0);
    LumoUiFramework::Dialog& box = *menu().dialogBox().messageBox();
    ASSERT_TRUE(box.showingDialog);
    EXPECT_EQ(quits, 0);
    box.OnYesButton();
    clock.advance(1.5);
    EXPECT_EQ(quits, 1);
}

// The window opens on the boot page, which gives way to the menu's splash after its delay.
TEST_F(MenuScenesTest, TheBootPageLoadsTheMenuAfterItsDelay) {
    scenes->open(WindowScene::Boot);
    ASSERT_NE(scenes->boot(), nullptr);
    EXPECT_EQ(scenes->menu(), nullptr);
    ASSERT_NE(tree.layer(kBootLayer), nullptr);
    EXPECT_EQ(tree.layer(kMenuLayer), nullptr);
    ASSERT_NE(scenes->boot()->title().text(), nullptr);
    EXPECT_EQ(scenes->boot()->title().text()->text, client->currentGameData().gameTitle);
    const double delay = scenes->boot()->boot().loadDelay;
    clock.advance(delay - 0.1);
    EXPECT_EQ(scenes->current(), WindowScene::Boot);
    scenes->onBackKey();  // nothing to go back to
    clock.advance(0.2);
    ASSERT_EQ(scenes->current(), WindowScene::Menu);
    EXPECT_EQ(scenes->boot(), nullptr);
    EXPECT_EQ(tree.layer(kBootLayer), nullptr);
    EXPECT_EQ(screen(), UIScreens::SplashScreen) << "a first start goes on to the splash";
    EXPECT_EQ(quits, 0);
}

// Back from a table the menu re-enters on its main menu at once, as with a signed-in session; the online
// windows still need a real session.
TEST_F(MenuScenesTest, ComingBackFromATableGoesStraightToTheMainMenu) {
    signUp();
    Node* offline = menu().lobbyLayout().lobbyPanel->findDescendant("PlayOfflineButton");
    ASSERT_NE(offline, nullptr);
    tap(*offline);
    clock.advance(6.0);
    ASSERT_EQ(scenes->current(), WindowScene::Table);
    scenes->table()->hud().QuitGame();
    clock.advance(0.6);
    scenes->table()->dialogBox().messageBox()->OnYesButton();
    std::vector<UIScreens> seen;
    for (int i = 0; i < 100 && scenes->current() != WindowScene::Menu; ++i) clock.advance(0.02);
    ASSERT_EQ(scenes->current(), WindowScene::Menu);
    for (int i = 0; i < 75; ++i) {
        seen.push_back(screen());
        clock.advance(0.02);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), UIScreens::SplashScreen), 0) << "no splash again";
    EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
    EXPECT_TRUE(controller().mainMenuCoinsLabel->activeInHierarchy());

    controller().ShowLeaderboardWindow();
    clock.advance(1.0);
    EXPECT_FALSE(controller().GetWindow(UIWindows::LeaderboardWindow)->IsActive());
    EXPECT_TRUE(menu().dialogBox().showingDialog()) << "the online gate refuses without a session";
}

TEST_F(MenuScenesTest, ABalanceChangePlaysTheHeaderCoinOnce) {
    signUp();
    clock.advance(10.0);
    LumoUiFramework::FlashPlayer* coin = controller().chipsAnimation;
    ASSERT_NE(coin, nullptr);
    ASSERT_NE(coin->node().parent(), nullptr);
    EXPECT_EQ(coin->node().parent()->name(), "CoinIcon") << "on the header's coin";
    EXPECT_FALSE(coin->isPlaying());
    std::vector<std::string> played;
    auto done = coin->onSequenceComplete.subscribe([&](const std::string& name) { played.push_back(name); });
    const int coins = client->PlayerProfile.totalCoins();

    client->PlayerPreference.setCoins(coins + 250);
    EXPECT_EQ(coin->sequenceName(), "com_coin_add");
    EXPECT_TRUE(coin->isPlaying());
    EXPECT_FALSE(coin->isLooping());
    clock.advance(3.0);
    EXPECT_FALSE(coin->isPlaying());
    EXPECT_EQ(played, std::vector<std::string>{"com_coin_add"});

    client->PlayerPreference.setCoins(coins + 100);
    EXPECT_EQ(coin->sequenceName(), "com_coin_deduct");
    clock.advance(3.0);
    EXPECT_EQ(played, (std::vector<std::string>{"com_coin_add", "com_coin_deduct"}));
    EXPECT_EQ(controller().mainMenuCoinsLabel->text()->text, std::to_string(coins + 100));
}

// The rate and developer links open under the store address of the build settings.
TEST_F(MenuScenesTest, RateNowAndTheDeveloperPageOpenTheStoreAddresses) {
    signUp();
    const GameData& data = client->currentGameData();
    ASSERT_FALSE(client->storeHost().empty());
    controller().ShowSettingsScreen();
    clock.advance(1.5);
    Node* rate = controller().GetScreen(UIScreens::SettingsScreen)->node().findDescendant("RateButton");
    ASSERT_NE(rate, nullptr);
    ASSERT_EQ(tree.hitTest(middle(*rate)), rate);
    tap(*rate);
    clock.advance(0.5);
    EXPECT_EQ(links.opened, std::vector<std::string>{client->storeHost() +
                                                     "/store/apps/details?id=" + data.bundleIdentifier});
    EXPECT_TRUE(client->PlayerPreference.didRate());
    controller().ShowMoreGamesWindow();
    ASSERT_EQ(links.opened.size(), 2u);
    EXPECT_EQ(links.opened[1], client->storeHost() + "/store/apps/dev?id=" + data.androidDeveloperID);
}

TEST_F(MenuScenesTest, UnknownSceneIsIgnoredAndTheLastRequestBeforeTheFrameWins) {
    scenes->LoadScene(std::string("NoSuchScene"), LoadSceneMode::Single);
    EXPECT_FALSE(scenes->pending().has_value());
    scenes->LoadScene(std::string_view(Game::GAMESCENENAME), false);
    scenes->LoadScene(std::string_view(Game::GAMESCENEHUDNAME), true);
    scenes->LoadScene(std::string_view(Game::INTROSCENENAME), false);
    EXPECT_EQ(scenes->pending(), WindowScene::Menu);
    EXPECT_NE(scenes->menu(), nullptr) << "the scene that asked stays until the next frame";
    clock.advance(0.05);
    EXPECT_EQ(scenes->current(), WindowScene::Menu);
    EXPECT_EQ(scenes->table(), nullptr);
    EXPECT_EQ(scenes->scenesBuilt(), 2) << "the menu was built again, the table never";
}

}  // namespace
}  // namespace gr::test
