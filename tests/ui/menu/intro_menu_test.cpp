// The menu scene from launch: the start in the offline and online build modes, the login page's first
// language press, guest sign-up, the main menu header and its prompts, settings, profile edit and logout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/scene/pointer.h"
#include "tests/ui/drawn_text.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/menu/menu_rules.h"
#include "ui/menu/ui_boot_scene.h"
#include "ui/menu/ui_input_field.h"
#include "ui/dialog.h"
#include "ui/ui_button.h"
#include "ui/ui_data.h"
#include "ui/ui_flash_animation.h"
#include "ui/ui_screen.h"

namespace gr::LumoUiFramework {
namespace {

using testing::MenuTest;
using testing::textOf;

// The constructor argument is the mode the build is made for, while the flag given to start() says
// whether a backend is present. The offline tests here pass false.
class OfflineMenuTest : public MenuTest {
protected:
    OfflineMenuTest() : MenuTest(GameMode::Offline) {}
};

// An online build still depends on start(): with false the controller reports GameMode::Offline
// and behaves like the offline build, so tests that need the login page or a session call
// start(true).
class OnlineMenuTest : public MenuTest {
protected:
    OnlineMenuTest() : MenuTest(GameMode::Online) {}
};

// Runs the sign-up twice: once with a name that is refused and once with one that is cleaned and
// accepted. No avatar is picked on the way, which the online sign-up would not let through.
TEST_F(OfflineMenuTest, FirstStartOpensTheGuestWindowAndTakesANameWithoutAvatar) {
    start(false);
    EXPECT_EQ(game().activeScreen, menu.controller->GetScreen(UIScreens::SplashScreen));
    afterSplash();
    ASSERT_TRUE(windowOpen(UIWindows::GuestLoginWindow));

    // Here the name is passed directly. Without its outer spaces "  ab  " is two letters and is
    // refused; the online sign-up below accepts the three letters of " Rob ".
    menu.controller->SubmitUserName("  ab  ");
    advance(1.0);
    EXPECT_TRUE(dialogShows(LKeys::PLAYERNAMEERROR));
    EXPECT_FALSE(prefs().isLoggedIn());
    pressOk();
    EXPECT_TRUE(windowOpen(UIWindows::GuestLoginWindow)) << "a refused name leaves the window open";

    // The call without an argument takes the name from the input field, so the field has to be
    // filled first.
    IntroScreenUIController::setText(menu.controller->guestNameInputField, "Jean-Luc  Picard");
    menu.controller->SubmitUserName();
    advance(1.5);
    EXPECT_TRUE(prefs().isLoggedIn());
    // Cleaning drops the hyphen and folds the double space into one: "Jean-Luc  Picard" becomes
    // "JeanLuc Picard".
    EXPECT_EQ(prefs().playerName(), "JeanLuc Picard");
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_FALSE(windowOpen(UIWindows::GuestLoginWindow));
    // The header takes the first word only. "JeanLuc" has seven characters, so the cut to eight
    // leaves it whole.
    EXPECT_TRUE(gr::testing::drawsLiterally(menu.controller->mainMenuProfileNameLabel, "JeanLuc"));
    // Offline hides every online feature.
    for (Node* b :
         {menu.controller->shareOnFacebookButton, menu.controller->achievementsButton,
          menu.controller->storeButton, menu.controller->friendsButton, menu.controller->playerProfileButton,
          menu.controller->leaderboardButton, menu.controller->inviteFriendsButton})
        EXPECT_FALSE(b->isActive()) << b->name();
}

// The offline build hides some buttons of the row, so the ones left have to be laid out again. The
// test reads the row's children back and checks their positions instead of fixed coordinates.
TEST_F(OfflineMenuTest, TheFeatureButtonsLeftShownAreCentredWithoutGaps) {
    prefs().setIsLoggedIn(true);
    start(false);
    afterSplash();
    // The Facebook button is itself hidden offline, but it still has its parent, which gives
    // access to the whole row.
    Node* row = menu.controller->shareOnFacebookButton->parent();
    ASSERT_NE(row, nullptr);
    std::vector<const Node*> shown;
    for (std::size_t i = 0; i < row->childCount(); ++i)
        if (row->child(i).isActive()) shown.push_back(&row->child(i));
    // The size is asserted, not just expected, because the loop below reads shown[0].
    ASSERT_EQ(shown.size(), 4u) << "news, rules, how to play and more games";
    float sum = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Positions are counted from the middle of the row, so a centred layout has as much to the
        // left as to the right. With a step of 100, four buttons stand at -150, -50, 50 and 150,
        // and the sum is 0.
        sum += shown[i]->position().x;
        EXPECT_FLOAT_EQ(shown[i]->position().y, shown[0]->position().y) << "one line";
        // Inside the row, and no two buttons overlap.
        EXPECT_LE(std::abs(shown[i]->position().x) + shown[i]->size().x / 2, row->size().x / 2);
        // The first button has no left neighbour. For the others the distance between middles has
        // to be at least one button width, which also requires the children to stand left to right
        // in child order.
        if (i > 0) {
            EXPECT_GE(shown[i]->position().x - shown[i - 1]->position().x, shown[i]->size().x);
        }
    }
    EXPECT_NEAR(sum, 0, 0.01) << "centred";
}

// A stored login skips the guest window. The header cuts the first word, "Maximilianus", to its
// first eight characters, "Maximili".
TEST_F(OfflineMenuTest, NextStartGoesStraightToTheMenuWithTheHeaderNameCut) {
    prefs().setIsLoggedIn(true);
    prefs().setPlayerName("Maximilianus Smith");
    prefs().setCoins(1234);
    start(false);
    afterSplash();
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_TRUE(gr::testing::drawsLiterally(menu.controller->mainMenuProfileNameLabel, "Maximili"));
    EXPECT_EQ(textOf(menu.controller->mainMenuCoinsLabel), "1234");
    EXPECT_EQ(textOf(menu.controller->versionLabel), "V 1.0");
    // Opening the menu from a fresh start asks for an ad once; a second request would show that
    // the menu's opening code ran twice.
    EXPECT_EQ(menuAds.requests, 1);
}

// The header shows the name's first word cut to eight characters, drawn as typed, both when the menu opens
// and when the name changes while it is shown.
TEST_F(OfflineMenuTest, HeaderDrawsTheCutNameLiterally) {
    // The name is stored before start(), so this first part covers the header filled when the menu
    // opens. The first word "<b>Mal" has six characters and must appear with its tag visible, not
    // as bold text.
    prefs().setIsLoggedIn(true);
    prefs().setPlayerName("<b>Mal <size=200>Bob");
    start(false);
    afterSplash();
    ASSERT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    Node* header = menu.controller->mainMenuProfileNameLabel;
    EXPECT_TRUE(gr::testing::drawsLiterally(header, "<b>Mal"));
    // From here the name changes through the profile while the menu is open, and the label has to
    // follow without the menu being opened again. HeaderName gives the expected cut for each name.
    for (const std::string& name : gr::testing::hostileNames()) {
        client->PlayerProfile.setPlayerName(name);
        EXPECT_TRUE(gr::testing::drawsLiterally(header, HeaderName(name))) << name;
    }
    client->PlayerProfile.setPlayerName("Ann Lee Smith");
    EXPECT_TRUE(gr::testing::drawsLiterally(header, "Ann")) << "the first word, as when the menu opens";
    client->PlayerProfile.setPlayerName("Maximilianus");
    EXPECT_TRUE(gr::testing::drawsLiterally(header, "Maximili"));
}

// The guest sign-up's avatar list through the pointer, as a player uses it: the first start shows it a
// little scrolled, so some avatars lie outside its clipped view.
class AvatarListTest : public OfflineMenuTest {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests below can rely on
    // the open window and on a list long enough to have a hidden avatar.
    void SetUp() override {
        start(false);
        afterSplash();
        ASSERT_TRUE(windowOpen(UIWindows::GuestLoginWindow));
        ASSERT_GE(menu.controller->guestAvatars.size(), 3u);
    }
    // worldBounds gives a corner and a size, so half the size is added to reach the middle. The
    // result is in the same space the pointer uses.
    static Vec2 middle(const Node& n) {
        const Rect r = n.worldBounds();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // avatarScrollView is the content that moves. Its parent stays in place and is the visible
    // area, so bounds are compared with the parent.
    Rect view() const { return menu.controller->avatarScrollView->parent()->worldBounds(); }
    // Only the horizontal extent is compared, since the list scrolls sideways. An avatar cut by
    // the edge counts as out of view; the half unit on each side absorbs float rounding.
    bool inView(const UIGuestAvatar& a) const {
        const Rect r = a.button->worldBounds();
        const Rect v = view();
        return r.x >= v.x - 0.5f && r.x + r.width <= v.x + v.width + 0.5f;
    }
    // The pointer goes down and up at one point with no move between them, which is what separates
    // a tap from a drag.
    void tap(Vec2 at) {
        pointer.down(at);
        pointer.up(at);
        advance(0.5);  // the button's press animation, then its action
    }
    // A press at from, moved in steps to to, released there.
    void drag(Vec2 from, Vec2 to) {
        // The last of the ten steps lands on the release point; a drag of 330 units moves 33 at a
        // time. The clock stands still meanwhile, so the list moves by the pointer alone. The wait
        // afterwards matches tap(), so a button action started by the release would have run
        // before the test checks for one.
        pointer.down(from);
        for (int i = 1; i <= 10; ++i) pointer.move(from + (to - from) * (static_cast<float>(i) / 10));
        pointer.up(to);
        advance(0.5);
    }
    // Bound to the fixture's own scene tree, which is a base member and so exists before this one
    // is built.
    PointerInput pointer{tree};
};

TEST_F(AvatarListTest, ATapOnAShownAvatarPicksItAndTheCrossCloses) {
    const auto& avatars = menu.controller->guestAvatars;
    // The list opens scrolled past its first avatar, so the front one cannot be tapped. The search
    // takes the first avatar that lies fully in view.
    const auto shown = std::find_if(avatars.begin(), avatars.end(), [&](const auto& a) { return inView(a); });
    ASSERT_NE(shown, avatars.end());
    tap(middle(*shown->button));
    // A pick is checked in two places: the stored index and the background colour that marks the
    // selection.
    EXPECT_EQ(prefs().avatarIndex(), shown->index);
    EXPECT_EQ(shown->bgSprite->color(), menu.controller->guestAvatarSelectedColor);

    // The close button is looked up by name and tapped through the pointer, so the test also
    // covers that nothing above it takes the press.
    Node* close = menu.controller->GetWindow(UIWindows::GuestLoginWindow)->node().find("CloseButton");
    ASSERT_NE(close, nullptr);
    tap(middle(*close));
    advance(1.0);
    EXPECT_FALSE(windowOpen(UIWindows::GuestLoginWindow));
}

// The drag starts and ends over the list, where a release could be taken for a click on an avatar.
// The same avatar is tapped afterwards to show that the drag leaves the buttons working.
TEST_F(AvatarListTest, ADragBringsAHiddenAvatarIntoViewWithoutPickingAndATapThenPicksIt) {
    const auto& avatars = menu.controller->guestAvatars;
    const UIGuestAvatar& first = avatars.front();
    ASSERT_FALSE(inView(first)) << "the list starts scrolled past its first avatar";
    const int before = prefs().avatarIndex();
    // Pressed on one avatar, dragged right and released over another: the list moves, nothing is picked.
    const Vec2 from = middle(*menu.controller->avatarScrollView->parent());
    const Vec2 to = from + Vec2{330, 0};
    drag(from, to);
    EXPECT_EQ(prefs().avatarIndex(), before) << "a drag is not a tap";
    // No avatar has been chosen on a first start, so every background must still have the
    // deselected colour after the drag.
    for (const auto& a : avatars) EXPECT_EQ(a.bgSprite->color(), menu.controller->guestAvatarDeselectedColor);
    ASSERT_TRUE(inView(first));
    tap(middle(*first.button));
    EXPECT_EQ(prefs().avatarIndex(), first.index);
    EXPECT_EQ(first.bgSprite->color(), menu.controller->guestAvatarSelectedColor);
}

// avatarScroll runs from 0 at the first avatar to 1 at the last. Both drags are longer than the
// list can travel, so the end positions come from the limits and not from the drag length.
TEST_F(AvatarListTest, DraggingStopsAtEitherEndOfTheList) {
    Node& content = *menu.controller->avatarScrollView;
    const Vec2 at = middle(*content.parent());
    drag(at, at + Vec2{2000, 0});
    EXPECT_FLOAT_EQ(menu.controller->avatarScroll, 0.0f);
    EXPECT_NEAR(content.worldBounds().x, view().x, 0.5f) << "the first avatar at the view's left edge";
    // The second drag starts from the far left end and has to cover the full travel, hence the
    // greater length.
    drag(at, at - Vec2{4000, 0});
    EXPECT_FLOAT_EQ(menu.controller->avatarScroll, 1.0f);
    // Read again after the second drag: the content has moved, while the visible area has not.
    const Rect r = content.worldBounds();
    EXPECT_NEAR(r.x + r.width, view().x + view().width, 0.5f) << "the last avatar at the right edge";
    EXPECT_TRUE(inView(menu.controller->guestAvatars.back()));
    EXPECT_FALSE(inView(menu.controller->guestAvatars.front()));
}

// The profile edit's list drags the same way, and a drag stops its opening slide.
TEST_F(OnlineMenuTest, TheProfileEditAvatarListDragsAndStopsItsSlide) {
    // The live session set before start() leads straight to the main menu, so no splash wait is
    // needed. The edit window is then opened from the profile window.
    backend.loggedIn = true;
    start(true);
    advance(1.0);
    menu.controller->ShowPlayerProfileWindow();
    advance(1.0);
    menu.controller->ShowUpdateProfileWindow();
    // A reference, so the loop below and the later checks see the controller's current value.
    float& scroll = menu.controller->updateAvatarScroll;
    // Steps of 0.02 s, at most 100 of them or 2 s, until the window is open and the slide has
    // brought the scroll below a quarter. Stopping below 0.25 leaves room for the drag to end
    // clearly above it.
    for (int i = 0; i < 100 && !(windowOpen(UIWindows::UpdateProfileWindow) && scroll < 0.25f); ++i)
        advance(0.02);
    ASSERT_GT(scroll, 0.0f) << "caught while the list slides";
    PointerInput pointer{tree};
    const Rect view = menu.controller->updateAvatarScrollView->parent()->worldBounds();
    const Vec2 from{view.x + view.width / 2, view.y + view.height / 2};
    pointer.down(from);
    // Five moves of 40 units each, 200 to the left in all, ending where the pointer is released.
    // The clock does not advance here, so the slide cannot add to the change.
    for (int i = 1; i <= 5; ++i) pointer.move(from - Vec2{40.0f * static_cast<float>(i), 0});
    pointer.up(from - Vec2{200, 0});
    const float dragged = scroll;
    EXPECT_GT(dragged, 0.25f) << "dragged left: further along the list";
    // Time for the slide to go on if it were still running; the scroll must then be exactly where
    // the drag left it.
    advance(1.5);
    EXPECT_FLOAT_EQ(scroll, dragged) << "the slide no longer moves the list";
    // Picking an avatar in this window sets profileURL, so an empty value shows that the release
    // did not count as a pick.
    EXPECT_EQ(backend.profileURL, "") << "nothing picked";
}

// A name typed with markup in it is drawn in the field as typed, and the sign-up takes the typed text.
TEST_F(OfflineMenuTest, TheNameFieldDrawsMarkupAsTypedAndSubmitsTheTypedText) {
    start(false);
    afterSplash();
    ASSERT_TRUE(windowOpen(UIWindows::GuestLoginWindow));
    Node* node = menu.controller->guestNameInputField;
    auto* field = node->getComponent<UIInputField>();
    ASSERT_NE(field, nullptr);
    // The text enters through the field component, so its own drawing of typed text is what gets
    // tested.
    field->InsertText("<size=200>Rob</size>");
    EXPECT_TRUE(gr::testing::drawsLiterally(node, "<size=200>Rob</size>"));
    // The controller must read back the raw text. If it took a form prepared for drawing, the
    // sign-up would store characters the player never typed.
    EXPECT_EQ(IntroScreenUIController::textOf(node), "<size=200>Rob</size>");
    menu.controller->SubmitUserName();
    advance(1.5);
    // The drawing keeps the markup, but the stored name still goes through the usual cleaning;
    // CleanGuestName supplies the expected value.
    EXPECT_EQ(prefs().playerName(), CleanGuestName("<size=200>Rob</size>"));
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
}

// Without a backend the online build falls back to the offline flow: the guest window opens after
// the splash and no login is tried.
TEST_F(OnlineMenuTest, OnlineBuildWithoutBackendDoesNotSignIn) {
    start(false);
    EXPECT_EQ(menu.controller->gameMode(), GameMode::Offline);
    afterSplash();
    EXPECT_TRUE(windowOpen(UIWindows::GuestLoginWindow));
    EXPECT_TRUE(backend.logins.empty());
}

// On the first online start no language is stored, so the login page shows the language buttons in
// place of the login buttons. A press has to reach the preferences, the active localization and
// the backend's event log.
TEST_F(OnlineMenuTest, FirstLanguagePressStoresItAndOpensTheGuestWindow) {
    start(true);
    afterSplash();
    ASSERT_EQ(game().uiScreen(), UIScreens::LoginScreen);
    EXPECT_TRUE(menu.controller->selectLangButtons->isActive());
    EXPECT_FALSE(menu.controller->loginButtons->isActive());
    EXPECT_TRUE(logged("ShowScreenLoginScreen "));

    Node* french = menu.controller->selectLangButtons->find("splashscreenLangButtonFrench");
    ASSERT_NE(french, nullptr);
    french->getComponent<UIButton>()->TriggerClick();
    advance(1.5);
    EXPECT_TRUE(prefs().defaultLangSelected());
    EXPECT_EQ(prefs().defaultSelectedLangCode(), LanguageCode::fr);
    EXPECT_EQ(client->localization.language(), "fr");
    EXPECT_TRUE(windowOpen(UIWindows::GuestLoginWindow));
    // The whole list is compared, so the press must report exactly one event, carrying the
    // language code.
    EXPECT_EQ(backend.events, (std::vector<std::string>{"ChangeLanguage ChangeLanguage=fr"}));

    // The next start of the login page shows the login buttons directly.
    menu.controller->ShowLoginScreenButtons();
    EXPECT_TRUE(menu.controller->loginButtons->isActive());
    EXPECT_FALSE(menu.controller->selectLangButtons->isActive());
}

// Online, a valid name alone is not enough. Submitting without an avatar opens a dialog and must
// not start a login; after a pick the same step signs in.
TEST_F(OnlineMenuTest, GuestSignUpNeedsAnAvatarThenSignsIn) {
    start(true);
    afterSplash();
    menu.controller->ShowGuestLoginWindow();
    advance(1.5);
    ASSERT_TRUE(windowOpen(UIWindows::GuestLoginWindow));
    menu.controller->SubmitUserName("Robert");
    advance(1.0);
    EXPECT_TRUE(dialogShows(LKeys::CHOOSESUITABLEAVATAR));
    pressOk();
    EXPECT_TRUE(backend.logins.empty());

    ASSERT_GE(menu.controller->guestAvatars.size(), 2u);
    UIGuestAvatar& second = menu.controller->guestAvatars[1];
    // Selecting goes to the backend and to the preferences, and moves the highlight: the picked
    // background gets the selected colour and the first one has the deselected colour.
    menu.controller->SelectAvatar(second.bgSprite, second.index);
    EXPECT_EQ(backend.guestAvatarIndex, 1);
    EXPECT_EQ(prefs().avatarIndex(), 1);
    EXPECT_EQ(second.bgSprite->color(), menu.controller->guestAvatarSelectedColor);
    EXPECT_EQ(menu.controller->guestAvatars[0].bgSprite->color(),
              menu.controller->guestAvatarDeselectedColor);

    menu.controller->SubmitUserName(" Rob ");
    advance(1.5);
    EXPECT_EQ(backend.guestname, "Rob");
    // Signing in is not the end of the start: the splash is shown while the player's record loads,
    // and only the setup event below opens the menu.
    EXPECT_EQ(game().uiScreen(), UIScreens::SplashScreen);
    EXPECT_EQ(backend.logins, (std::vector<LoginType>{LoginType::Guest}));

    // The backend reports the record loaded: on to the menu, games played read back.
    backend.loggedIn = true;
    backend.onPlayfabSetupCompleteEvent.raise(true);
    advance(1.5);
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_TRUE(logged("OnPlayfabSetupComplete. Continue to game True"));
}

// The stored login type decides which login is made, with no press by the player. A failure must
// not send a returning player to the login page, unlike the first login in the next test.
TEST_F(OnlineMenuTest, StoredLoginSignsInWithTheStoredTypeAndTheSplashStays) {
    prefs().setIsLoggedIn(true);
    prefs().setLoginType(LoginType::Guest);
    start(true);
    afterSplash();
    EXPECT_EQ(backend.logins, (std::vector<LoginType>{LoginType::Guest}));
    EXPECT_EQ(game().uiScreen(), UIScreens::SplashScreen);
    // A failed login with a stored login keeps the splash.
    backend.onLoginEvent.raise(false, LoginType::Guest, false, std::string("down"));
    advance(1.0);
    EXPECT_EQ(game().uiScreen(), UIScreens::SplashScreen);
}

TEST_F(OnlineMenuTest, FailedFirstLoginReturnsToTheLoginPage) {
    start(true);
    afterSplash();
    // The login page is already open after the splash, so the screen alone would not show that the
    // event was handled; the log line below does.
    backend.onLoginEvent.raise(false, LoginType::Guest, false, std::string("refused"));
    advance(1.0);
    EXPECT_EQ(game().uiScreen(), UIScreens::LoginScreen);
    EXPECT_TRUE(logged("aw login screen again"));
}

// The backend's live session is enough: no login is stored in the preferences, and the menu opens
// within one second without afterSplash().
TEST_F(OnlineMenuTest, SignedInSessionGoesStraightToTheMenu) {
    backend.loggedIn = true;
    start(true);
    advance(1.0);
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_TRUE(menu.controller->playerProfileButton->isActive());
    EXPECT_TRUE(menu.controller->friendsButton->isActive()) << "the friends window is reached from the menu";
}

// With no stored login and no network there is nothing to open. The application quits on OK and
// not when the dialog appears, hence the count before and after the press.
TEST_F(OnlineMenuTest, NoNetworkAtTheFirstStartEndsTheApplication) {
    client.network.setReachable(false);
    start(true);
    afterSplash();
    EXPECT_TRUE(dialogShows(LKeys::CHECKCONNECTION));
    EXPECT_EQ(quits, 0);
    pressOk();
    EXPECT_EQ(quits, 1);
}

// The counterpart of the test above: a stored login lets the player in without a network, and no
// login is tried.
TEST_F(OnlineMenuTest, NoNetworkWithAStoredLoginOpensTheMenuOnLocalValues) {
    client.network.setReachable(false);
    prefs().setIsLoggedIn(true);
    start(true);
    afterSplash();
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_TRUE(backend.logins.empty());
}

// A launch count of 6 with a frequency of 3 is a multiple, so the ad is due. Counted from the end
// of the splash, the checks fall at 1.9 s (no overlay), 2.1 s (overlay but no ad) and 3.7 s (ad
// shown, overlay gone).
TEST_F(OfflineMenuTest, LaunchInterstitialFollowsTheFrequencyOncePerRun) {
    prefs().setIsLoggedIn(true);
    prefs().setLaunchCount(6);
    game().showInterstitialOnLaunch = true;
    game().interstitialLaunchFrequncy = 3;
    start(false);
    // The menu opens when the splash closes; the interstitial's overlay follows 2 s later.
    advance(menu.controller->splashScreenDisplayDuration + 1.9);
    EXPECT_FALSE(dialogs->showingLoadingScreen());
    advance(0.2);
    EXPECT_TRUE(dialogs->showingLoadingScreen());
    EXPECT_EQ(menuAds.interstitials, 0);
    advance(1.6);
    EXPECT_EQ(menuAds.interstitials, 1);
    EXPECT_FALSE(dialogs->showingLoadingScreen());
    EXPECT_TRUE(game().showedInterstitialAdOnlaunch);
    // Back to the menu in the same run: no second one.
    menu.controller->ContinueToMainMenu();
    // Longer than the 3.7 s the first ad needed, so a second one would have appeared by now.
    advance(5.0);
    EXPECT_EQ(menuAds.interstitials, 1);
}

// 7 is not a multiple of 3, so no ad is shown. The flag is still set: the launch has had its one
// decision, and coming back to the menu does not ask again.
TEST_F(OfflineMenuTest, LaunchInterstitialSkipsLaunchesOffTheFrequency) {
    prefs().setIsLoggedIn(true);
    prefs().setLaunchCount(7);
    game().showInterstitialOnLaunch = true;
    game().interstitialLaunchFrequncy = 3;
    start(false);
    afterSplash();
    advance(4.0);
    EXPECT_EQ(menuAds.interstitials, 0);
    EXPECT_TRUE(game().showedInterstitialAdOnlaunch);
}

TEST_F(OfflineMenuTest, RateRequestOnceARunAndRateNowOpensTheStorePage) {
    prefs().setIsLoggedIn(true);
    prefs().setLaunchCount(10);
    start(false);
    afterSplash();
    advance(3.0);
    ASSERT_TRUE(dialogShows(LKeys::RATEUSREQUEST));
    EXPECT_TRUE(game().didShowRateUsDialog);
    // If this call queued another dialog, the single OK below would not be enough to end the
    // requests, and the store page could open twice; the size check expects one.
    menu.controller->Rate();  // a second ask in the same run is dropped
    pressOk();
    EXPECT_TRUE(prefs().didRate());
    ASSERT_EQ(links.opened.size(), 1u);
    // rfind with position 0 can only match at the start, so this tests the prefix; the application
    // id after it is left open.
    EXPECT_EQ(links.opened[0].rfind("https://store.test/store/apps/details?id=", 0), 0u);
}

TEST_F(OfflineMenuTest, SettingsTogglesPersistInThePreferences) {
    prefs().setIsLoggedIn(true);
    start(false);
    afterSplash();
    // The current values are read first, so the test does not depend on the defaults.
    const bool music = prefs().isMusicEnabled();
    const bool sfx = prefs().isSFXEnabled();
    menu.controller->ShowSettingsScreen();
    advance(1.0);
    EXPECT_EQ(game().uiScreen(), UIScreens::SettingsScreen);
    // The tick marks have to match the stored values when the screen opens as well as after each
    // toggle.
    EXPECT_EQ(menu.controller->toggleMusicTickMark->isActive(), music);
    menu.controller->ToggleMusic();
    EXPECT_EQ(prefs().isMusicEnabled(), !music);
    EXPECT_EQ(menu.controller->toggleMusicTickMark->isActive(), !music);
    menu.controller->ToggleSFX();
    EXPECT_EQ(prefs().isSFXEnabled(), !sfx);
    EXPECT_EQ(menu.controller->toggleSFXTickMark->isActive(), !sfx);
    menu.controller->ToggleMusic();
    EXPECT_EQ(prefs().isMusicEnabled(), music);
    // The language button of the current language is highlighted.
    menu.controller->ChangeLanguage(LanguageCode::de);
    EXPECT_EQ(menu.controller->langButtondeutsch->color(), menu.controller->langSelectedColor);
    EXPECT_EQ(menu.controller->langButtonEnglish->color(), menu.controller->langDeselectedColor);
}

// Starts with both a live session and a stored login. LogOutFromPlayfab only asks; the OK press
// clears the login, closes the profile window and returns to the login page.
TEST_F(OnlineMenuTest, LogoutReturnsToTheLoginPageAndTheNextLoginLeadsToTheMenu) {
    backend.loggedIn = true;
    prefs().setIsLoggedIn(true);
    start(true);
    advance(1.0);
    menu.controller->ShowPlayerProfileWindow();
    advance(1.0);
    ASSERT_TRUE(windowOpen(UIWindows::ProfileWindow));
    menu.controller->LogOutFromPlayfab();
    advance(1.0);
    ASSERT_TRUE(dialogShows(LKeys::AREYOUSURETOLOGOUT));
    pressOk();
    advance(1.0);
    EXPECT_FALSE(prefs().isLoggedIn());
    EXPECT_EQ(game().uiScreen(), UIScreens::LoginScreen);
    EXPECT_FALSE(windowOpen(UIWindows::ProfileWindow));
    EXPECT_TRUE(logged("Show login screen again"));
    // Stands for the next login finishing: the event must still lead from the login page to the
    // menu after a logout.
    backend.onPlayfabSetupCompleteEvent.raise(true);
    advance(1.0);
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
}

TEST_F(OnlineMenuTest, CancelledLogoutKeepsTheSession) {
    backend.loggedIn = true;
    prefs().setIsLoggedIn(true);
    start(true);
    advance(1.0);
    // Ends the same dialog with No, which has to leave both the stored login and the screen
    // untouched.
    menu.controller->LogOutFromPlayfab();
    advance(1.0);
    pressNo();
    EXPECT_TRUE(prefs().isLoggedIn());
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
}

// The record's name may come from the backend as any text; the profile window draws it as it is.
TEST_F(OnlineMenuTest, ProfileWindowDrawsTheRecordsNameLiterally) {
    backend.loggedIn = true;
    prefs().setIsLoggedIn(true);
    start(true);
    advance(1.0);
    // The window is not closed between the names, so each call has to refresh the label even when
    // the window is already showing.
    for (const std::string& name : gr::testing::hostileNames()) {
        client->PlayerProfile.setPlayerName(name);
        menu.controller->ShowPlayerProfileWindow();
        advance(1.0);
        ASSERT_TRUE(windowOpen(UIWindows::ProfileWindow));
        EXPECT_TRUE(gr::testing::drawsLiterally(menu.controller->profileWindowPlayerNameLabel, name)) << name;
    }
}

// Follows one avatar through the edit: 2 at the start, 4 tried and given up by closing, then 2
// again when the name is saved.
TEST_F(OnlineMenuTest, ProfileEditCleansTheNameAndCloseRestoresTheAvatar) {
    backend.loggedIn = true;
    backend.guestAvatarIndex = 2;
    start(true);
    advance(1.0);
    menu.controller->ShowPlayerProfileWindow();
    advance(1.0);
    menu.controller->ShowUpdateProfileWindow();
    advance(1.5);
    ASSERT_TRUE(windowOpen(UIWindows::UpdateProfileWindow));
    // The choice is made by index alone, without a background to highlight. It appears at once as
    // the text "4" in profileURL, before anything is saved.
    menu.controller->SelectUpdateAvatar(nullptr, 4);
    EXPECT_EQ(backend.profileURL, "4");
    menu.controller->CloseUpdateProfileWindow();
    advance(1.5);
    EXPECT_EQ(backend.guestAvatarIndex, 2) << "closing without saving restores the avatar";
    EXPECT_EQ(prefs().avatarIndex(), 4);

    menu.controller->ShowUpdateProfileWindow();
    advance(1.5);
    // Cleaning removes the exclamation mark, and the two letters left are refused like "ab" in the
    // sign-up.
    menu.controller->UpdateProfile("Al!");
    advance(1.0);
    EXPECT_TRUE(dialogShows(LKeys::PLAYERNAMEERROR));
    pressOk();
    // The outer spaces and the exclamation marks go and the three inner spaces become one, giving
    // "Ada Lovelace".
    menu.controller->UpdateProfile("  Ada   Lovelace!! ");
    advance(1.5);
    EXPECT_EQ(backend.displayName, "Ada Lovelace");
    // The saved avatar is the restored 2, as text, and not the 4 that was given up. Saving also
    // leads back to the profile window.
    EXPECT_EQ(backend.avatarUrl, "2");
    EXPECT_EQ(prefs().playerName(), "Ada Lovelace");
    EXPECT_TRUE(windowOpen(UIWindows::ProfileWindow));
}

// The reward is paid by the dialog's close callback, so leaving by the back key has to pay just as
// OK does: 100 + 50 = 150.
TEST_F(OfflineMenuTest, FreeCoinsAreGrantedWhenTheDialogClosesByTheBackKey) {
    prefs().setIsLoggedIn(true);
    prefs().setCoins(100);
    start(false);
    afterSplash();
    menu.controller->ShowRewardAd();
    ASSERT_TRUE(static_cast<bool>(menuAds.pendingReward));
    // The fixture keeps the callback that ShowRewardAd handed over. Calling it plays the part of
    // the video ending, with whether it was completed and the coins earned.
    menuAds.pendingReward(true, 50);
    advance(1.0);
    ASSERT_TRUE(dialogs->showingDialog());
    menu.controller->HandleBack();
    advance(1.5);
    EXPECT_EQ(client->PlayerProfile.totalCoins(), 150);
    // The dialog layer calls the stored callback again on a later forced close: paid once.
    dialogs->ForceCloseDialogWithCancelCallback();
    EXPECT_EQ(client->PlayerProfile.totalCoins(), 150);
    // An incomplete video gives nothing.
    menu.controller->ShowRewardAd();
    menuAds.pendingReward(false, 0);
    advance(1.5);
    EXPECT_EQ(client->PlayerProfile.totalCoins(), 150);
}

// Adds an animated free-coins button to the menu fixture. The chips are the visible sign of
// whether a video is ready, so the tests read their sequence along with the coins and the dialogs.
class FreeCoinsTest : public OfflineMenuTest {
protected:
    // On the main menu with 100 coins, the free-coins button's chips on a player of the built-in clip.
    void openMenu() {
        prefs().setIsLoggedIn(true);
        prefs().setCoins(100);
        start(false);
        // The player is attached between start() and the end of the splash, so it is already in
        // place when the menu opens and first sets the chips.
        Node& chips = pageLayer.createChild("FreeChips");
        chipsPlayer = &chips.addComponent<FlashPlayer>(client->scheduler);
        chipsPlayer->setClip(styles->flashClip(Styles::FreeChipsAnimation));
        menu.controller->freeChipsAnimation = chipsPlayer;
        afterSplash();
        ASSERT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
    }
    int coins() { return client->PlayerProfile.totalCoins(); }
    std::string title() { return textOf(dialogs->messageBox()->title); }
    // Dialog titles are drawn in upper case, so the localized text is converted before it is
    // compared.
    std::string upper(LKeys key) { return upperCaseText(game().GetLocTxt(key)); }
    // The sequence the chips play, looping; "" when they are not playing one.
    std::string chips() const {
        if (!chipsPlayer->isPlaying() || !chipsPlayer->isLooping()) return "";
        // A name the clip does not contain fails the calling test here, instead of passing as a
        // matching string.
        EXPECT_NE(chipsPlayer->clip()->sequence(chipsPlayer->sequenceName()), nullptr);
        return chipsPlayer->sequenceName();
    }

    // Set by openMenu() or by the test itself; chips() reads through it, so one of them has to
    // come first.
    FlashPlayer* chipsPlayer = nullptr;
};

TEST_F(FreeCoinsTest, TheButtonAsksThenPlaysTheVideoAndTheRewardDialogPays) {
    openMenu();
    // Clears the sounds of the start, so the first entry is the one played by this press.
    client.audio.clear();
    menu.controller->onShowRewardAd();
    advance(1.0);
    ASSERT_TRUE(dialogs->showingDialog());
    EXPECT_EQ(title(), upper(LKeys::FREECOINS));
    // The offer names the amount before the video; the reward dialog later names the amount the
    // callback reports. Both are 250 here.
    EXPECT_EQ(dialogBody(), game().GetLocTxt(LKeys::WATCHVIDEOMSG) + " 250 " + game().GetLocTxt(LKeys::COINS) + ".");
    EXPECT_EQ(textOf(dialogs->messageBox()->yesButtonText), game().GetLocTxt(LKeys::OK));
    EXPECT_EQ(textOf(dialogs->messageBox()->noButtonText), game().GetLocTxt(LKeys::CANCEL));
    EXPECT_EQ(client.audio.played().front().clip, "FX/ButtonTap");
    EXPECT_EQ(menuAds.rewardShows, 0) << "nothing plays before OK";
    // OK only starts the video. The balance stays at 100 through the video and the reward dialog,
    // and closing that dialog makes it 350.
    dialogs->messageBox()->OnYesButton();
    advance(1.5);
    ASSERT_EQ(menuAds.rewardShows, 1);
    EXPECT_TRUE(logged("ShowRewardAd True"));
    menuAds.pendingReward(true, 250);
    advance(1.0);
    EXPECT_EQ(title(), upper(LKeys::FREECOINS));
    EXPECT_EQ(dialogBody(), game().GetLocTxt(LKeys::YOUGOT) + " 250 " + game().GetLocTxt(LKeys::COINS));
    EXPECT_EQ(coins(), 100) << "paid when the dialog closes";
    pressOk();
    EXPECT_EQ(coins(), 350);

    // Cancel plays nothing.
    menu.controller->onShowRewardAd();
    advance(1.0);
    pressNo();
    // Still the one show from before: the count would be 2 if Cancel had started a video.
    EXPECT_EQ(menuAds.rewardShows, 1);
}

// Two separate refusals: without a network the button explains itself in a dialog, while with a
// network but no ready video it opens nothing.
TEST_F(FreeCoinsTest, TheButtonNeedsTheNetworkAndAReadyVideo) {
    openMenu();
    client.network.setReachable(false);
    menu.controller->onShowRewardAd();
    advance(1.0);
    EXPECT_EQ(title(), upper(LKeys::NONET));
    EXPECT_TRUE(dialogShows(LKeys::CHECKCONNECTION));
    pressOk();
    EXPECT_EQ(menuAds.rewardShows, 0);

    client.network.setReachable(true);
    menuAds.rewardReady = false;
    menu.controller->onShowRewardAd();
    advance(1.0);
    EXPECT_FALSE(dialogs->showingDialog());
    // Called directly, past the button's own check: ShowRewardAd tests readiness again, logs False
    // and shows no video.
    menu.controller->ShowRewardAd();
    EXPECT_TRUE(logged("ShowRewardAd False"));
    EXPECT_EQ(menuAds.rewardShows, 0);
    EXPECT_EQ(chips(), "DisableFreeChips");
}

// The reward dialog cannot open over another dialog; the coins the player watched for are not lost.
TEST_F(FreeCoinsTest, AnotherDialogOpenWhenTheVideoEndsPaysAtOnce) {
    openMenu();
    menu.controller->ShowRewardAd();
    ASSERT_TRUE(static_cast<bool>(menuAds.pendingReward));
    // Opened while the video is still pending, and with a callback that does nothing, so any
    // change in coins comes from the reward.
    dialogs->Show("Other", "dialog", "OK", [](bool, bool) {});
    advance(1.0);
    menuAds.pendingReward(true, 250);
    // The coins arrive at once, 100 + 250 = 350, and the other dialog keeps its text. Closing it
    // must not pay a second time.
    EXPECT_EQ(coins(), 350);
    EXPECT_EQ(dialogBody(), "dialog");
    pressOk();
    EXPECT_EQ(coins(), 350);
}

// Builds the chips itself instead of calling openMenu(), because it has to raise the loaded event
// while the splash is still showing.
TEST_F(FreeCoinsTest, TheChipsFollowReadinessOnlyOnTheMainMenu) {
    prefs().setIsLoggedIn(true);
    start(false);
    Node& chipsNode = pageLayer.createChild("FreeChips");
    chipsPlayer = &chipsNode.addComponent<FlashPlayer>(client->scheduler);
    chipsPlayer->setClip(styles->flashClip(Styles::FreeChipsAnimation));
    menu.controller->freeChipsAnimation = chipsPlayer;
    menuAds.loaded.raise(true);  // on the splash: untouched
    EXPECT_EQ(chips(), "");
    afterSplash();
    EXPECT_EQ(chips(), "FreeChips") << "the menu opens with a ready video";
    menuAds.loaded.raise(false);
    EXPECT_EQ(chips(), "DisableFreeChips");
    menuAds.loaded.raise(true);
    EXPECT_EQ(chips(), "FreeChips");
    // After a show the button follows readiness: no next video yet.
    menu.controller->ShowRewardAd();
    menuAds.rewardReady = false;
    // The video ends with no next one ready, so the chips must switch off at this point without
    // waiting for a loaded event.
    menuAds.pendingReward(true, 250);
    EXPECT_EQ(chips(), "DisableFreeChips");
    // Elsewhere than the main menu a loaded video leaves the button alone.
    pressOk();
    menu.controller->ShowSettingsScreen();
    advance(1.0);
    // The chips were left in the disabled sequence, so a handler that ignored the screen would
    // show up as a change to "FreeChips".
    menuAds.loaded.raise(true);
    EXPECT_EQ(chips(), "DisableFreeChips");
}

// With 100 coins a paid turn is out of reach. Turning then leads through two dialogs, not enough
// coins and the offer of a video, and the reward has to reach both the profile and the wheel's own
// display.
TEST_F(FreeCoinsTest, TheWheelsVideoPaysThroughTheFreeCoinsFlowAndTheWheelShowsIt) {
    openMenu();
    FortuneWheelManager& wheel = *menu.wheel;
    menu.controller->ShowFreeRewardWindow();
    advance(1.0);
    ASSERT_LT(coins(), wheel.TurnCost);
    EXPECT_FALSE(wheel.paidButtonEnabled());
    // LATER plays nothing.
    wheel.TurnWheelButtonClick();
    advance(1.0);
    // Closes the not-enough-coins dialog; its OK opens the offer checked on the next line.
    pressOk();
    ASSERT_TRUE(dialogShows(LKeys::CHANCETOEARNCOINS));
    pressNo();
    EXPECT_EQ(menuAds.rewardShows, 0);

    wheel.TurnWheelButtonClick();
    advance(1.0);
    ASSERT_TRUE(dialogShows(LKeys::NOTENOUGHCOINS));
    pressOk();
    ASSERT_TRUE(dialogShows(LKeys::CHANCETOEARNCOINS));
    EXPECT_EQ(title(), upper(LKeys::FREECOINS));
    EXPECT_EQ(textOf(dialogs->messageBox()->yesButtonText), game().GetLocTxt(LKeys::GET));
    EXPECT_EQ(textOf(dialogs->messageBox()->noButtonText), game().GetLocTxt(LKeys::LATER));
    dialogs->messageBox()->OnYesButton();
    advance(1.5);
    ASSERT_EQ(menuAds.rewardShows, 1);
    menuAds.pendingReward(true, 250);
    advance(1.0);
    ASSERT_TRUE(dialogs->showingDialog());
    EXPECT_EQ(dialogBody(), game().GetLocTxt(LKeys::YOUGOT) + " 250 " + game().GetLocTxt(LKeys::COINS));
    // The wheel still shows the old balance while the reward dialog is open, as nothing has been
    // paid yet.
    EXPECT_EQ(textOf(wheel.CurrentCoinsText), "100");
    menu.controller->HandleBack();  // closed by the back key: still paid
    EXPECT_EQ(coins(), 350);
    // The wheel's amount takes the new balance at once and only the label counts up, so a turn
    // during the count already works with 350.
    EXPECT_EQ(wheel._currentCoinsAmount, 350);
    advance(0.25);
    const int midway = std::stoi(textOf(wheel.CurrentCoinsText));
    EXPECT_GT(midway, 100) << "counted over 0.5 s";
    EXPECT_LT(midway, 350);
    // 0.55 s since the payment, past the 0.5 s count, so the label has to show the exact end
    // value.
    advance(0.3);
    EXPECT_EQ(textOf(wheel.CurrentCoinsText), "350");
    EXPECT_TRUE(wheel.paidButtonEnabled());
    // A paid turn after it takes the cost from the new balance, once.
    wheel.TurnWheelButtonClick();
    EXPECT_EQ(coins(), 100);
    EXPECT_EQ(wheel._currentCoinsAmount, 100);
}

TEST_F(OfflineMenuTest, ShareCopiesTheTextAndSaysSo) {
    prefs().setIsLoggedIn(true);
    start(false);
    afterSplash();
    menu.controller->ShareOnFacebook();
    ASSERT_EQ(links.copied.size(), 1u);
    // Only the opening and the closing words are fixed by the test; the text between them is left
    // open.
    EXPECT_EQ(links.copied[0].rfind("Hi there,\n\nCheck this Game out. \n", 0), 0u);
    EXPECT_NE(links.copied[0].find("\n\nThanks."), std::string::npos);
}

// The toast follows the language, and a clipboard that refused the text is never reported as a copy.
TEST_F(OfflineMenuTest, ShareToastIsLocalizedAndARefusalSaysSo) {
    prefs().setIsLoggedIn(true);
    start(false);
    afterSplash();
    Dialog& box = *dialogs->messageBox();
    // The French text writes its accented letter as the two UTF-8 bytes C3 A9, so the source
    // file's encoding does not matter. The space after them ends the escape, which would otherwise
    // go on over any hex digit.
    struct Case {
        LanguageCode language;
        bool clipboardTakesText;
        const char* toast;
    } cases[] = {
        {LanguageCode::en, true, "Copied to the clipboard"},
        {LanguageCode::fr, true, "Copi\xC3\xA9 dans le presse-papiers"},
        {LanguageCode::de, false, "Kopieren in die Zwischenablage fehlgeschlagen"},
        {LanguageCode::en, false, "Could not copy to the clipboard"},
    };
    for (const Case& c : cases) {
        menu.controller->ChangeLanguage(c.language);
        links.clipboardTakesText = c.clipboardTakesText;
        // The record of copies grows from share to share, so it is emptied for each case to count
        // this one alone.
        links.copied.clear();
        menu.controller->ShareOnFacebook();
        EXPECT_EQ(links.copied.size(), c.clipboardTakesText ? 1u : 0u) << c.toast;
        EXPECT_TRUE(box.toastScreen->activeInHierarchy()) << c.toast;
        EXPECT_EQ(textOf(box.toastText), c.toast);
        // Long enough for the toast to go away, so the next case cannot pass on a toast left over
        // from this one.
        advance(3.0);
        EXPECT_FALSE(box.toastScreen->activeInHierarchy()) << c.toast;
    }
}

// The address is the text between the tags, not the link's name. Of the three items only the first
// holds an address, so exactly one page is opened.
TEST_F(OfflineMenuTest, NewsLinksOpenOnlyWellFormedAddresses) {
    start(false);
    menu.controller->onNewsItemClick("Read <link=\"name\">https://example.org/news</link> now");
    menu.controller->onNewsItemClick("<link=\"name\">not a link</link>");
    menu.controller->onNewsItemClick("no link here");
    EXPECT_EQ(links.opened, (std::vector<std::string>{"https://example.org/news"}));
}

TEST_F(OfflineMenuTest, BootPageLoadsTheMenuSceneAfterOneSecond) {
    UIBootScene boot(client->scheduler, links);
    boot.Start();
    // A second Start() must not schedule a second load: after 1.1 s the list holds a single entry.
    boot.Start();
    advance(0.9);
    EXPECT_TRUE(links.scenes.empty());
    advance(0.2);
    EXPECT_EQ(links.scenes, (std::vector<std::string>{"IntroScene"}));
    start(false);
    menu.controller->LoadGameScene();
    // The links object is shared with the boot page, so its entry comes first; the game scene has
    // to be requested before its HUD.
    EXPECT_EQ(links.scenes, (std::vector<std::string>{"IntroScene", "GameScene", "GameSceneHUD +"}));
}

// The same sign-up as on the first start but with the network down, which in the offline mode must
// not bring up the connection dialog or end the application.
TEST_F(OfflineMenuTest, OfflineSignUpNeedsNoNetwork) {
    client.network.setReachable(false);
    start(false);
    afterSplash();
    IntroScreenUIController::setText(menu.controller->guestNameInputField, "Robin");
    menu.controller->SubmitUserName();
    advance(1.5);
    EXPECT_TRUE(prefs().isLoggedIn());
    EXPECT_EQ(game().uiScreen(), UIScreens::MainMenuScreen);
}

// Opening an online window passes two checks in turn, the network and then the session. The steps
// lift one at a time, and the window opens only once both hold.
TEST_F(OnlineMenuTest, OnlineWindowsNeedTheSession) {
    prefs().setIsLoggedIn(true);
    client.network.setReachable(false);
    start(true);
    afterSplash();
    menu.controller->ShowStoreWindow();
    advance(1.0);
    EXPECT_FALSE(windowOpen(UIWindows::StoreWindow));
    EXPECT_TRUE(dialogShows(LKeys::CHECKCONNECTION));
    pressOk();
    // The network returning does not sign the player in by itself, so the next window is refused
    // for the missing session.
    client.network.setReachable(true);
    menu.controller->ShowLeaderboardWindow();
    advance(1.0);
    EXPECT_FALSE(windowOpen(UIWindows::LeaderboardWindow)) << "not signed in";
    EXPECT_TRUE(dialogs->showingDialog());
    pressOk();
    backend.loggedIn = true;
    menu.controller->ShowLeaderboardWindow();
    advance(1.0);
    EXPECT_TRUE(windowOpen(UIWindows::LeaderboardWindow));
}

// The fixture's backend delivers no news. The loading overlay has to be gone by the time the
// dialog explains this, and OK closes the news window along with the dialog.
TEST_F(OnlineMenuTest, NewsFailureExplainsAndClosesTheWindow) {
    backend.loggedIn = true;
    start(true);
    advance(1.0);
    menu.controller->ShowTitleNewsWindow();
    advance(1.5);
    EXPECT_FALSE(dialogs->showingLoadingScreen());
    ASSERT_TRUE(dialogShows(LKeys::NONEWS));
    pressOk();
    EXPECT_FALSE(windowOpen(UIWindows::TitleNewsWindow));
}

TEST_F(OfflineMenuTest, CoinCounterCountsToTheNewBalance) {
    prefs().setIsLoggedIn(true);
    prefs().setCoins(100);
    start(false);
    afterSplash();
    // Changing the stored coins while the menu is open is enough to start the count; the chips
    // sequence is chosen at once from the direction of the change.
    prefs().setCoins(300);
    EXPECT_EQ(menu.controller->chipsSequence, "com_coin_add");
    advance(0.05);
    EXPECT_EQ(textOf(menu.controller->mainMenuCoinsLabel), "100") << "the count starts after 0.1 s";
    advance(0.5);
    // Halfway through its time a cubic ease-out has covered 1 - 0.5 * 0.5 * 0.5 = 0.875 of the
    // way, which is 275 between 100 and 300. An even count would only be at 200 there, so the
    // bound tells the two apart.
    const int midway = std::stoi(textOf(menu.controller->mainMenuCoinsLabel));
    EXPECT_GT(midway, 200) << "cubic ease-out: most of the way in the first half";
    EXPECT_LT(midway, 300);
    advance(0.7);
    EXPECT_EQ(textOf(menu.controller->mainMenuCoinsLabel), "300");
    // 250 is below the 300 now shown, so the sequence has to be the deducting one.
    prefs().setCoins(250);
    EXPECT_EQ(menu.controller->chipsSequence, "com_coin_deduct");
}

}  // namespace
}  // namespace gr::LumoUiFramework
