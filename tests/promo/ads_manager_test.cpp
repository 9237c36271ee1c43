// AdsManager: start, loading, banner choice by the priority switch, interstitials and the page switch.
#include <gtest/gtest.h>

#include "tests/promo/ads_rig.h"

namespace gr::test {
namespace {

// Drives the ads manager against two simulated networks and checks what is loaded, what is shown
// and what is recorded or logged. A test may first edit the network settings or the game's skin
// data, then builds a rig, starts it with a priority and calls the manager's show methods. The
// priority decides between the networks: 0 leaves out the first, 1 prefers it, and -1 stands for
// the time before the title data arrives. Loads and closings finish only as the rig's time is run
// forward, so a check made right after a short run sees a different state from one made after a
// longer run.
TEST(AdsManagerStart, DecryptsTheUnitIdsStartsBothNetworksAndLoadsEverything) {
    AdsRig rig;
    const GameData& data = rig.ctx().currentGameData();
    // The comparisons with the stored ids further down mean something only if those ids really are
    // encrypted.
    ASSERT_TRUE(data.didEncryptAdIDs);
    rig.start(1);

    EXPECT_TRUE(rig.ads->didInitializeAdsManager());
    EXPECT_FALSE(rig.ads->useTestAds());
    EXPECT_TRUE(rig.client.logger.has("AdsManager: TestAds: False"));
    EXPECT_TRUE(rig.client.logger.has("Desktop supported by Advertisement"));
    EXPECT_TRUE(rig.client.logger.has("vidra Ads OnInitializationComplete"));
    EXPECT_TRUE(rig.client.logger.has("RequestVidraBannerAd isInitialized ? True"));
    for (const std::string* id : {&rig.ads->admobBannerID(), &rig.ads->admobInterstitialID(),
                                  &rig.ads->admobExitInterstitialID(), &rig.ads->admobRewardID()})
        EXPECT_FALSE(id->empty());
    // The expected value comes from decrypting the stored id here as well, so the test holds for
    // whatever ids the data carries.
    EXPECT_EQ(rig.ads->admobBannerID(), rig.ctx().Game.DecryptAdID(data.androidBannerID).value());
    EXPECT_EQ(rig.ads->admobRewardID(), rig.ctx().Game.DecryptAdID(data.androidRewardID).value());
    // Rules out an id passed on in its stored form, which a decryption that returned its input
    // would also satisfy above.
    EXPECT_NE(rig.ads->admobBannerID(), data.androidBannerID);
    // The second network's app id is used as it is stored, without decryption.
    EXPECT_EQ(rig.ads->vidraAppID(), data.vidraAdAppIDAndroid);
    EXPECT_FALSE(rig.second->testMode());

    EXPECT_TRUE(rig.ads->admobBannerLoaded());
    EXPECT_TRUE(rig.ads->vidraBannerLoaded());
    EXPECT_TRUE(rig.ads->vidraInterLoaded());
    EXPECT_TRUE(rig.ads->vidraRewardLoaded());
    // The readiness calls depend on the priority as well as on the loads; with priority 1 a loaded
    // ad of the first network is enough.
    EXPECT_TRUE(rig.ads->interstitialAdReady());
    EXPECT_TRUE(rig.ads->exitInterstitialAdReady());
    EXPECT_TRUE(rig.ads->rewardVideoReady());
    EXPECT_TRUE(rig.first->pauseOnBackground());
}

TEST(AdsManagerStart, RunsOnceAndLoadsNothingBeforeItRan) {
    AdsRig rig;
    // Asking for ads before Start() must do nothing at all, not even queue a load for later, which
    // is why time is run before the counts are read.
    rig.ads->requestAds();
    rig.run(3.0);
    EXPECT_EQ(rig.first->loadsRequested(), 0);
    EXPECT_EQ(rig.second->loadsRequested("Android_Rewarded"), 0);

    rig.start(1);
    // Taken after the first start has settled, so that any load added by the second Start() shows
    // up as a difference.
    const int firstLoads = rig.first->loadsRequested();
    rig.ads->Start();
    rig.run(3.0);
    EXPECT_EQ(rig.first->loadsRequested(), firstLoads);
    // One load in total: the early request, the first start and the repeated start together cause
    // a single one.
    EXPECT_EQ(rig.second->loadsRequested("Android_Rewarded"), 1);
}

TEST(AdsManagerStart, AnIdThatCannotBeDecryptedLeavesEveryAdUnloaded) {
    GameSkinsSettings skins = gr::testing::skinsWith(GameMode::Online);
    // Only one of the ids is spoiled, yet the checks below expect no load from either network. The
    // edit has to come before the rig is built, because the rig takes the skins at construction.
    skins.skins.at(0).gameData.androidInterstitialID = "not an encrypted id!";
    AdsRig rig(quickFills(), false, {}, std::move(skins));
    rig.start(1);
    // A request after the failed start must not load with the ids that did decrypt.
    rig.ads->requestAds();
    rig.run(3.0);

    EXPECT_TRUE(rig.ads->startFailed());
    EXPECT_TRUE(rig.client.logger.contains("AdsManager: error: ad identifier"));
    EXPECT_EQ(rig.first->loadsRequested(), 0);
    EXPECT_EQ(rig.second->loadsRequested("Banner_Android"), 0);
    EXPECT_FALSE(rig.ads->rewardVideoReady());
    EXPECT_FALSE(rig.ads->interstitialAdReady());
    rig.ads->ShowBanner();
    rig.ads->ShowRewardVideo(rig.recorder());
    // The show calls return without creating the node that holds the ads.
    EXPECT_EQ(rig.adsRoot(), nullptr);
    // The reward callback is not called at all, so not even a refusal is recorded.
    EXPECT_TRUE(rig.rewards.empty());
}

TEST(AdsManagerStart, ABuildWithoutTheSecondNetworkUsesOnlyTheFirst) {
    GameSkinsSettings skins = gr::testing::skinsWith(GameMode::Online);
    skins.skins.at(0).gameData.useVidraAds = false;
    AdsRig rig(quickFills(), false, {}, std::move(skins));
    rig.start(1);
    // The second network is not merely left unloaded, it is never initialised.
    EXPECT_FALSE(rig.second->isInitialized());
    EXPECT_EQ(rig.second->loadsRequested("Android_Rewarded"), 0);
    // With priority 1 the first network's video alone makes a reward ready.
    EXPECT_TRUE(rig.ads->rewardVideoReady());
}

TEST(AdsManagerBanner, SizeFollowsTheScreenDiagonal) {
    struct Case {
        AdsDevice device;
        double inches;
        Vec2 dp;
    };
    const Case cases[] = {
        {{{1080, 1920}, 420}, 5.245, {320, 50}},  // phone
        {{{1536, 2048}, 264}, 9.697, {468, 60}},  // tablet
        {{{1280, 720}, 160}, 9.179, {468, 60}},   // the window's default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inches);
        // The diagonal in pixels divided by the density: for the phone, the root of 1080 squared
        // plus 1920 squared is about 2202.9, and divided by 420 that gives 5.245.
        EXPECT_NEAR(AdsManager::DeviceDiagonalSizeInInches(c.device), c.inches, 1e-3);
        AdsRig rig(quickFills(), false, c.device);
        rig.start(1);
        EXPECT_TRUE(rig.client.logger.contains("Getting device inches: "));
        Node* banner = rig.overlay("FirstBanner");
        ASSERT_NE(banner, nullptr);
        // Banner sizes are given in dp, so the expected node size depends on the device's density
        // and screen as well as on the chosen banner.
        const Vec2 expected = c.dp * canvasUnitsPerDp(c.device);
        EXPECT_NEAR(banner->size().x, expected.x, 1e-3);
        EXPECT_NEAR(banner->size().y, expected.y, 1e-3);
        EXPECT_NEAR(banner->worldBounds().y, 0, 1e-3);  // at the bottom
    }
    // A density of zero gives 0 instead of a division by zero.
    EXPECT_EQ(AdsManager::DeviceDiagonalSizeInInches({{1280, 720}, 0}), 0);
}

// Which banner is up after ShowBanner, for each priority and each pair of loaded banners.
TEST(AdsManagerBanner, ChoiceByPriority) {
    struct Case {
        int priority;
        bool firstLoads, secondLoads;
        bool firstShown, secondShown;
    };
    // With priority 0 and only the first banner loaded, nothing is shown: that setting has no
    // fallback. Priorities 1 and 2 behave alike here, taking the first network's banner if it
    // loaded and the second's if not.
    const Case cases[] = {
        {-1, true, true, true, false},  // before the title data: the first network's banner stays
        {-1, false, true, false, true}, {-1, true, false, true, false},
        {0, true, true, false, true},                                  // only the second network
        {0, true, false, false, false}, {1, true, true, true, false},  // the first network preferred
        {1, false, true, false, true},  {2, true, true, true, false},
        {2, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "priority " << c.priority << " loads " << c.firstLoads << c.secondLoads);
        SimulatedAdSettings settings = quickFills();
        // Makes only the banner loads fail; the other kinds of ad still fill.
        if (!c.firstLoads) settings.first.failLoad = {AdKind::Banner};
        if (!c.secondLoads) settings.second.failLoad = {AdKind::Banner};
        AdsRig rig(settings);
        rig.start(c.priority);
        // Confirms the setup before the choice is tested, so a wrong banner below cannot be blamed
        // on a load that went differently.
        EXPECT_EQ(rig.ads->admobBannerLoaded(), c.firstLoads);
        EXPECT_EQ(rig.ads->vidraBannerLoaded(), c.secondLoads);
        rig.ads->ShowBanner();
        EXPECT_EQ(rig.overlay("FirstBanner") != nullptr, c.firstShown);
        EXPECT_EQ(rig.second->bannerShown(), c.secondShown);
        // A page without a banner hides both; the next page with one gets the same choice back.
        UpdatePageBanner(rig.ads.get(), false);
        EXPECT_EQ(rig.overlay("FirstBanner"), nullptr);
        EXPECT_FALSE(rig.second->bannerShown());
        EXPECT_FALSE(rig.ads->showingBannerAd());
        UpdatePageBanner(rig.ads.get(), true);
        EXPECT_EQ(rig.overlay("FirstBanner") != nullptr, c.firstShown);
        EXPECT_EQ(rig.second->bannerShown(), c.secondShown);
        // The flag follows the first network's banner alone: for priority 0 with both loaded, the
        // second banner is up and the flag is still false.
        EXPECT_EQ(rig.ads->showingBannerAd(), c.firstShown);
    }
    UpdatePageBanner(nullptr, true);  // no ads manager: nothing to switch
}

TEST(AdsManagerBanner, PriorityMinusOneKeepsTheFirstBannerShownAtLoadTime) {
    AdsRig rig;
    rig.start(-1);
    ASSERT_NE(rig.overlay("FirstBanner"), nullptr);  // shown by its own load
    EXPECT_FALSE(rig.second->bannerShown());
    // Both banners have loaded by now, but with priority -1 the one already on screen stays and
    // the second is not put on top of it.
    rig.ads->ShowBanner();
    EXPECT_NE(rig.overlay("FirstBanner"), nullptr);
    EXPECT_FALSE(rig.second->bannerShown());
}

TEST(AdsManagerBanner, ASwitchToZeroAfterLoadTakesTheFirstBannerDown) {
    SimulatedAdSettings settings = quickFills();
    // With no second banner to take over, the first can disappear only because the priority rules
    // it out.
    settings.second.failLoad = {AdKind::Banner};
    AdsRig rig(settings);
    rig.start(-1);
    ASSERT_NE(rig.overlay("FirstBanner"), nullptr);
    // Changed after the start on purpose: the priority is read when ShowBanner() is called, not
    // remembered from the load.
    rig.ctx().Game.admobPriority = 0;  // the title data arrived
    rig.ads->ShowBanner();
    EXPECT_EQ(rig.overlay("FirstBanner"), nullptr);
    EXPECT_FALSE(rig.ads->showingBannerAd());
}

TEST(AdsManagerBanner, ShowingTheSecondBannerBeforeItLoadedIsLogged) {
    SimulatedAdSettings settings = quickFills();
    settings.first.failLoad = {AdKind::Banner};
    settings.second.failLoad = {AdKind::Banner};
    AdsRig rig(settings);
    rig.start(1);
    EXPECT_TRUE(rig.client.logger.contains("OnBannerAdFailedToLoadEvent "));
    // The first network has no banner, so priority 1 falls through to the second, which has none
    // either; the call then only writes to the log.
    rig.ads->ShowBanner();
    EXPECT_TRUE(rig.client.logger.has("Vidra Banner ad failed to load"));
    EXPECT_EQ(rig.overlay("FirstBanner"), nullptr);
    EXPECT_FALSE(rig.second->bannerShown());
}

TEST(AdsManagerBanner, TheFirstBannerIsMadeOnce) {
    AdsRig rig;
    rig.start(1);
    Node* banner = rig.overlay("FirstBanner");
    ASSERT_NE(banner, nullptr);
    rig.ads->requestAds();  // the menu opening again
    rig.run(3.0);
    // The same node pointer shows that a repeated request reuses the banner instead of stacking
    // another one over it.
    EXPECT_EQ(rig.overlay("FirstBanner"), banner);
}

// With priority 0 no frame of the whole run shows anything of the first network.
TEST(AdsManagerPriority, ZeroOnlyEverShowsTheSecondNetwork) {
    AdsRig rig;
    bool firstSeen = false;
    Lifetime watcher;
    // Looks at every update during the run and keeps the flag once it is set, so even a single
    // frame with something of the first network fails the test. The subscription must stay in
    // scope until the last check.
    Subscription frames = rig.ctx().scheduler.onUpdate(
        watcher, UpdateOrder::Late, [&](double) { firstSeen = firstSeen || rig.firstNetworkShows(); });
    rig.start(0);
    rig.ads->ShowBanner();
    EXPECT_TRUE(rig.second->bannerShown());

    rig.ads->ShowInterstitial(false);
    EXPECT_EQ(rig.second->showing(), "Interstitial_Android");
    rig.tap(rig.button("SecondInterstitial_Android", kAdCloseButton));
    // Closing this ad reloads both interstitial placements, and the run gives them time to fill
    // before the exit ad is asked for.
    rig.run(2.0);

    rig.ads->ShowAndroidExitInterstitial();
    EXPECT_EQ(rig.second->showing(), "Android_Interstitial_exit");
    rig.tap(rig.button("SecondAndroid_Interstitial_exit", kAdCloseButton));
    rig.run(2.0);

    rig.ads->ShowRewardVideo(rig.recorder());
    EXPECT_EQ(rig.second->showing(), "Android_Rewarded");
    // The video is given time to play before its close button is tapped, as the reward is expected
    // to be granted.
    rig.run(15.5);
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdCloseButton));
    rig.run(2.0);
    EXPECT_FALSE(firstSeen);
    // Exactly one entry, so the callback ran once and the closing did not report a second result.
    EXPECT_EQ(rig.rewards, (std::vector<RecordedReward>{{true, 250}}));
}

TEST(AdsManagerInterstitial, PriorityOnePrefersTheFirstNetworkAndReloadsAfterClose) {
    AdsRig rig;
    rig.start(1);
    rig.ads->ShowInterstitial(false);
    Node* shown = rig.overlay("FirstInterstitial");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(rig.second->showing().empty());
    // Read while the ad is on screen, so the increase of one further down counts only what closing
    // it causes.
    const int loads = rig.first->loadsRequested();
    rig.tap(rig.button("FirstInterstitial", kAdCloseButton));
    EXPECT_EQ(rig.overlay("FirstInterstitial"), nullptr);
    // Long enough for the reload to be requested but not relied on to have filled; the longer run
    // after the count lets it arrive.
    rig.run(0.1);
    EXPECT_EQ(rig.first->loadsRequested(), loads + 1);  // the next one is on its way
    rig.run(1.5);
    EXPECT_TRUE(rig.ads->interstitialAdReady());
    rig.ads->ShowInterstitial(false);
    EXPECT_NE(rig.overlay("FirstInterstitial"), nullptr);
}

TEST(AdsManagerInterstitial, ForcedOrWithoutPriorityOneTheSecondNetworkPlays) {
    for (int priority : {-1, 0, 1}) {
        SCOPED_TRACE(priority);
        AdsRig rig;
        rig.start(priority);
        // The argument is true only for priority 1, where the first network would otherwise win;
        // for -1 and 0 an unforced call already goes to the second.
        rig.ads->ShowInterstitial(priority == 1);
        EXPECT_EQ(rig.second->showing(), "Interstitial_Android");
        EXPECT_EQ(rig.overlay("FirstInterstitial"), nullptr);
        EXPECT_TRUE(rig.client.logger.has("Showing Vidra interstital "));
        rig.tap(rig.button("SecondInterstitial_Android", kAdCloseButton));
        // A short run on purpose: the closing is handled and the reloads are requested, but they
        // have not filled yet, so the cleared flag can be seen.
        rig.run(0.1);
        // The completed show clears the flag and reloads both placements.
        EXPECT_FALSE(rig.ads->vidraInterLoaded());
        // Two loads: the one from the start and the one made after closing.
        EXPECT_EQ(rig.second->loadsRequested("Interstitial_Android"), 2);
        EXPECT_EQ(rig.second->loadsRequested("Android_Interstitial_exit"), 2);
        rig.run(1.5);
        EXPECT_TRUE(rig.ads->vidraInterLoaded());
    }
}

TEST(AdsManagerInterstitial, ExitInterstitialByPriorityAndNotReloaded) {
    {
        // The inner scope destroys this rig before the next one is built, so the two starts do not
        // overlap.
        AdsRig rig;
        rig.start(1);
        rig.ads->ShowAndroidExitInterstitial();
        EXPECT_NE(rig.overlay("FirstInterstitial"), nullptr);
        EXPECT_TRUE(rig.second->showing().empty());
    }
    AdsRig rig;
    rig.start(-1);
    rig.ads->ShowAndroidExitInterstitial();
    EXPECT_EQ(rig.second->showing(), "Android_Interstitial_exit");
    EXPECT_TRUE(rig.client.logger.has("Showing Vidra Exit interstital "));
    rig.tap(rig.button("SecondAndroid_Interstitial_exit", kAdCloseButton));
    rig.run(2.0);
    // Unlike the ordinary interstitial, closing the exit ad leaves the loaded flag alone and the
    // placement's count at one, even after a run long enough for a reload.
    EXPECT_TRUE(rig.ads->vidraInterLoaded());
    EXPECT_EQ(rig.second->loadsRequested("Android_Interstitial_exit"), 1);
}

TEST(AdsManagerInterstitial, NothingHappensWhenNoneIsReady) {
    SimulatedAdSettings settings = quickFills();
    settings.first.failLoad = {AdKind::Interstitial};
    settings.second.failLoad = {AdKind::Interstitial};
    AdsRig rig(settings);
    rig.start(1);
    EXPECT_FALSE(rig.ads->interstitialAdReady());
    EXPECT_FALSE(rig.ads->exitInterstitialAdReady());
    rig.ads->ShowInterstitial(false);
    // The forced call takes a different path from the unforced one, so both are tried with nothing
    // loaded.
    rig.ads->ShowInterstitial(true);
    rig.ads->ShowAndroidExitInterstitial();
    EXPECT_EQ(rig.overlay("FirstInterstitial"), nullptr);
    EXPECT_TRUE(rig.second->showing().empty());
}

// Readiness says what a show would play now: a first-network ad alone is not ready unless it is preferred.
TEST(AdsManagerReadiness, FollowsWhatAShowWouldPlay) {
    SimulatedAdSettings settings = quickFills();
    // Leaves the second network without full-screen ads, while the first still has them loaded.
    // For -1 and 0 the answer must therefore be no, although an ad is available.
    settings.second.failLoad = {AdKind::Interstitial, AdKind::Rewarded};
    for (int priority : {-1, 0, 1}) {
        SCOPED_TRACE(priority);
        AdsRig rig(settings);
        rig.start(priority);
        EXPECT_EQ(rig.ads->rewardVideoReady(), priority == 1);
        EXPECT_EQ(rig.ads->interstitialAdReady(), priority == 1);
        EXPECT_EQ(rig.ads->exitInterstitialAdReady(), priority == 1);
    }
}

TEST(AdsManagerLifetime, NoticesAfterTheManagerIsGoneAreDropped) {
    AdsRig rig(quickFills(), true);
    rig.ctx().Game.admobPriority = 1;
    // Started by hand instead of through rig.start(), so that the test decides how far time has
    // run when the manager is destroyed.
    rig.ads->Start();
    rig.run(0.7);  // started; the first loads are still filling
    rig.ads.reset();
    rig.run(3.0);  // their notices arrive and find nobody
    // The load notices would be logged by the manager's own handler, so the missing line shows
    // that the handler was not called after its owner had gone.
    EXPECT_FALSE(rig.client.logger.contains("OnVidraAdsAdLoaded"));
}

}  // namespace
}  // namespace gr::test
