// Scripted menu runs: the step parser's good and bad texts, and runs on the virtual clock that reach the
// page they name through the menu's own fields, the pointer and the controller, with the refusals a
// script must report (no such node, a covered button, a page the menu does not have, a refused sign-up);
// and the balance check of the table opened straight from the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "apps/ginrummy/game/menu_script.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/test_client.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/menu/fortune_wheel_manager.h"
#include "ui/ui_window.h"

namespace gr::test {
namespace {

// Checks menu scripts from their text to their effect. parseMenuScript turns a comma-separated
// text into steps without a menu, so the parse tests need no fixture; the run() of MenuScriptTest
// parses a text that must be good and hands its steps to runMenuScript together with the fixture's
// scenes, tree, clock and quit flag. These live on between the run() calls of one test, so a later
// script starts on the page the earlier one left, and many tests sign up as Robin first. A run
// gives back an optional error and the names of the nodes it tapped, which are compared with what
// the controller shows.
TEST(MenuScriptParse, AcceptsEveryStepWithItsArgument) {
    // The text has nine parts between its commas, but the empty one after SettingsButton yields no
    // step, which leaves the eight counted below.
    const MenuScriptParse parsed = parseMenuScript(
        " wait:1.5 , signup: Robin Hood ,tap:SettingsButton,,back,window:BetSelectionWindow,"
        "screen:SettingsScreen,wait:0,housead");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    ASSERT_EQ(parsed.steps.size(), 8u);
    EXPECT_EQ(parsed.steps[0].kind, MenuStepKind::Wait);
    EXPECT_DOUBLE_EQ(parsed.steps[0].seconds, 1.5);
    EXPECT_EQ(parsed.steps[1].kind, MenuStepKind::SignUp);
    EXPECT_EQ(parsed.steps[1].name, "Robin Hood") << "blanks inside the name stay, the ends go";
    EXPECT_EQ(parsed.steps[2].kind, MenuStepKind::Tap);
    EXPECT_EQ(parsed.steps[2].name, "SettingsButton");
    EXPECT_EQ(parsed.steps[3].kind, MenuStepKind::Back);
    EXPECT_EQ(parsed.steps[4].kind, MenuStepKind::Window);
    EXPECT_EQ(parsed.steps[4].window, UIWindows::BetSelectionWindow);
    EXPECT_EQ(parsed.steps[5].kind, MenuStepKind::Screen);
    EXPECT_EQ(parsed.steps[5].screen, UIScreens::SettingsScreen);
    EXPECT_EQ(parsed.steps[6].kind, MenuStepKind::Wait);
    EXPECT_EQ(parsed.steps[7].kind, MenuStepKind::HouseAd);
    // A script without steps is valid: the empty text gives no error, and parts made of blanks are
    // dropped, not refused.
    EXPECT_TRUE(parseMenuScript("").ok());
    EXPECT_TRUE(parseMenuScript(" , ").steps.empty());
}

TEST(MenuScriptParse, RefusesBadStepsNamingTheStepAtFault) {
    struct Case {
        const char* text;
        const char* error;  // a part of the message
    };
    // Step words and window names match by exact case, and back and housead take no argument, so
    // "back:1" is an unknown step and not a back with a bad argument. A wait must be one number in
    // range with nothing after it: -1 and 3600.5 are out of range, 1e400 is too large for a double
    // and 2s has a letter left over. The blank after "signup:" is trimmed away, which leaves an
    // empty name.
    const Case cases[] = {
        {"signup:Robin,dance", "unknown step"},
        {"deal", "unknown step"},
        {"Back", "unknown step"},
        {"back:1", "unknown step"},
        {"housead:now", "unknown step"},
        {"wait", "wait needs seconds"},
        {"wait:", "wait needs seconds"},
        {"wait:abc", "wait needs seconds"},
        {"wait:-1", "wait needs seconds"},
        {"wait:3600.5", "wait needs seconds"},
        {"wait:1e400", "wait needs seconds"},
        {"wait:2s", "wait needs seconds"},
        {"tap:", "tap needs a node name"},
        {"tap", "tap needs a node name"},
        {"signup: ", "signup needs a name"},
        {"window:NoSuchWindow", "unknown window"},
        {"window:betselectionwindow", "unknown window"},
        {"window:", "unknown window"},
        {"screen:MainMenu", "unknown screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const MenuScriptParse parsed = parseMenuScript(c.text);
        EXPECT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        // In "signup:Robin,dance" the first step is good, yet the list is empty: an error in a
        // later step discards those parsed before it.
        EXPECT_TRUE(parsed.steps.empty()) << "a refused script runs nothing";
    }
    // The message quotes the step it refused.
    EXPECT_NE(parseMenuScript("wait:1,window:Nope").error.find("'window:Nope'"), std::string::npos);
}

// One signed-out client with its menu per test. The order of the members matters: clock takes the
// client's scheduler and scenes refers to client and tree, so these are declared first and
// destroyed last.
class MenuScriptTest : public ::testing::Test {
protected:
    MenuScriptTest() {
        // SDL reads the driver's name when its video starts, so it is set before the scenes are
        // built.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // onQuit just raises the flag whose address run() gives to the runner, so a quit confirmed
        // inside the menu stops the script at its next step.
        scenes.emplace(
            SceneSwitcherServices{.context = *client, .tree = tree, .onQuit = [this] { quit = true; }});
        scenes->open(WindowScene::Menu);
    }
    ~MenuScriptTest() override {
        // The scenes go before the tree they were built in is emptied, and both while client and
        // clock still exist.
        scenes.reset();
        tree.clear();
    }

    // A parse error is recorded as a failure but does not stop the call, which then runs the empty
    // step list. Use it for texts that parse; what the menu refuses comes back in the result's
    // error.
    MenuScriptRun run(const std::string& text) {
        const MenuScriptParse parsed = parseMenuScript(text);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        return runMenuScript({.scenes = *scenes, .tree = tree, .clock = clock, .quitRequested = &quit, .networkBusy = {}},
                             parsed.steps);
    }
    // Call it only while the menu scene is built: scenes->menu() is null on the boot page and at
    // the table. A scene change destroys the controller, so fetch it again instead of keeping the
    // reference.
    LumoUiFramework::IntroScreenUIController& controller() { return scenes->menu()->controller(); }
    UIScreens screen() { return client->Game.uiScreen(); }
    // False for a closed window and also for one the controller does not have, so a false result
    // does not prove that the window exists.
    bool windowOpen(UIWindows name) {
        LumoUiFramework::UIWindow* w = controller().GetWindow(name);
        return w != nullptr && w->IsActive();
    }

    gr::testing::TestClient client{gr::testing::skinsWith(GameMode::Offline)};
    SceneTree tree;
    VirtualClock clock{client->scheduler};
    std::optional<SceneSwitcher> scenes;
    bool quit = false;
};

TEST_F(MenuScriptTest, SignUpTypesTheNamePicksTheFirstAvatarAndEndsOnTheMainMenu) {
    const MenuScriptRun r = run("signup:Robin");
    // The streamed message is evaluated only when the assertion fails, which is when error holds a
    // text to dereference.
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
    EXPECT_FALSE(windowOpen(UIWindows::GuestLoginWindow));
    EXPECT_EQ(client->PlayerPreference.playerName(), "Robin");
    EXPECT_TRUE(client->PlayerPreference.isLoggedIn());
    // Each part went through the pointer: the field's focus, the avatar and the submit button. The avatar
    // is the first one in view of the list (which opens scrolled on): the ones before it are cut off.
    const int avatar = client->PlayerPreference.avatarIndex();
    // A negative index would let the loop below pass without checking an avatar, so the test stops
    // here.
    ASSERT_GE(avatar, 0);
    const std::vector<std::string> taps = {"NameInput", "Avatar" + std::to_string(avatar), "SubmitButton"};
    EXPECT_EQ(r.tapped, taps);
    // If avatar 2 was picked, the middles of avatars 0 and 1 must hit no node at all, which shows
    // that the pointer could not have reached an earlier one.
    for (int i = 0; i < avatar; ++i) {
        const Rect b = controller().guestAvatars[static_cast<std::size_t>(i)].button->worldBounds();
        EXPECT_EQ(tree.hitTest({b.x + b.width / 2, b.y + b.height / 2}), nullptr) << "avatar " << i;
    }
    EXPECT_EQ(LumoUiFramework::IntroScreenUIController::textOf(controller().mainMenuProfileNameLabel),
              "Robin");
}

TEST_F(MenuScriptTest, AScriptStartedOnTheBootPageActsOnceTheMenuIsLoaded) {
    // Replaces the menu the fixture opened, so controller() cannot be used until the run has
    // brought the menu back.
    scenes->open(WindowScene::Boot);
    ASSERT_EQ(scenes->menu(), nullptr);
    const MenuScriptRun r = run("tap:SettingsButton");
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("no shown node 'SettingsButton'"), std::string::npos)
        << "the splash was reached, not the boot page: " << *r.error;
    EXPECT_EQ(scenes->current(), WindowScene::Menu);
    // The failed tap left the menu in place, so a second script can sign up from there.
    EXPECT_FALSE(run("signup:Robin").error);
    EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
}

TEST_F(MenuScriptTest, TapsAndTheBackKeyMoveBetweenTheMenusScreens) {
    MenuScriptRun r = run("signup:Robin,tap:SettingsButton");
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(screen(), UIScreens::SettingsScreen);
    // The sign-up's own taps stand first in the list; the script's tap is the last.
    EXPECT_EQ(r.tapped.back(), "SettingsButton");
    r = run("back");
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
    // The wheel's button opens its window, whose own close button shuts it again.
    r = run("tap:SpinAndWinButton");
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_TRUE(windowOpen(UIWindows::DailyRewardWindow));
    r = run("tap:CloseButton");
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_FALSE(controller().IsAnyWindowOpen()) << "the shown window's CloseButton, not a hidden one";
}

TEST_F(MenuScriptTest, WindowsAndScreensOpenByNameThroughTheController) {
    MenuScriptRun r = run("signup:Robin,window:BetSelectionWindow");
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_TRUE(windowOpen(UIWindows::BetSelectionWindow));
    EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
    // The next window replaces it, and the wheel fills its coin display as when its button opens it.
    r = run("window:DailyRewardWindow");
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_FALSE(windowOpen(UIWindows::BetSelectionWindow));
    EXPECT_TRUE(windowOpen(UIWindows::DailyRewardWindow));
    EXPECT_EQ(
        LumoUiFramework::IntroScreenUIController::textOf(controller().freeRewardManager->CurrentCoinsText),
        std::to_string(client->PlayerProfile.totalCoins()));
    // back closes the wheel's window, then the screen step opens the settings. r holds this run
    // alone, so the empty tapped list below shows that neither step went through the pointer.
    r = run("back,screen:SettingsScreen");
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_FALSE(controller().IsAnyWindowOpen());
    EXPECT_EQ(screen(), UIScreens::SettingsScreen);
    EXPECT_TRUE(r.tapped.empty());
}

TEST_F(MenuScriptTest, ScriptsStopAtTheFirstStepTheMenuCannotTake) {
    ASSERT_FALSE(run("signup:Robin").error);
    struct Case {
        const char* script;
        const char* error;
    };
    // Steps are numbered from 1: in "wait:1,screen:PauseScreen" the wait runs and step 2 is
    // refused. ChatWindow and PauseScreen are names the parser knows, so their refusal comes from
    // the run and not from the parse.
    const Case cases[] = {
        {"tap:NoSuchButton", "step 1 (tap:NoSuchButton): no shown node 'NoSuchButton'"},
        // The guest window's button exists but is hidden on the main menu.
        {"tap:SubmitButton", "no shown node 'SubmitButton'"},
        {"window:ChatWindow", "the menu has no window ChatWindow"},
        {"wait:1,screen:PauseScreen", "step 2 (screen:PauseScreen): the menu has no screen PauseScreen"},
        {"signup:Ann", "the player is signed in already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const MenuScriptRun r = run(c.script);
        ASSERT_TRUE(r.error);
        EXPECT_NE(r.error->find(c.error), std::string::npos) << *r.error;
        // The cases share one signed-in menu, so each must leave it on the main page with no
        // window open for the next.
        EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
        EXPECT_FALSE(controller().IsAnyWindowOpen());
    }
}

TEST_F(MenuScriptTest, ATapGoesToWhatThePointerHitsSoACoveredButtonIsAnError) {
    ASSERT_FALSE(run("signup:Robin").error);
    Node& cover = tree.addLayer("Cover", 500).createChild("Blocker");
    // Centred on the canvas and as large as it, Blocker is what the pointer meets wherever
    // SettingsButton lies.
    cover.setPosition(SceneTree::kCanvasSize * 0.5f);
    cover.setSize(SceneTree::kCanvasSize);
    cover.setRaycastTarget(true);
    int coverTaps = 0;
    // The handler counts in a local of the test body, so the cover must not be tapped once the
    // body has ended.
    cover.pointer.onTap = [&](const PointerEvent&) { ++coverTaps; };
    const MenuScriptRun r = run("tap:SettingsButton");
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("'SettingsButton' is covered by 'Blocker'"), std::string::npos) << *r.error;
    EXPECT_EQ(coverTaps, 0) << "no tap lands elsewhere";
    EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
    // The cover itself takes a tap by its name.
    EXPECT_FALSE(run("tap:Blocker").error);
    EXPECT_EQ(coverTaps, 1);
}

TEST_F(MenuScriptTest, RefusedSignUpReportsTheMenusAlert) {
    // The parser asks only for a name that is not empty, so "a-b" gets through it and is refused
    // by the menu itself.
    const MenuScriptRun r = run("signup:a-b");
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("the sign-up was refused: " + client->Game.GetLocTxt(LKeys::PLAYERNAMEERROR)),
              std::string::npos)
        << *r.error;
    EXPECT_FALSE(client->PlayerPreference.isLoggedIn());
    EXPECT_TRUE(windowOpen(UIWindows::GuestLoginWindow));
}

// The first start's sign-up window lies over the splash: whichever way it is closed, the player must land on
// a page that leads on, never on the splash's "Please wait" with nothing to press.
TEST_F(MenuScriptTest, ClosingTheFirstSignUpWindowLandsOnTheLoginPageThatOpensItAgain) {
    struct Case {
        const char* close;
        bool asksLanguage;  // the very first login page asks for a language, later ones offer the login
        const char* reopen;
    };
    // The order matters, as both cases run on the same menu. The first closes the window that
    // opens by itself and reopens it through the English button; the second closes that reopened
    // window with the back key and so meets the later form of the login page.
    const Case cases[] = {{"wait:4,tap:CloseButton", true, "tap:splashscreenLangButtonEnglish"},
                          {"back", false, "tap:LoginAsGuestButton"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.close);
        // The added second of virtual time lets the page change finish before the checks.
        MenuScriptRun r = run(std::string(c.close) + ",wait:1");
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_FALSE(windowOpen(UIWindows::GuestLoginWindow));
        EXPECT_EQ(screen(), UIScreens::LoginScreen);
        ASSERT_NE(controller().selectLangButtons, nullptr);
        EXPECT_EQ(controller().selectLangButtons->activeInHierarchy(), c.asksLanguage);
        EXPECT_EQ(controller().loginButtons->activeInHierarchy(), !c.asksLanguage);
        r = run(std::string(c.reopen) + ",wait:1");
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_TRUE(windowOpen(UIWindows::GuestLoginWindow));
    }
    // From there the sign-up still ends on the main menu.
    const MenuScriptRun r = run("signup:Robin");
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
}

TEST_F(MenuScriptTest, OfflinePlayLeavesTheMenuAndLaterStepsAreRefused) {
    MenuScriptRun r = run("signup:Robin,tap:PlayOfflineButton");
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(scenes->current(), WindowScene::Table);
    // The wait passes although the table is shown, so the error names step 2: a wait needs no
    // menu, the back key does.
    r = run("wait:1,back");
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("step 2 (back): the menu is not shown"), std::string::npos) << *r.error;
}

TEST_F(MenuScriptTest, NoStepRunsAfterTheQuitQuestionWasAnswered) {
    // The tap on YesButton is step 3 and raises quit, so step 4 is refused although it is a mere
    // wait.
    const MenuScriptRun r = run("signup:Robin,back,tap:YesButton,wait:1");
    ASSERT_TRUE(r.error);
    EXPECT_TRUE(quit);
    EXPECT_NE(r.error->find("the game quit before step 4"), std::string::npos) << *r.error;
    EXPECT_FALSE(run("").error) << "an empty script after the quit has nothing to refuse";
}

TEST(OfflineTableRefusal, TheTableOpensFromTheLobbysMinimumOfOneHundredCoins) {
    struct Case {
        int coins;
        bool refused;
    };
    // 100 is the edge: it is accepted and 99 is refused. A debt must be named with its sign, as in
    // "balance of -250 coins".
    for (const Case c :
         {Case{1000, false}, Case{100, false}, Case{99, true}, Case{0, true}, Case{-250, true}}) {
        SCOPED_TRACE(c.coins);
        gr::testing::TestClient client{gr::testing::skinsWith(GameMode::Offline)};
        client->PlayerPreference.setCoins(c.coins);
        // A stake that differs from 100 shows that the check sets it, for a refused balance too.
        // Measured against 5000, the balance of 1000 would be refused.
        client->GameConsts.PLAYER_BET_AMOUNT = 5000;
        const std::optional<std::string> refusal = offlineTableRefusal(*client);
        EXPECT_EQ(refusal.has_value(), c.refused);
        EXPECT_EQ(client->GameConsts.PLAYER_BET_AMOUNT, 100) << "the check fixes the offline stake";
        if (!refusal) continue;
        EXPECT_NE(refusal->find("balance of " + std::to_string(c.coins) + " coins"), std::string::npos)
            << *refusal;
        EXPECT_NE(refusal->find("minimum of 100 coins"), std::string::npos) << *refusal;
        EXPECT_NE(refusal->find("free coins"), std::string::npos) << *refusal;
    }
}

}  // namespace
}  // namespace gr::test
