// The HUD's pages and ways out: start on the gameplay screen, the back key on the gameplay, pause and
// result screens and over windows and dialogs, the pause screen's sound switches, quitting from the pause
// screen and from the result screen, and the way back to the menu.
#include <gtest/gtest.h>

#include "tests/table/hud/hud_fixture.h"
#include "ui/ui_window.h"

namespace gr::test {
namespace {

using Loads = std::vector<std::pair<std::string, LoadSceneMode>>;

// Walks through the HUD's navigation: which screen is open, what the back key does in each state,
// and how each way of leaving ends. A tap or key call on the controller starts a transition,
// advance() lets fades and delayed steps finish, and then the recorded scene loads, session calls
// and interstitial count show what happened. Dialog answers are given by calling the dialog's own
// yes and no handlers. The order of the steps matters on the exits, so several tests stop the
// clock between them.
TEST_F(HudTest, StartsOnTheGameplayScreenRegisteredWithTheBalanceShown) {
    ctx().PlayerPreference.setCoins(1234);
    start();
    EXPECT_TRUE(screenOpen(UIScreens::GameplayScreen));
    EXPECT_EQ(ctx().Game.uiScreen(), UIScreens::GameplayScreen);
    EXPECT_EQ(ctx().GameManager.gameSceneUIController, hud);
    EXPECT_EQ(label(hud->gamePlayScreenCoinsLabel), "1234");
    // Destroying the HUD must clear the game manager's pointer to it, or that pointer would dangle
    // after a scene change.
    root->destroy();
    EXPECT_EQ(ctx().GameManager.gameSceneUIController, nullptr);
}

TEST_F(HudTest, TheDealAfterTheInvitePanelBringsTheGameplayScreenBack) {
    start();
    bool shown = false;
    hud->showScreen(UIScreens::InvitePanel, [&] { shown = true; });
    advance(1.0);
    // The callback must have run before the panel is hidden, so that the test starts from a
    // finished transition.
    ASSERT_TRUE(shown);
    ASSERT_TRUE(screenOpen(UIScreens::InvitePanel));
    EXPECT_FALSE(screenOpen(UIScreens::GameplayScreen));
    hud->hideInvitePanel();
    advance(1.0);
    EXPECT_FALSE(screenOpen(UIScreens::InvitePanel));
    EXPECT_TRUE(screenOpen(UIScreens::GameplayScreen)) << "the creator's header and buttons come back";
    EXPECT_EQ(ctx().Game.uiScreen(), UIScreens::GameplayScreen);
}

// The same key toggles: the second press finds the pause screen open and resumes rather than
// asking to quit.
TEST_F(HudTest, BackOnTheGameplayScreenPausesAndAgainResumes) {
    start();
    hud->onBackKey();
    advance(1.0);
    EXPECT_TRUE(hud->gamePaused);
    EXPECT_TRUE(screenOpen(UIScreens::PauseScreen));
    EXPECT_FALSE(screenOpen(UIScreens::GameplayScreen));
    hud->onBackKey();
    advance(1.0);
    EXPECT_FALSE(hud->gamePaused);
    EXPECT_TRUE(screenOpen(UIScreens::GameplayScreen));
    EXPECT_FALSE(screenOpen(UIScreens::PauseScreen));
}

TEST_F(HudTest, BackOnTheResultScreenAsksToQuit) {
    start();
    hud->showScreen(UIScreens::GameOverScreen, {});
    advance(1.0);
    hud->onBackKey();
    ASSERT_TRUE(box->showingDialog());
    EXPECT_EQ(title(), LumoUiFramework::upperCaseText(loc(LKeys::ALERT)));
    EXPECT_EQ(body(), loc(LKeys::QUITCONFIRMATION));
    EXPECT_EQ(label(dialog().yesButtonText), loc(LKeys::QUIT));
    EXPECT_EQ(label(dialog().noButtonText), loc(LKeys::CANCEL));
    // Back again closes the question through its cancel path: the table stays.
    hud->onBackKey();
    advance(1.0);
    EXPECT_FALSE(box->showingDialog());
    EXPECT_TRUE(scenes.loads.empty());
    EXPECT_TRUE(session.calls.empty());
}

TEST_F(HudTest, QuittingFromTheResultScreenLeavesTheRoomAndLoadsTheMenu) {
    start();
    hud->showScreen(UIScreens::GameOverScreen, {});
    advance(1.0);
    hud->QuitButtonTap();
    dialog().OnYesButton();
    advance(1.0);
    // The session fake records its two similarly named disconnect calls separately. This exit uses
    // disconnectFormPhoton, while the pause screen's quit uses DisconnectFromPhoton.
    EXPECT_EQ(session.calls, std::vector<std::string>{"disconnectFormPhoton"});
    EXPECT_EQ(scenes.loads, (Loads{{"IntroScene", LoadSceneMode::Single}}));
    EXPECT_TRUE(box->showingLoadingScreen());
    EXPECT_EQ(label(dialog().loadingText), loc(LKeys::PLEASEWAIT));
    EXPECT_EQ(ads.interstitials, 1);  // asked for 0.3 s after the answer
}

TEST_F(HudTest, ThePauseScreensQuitAsksFirstAndLeavesAfterThePauseScreenHides) {
    start();
    hud->TogglePauseScreen();
    advance(1.0);
    hud->QuitGame();
    EXPECT_EQ(title(), LumoUiFramework::upperCaseText(loc(LKeys::QUIT)));
    // Refusing comes first, to show that the question alone has no effect and can be asked again.
    dialog().OnNoButton();
    advance(1.0);
    EXPECT_TRUE(scenes.loads.empty());
    EXPECT_EQ(ads.interstitials, 0);

    hud->QuitGame();
    dialog().OnYesButton();
    // At 0.45 s the yes has been delivered but the pause screen is still closing, so nothing may
    // be loaded yet. The further 0.4 s lets it finish and the menu load.
    advance(0.45);  // the answer comes after the dialog's fade
    EXPECT_TRUE(scenes.loads.empty()) << "the pause screen closes first";
    advance(0.4);
    EXPECT_FALSE(screenOpen(UIScreens::PauseScreen));
    EXPECT_EQ(session.calls, std::vector<std::string>{"DisconnectFromPhoton"});
    EXPECT_EQ(scenes.loads, (Loads{{"IntroScene", LoadSceneMode::Single}}));
    EXPECT_EQ(ads.interstitials, 1);
}

TEST_F(HudTest, TheQuitInterstitialOutlivesTheHudScene) {
    start();
    hud->QuitButtonTap();
    dialog().OnYesButton();
    // Stops between the answer and the delayed request, and the ASSERT below makes sure it is
    // still pending. Without that, destroying the root would prove nothing.
    advance(0.52);
    ASSERT_EQ(ads.interstitials, 0);
    // The pending request must not be tied to the HUD's own node, or it would be lost with the
    // scene.
    root->destroy();  // the menu scene replaced the HUD
    advance(0.5);
    EXPECT_EQ(ads.interstitials, 1);
}

TEST_F(HudTest, BackClosesAnOpenWindowBeforeAnythingElse) {
    start();
    hud->ShowGameRulesWindow();
    advance(1.0);
    ASSERT_TRUE(hud->IsAnyWindowOpen());
    hud->onBackKey();
    advance(1.5);
    EXPECT_FALSE(hud->IsAnyWindowOpen());
    // The press is used up by the window, so it must not pause the game as well.
    EXPECT_FALSE(hud->gamePaused);
    EXPECT_TRUE(screenOpen(UIScreens::GameplayScreen));
}

TEST_F(HudTest, BackDoesNothingWhileTheLoadingScreenIsUp) {
    start();
    box->ShowLoadingScreen("wait");
    hud->onBackKey();
    advance(1.0);
    EXPECT_FALSE(hud->gamePaused);
    EXPECT_TRUE(box->showingLoadingScreen());
}

TEST_F(HudTest, PauseShowsTheSoundSettingsAndTheSwitchesFlipThem) {
    // The two settings start out opposite, so switches wired to each other's preference or tick
    // mark would fail.
    ctx().PlayerPreference.setIsMusicEnabled(false);
    ctx().PlayerPreference.setIsSFXEnabled(true);
    start();
    hud->TogglePauseScreen();
    advance(1.0);
    EXPECT_FALSE(hud->toggleMusicTickMark->isActive());
    EXPECT_TRUE(hud->toggleSFXTickMark->isActive());
    hud->ToggleMusic();
    hud->ToggleSFX();
    EXPECT_TRUE(ctx().PlayerPreference.isMusicEnabled());
    EXPECT_FALSE(ctx().PlayerPreference.isSFXEnabled());
    EXPECT_TRUE(hud->toggleMusicTickMark->isActive());
    EXPECT_FALSE(hud->toggleSFXTickMark->isActive());
}

TEST_F(HudTest, QuitToMainMenuLeavesLoadsTheMenuAndAsksForAnInterstitial) {
    start();
    // Asks nothing and waits for nothing: the menu load, the disconnect and the interstitial are
    // all checked without advancing the clock.
    hud->QuitToMainMenu();
    EXPECT_EQ(scenes.loads, (Loads{{"IntroScene", LoadSceneMode::Single}}));
    EXPECT_FALSE(session.calls.empty());
    EXPECT_EQ(session.calls.back(), "disconnectFormPhoton");
    EXPECT_EQ(ads.interstitials, 1);
}

TEST_F(HudTest, ReloadOpensAFreshTable) {
    start();
    hud->reloadTable();
    EXPECT_TRUE(scenes.openedTable());
}

TEST_F(HudTest, ChatWindowClearsTheUnreadMarkAndMessagesReachTheChatOnlyAtFriendsTables) {
    start();
    hud->showChatButton();
    EXPECT_TRUE(hud->mChatButton->isActive());
    // The play mode has not been set to a friends' table yet, so this message must be dropped.
    ctx().Game.onMessageRecievedEvent.raise("Ann", "hi", false);
    EXPECT_TRUE(chat.messages.empty());
    // Changed while the HUD is already running. The same message now gets through, so the mode is
    // read when a message arrives, not once at start.
    ctx().GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
    ctx().Game.onMessageRecievedEvent.raise("Ann", "hi", false);
    EXPECT_EQ(chat.messages, std::vector<std::string>{"Ann: hi"});
    EXPECT_TRUE(hud->mChatNotification->isActive());
    hud->ShowChatWindow();
    advance(1.0);
    // Opening the chat window is what clears the unread mark that the message set.
    EXPECT_FALSE(hud->mChatNotification->isActive());
    EXPECT_TRUE(hud->GetWindow(UIWindows::ChatWindow)->IsActive());
}

}  // namespace
}  // namespace gr::test
