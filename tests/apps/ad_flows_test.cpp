// The coin flows a rewarded video pays, end to end in the game program's pieces: the simulated networks
// and the ad manager (reporting on their own notice thread) on the client's tree, the scene switcher with
// the menu, the lobby and the table over them, on the virtual clock. The player's taps go through the
// tree's pointer input; the simulated video runs on screen with its countdown and is closed or skipped
// by its own buttons. Also the banner as the pages switch it, and the one private-table window, the
// lobby's, which the menu's invitation path fills.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "apps/ginrummy/game/game_ads.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "promo/ad_overlay.h"
#include "tests/app/test_client.h"
#include "ui/dialog.h"
#include "ui/menu/fortune_wheel_manager.h"
#include "ui/ui_button.h"
#include "ui/ui_flash_animation.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr::test {
namespace {

constexpr double kVideoLength = 10.0;
constexpr int kReward = 250;  // the skin's rewardAdCoins

SimulatedAdSettings testAds() {
    SimulatedAdSettings settings;
    for (SimulatedNetworkSettings* n : {&settings.first, &settings.second}) {
        n->initDelay = 0.5;
        n->fillDelay = 1.0;
        n->fillRate = 1.0;
        n->videoLength = kVideoLength;
    }
    return settings;
}

SimulatedAdSettings withoutVideos() {
    SimulatedAdSettings settings = testAds();
    settings.first.failLoad = {AdKind::Rewarded};
    settings.second.failLoad = {AdKind::Rewarded};
    return settings;
}

std::string textOf(const Node* node) {
    return node != nullptr && node->text() != nullptr ? node->text()->text : std::string();
}

class AdFlowsTest : public ::testing::Test {
protected:
    AdFlowsTest() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~AdFlowsTest() override {
        if (ads) ads->waitForNotices();
        scenes.reset();
        menuAds.reset();
        ads.reset();
        tree.clear();
    }

    // A returning player on the main menu with this balance; the ads started with the window, as the
    // game program starts them, and every first load has filled.
    void open(SimulatedAdSettings settings, int coins, int priority = -1) {
        client->Game.admobPriority = priority;
        PlayerPreference& prefs = client->PlayerPreference;
        prefs.setIsLoggedIn(true);
        prefs.setPlayerName("Robin");
        prefs.setCoins(coins);
        ads.emplace(*client, tree, AdsDevice{{1280, 720}, 96}, std::move(settings));
        ads->manager.Start();
        menuAds.emplace(ads->manager);
        scenes.emplace(SceneSwitcherServices{.context = *client,
                                             .tree = tree,
                                             .tableAds = &ads->table,
                                             .uiAds = &ads->ui,
                                             .menuAds = &*menuAds,
                                             .onQuit = [this] { ++quits; }});
        scenes->open(WindowScene::Menu);
        run(controller().splashScreenDisplayDuration + 1.5);
        ASSERT_EQ(client->Game.uiScreen(), UIScreens::MainMenuScreen);
    }

    // Frames of this many seconds, the notice thread's reports delivered between them.
    void run(double seconds) {
        const int frames = static_cast<int>(seconds / clock.frameTime() + 0.5);
        for (int i = 0; i < frames; ++i) {
            ads->waitForNotices();
            clock.step();
        }
        ads->waitForNotices();
        clock.step();
    }

    MenuScreen& menu() { return *scenes->menu(); }
    LumoUiFramework::IntroScreenUIController& controller() { return menu().controller(); }
    Node& mainMenu() { return controller().GetScreen(UIScreens::MainMenuScreen)->node(); }
    int coins() { return client->PlayerProfile.totalCoins(); }
    std::string loc(LKeys key) { return client->Game.GetLocTxt(key); }

    // A tap at the middle of the node through the tree's pointer input; the node (or a child) takes it.
    void tap(Node* node) {
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->activeInHierarchy()) << node->name();
        const Rect r = node->worldBounds();
        const Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
        const Node* hit = tree.hitTest(at);
        while (hit != nullptr && hit != node) hit = hit->parent();
        ASSERT_EQ(hit, node) << node->name() << " is covered";
        tree.pointerDown(at);
        tree.pointerUp(at);
    }

    // The dialog of a dialog layer, when one shows.
    static LumoUiFramework::Dialog* shown(LumoUiFramework::DialogBox& box) {
        LumoUiFramework::Dialog* d = box.messageBox();
        return d != nullptr && d->showingDialog ? d : nullptr;
    }
    LumoUiFramework::Dialog* menuDialog() { return shown(menu().dialogBox()); }

    // The shown overlay on the ads layer whose name starts with prefix, and a node of its panel.
    Node* overlay(std::string_view prefix) const {
        Node* root = tree.layer(kAdsLayer);
        if (root == nullptr) return nullptr;
        for (std::size_t i = 0; i < root->childCount(); ++i) {
            Node& node = root->child(i);
            if (node.name().starts_with(prefix) && node.activeInHierarchy()) return &node;
        }
        return nullptr;
    }
    Node* overlayButton(std::string_view prefix, std::string_view name) const {
        Node* root = overlay(prefix);
        Node* node = root != nullptr ? root->find("Panel/" + std::string(name)) : nullptr;
        return node != nullptr && node->activeInHierarchy() ? node : nullptr;
    }
    bool bannerShown() const { return overlay("FirstBanner") != nullptr || overlay("SecondBanner") != nullptr; }

    // The rewarded video on screen (of the second network unless said), its countdown running, played to
    // its end and closed by its close button.
    void watchVideo(std::string_view video = "SecondAndroid_Rewarded") {
        ASSERT_NE(overlay(video), nullptr) << "no video on the ads layer";
        Node* countdown = overlayButton(video, kAdCountdown);
        ASSERT_NE(countdown, nullptr);
        const std::string before = textOf(countdown);
        run(2.0);
        EXPECT_NE(textOf(countdown), before) << "the countdown runs";
        EXPECT_EQ(overlayButton(video, kAdCloseButton), nullptr) << "no close before the end";
        run(kVideoLength - 2.0 + 0.5);
        EXPECT_EQ(textOf(countdown), videoCountdownText(0));
        tap(overlayButton(video, kAdCloseButton));
        run(0.5);
        EXPECT_EQ(overlay(video), nullptr);
    }

    gr::testing::TestClient client{gr::testing::skinsWith(GameMode::Offline)};
    SceneTree tree;
    VirtualClock clock{client->scheduler};
    std::optional<GameAds> ads;
    std::optional<MenuAdsAdapter> menuAds;
    std::optional<SceneSwitcher> scenes;
    int quits = 0;
};

TEST_F(AdFlowsTest, LobbyOfferPaysAWatchedVideoAndTheHeaderCountsUp) {
    open(testAds(), 60);
    tap(menu().lobbyLayout().lobbyPanel->findDescendant("PlayOfflineButton"));
    run(1.0);
    LumoUiFramework::Dialog* offer = menuDialog();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(textOf(offer->body), loc(LKeys::NOTENOUGHCOINS) + "\n" + loc(LKeys::MINCOINSREQ) +
                                       " <size=40> <color=#FFFF00>100</color></size>\n" +
                                       loc(LKeys::CHANCETOEARNCOINS));
    EXPECT_EQ(textOf(offer->yesButtonText), loc(LKeys::GET));
    EXPECT_EQ(textOf(offer->noButtonText), loc(LKeys::LATER));
    tap(&offer->yesButton->node());
    run(1.0);
    watchVideo();
    LumoUiFramework::Dialog* reward = menuDialog();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(textOf(reward->body), loc(LKeys::YOUGOT) + " 250 " + loc(LKeys::COINS));
    EXPECT_EQ(coins(), 60) << "paid when the dialog closes";
    tap(&reward->okButton->node());
    for (int i = 0; i < 60 && coins() == 60; ++i) run(0.02);  // the dialog fades out, then reports
    EXPECT_EQ(coins(), 60 + kReward);
    run(0.5);
    const int midway = std::stoi(textOf(controller().mainMenuCoinsLabel));
    EXPECT_GT(midway, 60) << "the header counts up";
    EXPECT_LT(midway, 60 + kReward);
    run(1.0);
    EXPECT_EQ(textOf(controller().mainMenuCoinsLabel), std::to_string(60 + kReward));
    EXPECT_EQ(scenes->current(), WindowScene::Menu) << "the player taps play again";
    // The main menu's chips show that another video is ready (the second network keeps its flag).
    auto* chips = controller().freeChipsAnimation;
    ASSERT_NE(chips, nullptr);
    EXPECT_TRUE(chips->isPlaying());
    EXPECT_EQ(chips->sequenceName(), "FreeChips");

    // Now enough for the offline table.
    tap(menu().lobbyLayout().lobbyPanel->findDescendant("PlayOfflineButton"));
    run(0.5);
    EXPECT_EQ(scenes->current(), WindowScene::Table);
}

TEST_F(AdFlowsTest, LobbyOfferWithoutAVideoIsThePlainAlertAndASkippedVideoPaysNothing) {
    {
        open(withoutVideos(), 60);
        tap(menu().lobbyLayout().lobbyPanel->findDescendant("PlayOfflineButton"));
        run(1.0);
        LumoUiFramework::Dialog* alert = menuDialog();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(textOf(alert->body), loc(LKeys::NOTENOUGHCOINS) + "\n" + loc(LKeys::MINCOINSREQ) +
                                           " <size=40> <color=#FFFF00>100</color></size> Coins\n");
        tap(&alert->okButton->node());
        run(1.0);
        EXPECT_EQ(overlay("SecondAndroid_Rewarded"), nullptr);
        EXPECT_EQ(menuDialog(), nullptr);
        EXPECT_EQ(coins(), 60);
    }
    scenes.reset();
    menuAds.reset();
    ads->waitForNotices();
    ads.reset();
    tree.clear();

    open(testAds(), 60);
    tap(menu().lobbyLayout().lobbyPanel->findDescendant("PlayOfflineButton"));
    run(1.0);
    tap(&menuDialog()->yesButton->node());
    run(3.0);
    tap(overlayButton("SecondAndroid_Rewarded", kAdSkipButton));
    run(1.5);
    EXPECT_EQ(overlay("SecondAndroid_Rewarded"), nullptr);
    EXPECT_EQ(menuDialog(), nullptr) << "a skipped video shows nothing";
    EXPECT_EQ(coins(), 60);
}

TEST_F(AdFlowsTest, FreeCoinsButtonGlowsWhileAVideoIsReadyAndPaysAfterTheDialog) {
    // The first network's video goes with its show and a new one loads after it; the second network has
    // none, so readiness drops between the two.
    SimulatedAdSettings settings = testAds();
    settings.second.failLoad = {AdKind::Rewarded};
    open(settings, 500, 1);
    auto* chips = controller().freeChipsAnimation;
    ASSERT_NE(chips, nullptr);
    EXPECT_TRUE(chips->isPlaying());
    EXPECT_TRUE(chips->isLooping());
    EXPECT_EQ(chips->sequenceName(), "FreeChips");
    EXPECT_NE(chips->clip()->sequence(chips->sequenceName()), nullptr);

    tap(mainMenu().findDescendant("FreeCoinsButton"));
    run(1.0);
    LumoUiFramework::Dialog* ask = menuDialog();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(textOf(ask->body), loc(LKeys::WATCHVIDEOMSG) + " 250 " + loc(LKeys::COINS) + ".");
    tap(&ask->yesButton->node());
    run(1.0);
    watchVideo("FirstRewarded");
    LumoUiFramework::Dialog* reward = menuDialog();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(chips->sequenceName(), "DisableFreeChips") << "no next video yet";
    EXPECT_TRUE(chips->isPlaying());
    tap(&reward->okButton->node());
    run(1.0);
    EXPECT_EQ(coins(), 500 + kReward);
    run(1.0);
    EXPECT_EQ(chips->sequenceName(), "FreeChips") << "the next video has loaded";
}

TEST_F(AdFlowsTest, WheelOffersAVideoWhenAPaidTurnIsTooDearAndShowsTheCoins) {
    open(testAds(), 100);
    tap(mainMenu().findDescendant("SpinAndWinButton"));
    run(1.0);
    LumoUiFramework::FortuneWheelManager& wheel = *controller().freeRewardManager;
    ASSERT_TRUE(wheel.fortuneWheelWindow->activeInHierarchy());
    EXPECT_FALSE(wheel.paidButtonEnabled());
    EXPECT_EQ(textOf(wheel.CurrentCoinsText), "100");
    // The disabled paid button takes no taps; the wheel's own press explains.
    wheel.TurnWheelButtonClick();
    run(1.0);
    ASSERT_NE(menuDialog(), nullptr);
    EXPECT_EQ(textOf(menuDialog()->body), loc(LKeys::NOTENOUGHCOINS));
    tap(&menuDialog()->okButton->node());
    run(1.5);
    LumoUiFramework::Dialog* offer = menuDialog();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(textOf(offer->body), loc(LKeys::CHANCETOEARNCOINS));
    tap(&offer->yesButton->node());
    run(1.0);
    watchVideo();
    ASSERT_NE(menuDialog(), nullptr);
    tap(&menuDialog()->okButton->node());
    run(1.0);
    EXPECT_EQ(coins(), 100 + kReward);
    run(0.6);
    EXPECT_EQ(textOf(wheel.CurrentCoinsText), std::to_string(100 + kReward));
    EXPECT_TRUE(wheel.paidButtonEnabled());
    tap(wheel.PaidTurnButton);
    run(0.5);
    EXPECT_EQ(coins(), 100 + kReward - wheel.TurnCost);
}

TEST_F(AdFlowsTest, TableNoCoinsOfferPaysAtTheTableAndNoReturnsToTheMenu) {
    open(testAds(), 1000);
    tap(menu().lobbyLayout().lobbyPanel->findDescendant("PlayOfflineButton"));
    run(0.5);
    ASSERT_EQ(scenes->current(), WindowScene::Table);
    run(6.0);  // the deal takes the stake
    TableScreen& table = *scenes->table();
    ASSERT_EQ(coins(), 900);

    // The balance below the stake when the next game is asked for.
    client->PlayerPreference.setCoins(40);
    table.table().onNewGame();
    run(1.0);
    LumoUiFramework::Dialog* offer = shown(table.dialogBox());
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(textOf(offer->body), loc(LKeys::NOCOINSMSG) + "\n\n" + loc(LKeys::WATCHVIDEOAD));
    EXPECT_EQ(textOf(offer->yesButtonText), loc(LKeys::YES));
    tap(&offer->yesButton->node());
    run(1.0);
    watchVideo();
    EXPECT_EQ(coins(), 40 + kReward);
    LumoUiFramework::Dialog* done = shown(table.dialogBox());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(textOf(done->body), loc(LKeys::YOUGOT) + " 250 " + loc(LKeys::COINS));
    tap(&done->okButton->node());
    run(1.0);
    EXPECT_EQ(scenes->current(), WindowScene::Table) << "the player stays at the table";

    // Retry from the gameplay screen with a low balance: the same offer; NO goes back to the menu.
    client->PlayerPreference.setCoins(40);
    table.hud().RetryGame();
    run(1.0);
    offer = shown(table.dialogBox());
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(textOf(offer->body), loc(LKeys::NOCOINSMSG) + "\n\n" + loc(LKeys::WATCHVIDEOAD));
    tap(&offer->noButton->node());
    run(3.0);
    EXPECT_EQ(scenes->current(), WindowScene::Menu);
    EXPECT_EQ(coins(), 40);
}

TEST_F(AdFlowsTest, PagesSwitchTheBannerByTheirFlag) {
    open(testAds(), 1000);
    EXPECT_TRUE(bannerShown()) << "the main menu wants the banner";
    controller().GetScreen(UIScreens::SettingsScreen)->showBannerAd = false;
    tap(mainMenu().findDescendant("SettingsButton"));
    run(1.5);
    ASSERT_EQ(client->Game.uiScreen(), UIScreens::SettingsScreen);
    EXPECT_FALSE(bannerShown());
    tap(controller().GetScreen(UIScreens::SettingsScreen)->node().findDescendant("BackButton"));
    run(1.5);
    ASSERT_EQ(client->Game.uiScreen(), UIScreens::MainMenuScreen);
    EXPECT_TRUE(bannerShown());

    // At the table the HUD's pages do the same.
    tap(menu().lobbyLayout().lobbyPanel->findDescendant("PlayOfflineButton"));
    run(0.5);
    ASSERT_EQ(scenes->current(), WindowScene::Table);
    run(6.0);
    TableScreen& table = *scenes->table();
    EXPECT_TRUE(bannerShown()) << "the gameplay screen wants the banner";
    table.hud().GetScreen(UIScreens::PauseScreen)->showBannerAd = false;
    scenes->onBackKey();
    run(1.5);
    ASSERT_EQ(client->Game.uiScreen(), UIScreens::PauseScreen);
    EXPECT_FALSE(bannerShown());
    scenes->onBackKey();
    run(1.5);
    ASSERT_EQ(client->Game.uiScreen(), UIScreens::GameplayScreen);
    EXPECT_TRUE(bannerShown());
}

TEST_F(AdFlowsTest, TheMenusInvitationPathFillsTheLobbysPrivateTableWindow) {
    open(testAds(), 0);
    LumoUiFramework::UIWindow* window = controller().GetWindow(UIWindows::GameModeSelWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(&window->node(), menu().lobbyLayout().modeWindow) << "one private-table window, the lobby's";
    // The lobby's own join made the field editable before.
    menu().lobbyLayout().modeScreen->init(PvtTableMode::Join);
    menu().lobby().onJoinPrivateRoom();
    run(1.0);
    controller().HideWindow(UIWindows::GameModeSelWindow);
    run(1.0);
    ASSERT_FALSE(window->IsActive());
    client->GameConsts.PVT_ROOM_CODE = "4821";
    controller().onJoinPrivateRoom();
    run(1.0);
    ASSERT_TRUE(window->IsActive());
    RoomCodeField& field = *menu().lobby().mRoomcodeField;
    EXPECT_EQ(field.text(), "4821");
    tap(menu().lobbyLayout().modeWindow->findDescendant("KeyBack"));
    run(0.5);
    EXPECT_EQ(field.text(), "4821") << "the invited code is read-only";
    tap(menu().lobbyLayout().modeWindow->findDescendant("ActionButton"));
    for (int i = 0; i < 60 && !scenes->pending(); ++i) clock.step();  // the button's press, then the ask
    ASSERT_EQ(scenes->pending(), WindowScene::Table) << "a joiner needs no coins";
    EXPECT_EQ(client->GameConsts.PVT_ROOM_CODE, "4821");
    EXPECT_EQ(client->GameConsts.PVT_TABLE_MODE, PvtTableMode::Join);
    EXPECT_EQ(client->GameConsts.PLAY_MODE, PlayMode::PlayWithFriends);
    run(0.5);
    EXPECT_EQ(scenes->current(), WindowScene::Table);
}

}  // namespace
}  // namespace gr::test
