/*
 * Takes the house ad from its JSON configuration and launch rule up to the window it opens in a
 * built menu. A test calls startMenu(), which creates the panel and the PebbleAds, then sets the
 * launch count, the network and crossPromotionDataJSON and scripts an answer for the picture. The
 * check is then asked for and the clock moved, since the download, the window and its animations
 * need time to pass. Results are read from the open window, the panel's nodes, the addresses
 * opened through links and the events the backend recorded.
 */
#include <gtest/gtest.h>

#include <memory>

#include "promo/house_ad_config.h"
#include "promo/pebble_ads.h"
#include "promo/promo_pictures.h"
#include "promo/ui_pebble_ads_panel.h"
#include "promo_fakes.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/menu/intro_menu_layout.h"
#include "ui/ui_button.h"

namespace gr {
namespace {

using LumoUiFramework::testing::MenuTest;

// Serves both as the picurl in config() and as the address the tests script and count, so the two
// cannot drift apart.
constexpr const char* kPicture = "http://127.0.0.1:9/files/promo/housead.png";

// extra is spliced in as raw JSON between two commas, so it has to be at least one whole member
// without a comma at either end. By default appurl and androidUrl differ ("old" and "new"), which
// shows which of them was used.
std::string config(bool showad, const std::string& extra = R"("androidUrl":"https://store.test/new")") {
    return std::string(R"({"appurl":"https://store.test/old",)") + extra + R"(,"picurl":")" + kPicture +
           R"(","showad":)" + (showad ? "true" : "false") + "}";
}

// androidUrl wins over appurl, and appurl stands in when it is missing. Unquoted keys and the
// string "true" are accepted, an absent showad reads as false, and a top-level array is no
// configuration at all.
TEST(HouseAdConfig, ReadsTheAddressesAndTheSwitch) {
    struct Case {
        std::string text;
        std::optional<std::string> url;  // nullopt: not a configuration
        bool showad;
    };
    const Case cases[] = {
        {R"({"appurl":"https://a","androidUrl":"https://b","picurl":"p","showad":true})", "https://b", true},
        {R"({"appurl":"https://a","picurl":"p","showad":true})", "https://a", true},
        {R"({appurl:"https://a",showad:"true"})", "https://a", true},
        {R"({"appurl":"https://a","showad":false})", "https://a", false},
        {R"({"appurl":"https://a"})", "https://a", false},
        {"[1]", std::nullopt, false},
        {"not json at all {", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto parsed = parseHouseAdConfig(c.text);
        ASSERT_EQ(parsed.has_value(), c.url.has_value()) << c.text;
        // The assertion above made both optionals agree, so a refused text leaves c.url without a
        // value too and neither may be dereferenced.
        if (!parsed) continue;
        EXPECT_EQ(parsed->downloadURL, *c.url) << c.text;
        EXPECT_EQ(parsed->showad, c.showad) << c.text;
    }
}

// Launches 7, 14 and 21 check while 0, 1, 6 and 8 do not: multiples of seven, zero excepted.
// Without a network even launch 7 does not check.
TEST(HouseAdConfig, LaunchRule) {
    struct Case {
        int launch;
        bool reachable;
        bool check;
    };
    const Case cases[] = {{7, true, true},  {8, true, false}, {14, true, true}, {7, false, false},
                          {0, true, false}, {1, true, false}, {21, true, true}, {6, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ShouldCheckForPebbleAds(c.launch, c.reachable), c.check) << c.launch;
}

class HouseAdTest : public MenuTest {
protected:
    HouseAdTest() : MenuTest(GameMode::Online) {}
    // The tree is inherited, so left alone it would be torn down after http, pictures and pebble.
    // Emptying it here lets its nodes go while what their callbacks capture still exists.
    ~HouseAdTest() override {
        tree.clear();
        pebble.reset();
    }

    // The fixture's menu, with the house-ad check the backend set-up schedules.
    void startMenu() {
        env.loggedInToCurrentSession = [this] { return backend.loggedIn; };
        LumoUiFramework::MenuServices services(*client);
        services.backend = &backend;
        services.ads = &menuAds;
        services.sceneLoader = &links;
        services.clipboard = &links;
        services.urlOpener = &links;
        // pebble is still null when this lambda is made. It is looked up at the call, so nothing
        // may trigger the check before the end of startMenu().
        services.checkForHouseAd = [this] { pebble->CheckForPebbleAds(); };
        Node& root = pageLayer.createChild("IntroScreenUIController");
        menu = LumoUiFramework::BuildIntroMenu(root, env, services, dialogs);
        root.setActive(true);
        panel = &BuildPebbleAdsWindow(
            *menu.controller, menu.controller->node(), env,
            PebbleAdsPanelServices{
                .scheduler = client->scheduler,
                .sendEvent = [this](std::string_view n, std::string_view k,
                                    std::string_view v) { backend.SendEvent(n, k, v); },
                .urlOpener = &links,
                .closeWindow = [this] { menu.controller->HideWindow(UIWindows::PebbleAdsWindow); },
            });
        // Comes after the menu and the panel because both are dereferenced here.
        pebble = std::make_unique<PebbleAds>(PebbleAdsServices{.context = *client,
                                                               .http = http,
                                                               .decoder = decoder,
                                                               .pictures = pictures,
                                                               .menu = *menu.controller,
                                                               .panel = *panel,
                                                               .resolve = {}});
        afterSplash();
    }
    // The menu's own path: a successful backend set-up checks for the house ad 1 s later.
    void setupCompleteAndWait() {
        // Asks for the check directly, so the one-second delay plays no part; the 2 s cover the
        // download and the window's opening.
        pebble->CheckForPebbleAds();
        advance(2.0);
    }
    bool adShown() { return windowOpen(UIWindows::PebbleAdsWindow); }

    ScriptedHttpClient http{client->scheduler};
    testing_promo::TextPictureDecoder decoder;
    PromoPictures pictures;
    // Not owned: points at the panel built under the menu's node, so it is null before startMenu()
    // and must not be used once the tree is cleared.
    UIPebbleAdsPanel* panel = nullptr;
    std::unique_ptr<PebbleAds> pebble;
};

TEST_F(HouseAdTest, OpensOnTheSeventhAndFourteenthLaunchOnly) {
    struct Case {
        int launch;
        bool reachable;
        bool showad;
        bool shown;
    };
    const Case cases[] = {{7, true, true, true},
                          {8, true, true, false},
                          {14, true, true, true},
                          {7, false, true, false},
                          {7, true, false, false}};
    startMenu();
    // A good picture is ready in all cases, so a window that stays shut is down to the launch, the
    // network or the switch.
    http.answer(kPicture, 200, testing_promo::picBytes(512, 256));
    for (const Case& c : cases) {
        // The cases share one menu: the window opened for launch 7 has to be gone before launch 8
        // can show that none opens.
        menu.controller->HideAllWindows(true);
        advance(1.0);
        prefs().setLaunchCount(c.launch);
        client.network.setReachable(c.reachable);
        game().crossPromotionDataJSON = config(c.showad);
        setupCompleteAndWait();
        EXPECT_EQ(adShown(), c.shown) << "launch " << c.launch << " reachable " << c.reachable;
        if (c.shown) {
            EXPECT_TRUE(logged("Fetch Ad Data Complete"));
            // The image holds a handle that pictures resolves; the width of 512 matches the
            // scripted bytes, so the banner is the downloaded picture.
            const Image* banner = pictures.picture(panel->adBannerImage->picture()->picture);
            ASSERT_NE(banner, nullptr);
            EXPECT_EQ(banner->width, 512);
        }
    }
}

// The backend set-up that succeeds checks 1 s later; a failed one does not check.
TEST_F(HouseAdTest, TheBackendSetUpChecksOneSecondLater) {
    startMenu();
    http.answer(kPicture, 200, testing_promo::picBytes(512, 256));
    prefs().setLaunchCount(7);
    game().crossPromotionDataJSON = config(true);
    // Waiting 3 s is well past the one-second delay, so no request by then means the failed set-up
    // scheduled no check.
    menu.controller->OnPlayfabSetupComplete(false);
    advance(3.0);
    EXPECT_EQ(http.requestsTo(kPicture), 0u);
    menu.controller->OnPlayfabSetupComplete(true);
    // The two steps bracket the delay: no request at 0.9 s, one at 1.1 s. The picture request is
    // the check's first visible effect.
    advance(0.9);
    EXPECT_EQ(http.requestsTo(kPicture), 0u);
    advance(0.2);
    EXPECT_EQ(http.requestsTo(kPicture), 1u);
    advance(2.0);
    EXPECT_TRUE(adShown());
}

TEST_F(HouseAdTest, CheckOutOpensAndroidUrlOnceWithOneEventAndCloses) {
    startMenu();
    http.answer(kPicture, 200, testing_promo::picBytes(512, 256));
    prefs().setLaunchCount(7);
    game().crossPromotionDataJSON = config(true);
    setupCompleteAndWait();
    ASSERT_TRUE(adShown());
    panel->checkOutButton->getComponent<LumoUiFramework::UIButton>()->TriggerClick();
    advance(2.0);
    // Comparing the whole vector proves both the address and that it was opened once; "new" is the
    // androidUrl from config().
    EXPECT_EQ(links.opened, (std::vector<std::string>{"https://store.test/new"}));
    EXPECT_EQ(backend.events,
              (std::vector<std::string>{"VisitPebbleAdLink VisitPebbleAdLink=https://store.test/new"}));
    EXPECT_FALSE(adShown());
    // Hidden, the buttons are unbound: a stray press does nothing.
    panel->checkOutButton->getComponent<LumoUiFramework::UIButton>()->TriggerClick();
    EXPECT_EQ(links.opened.size(), 1u);
}

TEST_F(HouseAdTest, NoWindowWhenThePictureFailsOrTheAddressIsNotWeb) {
    struct Case {
        const char* name;
        std::function<void(ScriptedHttpClient&)> script;
        std::string config;
    };
    // Each case breaks one thing. The last has a good picture, so the scheme of its address alone
    // must keep the window shut.
    const Case cases[] = {
        {"no answer", [](ScriptedHttpClient&) {}, config(true)},
        {"server error", [](ScriptedHttpClient& h) { h.answer(kPicture, 404, "missing"); }, config(true)},
        {"malformed picture", [](ScriptedHttpClient& h) { h.answer(kPicture, 200, "<html>"); }, config(true)},
        {"oversized picture",
         [](ScriptedHttpClient& h) { h.answer(kPicture, 200, testing_promo::picBytes(9000, 300)); },
         config(true)},
        {"script address",
         [](ScriptedHttpClient& h) { h.answer(kPicture, 200, testing_promo::picBytes(512, 256)); },
         config(true, R"x("androidUrl":"javascript:alert(1)")x")},
    };
    startMenu();
    prefs().setLaunchCount(7);
    for (const Case& c : cases) {
        // Without this, an answer scripted for an earlier case would still be served, and "no
        // answer" would depend on its place in the list.
        http.clearAnswers();
        c.script(http);
        game().crossPromotionDataJSON = c.config;
        setupCompleteAndWait();
        EXPECT_FALSE(adShown()) << c.name;
    }
    EXPECT_TRUE(links.opened.empty());
}

TEST_F(HouseAdTest, EntryAndExitAnimations) {
    startMenu();
    http.answer(kPicture, 200, testing_promo::picBytes(512, 256));
    prefs().setLaunchCount(7);
    game().crossPromotionDataJSON = config(true);
    // setupCompleteAndWait() would not do here: its 2 s would run past the entry animation.
    pebble->CheckForPebbleAds();
    // Run frames until InitWindow starts the entry (the window's own opening comes first).
    for (int i = 0; i < 200 && !panel->animating(); ++i) advance(1.0 / 60.0);
    ASSERT_TRUE(panel->animating());
    // These are the resting places to which the entry returns the dialog and the button; by now
    // the panel has already moved the dialog away from its own.
    const Vec2 dialogStart = panel->dialogStartPos, visitStart = panel->visitButtonStartPos;
    EXPECT_LT(panel->panel->alpha(), 0.1f);
    EXPECT_GT(panel->dialog->position().y, dialogStart.y + 500);
    // Times from here add up from the start of the entry: at 0.18 s the button still waits, at
    // 0.53 s the dialog has landed, at 0.78 s the button has too and the close button is turning,
    // and at 1.78 s its full turn is done.
    advance(0.18);
    // The visit button waits 0.2 s before it moves.
    EXPECT_EQ(panel->visitStoreButton->position(), UIPebbleAdsPanel::kVisitAway);
    EXPECT_EQ(panel->closeButton->rotation(), 0.0f);
    advance(0.35);
    EXPECT_FLOAT_EQ(panel->panel->alpha(), 1.0f);
    EXPECT_EQ(panel->dialog->position(), dialogStart);
    advance(0.25);
    EXPECT_EQ(panel->visitStoreButton->position(), visitStart);
    EXPECT_GT(panel->closeButton->rotation(), 0.0f);
    advance(1.0);
    EXPECT_FLOAT_EQ(panel->closeButton->rotation(), 360.0f);
    // Exit: both fly off over 0.5 s while the panel fades, then the window closes.
    panel->OnCloseButtonTap();
    // At 0.25 s the half-second exit is midway, so alpha lies strictly between 0 and 1; at 0.55 s
    // it is over. The window gets a further second to close.
    advance(0.25);
    EXPECT_GT(panel->panel->alpha(), 0.0f);
    EXPECT_LT(panel->panel->alpha(), 1.0f);
    advance(0.3);
    EXPECT_EQ(panel->dialog->position(), UIPebbleAdsPanel::kDialogAway);
    EXPECT_EQ(panel->visitStoreButton->position(), UIPebbleAdsPanel::kVisitAway);
    EXPECT_FALSE(panel->panel->isActive());
    advance(1.0);
    EXPECT_FALSE(adShown());
}

}  // namespace
}  // namespace gr
