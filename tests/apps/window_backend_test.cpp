// The game window's menu on the run's backend, over the in-process backend: the sign-up from the login page
// to the main menu with the record's coins and the lobby's statistics and rank, the coins kept across a
// restart of the window, and a second window given the same account id on the same record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "apps/ginrummy/game/scene_switcher.h"
#include "apps/ginrummy/game/window_backend.h"
#include "backend/custom_id.h"
#include "backend/inproc/inproc_backend.h"
#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/test_client.h"
#include "ui/intro_screen_ui_controller.h"
#include "table/lobby/game_mode_screen.h"
#include "ui/ui_button.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr::test {
namespace {

// One window: its client, backend and scenes, over a preference store that outlives restarts.
struct Window {
    explicit Window(InProcessBackend& shared) : shared_(shared) { open(); }
    ~Window() { close(); }

    void open() {
        clock.emplace(client->scheduler);
        backendClient.emplace(shared_, client->scheduler);
        backend.emplace(*client, *backendClient, [this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        scenes.emplace(SceneSwitcherServices{.context = *client, .tree = tree, .backend = &*backend, .onQuit = {}});
        scenes->open(WindowScene::Menu);
    }
    void close() {
        scenes.reset();
        tree.clear();
        backend.reset();
        backendClient.reset();
        clock.reset();
    }
    // The program quit and started again over the same store.
    void restart() {
        close();
        client.start();
        open();
    }

    LumoUiFramework::IntroScreenUIController& menu() { return scenes->menu()->controller(); }
    IntroSceneEx& lobby() { return scenes->menu()->lobby(); }
    std::string text(Node* node) { return LumoUiFramework::IntroScreenUIController::textOf(node); }
    void advance(double s) { clock->advance(s); }
    void afterSplash() { advance(menu().splashScreenDisplayDuration + 1.5); }
    // The guest sign-up as a player goes through it: the window, the second avatar, the name.
    void signUp(const std::string& name) {
        menu().ShowGuestLoginWindow();
        advance(1.5);
        auto& avatar = menu().guestAvatars.at(1);
        menu().SelectAvatar(avatar.bgSprite, avatar.index);
        menu().SubmitUserName(name);
        advance(3.0);
    }

    testing::TestClient client;
    SceneTree tree;
    std::optional<VirtualClock> clock;
    std::optional<InProcessBackendClient> backendClient;
    std::optional<WindowBackend> backend;
    std::optional<SceneSwitcher> scenes;
    std::vector<std::string> opened;

  private:
    InProcessBackend& shared_;
};

class WindowBackendTest : public ::testing::Test {
  protected:
    WindowBackendTest() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    InProcessBackend shared;
};

TEST_F(WindowBackendTest, SignUpShowsTheRecordAndRankAndTheCoinsSurviveARestart) {
    Window w(shared);
    w.afterSplash();
    ASSERT_EQ(w.client->Game.uiScreen(), UIScreens::LoginScreen);
    w.menu().ChangeLanguage(LanguageCode::en);
    w.signUp("Robin");
    ASSERT_EQ(w.client->Game.uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_TRUE(w.backend->manager().loggedInToCurrentSession());
    EXPECT_EQ(w.text(w.menu().mainMenuProfileNameLabel), "Robin");
    EXPECT_EQ(w.text(w.menu().mainMenuCoinsLabel), "1000");
    EXPECT_EQ(w.text(w.lobby().mLeaderboardRankText), "#1");
    EXPECT_EQ(w.text(w.lobby().mGameWonText), "0");

    w.client->PlayerProfile.AddCoins(250);
    w.client->PlayerProfile.setGamesWon(2);
    w.advance(1.5);
    EXPECT_EQ(w.text(w.menu().mainMenuCoinsLabel), "1250");

    w.restart();
    w.afterSplash();
    w.advance(1.5);
    ASSERT_EQ(w.client->Game.uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_EQ(w.text(w.menu().mainMenuCoinsLabel), "1250");
    EXPECT_EQ(w.text(w.lobby().mGameWonText), "2");
    EXPECT_EQ(w.text(w.lobby().mLeaderboardRankText), "#1");

    // Another window given the same account id sees the same record.
    Window other(shared);
    other.client.store.setString(kCustomIdKey, w.client.store.getString(kCustomIdKey));
    other.client->PlayerPreference.setIsLoggedIn(true);
    other.client->PlayerPreference.setLoginType(LoginType::Guest);
    other.client->PlayerPreference.setPlayerName("Robin");
    other.restart();
    other.afterSplash();
    other.advance(1.5);
    ASSERT_EQ(other.client->Game.uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_EQ(other.client->PlayerProfile.playFabID, w.client->PlayerProfile.playFabID);
    EXPECT_EQ(other.text(other.menu().mainMenuCoinsLabel), "1250");
}

void shownButtons(Node& node, std::vector<Node*>& out) {
    if (!node.isActive()) return;
    if (node.getComponent<LumoUiFramework::UIButton>() != nullptr) out.push_back(&node);
    for (std::size_t i = 0; i < node.childCount(); ++i) shownButtons(node.child(i), out);
}

TEST_F(WindowBackendTest, AnInvitationsJoinReachesTheMenuAndOpensThePrivateTableWithTheCode) {
    Window w(shared);
    w.afterSplash();
    w.signUp("Robin");
    ASSERT_EQ(w.client->Game.uiScreen(), UIScreens::MainMenuScreen);
    // The push layer finds the menu through the registry; without it Join did nothing.
    LumoUiFramework::IntroScreenUIController* registered = w.client->GameManager.introScreenUIController;
    ASSERT_EQ(registered, &w.menu());
    w.client->GameConsts.PVT_ROOM_CODE = "4863";
    registered->onJoinPrivateRoom();
    w.advance(1.0);
    EXPECT_TRUE(w.menu().GetWindow(UIWindows::GameModeSelWindow)->IsActive());
    EXPECT_EQ(w.lobby().roomCodeInput().RoomCode(), "4863");
    // On its join page: the code pad and Join Room, not the new table's settings.
    const LobbyLayout& pages = w.scenes->menu()->lobbyLayout();
    ASSERT_NE(pages.modeScreen, nullptr);
    EXPECT_TRUE(pages.modeScreen->mJoinRoomUI->activeInHierarchy());
    EXPECT_FALSE(pages.modeScreen->mNormalPanel->activeInHierarchy());
    w.close();
    EXPECT_EQ(w.client->GameManager.introScreenUIController, nullptr) << "no menu, no registration";
}

// Signed in, the menu shows its online feature buttons in two rows under the lobby's play buttons: each
// shown button must take the taps at its own corners, or a tap meant for Online reaches Store.
TEST_F(WindowBackendTest, SignedInEveryShownMenuButtonTakesItsOwnTaps) {
    Window w(shared);
    w.afterSplash();
    w.menu().ChangeLanguage(LanguageCode::en);
    w.signUp("Robin");
    ASSERT_EQ(w.client->Game.uiScreen(), UIScreens::MainMenuScreen);
    ASSERT_TRUE(w.menu().storeButton->activeInHierarchy());
    // Back from another page the buttons pop in again, which sets their own scale.
    w.menu().ShowSettingsScreen();
    w.advance(1.5);
    w.menu().ShowScreen(UIScreens::MainMenuScreen, {}, false);
    w.advance(2.0);
    ASSERT_EQ(w.client->Game.uiScreen(), UIScreens::MainMenuScreen);
    std::vector<Node*> buttons;
    shownButtons(w.menu().GetScreen(UIScreens::MainMenuScreen)->node(), buttons);
    ASSERT_GE(buttons.size(), 14u) << "header, lobby and both feature rows";
    for (Node* button : buttons) {
        SCOPED_TRACE(button->name());
        const Rect r = button->worldBounds();
        for (Vec2 corner : {Vec2{r.x + 2, r.y + 2}, Vec2{r.x + r.width - 2, r.y + r.height - 2},
                            Vec2{r.x + 2, r.y + r.height - 2}, Vec2{r.x + r.width - 2, r.y + 2}}) {
            const Node* hit = w.tree.hitTest(corner);
            while (hit != nullptr && hit != button) hit = hit->parent();
            EXPECT_EQ(hit, button) << "at " << corner.x << "," << corner.y;
        }
    }
}

// Join Room by a tap opens the code pad: the join button's handler runs long after the lobby's layout was
// built and returned.
TEST_F(WindowBackendTest, JoinRoomByTapsOpensTheCodePad) {
    Window w(shared);
    w.afterSplash();
    w.menu().ChangeLanguage(LanguageCode::en);
    w.signUp("Robin");
    ASSERT_EQ(w.client->Game.uiScreen(), UIScreens::MainMenuScreen);
    auto tapShown = [&w](Node& parent, const char* name) {
        SCOPED_TRACE(name);
        Node* node = parent.findDescendant(name);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->activeInHierarchy());
        const Rect r = node->worldBounds();
        const Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
        ASSERT_EQ(w.tree.hitTest(at), node);
        w.tree.pointerDown(at);
        w.tree.pointerUp(at);
        w.advance(1.5);
    };
    // The window the stake window's choice opens (reaching it by taps needs a room service).
    w.menu().ShowWindow(UIWindows::PlayWithFrndsWindow);
    w.advance(1.5);
    ASSERT_TRUE(w.menu().GetWindow(UIWindows::PlayWithFrndsWindow)->IsActive());
    tapShown(w.menu().GetWindow(UIWindows::PlayWithFrndsWindow)->node(), "JoinRoomButton");
    EXPECT_TRUE(w.menu().GetWindow(UIWindows::GameModeSelWindow)->IsActive());
    EXPECT_EQ(w.scenes->menu()->lobbyLayout().modeScreen->mPVTmode, PvtTableMode::Join);
}

TEST_F(WindowBackendTest, ASuspendedGameShowsTheRedirectOnceTheBackendIsReady) {
    server::backend::TitleData data = server::backend::defaultTitleData();
    data.values["gameredirectconfig_2021"] = R"({"android":{"suspended":true,"targetapp":"org.example.next"}})";
    data.values["photongameversion"] = "99";
    InProcessBackend suspended(data);
    Window w(suspended);
    w.client->PlayerPreference.setIsLoggedIn(true);
    w.client->PlayerPreference.setLoginType(LoginType::Guest);
    w.afterSplash();
    w.advance(1.0);
    EXPECT_TRUE(w.backend->redirect().showingRedirectDilaog);
    ASSERT_TRUE(w.scenes->menu()->dialogBox().showingDialog());
    // The version gate asked too; its dialog waits behind the redirect.
    EXPECT_TRUE(w.client.logger.contains("Update Game Version: 99"));
}

}  // namespace
}  // namespace gr::test
