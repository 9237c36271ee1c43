// Screens, windows and the page controller: one open screen, at most one open window, a window replacing
// another only after its close animation, requests dropped while a page animates, the back key of the main
// menu, and the reachability and login checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr::LumoUiFramework {
namespace {

using testing::Reports;
using testing::textOf;
using testing::UiTest;

// Builds a small set of pages under one controller and drives them with simulated time. Tests look
// at two things that can differ during an animation: which pages are active, and which screen the
// game state has recorded.
class NavigationTest : public UiTest {
protected:
    NavigationTest() {
        dialogs = &makeDialogBox();
        Node& root = pageLayer.createChild("IntroScreenUIController");
        // The root stays inactive while pages are added and registered, so the controller starts
        // only once its set is complete. Activated earlier, it would start before the pages below
        // were known to it.
        root.setActive(false);
        // GameplayScreen and ChatWindow are left out on purpose of this set: tests use them as
        // unknown pages or have the controller make them. Registering them here would break those
        // tests.
        for (UIScreens s : {UIScreens::SplashScreen, UIScreens::LoginScreen, UIScreens::MainMenuScreen,
                            UIScreens::SettingsScreen}) {
            Node& page = root.createChild(std::string(toString(s)));
            page.setSize(SceneTree::kCanvasSize);
            auto& screen = page.addComponent<UIScreen>(env, s);
            // Screens enter from +1280 and leave towards -1280, so the sign of x tells a test
            // whether a page is coming in or going out.
            screen.panelEntryPos = {1280, 0};
            screen.panelExitPos = {-1280, 0};
            screens.push_back(&screen);
        }
        for (UIWindows w : {UIWindows::StoreWindow, UIWindows::ProfileWindow, UIWindows::LeaderboardWindow}) {
            Node& page = root.createChild(std::string(toString(w)));
            auto& window = page.addComponent<UIWindow>(env, w);
            // Windows use the same offset for both directions, so their position alone does not
            // tell opening from closing.
            window.panelEntryPos = {0, -720};
            window.panelExitPos = {0, -720};
            windows.push_back(&window);
        }
        controller = &root.addComponent<IntroScreenUIController>(env, dialogs);
        // Registration is separate from building the nodes: the controller finds a page by name
        // only after it has been added.
        for (auto* s : screens) controller->addScreen(*s);
        for (auto* w : windows) controller->addWindow(*w);
        root.setActive(true);  // starts the controller: every page closed
    }

    // Both helpers dereference the lookup, which gives null for a destroyed page. Use them only
    // for pages that are registered and still alive, and call GetScreen or GetWindow directly when
    // null is a possible answer.
    UIScreen& screen(UIScreens s) { return *controller->GetScreen(s); }
    UIWindow& window(UIWindows w) { return *controller->GetWindow(w); }
    // Opens a screen and lets its animation end.
    void openScreen(UIScreens s) {
        // One second covers a switch from another screen: 0.25 s to slide out plus 0.5 s to slide
        // in. The state is checked because it is recorded only when the entry has ended. A failed
        // ASSERT leaves this helper only, and the calling test goes on.
        controller->ShowScreen(s, {}, false);
        advance(1.0);
        ASSERT_EQ(game().uiScreen(), s);
    }
    // Call this only when no page is animating, since a window request made during an animation is
    // dropped and the check below would fail.
    void openWindow(UIWindows w) {
        controller->ShowWindow(w);
        advance(1.0);
        ASSERT_TRUE(window(w).IsActive());
    }
    // Asks the pages themselves rather than the game state, so it also shows a screen that is
    // still sliding. The names come in registration order. It reads the raw pointers in screens,
    // so every page made by the constructor must still exist.
    std::vector<UIScreens> openScreens() const {
        std::vector<UIScreens> open;
        for (auto* s : screens)
            if (s->IsActive()) open.push_back(s->screenName);
        return open;
    }

    DialogBox* dialogs = nullptr;
    IntroScreenUIController* controller = nullptr;
    std::vector<UIScreen*> screens;
    std::vector<UIWindow*> windows;
};

TEST_F(NavigationTest, StartsWithEveryPageClosed) {
    EXPECT_TRUE(openScreens().empty());
    EXPECT_FALSE(controller->IsAnyWindowOpen());
}

// The switch runs in two steps, traced here from the request: the old screen leaves until 0.25 s,
// then the new one enters until 0.75 s. The checks at 0.2, 0.3 and 0.8 s fall inside each step and
// after the end.
TEST_F(NavigationTest, ScreenSwitchClosesTheOpenScreenThenOpensTheNext) {
    openScreen(UIScreens::MainMenuScreen);
    int opened = 0;
    controller->ShowScreen(
        UIScreens::SettingsScreen, [&] { ++opened; }, false);
    EXPECT_TRUE(logged("ShowScreen SettingsScreen screenName MainMenuScreen"));
    // The flag is already set when ShowScreen returns, before any time has passed, so a window
    // request in the same frame is refused too.
    EXPECT_TRUE(game().tweeningUI);

    advance(0.2);  // the main menu slides out over 0.25 s
    EXPECT_EQ(openScreens(), std::vector<UIScreens>{UIScreens::MainMenuScreen});
    EXPECT_FALSE(screen(UIScreens::SettingsScreen).IsActive());

    advance(0.1);  // closed; the settings screen slides in over 0.5 s
    EXPECT_EQ(openScreens(), std::vector<UIScreens>{UIScreens::SettingsScreen});
    // activeScreen changes as soon as the new page starts to open, while uiScreen still names the
    // old one until the entry ends. Code reading these two during a switch gets different screens.
    EXPECT_EQ(game().activeScreen, &screen(UIScreens::SettingsScreen));
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen) << "recorded only once open";
    EXPECT_EQ(opened, 0);

    // At 0.8 s the entry is over: the state moves on, the former screen becomes the previous one,
    // and the callback has run once.
    advance(0.5);
    EXPECT_EQ(game().uiScreen(), UIScreens::SettingsScreen);
    EXPECT_EQ(game().prevUIScreen(), UIScreens::MainMenuScreen);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(game().tweeningUI);
    EXPECT_FLOAT_EQ(screen(UIScreens::SettingsScreen).opacity(), 1.0f);
    EXPECT_EQ(screen(UIScreens::SettingsScreen).anchoredPosition(), (Vec2{0, 0}));
}

TEST_F(NavigationTest, OpeningSlidesInFromTheEntryOffsetWithTheSlideSound) {
    // Drops the sounds recorded during setup, so the exact comparison below sees only the slide.
    client.audio.clear();
    controller->ShowScreen(UIScreens::MainMenuScreen, {}, false);
    UIScreen& menu = screen(UIScreens::MainMenuScreen);
    // The page is placed at its offset, fully transparent, within the call itself. Without that it
    // could be drawn for a frame at its resting place.
    EXPECT_EQ(menu.anchoredPosition(), (Vec2{1280, 0}));
    EXPECT_FLOAT_EQ(menu.opacity(), 0.0f);
    EXPECT_EQ(client.audio.played(), (std::vector<RecordingAudio::Played>{{"FX/Slide", 1.0f}}));
    advance(0.25);
    // Halfway through the 0.5 s slide a circular ease-out has 1 - sqrt(0.75), about 0.134, of the
    // way left, or some 171 of 1280 units. A linear slide would be at exactly 640 and fail the
    // strict comparison.
    EXPECT_GT(menu.anchoredPosition().x, 0.0f);
    EXPECT_LT(menu.anchoredPosition().x, 1280.0f * 0.5f) << "circular ease-out covers most of the way early";
    EXPECT_GT(menu.opacity(), 0.5f);
    advance(0.3);
    EXPECT_EQ(menu.anchoredPosition(), (Vec2{0, 0}));
}

// A request for the open screen is not skipped: it goes through the whole close and open, and its
// callback waits for the second entry to end.
TEST_F(NavigationTest, RequestingTheOpenScreenClosesAndReopensIt) {
    openScreen(UIScreens::MainMenuScreen);
    int opened = 0;
    controller->ShowScreen(
        UIScreens::MainMenuScreen, [&] { ++opened; }, false);
    advance(0.3);
    EXPECT_TRUE(screen(UIScreens::MainMenuScreen).IsActive());
    // At 0.3 s the exit, which runs towards negative x, ended 0.05 s ago. A positive x therefore
    // proves that the page has started again from its entry offset.
    EXPECT_GT(screen(UIScreens::MainMenuScreen).anchoredPosition().x, 0.0f) << "sliding in again";
    EXPECT_EQ(opened, 0);
    advance(0.5);
    EXPECT_EQ(opened, 1);
}

TEST_F(NavigationTest, ForcedSwitchClosesAtOnce) {
    openScreen(UIScreens::MainMenuScreen);
    // No time passes between the request and the check, so the old screen must have closed inside
    // the call. Only the closing is shown to be immediate; the new screen's entry is not checked.
    controller->ShowScreen(UIScreens::SettingsScreen, {}, true);
    EXPECT_EQ(openScreens(), std::vector<UIScreens>{UIScreens::SettingsScreen});
}

// With no entry to wait for, state, callback and full opacity are all in place when ShowScreen
// returns. The banner gets no call at all, not even a hide, although showBannerAd is false.
TEST_F(NavigationTest, ScreenWithoutEntryAnimationRecordsTheStateAtOnceAndLeavesTheBanner) {
    UIScreen& menu = screen(UIScreens::MainMenuScreen);
    menu.hasEntryAnimation = false;
    menu.showBannerAd = false;
    ads.calls.clear();
    int opened = 0;
    controller->ShowScreen(
        UIScreens::MainMenuScreen, [&] { ++opened; }, false);
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_EQ(opened, 1);
    EXPECT_FLOAT_EQ(menu.opacity(), 1.0f);
    EXPECT_FALSE(game().tweeningUI);
    EXPECT_TRUE(ads.calls.empty());
}

// On the animated path each opening screen sets the banner from its own flag, so the last call
// belongs to the screen opened last.
TEST_F(NavigationTest, ScreensSwitchTheBannerAsTheyWant) {
    screen(UIScreens::SettingsScreen).showBannerAd = false;
    openScreen(UIScreens::MainMenuScreen);
    EXPECT_EQ(ads.lastBanner(), "ShowBanner");
    openScreen(UIScreens::SettingsScreen);
    EXPECT_EQ(ads.lastBanner(), "HideBanner");
}

// A screen that cannot be found leaves the current one open, so the player is never left without a
// page. Unknown windows behave differently: there the open window closes anyway.
TEST_F(NavigationTest, UnknownScreenIsOnlyLogged) {
    openScreen(UIScreens::MainMenuScreen);
    controller->ShowScreen(UIScreens::GameplayScreen, {});
    EXPECT_TRUE(logged("Error: Did not find the screen GameplayScreen"));
    EXPECT_EQ(openScreens(), std::vector<UIScreens>{UIScreens::MainMenuScreen});
    int hidden = 0;
    // The callback still runs, so steps chained after a hide go on even if the screen was never
    // there.
    controller->HideScreen(UIScreens::GameplayScreen, false, [&] { ++hidden; });
    EXPECT_EQ(hidden, 1) << "hiding a screen that does not exist calls back at once";
}

// The two parts of the closing end at different times: at 0.45 s the store is already invisible
// but still active, because its slide runs to 0.5 s. The profile window may start only after the
// longer part, so the two are never active together at the points checked here.
TEST_F(NavigationTest, WindowReplacesTheOpenOneOnlyAfterItsCloseAnimation) {
    openScreen(UIScreens::MainMenuScreen);
    openWindow(UIWindows::StoreWindow);
    int opened = 0;
    controller->ShowWindow(UIWindows::ProfileWindow, [&] { ++opened; });
    EXPECT_TRUE(logged("Force Closing OpenWindow StoreWindow"));

    advance(0.45);  // the store fades out over 0.4 s and slides out over 0.5 s
    EXPECT_TRUE(window(UIWindows::StoreWindow).IsActive());
    EXPECT_FALSE(window(UIWindows::ProfileWindow).IsActive());
    EXPECT_FLOAT_EQ(window(UIWindows::StoreWindow).opacity(), 0.0f);

    // Now 0.55 s after the request: the store is closed and the profile window has begun to open,
    // but its callback waits for its own animation.
    advance(0.1);
    EXPECT_FALSE(window(UIWindows::StoreWindow).IsActive());
    EXPECT_TRUE(window(UIWindows::ProfileWindow).IsActive());
    EXPECT_EQ(game().activeWindow, &window(UIWindows::ProfileWindow));
    EXPECT_EQ(opened, 0);

    advance(0.5);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(game().tweeningUI);
}

TEST_F(NavigationTest, ForcedWindowReplacementIsImmediate) {
    openWindow(UIWindows::StoreWindow);
    // The third argument skips the closing animation of the open window, so both changes can be
    // checked without advancing time.
    controller->ShowWindow(UIWindows::LeaderboardWindow, {}, true);
    EXPECT_FALSE(window(UIWindows::StoreWindow).IsActive());
    EXPECT_TRUE(window(UIWindows::LeaderboardWindow).IsActive());
}

// Asking for a window that is not registered still costs the player the open one: the close is
// carried out, and the failed lookup is only logged.
TEST_F(NavigationTest, UnknownWindowStillClosesTheOpenOne) {
    openWindow(UIWindows::StoreWindow);
    controller->ShowWindow(UIWindows::ChatWindow);
    advance(1.0);
    EXPECT_FALSE(controller->IsAnyWindowOpen());
    EXPECT_TRUE(logged("Error: Did not find the window ChatWindow"));
}

// A refused request is dropped, not queued: two seconds later the window is still closed and its
// callback has not run. A caller must not count on the callback to carry its flow on.
TEST_F(NavigationTest, WindowRequestsAreDroppedWhileAScreenAnimates) {
    controller->ShowScreen(UIScreens::MainMenuScreen, {}, false);
    int opened = 0;
    controller->ShowWindow(UIWindows::StoreWindow, [&] { ++opened; });
    advance(2.0);
    EXPECT_FALSE(window(UIWindows::StoreWindow).IsActive());
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(logged("ShowWindow StoreWindow tweening True"));

    // Closing is refused the same way.
    openWindow(UIWindows::StoreWindow);
    // The screen switch sets the shared tweeningUI flag, which holds back HideWindow although the
    // store itself is standing still.
    controller->ShowScreen(UIScreens::SettingsScreen, {}, false);
    int closed = 0;
    controller->HideWindow(UIWindows::StoreWindow, [&] { ++closed; });
    advance(2.0);
    EXPECT_TRUE(window(UIWindows::StoreWindow).IsActive());
    EXPECT_EQ(closed, 0);
}

// The rule is one-sided: window requests wait for nobody and are lost, but a screen request goes
// through even though the window has set tweeningUI. The flag must still be clear once both
// animations are over.
TEST_F(NavigationTest, ScreenRequestsProceedWhileAWindowAnimates) {
    openScreen(UIScreens::MainMenuScreen);
    controller->ShowWindow(UIWindows::StoreWindow);
    ASSERT_TRUE(game().tweeningUI);
    controller->ShowScreen(UIScreens::SettingsScreen, {}, false);
    EXPECT_TRUE(logged("CloseScreen MainMenuScreen tweening True"));
    advance(1.0);
    EXPECT_EQ(game().uiScreen(), UIScreens::SettingsScreen);
    EXPECT_FALSE(game().tweeningUI);
}

// The banner follows the window while it is open and returns to the active screen's choice at the
// start of the closing, which is why it is checked before time advances.
TEST_F(NavigationTest, ClosingAWindowRestoresTheBannerOfTheActiveScreen) {
    window(UIWindows::StoreWindow).showBannerAd = false;
    openScreen(UIScreens::MainMenuScreen);
    openWindow(UIWindows::StoreWindow);
    EXPECT_EQ(ads.lastBanner(), "HideBanner");
    controller->HideWindow(UIWindows::StoreWindow);
    EXPECT_EQ(ads.lastBanner(), "ShowBanner");
    advance(1.0);
    EXPECT_FALSE(controller->IsAnyWindowOpen());
}

// Input is blocked from the request itself and freed when the entry ends, so touches cannot reach
// a page that is still moving.
TEST_F(NavigationTest, PagesHoldBackInputWhileTheyAnimate) {
    controller->ShowScreen(UIScreens::MainMenuScreen, {}, false);
    EXPECT_TRUE(tree.inputBlocked());
    advance(1.0);
    EXPECT_FALSE(tree.inputBlocked());
}

TEST_F(NavigationTest, DestroyedPageIsForgottenByTheGameState) {
    openScreen(UIScreens::MainMenuScreen);
    ASSERT_NE(game().activeScreen, nullptr);
    // The game state and the controller both hold on to pages, so destroying one must clear both
    // at once. GetScreen is called directly here because the fixture's helper would dereference
    // the null.
    screen(UIScreens::MainMenuScreen).node().destroy();
    EXPECT_EQ(game().activeScreen, nullptr);
    EXPECT_EQ(controller->GetScreen(UIScreens::MainMenuScreen), nullptr);
}

// The animation that would have cleared tweeningUI and the input block goes away with its page, so
// the removal has to clear them. If either stayed set, every later window request would be dropped
// or no touch would get through.
TEST_F(NavigationTest, PageRemovedMidAnimationLeavesWindowsUsable) {
    controller->ShowScreen(UIScreens::MainMenuScreen, {}, false);
    ASSERT_TRUE(game().tweeningUI);
    screen(UIScreens::MainMenuScreen).node().destroy();
    EXPECT_FALSE(game().tweeningUI);
    EXPECT_FALSE(tree.inputBlocked());
    openWindow(UIWindows::StoreWindow);
}

TEST_F(NavigationTest, QuickSuccessiveScreenRequestsLeaveOnlyTheLastOpen) {
    openScreen(UIScreens::MainMenuScreen);
    int settingsOpened = 0;
    controller->ShowScreen(
        UIScreens::SettingsScreen, [&] { ++settingsOpened; }, false);
    // At 0.1 s the main menu is still sliding out, so the settings screen has not begun to open
    // when the login request takes its place.
    advance(0.1);
    controller->ShowScreen(UIScreens::LoginScreen, {}, false);
    advance(2.0);
    EXPECT_EQ(openScreens(), std::vector<UIScreens>{UIScreens::LoginScreen});
    EXPECT_EQ(game().uiScreen(), UIScreens::LoginScreen);
    EXPECT_EQ(settingsOpened, 0) << "the replaced request never opens";
}

// Pages made by the controller are registered by the same call and start closed, even under a
// parent outside the controller's own node.
TEST_F(NavigationTest, MadePagesStartClosedAndOpenFromTheirOffsets) {
    Node& parent = pageLayer.createChild("Table");
    UIScreen& gameplay = controller->createScreen(parent, UIScreens::GameplayScreen);
    UIWindow& chat = controller->createWindow(parent, UIWindows::ChatWindow, {600, 400});
    EXPECT_EQ(gameplay.node().name(), "GameplayScreen");
    EXPECT_FALSE(gameplay.IsActive());
    EXPECT_FALSE(chat.IsActive());
    EXPECT_EQ(controller->GetWindow(UIWindows::ChatWindow), &chat);

    openScreen(UIScreens::GameplayScreen);
    EXPECT_EQ(gameplay.node().position(), (Vec2{0, 0}));
    controller->ShowWindow(UIWindows::ChatWindow);
    // A window rests at the centre of the canvas, (640, 360), and its offset is added to that: 360
    // - 720 puts the start at y = -360. Screens rest at (0, 0).
    EXPECT_EQ(chat.node().position(), (Vec2{640, 360 - 720}));
    advance(0.6);
    EXPECT_EQ(chat.node().position(), (Vec2{640, 360}));
}

TEST_F(NavigationTest, FollowsScreenChangesOnlyWhileActive) {
    // Overrides the change hook to record what arrives, in order. The inherited constructors let
    // it be added like the plain controller.
    struct Watching : IntroScreenUIController {
        using IntroScreenUIController::IntroScreenUIController;
        std::vector<UIScreens> seen;
        void OnUIStateChanged(UIScreens s) override { seen.push_back(s); }
    };
    Node& host = pageLayer.createChild("Other");
    auto& watching = host.addComponent<Watching>(env, dialogs);
    // The host is active when the component is added, so this change is heard. The one made after
    // deactivation must not be, or a hidden controller would react to screens it does not show.
    game().SetUIState(UIScreens::LoginScreen);
    host.setActive(false);
    game().SetUIState(UIScreens::MainMenuScreen);
    EXPECT_EQ(watching.seen, std::vector<UIScreens>{UIScreens::LoginScreen});
}

// ---- The back key of the main menu

enum class Outcome { Nothing, ScreenBack, WindowsClosed, QuitQuestion, DialogCancelled };

// One starting situation for the back key and the outcome it must have. The three flags can be
// combined, which is how the rows show what takes priority.
struct BackCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    UIScreens screen;
    bool windowOpen;
    bool dialogShown;
    bool loadingShown;
    Outcome outcome;
};

class BackKeyTest : public NavigationTest, public ::testing::WithParamInterface<BackCase> {};

// The screen and window are opened first, each with its animation finished, and the dialog or
// overlay is laid on top. Everything has to be still before the key is pressed, because the key is
// ignored during an animation.
TEST_P(BackKeyTest, DoesWhatTheScreenAsks) {
    const BackCase& c = GetParam();
    openScreen(c.screen);
    if (c.windowOpen) openWindow(UIWindows::StoreWindow);
    Reports reports;
    if (c.dialogShown) dialogs->Show("Alert", "Text", "OK", reports.callback(client->scheduler));
    if (c.loadingShown) dialogs->ShowLoadingScreen("Please wait", false);
    advance(1.0);
    const UIScreens before = game().uiScreen();

    controller->onBackKey();
    advance(1.0);

    // A dialog being open is not enough to tell the cases apart, as the "Alert" from the setup is
    // one too. The title decides.
    const bool quitAsked = dialogs->showingDialog() && textOf(dialogs->messageBox()->title) == "QUIT";
    switch (c.outcome) {
        case Outcome::Nothing:
            EXPECT_EQ(game().uiScreen(), before);
            EXPECT_EQ(window(UIWindows::StoreWindow).IsActive(), c.windowOpen);
            EXPECT_EQ(dialogs->showingLoadingScreen(), c.loadingShown);
            EXPECT_FALSE(quitAsked);
            break;
        case Outcome::ScreenBack:
            // The expected screen is the enum value just before the current one, so this check
            // depends on the order in which UIScreens is declared.
            EXPECT_EQ(game().uiScreen(), static_cast<UIScreens>(static_cast<int>(before) - 1));
            break;
        case Outcome::WindowsClosed:
            EXPECT_FALSE(controller->IsAnyWindowOpen());
            EXPECT_EQ(game().uiScreen(), before);
            EXPECT_FALSE(quitAsked);
            break;
        case Outcome::QuitQuestion:
            EXPECT_TRUE(quitAsked);
            EXPECT_EQ(textOf(dialogs->messageBox()->body), game().GetLocTxt(LKeys::QUITCONFIRMATION));
            EXPECT_TRUE(logged("Quit Game "));
            break;
        case Outcome::DialogCancelled:
            EXPECT_FALSE(dialogs->showingDialog());
            // Exactly one report must arrive: cancelling may neither go unanswered nor answer
            // twice.
            EXPECT_EQ(reports.list, (std::vector<Reports::Report>{{false, true, 0}}));
            EXPECT_EQ(game().uiScreen(), before);
            EXPECT_TRUE(window(UIWindows::StoreWindow).IsActive() == c.windowOpen);
            break;
    }
    // Holds for every row: the key may ask about quitting, but it never quits by itself.
    EXPECT_EQ(quits, 0);
}

// The rows fix the order of priority. A loading overlay swallows the key even over an open window,
// a dialog is cancelled before the window under it is touched, and a window closes before the
// screen itself reacts.
INSTANTIATE_TEST_SUITE_P(
    MainMenu, BackKeyTest,
    ::testing::Values(
        BackCase{"SettingsGoesToTheMainMenu", UIScreens::SettingsScreen, false, false, false,
                 Outcome::ScreenBack},
        BackCase{"SettingsWithAWindowClosesIt", UIScreens::SettingsScreen, true, false, false,
                 Outcome::WindowsClosed},
        BackCase{"MainMenuWithTheStoreClosesIt", UIScreens::MainMenuScreen, true, false, false,
                 Outcome::WindowsClosed},
        BackCase{"MainMenuAsksToQuit", UIScreens::MainMenuScreen, false, false, false, Outcome::QuitQuestion},
        BackCase{"LoginPageAsksToQuit", UIScreens::LoginScreen, false, false, false, Outcome::QuitQuestion},
        BackCase{"LoginPageWithAWindowClosesIt", UIScreens::LoginScreen, true, false, false,
                 Outcome::WindowsClosed},
        BackCase{"SplashDoesNothing", UIScreens::SplashScreen, false, false, false, Outcome::Nothing},
        BackCase{"DialogIsCancelledFirst", UIScreens::MainMenuScreen, true, true, false,
                 Outcome::DialogCancelled},
        BackCase{"LoadingOverlayIgnoresIt", UIScreens::MainMenuScreen, false, false, true, Outcome::Nothing},
        BackCase{"LoadingOverlayOnSettingsIgnoresIt", UIScreens::SettingsScreen, true, false, true,
                 Outcome::Nothing}),
    [](const ::testing::TestParamInfo<BackCase>& row) { return std::string(row.param.name); });

// The key is pressed while the store is still opening. Were it handled, the window would close
// again or the settings screen would go back.
TEST_F(NavigationTest, BackKeyIsIgnoredWhileAPageAnimates) {
    openScreen(UIScreens::SettingsScreen);
    controller->ShowWindow(UIWindows::StoreWindow);
    controller->onBackKey();
    advance(1.0);
    EXPECT_TRUE(window(UIWindows::StoreWindow).IsActive());
    EXPECT_EQ(game().uiScreen(), UIScreens::SettingsScreen);
}

TEST_F(NavigationTest, QuitQuestionEndsTheApplicationOnQuitOnly) {
    openScreen(UIScreens::MainMenuScreen);
    controller->onBackKey();
    // The same message box serves both questions, so this reference is still good after the first
    // one has been answered.
    Dialog& dialog = *dialogs->messageBox();
    EXPECT_TRUE(dialog.skipCallbackDelay);
    EXPECT_EQ(textOf(dialog.yesButtonText), game().GetLocTxt(LKeys::QUIT));
    EXPECT_EQ(textOf(dialog.noButtonText), game().GetLocTxt(LKeys::CANCEL));
    dialog.OnNoButton();
    // Lets the first dialog finish closing before the key asks again.
    advance(1.0);
    EXPECT_EQ(quits, 0);
    controller->onBackKey();
    dialog.OnYesButton();
    EXPECT_EQ(quits, 1) << "the quit answer is reported before the fade";
}

// The wait is 1.5 s, seen from both sides: nothing at 1.45 s, and at 1.55 s the ad has been
// requested, the overlay is gone and the question is up. The player gets the question after the
// ad, not instead of it.
TEST_F(NavigationTest, ReadyExitAdShowsBeforeTheQuitQuestion) {
    ads.exitReady = true;
    openScreen(UIScreens::MainMenuScreen);
    ads.calls.clear();
    controller->onBackKey();
    EXPECT_TRUE(dialogs->showingLoadingScreen());
    EXPECT_EQ(textOf(dialogs->messageBox()->loadingText), "Loading ad, please wait...");
    controller->onBackKey();  // not cancellable
    EXPECT_TRUE(dialogs->showingLoadingScreen());

    advance(1.45);
    EXPECT_FALSE(dialogs->showingDialog());
    EXPECT_TRUE(std::find(ads.calls.begin(), ads.calls.end(), "ShowExitInterstitial") == ads.calls.end());
    advance(0.1);
    EXPECT_TRUE(std::find(ads.calls.begin(), ads.calls.end(), "ShowExitInterstitial") != ads.calls.end());
    EXPECT_FALSE(dialogs->showingLoadingScreen());
    EXPECT_TRUE(dialogs->showingDialog());
    EXPECT_EQ(textOf(dialogs->messageBox()->title), "QUIT");
}

// ---- Reachability and login checks

TEST_F(NavigationTest, ReachabilityCheckWithoutDialogOnlyReports) {
    // The first argument decides only whether a dialog appears; the result is the same either way.
    // With a network, even true shows nothing.
    client.network.setReachable(false);
    EXPECT_FALSE(controller->CheckIfConnectedToInternet(false));
    EXPECT_FALSE(dialogs->showingDialog());
    client.network.setReachable(true);
    EXPECT_TRUE(controller->CheckIfConnectedToInternet(true));
    EXPECT_FALSE(dialogs->showingDialog());
}

// The check returns false at once, and the callback belongs to the dialog: it does not run on
// showing, only after OK is pressed and the 0.6 s have passed.
TEST_F(NavigationTest, NoConnectionDialogRunsItsCallbackOnThePress) {
    client.network.setReachable(false);
    int called = 0;
    EXPECT_FALSE(controller->CheckIfConnectedToInternet(true, [&] { ++called; }));
    ASSERT_TRUE(dialogs->showingDialog());
    Dialog& dialog = *dialogs->messageBox();
    EXPECT_EQ(textOf(dialog.title), upperCaseText(game().GetLocTxt(LKeys::NONET)));
    EXPECT_EQ(textOf(dialog.body), game().GetLocTxt(LKeys::CHECKCONNECTION));
    EXPECT_EQ(textOf(dialog.okButtonText), game().GetLocTxt(LKeys::OK));
    EXPECT_EQ(called, 0);
    dialog.OnOkButton();
    advance(0.6);
    EXPECT_EQ(called, 1);
}

// Works like the connection check, with the login state in place of the network. Once the
// fixture's loggedIn is set, the same call returns true and opens no dialog.
TEST_F(NavigationTest, LoginCheckShowsTheNotLoggedInDialog) {
    int called = 0;
    EXPECT_FALSE(controller->CheckIfLoggedInToCurrentSession(true, [&] { ++called; }));
    ASSERT_TRUE(dialogs->showingDialog());
    EXPECT_EQ(textOf(dialogs->messageBox()->body), game().GetLocTxt(LKeys::NOTLOGGEDINMESSAGE));
    dialogs->messageBox()->OnOkButton();
    advance(0.6);
    EXPECT_EQ(called, 1);

    loggedIn = true;
    EXPECT_TRUE(controller->CheckIfLoggedInToCurrentSession(true));
    EXPECT_FALSE(dialogs->showingDialog());
}

}  // namespace
}  // namespace gr::LumoUiFramework
