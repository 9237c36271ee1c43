// The menu scene signing in through the real backend client on the in-process backend: from the splash to
// the main menu on the setup-complete event, with the record's name and coins in the header and the news
// window filled from the title news.
#include <gtest/gtest.h>

#include "backend/backend_ports.h"
#include "backend/custom_id.h"
#include "backend/inproc/inproc_backend.h"
#include "tests/ui/ui_fixture.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/menu/intro_menu_layout.h"
#include "ui/menu/menu_services.h"
#include "ui/ui_window.h"

namespace gr::LumoUiFramework {
namespace {

// Runs the real menu pages, manager and in-process backend on the fixture's frames. Preferences,
// stored accounts and backend failures are set up before start(), because the sign-in of a
// returning player begins from the splash without further input.
class MenuSignInTest : public testing::UiTest {
  protected:
    MenuSignInTest() { dialogs = &makeDialogBox(); }
    // The pages hold subscriptions to the manager's events, so they go first.
    ~MenuSignInTest() override {
        // The manager is a member of this class and is destroyed before the inherited tree, so the
        // pages have to be cleared here while it still exists. The view is detached first, as it
        // was made from the menu's controller.
        manager.detachView();
        tree.clear();
    }

    // The order matters: the services must name the manager before the menu is built from them,
    // and the view needs the finished controller. The root is activated last, so that pages
    // starting up find the manager with its view attached.
    void start() {
        env.loggedInToCurrentSession = [this] { return manager.loggedInToCurrentSession(); };
        MenuServices services(*client);
        services.backend = &manager;
        Node& root = pageLayer.createChild("IntroScreenUIController");
        menu = BuildIntroMenu(root, env, services, dialogs);
        appDialogs = std::make_unique<DialogBoxDialogs>(*dialogs);
        manager.attachView(menuPlayFabView(*appDialogs, *menu.controller, env));
        root.setActive(true);
    }
    // Measured from the controller's own display time, so a changed splash duration does not break
    // the tests; the 1.5 s are for what follows the splash.
    void afterSplash() { advance(menu.controller->splashScreenDisplayDuration + 1.5); }
    PlayerPreference& prefs() { return client->PlayerPreference; }
    std::string text(Node* node) { return IntroScreenUIController::textOf(node); }
    // Goes the way a new player does, from the splash over the guest window to the submitted name.
    // The avatar taken is the one at position 2, which the stored account later shows as avatarUrl
    // "2".
    void signUp(const std::string& name) {
        afterSplash();
        menu.controller->ShowGuestLoginWindow();
        advance(1.5);
        UIGuestAvatar& avatar = menu.controller->guestAvatars.at(2);
        menu.controller->SelectAvatar(avatar.bgSprite, avatar.index);
        menu.controller->SubmitUserName(name);
        advance(2.0);
    }
    std::string dialogBody() { return text(dialogs->messageBox()->body); }

    // The backend, its client and the manager each keep working with the one before, so they are
    // declared in this order and destroyed in the reverse.
    InProcessBackend shared;
    InProcessBackendClient backendClient{shared, client->scheduler};
    PlayFabManager manager{*client, backendClient};
    DialogBox* dialogs = nullptr;
    std::unique_ptr<DialogBoxDialogs> appDialogs;
    IntroMenu menu;
};

// The header shows "Robin" while the account keeps the full "Robin Hood", so the shortening
// belongs to the display and must not reach the stored name.
TEST_F(MenuSignInTest, NewPlayerSignsUpAndReachesTheMainMenuWithTheBackendRecord) {
    start();
    signUp("Robin Hood");
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_TRUE(logged("OnPlayfabSetupComplete. Continue to game True"));
    EXPECT_TRUE(manager.loggedInToCurrentSession());
    EXPECT_EQ(text(menu.controller->mainMenuProfileNameLabel), "Robin");
    advance(1.5);
    EXPECT_EQ(text(menu.controller->mainMenuCoinsLabel), "1000");
    // The menu read the games-played count, found none and wrote "0".
    const auto stored = shared.service().login({client.store.getString(kCustomIdKey), false});
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->accountData.userData.at("gamesPlayed").value, "0");
    EXPECT_EQ(stored->accountData.accountInfo.displayName, "Robin Hood");
    EXPECT_EQ(stored->accountData.accountInfo.avatarUrl, "2");
}

// The account is made directly at the service under the custom id that the client's store already
// holds, so the later sign-in finds it. The starting 1000 coins and the added 340 give the 1340
// expected in the label and in the local preferences.
TEST_F(MenuSignInTest, ReturningPlayerSignsInFromTheSplashWithTheStoredType) {
    // An account made on an earlier run of this device, richer by then.
    const std::string customId = deviceCustomId(client.store);
    auto earlier = shared.service().login({customId, true});
    ASSERT_TRUE(earlier.ok());
    // The change needs the ticket of the login just made, and its request id only has to be one
    // this account has not used.
    ASSERT_TRUE(shared.service().changeCurrency(earlier->sessionTicket,
                                                {server::backend::CurrencyOperation::Add, "CN", 340, "seed-request-1"}));
    prefs().setIsLoggedIn(true);
    prefs().setLoginType(LoginType::Guest);
    prefs().setPlayerName("Marian");
    start();
    afterSplash();
    advance(1.0);
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    advance(1.5);
    EXPECT_EQ(text(menu.controller->mainMenuCoinsLabel), "1340");
    EXPECT_EQ(prefs().coins(), 1340);
}

// An earlier sign-in is what allows the menu to open without the backend. The setup event arrives
// with false, no dialog appears, and coin changes keep working on the preferences: 555 and 45 give
// 600.
TEST_F(MenuSignInTest, AnUnavailableBackendAfterAnEarlierSignInOpensTheMenuOnTheLocalRecord) {
    prefs().setIsLoggedIn(true);
    prefs().setLoginType(LoginType::Guest);
    prefs().setCoins(555);
    prefs().setPlayerName("Marian");
    prefs().setPlayerXP(640);
    backendClient.failure = InProcessFailure::ServiceUnavailable;
    start();
    afterSplash();
    advance(1.0);
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_TRUE(logged("OnPlayfabSetupComplete. Continue to game False"));
    EXPECT_EQ(text(menu.controller->mainMenuCoinsLabel), "555");
    // Name, experience and counters are the local record's too, not the empty backend values.
    EXPECT_EQ(text(menu.controller->mainMenuProfileNameLabel), "Marian");
    EXPECT_EQ(client->PlayerProfile.playerXP(), 640);
    client->PlayerProfile.AddCoins(45);
    EXPECT_EQ(prefs().coins(), 600);
    EXPECT_FALSE(dialogs->showingDialog());
}

// With no earlier sign-in there is no local record to go on with, so the same failure ends in a
// dialog. Its button leads back to the login page, and the device must not be marked as signed in.
TEST_F(MenuSignInTest, AnUnavailableBackendOnTheFirstSignUpExplainsAndReturnsToTheLoginPage) {
    backendClient.failure = InProcessFailure::ServiceUnavailable;
    start();
    signUp("Robin");
    ASSERT_TRUE(dialogs->showingDialog());
    EXPECT_EQ(dialogBody(), game().GetLocTxt(LKeys::CONNECTFAILED));
    dialogs->messageBox()->OnOkButton();
    advance(1.5);
    EXPECT_EQ(game().uiScreen(), UIScreens::LoginScreen);
    EXPECT_FALSE(prefs().isLoggedIn());
}

// With D as the splash duration, the screen is checked at D + 1.5 s, D + 3.5 s and D + 5.5 s. It
// is still the splash at the first two and the main menu at the third, so the splash's own time
// running out is not enough to leave it.
TEST_F(MenuSignInTest, ASlowBackendKeepsTheSplashUntilTheRecordHasArrived) {
    prefs().setIsLoggedIn(true);
    prefs().setLoginType(LoginType::Guest);
    backendClient.answerDelay = 3.0;
    start();
    afterSplash();
    EXPECT_EQ(game().uiScreen(), UIScreens::SplashScreen);
    EXPECT_EQ(text(menu.controller->splashScreenStatusLabel), game().GetLocTxt(LKeys::LOGGINGIN) + "...");
    advance(2.0);
    EXPECT_EQ(game().uiScreen(), UIScreens::SplashScreen);
    advance(2.0);
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
}

TEST_F(MenuSignInTest, NewsWindowShowsTheNewestTitleNews) {
    start();
    signUp("Robin");
    ASSERT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    menu.controller->ShowTitleNewsWindow();
    advance(1.0);
    const auto news = server::backend::defaultTitleData().news;
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(news.empty());
    EXPECT_EQ(text(menu.controller->titleNewsTitleText), news.front().title);
    EXPECT_EQ(text(menu.controller->titleNewsBodyText), news.front().body);
}

}  // namespace
}  // namespace gr::LumoUiFramework
