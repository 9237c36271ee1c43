// Rewarded videos: one callback call per show on either network, the game's own amount, completion
// notices from another thread queued to the client's thread, and the table's seam over the manager.
#include <thread>

#include <gtest/gtest.h>

#include "promo/table_ads_adapter.h"
#include "tests/promo/ads_rig.h"

namespace gr::test {
namespace {

using Rewards = std::vector<RecordedReward>;

TEST(RewardedVideo, CompletionReportedOnAnotherThreadPaysOnceOnTheClientThread) {
    AdsRig rig;
    rig.start(0);
    // The recorder is a callback that appends each answer to rig.rewards, so the length of that
    // list tells how often the show was answered.
    rig.ads->ShowRewardVideo(rig.recorder());
    ASSERT_EQ(rig.second->showing(), "Android_Rewarded");

    std::thread network(
        [&] { rig.ads->OnVidraAdsShowComplete("Android_Rewarded", ShowCompletionState::COMPLETED); });
    // Joining first makes the check below meaningful: the notice has certainly been handed over,
    // and the two threads don't touch the rewards at the same time.
    network.join();
    EXPECT_TRUE(rig.rewards.empty());  // nothing runs off the client's thread
    // One step of the client's clock runs what the other thread queued.
    rig.clock.step();
    EXPECT_EQ(rig.rewards, (Rewards{{true, 250}}));
    EXPECT_TRUE(rig.client.logger.has(
        "The ad was successfully shown. Android_Rewarded _rewardAdCallback is null False"));

    // A repeated notice and the older finish notice find the show answered.
    std::thread again([&] {
        rig.ads->OnVidraAdsShowComplete("Android_Rewarded", ShowCompletionState::COMPLETED);
        rig.ads->OnVidraAdsDidFinish("Android_Rewarded", ShowResult::Finished);
    });
    again.join();
    // Longer than the half second that the older finish notice waits before it pays, so a second
    // payment would have shown up by now.
    rig.run(2.0);
    EXPECT_EQ(rig.rewards.size(), 1u);
}

// The whole path through the simulated network and its notice thread: watch, close, paid once, reloaded.
TEST(RewardedVideo, WatchedToTheEndOnTheSecondNetworkWithItsNoticeThread) {
    SimulatedAdSettings settings = quickFills();
    settings.legacyFinishNotice = true;  // both finish notices arrive for the same show
    // The second argument makes the simulated network report from a thread of its own, as the test
    // above did by hand.
    AdsRig rig(settings, true);
    rig.start(0);
    ASSERT_TRUE(rig.ads->rewardVideoReady());
    const int coins = rig.ctx().PlayerProfile.totalCoins();
    rig.ads->ShowRewardVideo(rig.recorder());
    EXPECT_TRUE(rig.client.logger.has("VidraRewardAdReady True"));
    EXPECT_TRUE(rig.client.logger.has("Showing Vidra Reward "));

    Node* countdown = rig.button("SecondAndroid_Rewarded", kAdCountdown);
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->text()->text, "Reward in 15 s");
    rig.run(5.0);
    EXPECT_EQ(countdown->text()->text, "Reward in 10 s");
    EXPECT_EQ(rig.button("SecondAndroid_Rewarded", kAdCloseButton), nullptr);  // not before the end
    // Together with the five seconds before, 15.1 have passed, just beyond the video's 15.
    rig.run(10.1);
    EXPECT_EQ(countdown->text()->text, "Reward earned");
    EXPECT_TRUE(rig.rewards.empty());  // paid when the video closes
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdCloseButton));
    rig.run(1.0);
    EXPECT_EQ(rig.rewards, (Rewards{{true, 250}}));
    EXPECT_TRUE(rig.client.logger.contains(
        "OnVidraAdsDidFinish---------------------------------showResult Finished"));
    EXPECT_EQ(rig.ctx().PlayerProfile.totalCoins(), coins);  // the manager pays only through the callback
    EXPECT_TRUE(rig.ads->vidraRewardLoaded());               // stays set after a show
    // One load from the start and one asked for after the show.
    EXPECT_EQ(rig.second->loadsRequested("Android_Rewarded"), 2);
    rig.run(2.0);
    EXPECT_TRUE(rig.second->isLoaded("Android_Rewarded"));
    // Checked again after the wait, because the older notice for the same show could pay late.
    EXPECT_EQ(rig.rewards.size(), 1u);
}

TEST(RewardedVideo, SkippedReportsFalseAndZero) {
    AdsRig rig;
    rig.start(0);
    rig.ads->ShowRewardVideo(rig.recorder());
    rig.run(3.0);
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdSkipButton));
    rig.run(1.0);
    // The amount is zero as well as the flag false, so a caller that reads only the number adds
    // nothing.
    EXPECT_EQ(rig.rewards, (Rewards{{false, 0}}));
    EXPECT_EQ(rig.second->showing(), "");
}

TEST(RewardedVideo, OlderFinishNoticeAlonePaysHalfASecondLater) {
    struct Case {
        ShowResult result;
        RecordedReward expected;
        const char* line;
    };
    for (const Case& c : {Case{ShowResult::Finished, {true, 250}, "The ad was successfully shown."},
                          Case{ShowResult::Skipped, {false, 0}, "The ad failed to be shown. Skipped"},
                          Case{ShowResult::Failed, {false, 0}, "The ad failed to be shown. Failed"}}) {
        AdsRig rig;
        rig.start(0);
        rig.ads->ShowRewardVideo(rig.recorder());
        // The newer completion notice is left out. The simulated video goes on playing, but the
        // 0.6 seconds below are far short of its end, so this is the only notice the manager gets.
        rig.ads->OnVidraAdsDidFinish("Android_Rewarded", c.result);
        rig.clock.advance(0.4);
        EXPECT_TRUE(rig.rewards.empty());
        // Now 0.6 seconds after the notice. The two checks enclose the delay: nothing at 0.4, the
        // answer by 0.6.
        rig.clock.advance(0.2);
        EXPECT_EQ(rig.rewards, (Rewards{c.expected}));
        EXPECT_TRUE(rig.client.logger.has(c.line));
    }
}

TEST(RewardedVideo, AShowWithoutACallbackPaysNothing) {
    AdsRig rig;
    rig.start(0);
    const int coins = rig.ctx().PlayerProfile.totalCoins();
    // An empty callback is allowed: the show runs and is logged as usual, but nobody is there to
    // be paid.
    rig.ads->ShowRewardVideo({});
    rig.run(15.5);
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdCloseButton));
    rig.run(1.0);
    EXPECT_TRUE(rig.client.logger.has(
        "The ad was successfully shown. Android_Rewarded _rewardAdCallback is null True"));
    EXPECT_EQ(rig.ctx().PlayerProfile.totalCoins(), coins);
    // The next show with a callback is paid as usual.
    rig.run(2.0);
    // The two seconds before this let the reload finish. The empty callback of the first show must
    // not stick to this one.
    rig.ads->ShowRewardVideo(rig.recorder());
    rig.run(15.5);
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdCloseButton));
    rig.run(1.0);
    EXPECT_EQ(rig.rewards, (Rewards{{true, 250}}));
}

TEST(RewardedVideo, FirstNetworkPaysTheGamesAmountOnceAndReloads) {
    SimulatedAdSettings settings = quickFills();
    settings.second.failLoad = {AdKind::Rewarded};  // readiness then tells only about the first network
    AdsRig rig(settings);
    int loadedEvents = 0;
    // Declared after the counter and so destroyed before it, which ends the subscription while the
    // variable its lambda refers to still exists.
    Lifetime listener;
    // Subscribed before start, since the first load happens there and its event would otherwise be
    // missed. Only events that report a ready video are counted.
    rig.ads->onRewardAdLoadedEvent.subscribe(listener, [&](bool ready) { loadedEvents += ready ? 1 : 0; });
    rig.start(1);
    EXPECT_TRUE(rig.client.logger.has("HandleRewardBasedVideoLoaded"));
    EXPECT_GE(loadedEvents, 1);

    rig.ads->ShowRewardVideo(rig.recorder());
    ASSERT_NE(rig.overlay("FirstRewarded"), nullptr);
    EXPECT_TRUE(rig.second->showing().empty());
    // Just past the end, with the overlay still open. The first network pays here, at the moment
    // of earning, while the second pays when the video closes.
    rig.run(15.1);
    // The network reports 10 coins; the game pays its own amount as soon as the reward is earned.
    EXPECT_EQ(rig.rewards, (Rewards{{true, 250}}));
    EXPECT_TRUE(rig.client.logger.has("HandleRewardBasedVideoRewarded callback False"));
    rig.tap(rig.button("FirstRewarded", kAdCloseButton));
    rig.run(0.1);
    EXPECT_TRUE(rig.client.logger.has("HandleRewardBasedAdClosed "));
    // Closing after the reward was earned must not answer the show a second time with false.
    EXPECT_EQ(rig.rewards.size(), 1u);
    EXPECT_FALSE(rig.ads->rewardVideoReady());  // the next one is loading
    rig.run(1.5);
    EXPECT_TRUE(rig.ads->rewardVideoReady());
}

TEST(RewardedVideo, FirstNetworkClosedEarlyAnswersFalseOnce) {
    AdsRig rig;
    rig.start(1);
    rig.ads->ShowRewardVideo(rig.recorder());
    rig.run(4.0);
    // No reward was earned before this, so here the closing itself gives the answer.
    rig.tap(rig.button("FirstRewarded", kAdSkipButton));
    rig.run(1.0);
    EXPECT_EQ(rig.rewards, (Rewards{{false, 0}}));
}

TEST(RewardedVideo, NothingReadyShowsNothingAndALaterInterstitialPaysNothing) {
    SimulatedAdSettings settings = quickFills();
    settings.first.failLoad = {AdKind::Rewarded};
    settings.second.failLoad = {AdKind::Rewarded};
    AdsRig rig(settings);
    rig.start(0);
    ASSERT_FALSE(rig.ads->rewardVideoReady());
    rig.ads->ShowRewardVideo(rig.recorder());
    EXPECT_TRUE(rig.client.logger.has("VidraRewardAdReady False"));
    // The callback is not kept when nothing could be shown. If it stayed pending, the end of the
    // interstitial below could be taken for the end of a video and pay it.
    EXPECT_FALSE(rig.ads->rewardCallbackPending());
    rig.ads->ShowInterstitial(false);
    rig.tap(rig.button("SecondInterstitial_Android", kAdCloseButton));
    rig.run(1.0);
    EXPECT_TRUE(rig.rewards.empty());
}

TEST(RewardedVideo, AShowThatFailsAnswersFalseAndIsNoLongerReady) {
    SimulatedAdSettings settings = quickFills();
    settings.second.failShow = {AdKind::Rewarded};
    AdsRig rig(settings);
    rig.start(0);
    // The load succeeds and only the show fails, so the manager has every reason to think a video
    // is ready.
    ASSERT_TRUE(rig.ads->rewardVideoReady());
    rig.ads->ShowRewardVideo(rig.recorder());
    rig.run(0.1);
    EXPECT_TRUE(rig.client.logger.contains("OnVidraAdsShowFailure: [NOT_READY]"));
    EXPECT_EQ(rig.rewards, (Rewards{{false, 0}}));
    EXPECT_FALSE(rig.ads->rewardVideoReady());
    // The failed video is used up: its ready flag is cleared and a second load is requested.
    EXPECT_EQ(rig.second->loadsRequested("Android_Rewarded"), 2);
}

// A newer show replaces the callback; the older finish notice of the earlier show cannot pay it.
TEST(RewardedVideo, ALateFinishNoticeDoesNotPayALaterShow) {
    AdsRig rig;
    rig.start(0);
    rig.ads->ShowRewardVideo({});
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdSkipButton));
    rig.run(1.5);  // answered and reloaded
    // Belongs to the first show, which was already answered when it was skipped.
    rig.ads->OnVidraAdsDidFinish("Android_Rewarded", ShowResult::Finished);
    // Takes the notice off the queue before the new show begins, so its half-second delay runs on
    // into that show.
    rig.clock.step();
    rig.ads->ShowRewardVideo(rig.recorder());
    ASSERT_EQ(rig.second->showing(), "Android_Rewarded");
    // Past the delay, but far from the end of the new video. An answer of true and 250 here could
    // only come from the old notice.
    rig.clock.advance(1.0);
    EXPECT_TRUE(rig.rewards.empty());
}

// Two clients in one process: each manager answers only its own shows.
TEST(RewardedVideo, TwoClientsKeepTheirOwnShows) {
    AdsRig a, b;
    // Different priorities put the two clients on different networks, so state shared by mistake
    // would show up as a wrong or missing answer.
    a.start(0);
    b.start(1);
    a.ads->ShowRewardVideo(a.recorder());
    b.ads->ShowRewardVideo(b.recorder());
    ASSERT_EQ(a.second->showing(), "Android_Rewarded");
    ASSERT_NE(b.overlay("FirstRewarded"), nullptr);
    a.run(2.0);
    a.tap(a.button("SecondAndroid_Rewarded", kAdSkipButton));
    a.run(0.5);
    // There is no need to close this video, because the first network pays as soon as the reward
    // is earned.
    b.run(15.5);
    EXPECT_EQ(a.rewards, (Rewards{{false, 0}}));
    EXPECT_EQ(b.rewards, (Rewards{{true, 250}}));
}

TEST(RewardedVideo, FirstNetworkShowFailureAnswersFalseAndLoadsAnother) {
    SimulatedAdSettings settings = quickFills();
    settings.first.failShow = {AdKind::Rewarded};
    AdsRig rig(settings);
    rig.start(1);
    // Compared with the count before the show, since the start already requested loads of its own.
    const int loads = rig.first->loadsRequested();
    rig.ads->ShowRewardVideo(rig.recorder());
    rig.run(0.1);
    EXPECT_EQ(rig.overlay("FirstRewarded"), nullptr);
    EXPECT_EQ(rig.rewards, (Rewards{{false, 0}}));
    EXPECT_EQ(rig.first->loadsRequested(), loads + 1);
}

// The back key goes to the ad in front: a running video is skipped, a watched one closes paid.
TEST(RewardedVideo, BackKeyGoesToTheAdInFront) {
    struct Case {
        int priority;
        double watched;
        RecordedReward expected;
    };
    // Priority 0 plays on the second network and 1 on the first. Three seconds leave the video
    // unfinished, so the key skips it; 15.5 are past its end, so the key closes it and the reward
    // stands.
    for (const Case& c : {Case{0, 3.0, {false, 0}}, Case{0, 15.5, {true, 250}}, Case{1, 3.0, {false, 0}},
                          Case{1, 15.5, {true, 250}}}) {
        SCOPED_TRACE(::testing::Message() << c.priority << " " << c.watched);
        AdsRig rig;
        rig.start(c.priority);
        EXPECT_FALSE(rig.ads->handleBackKey());  // nothing in front: the page gets the key
        rig.ads->ShowRewardVideo(rig.recorder());
        EXPECT_TRUE(rig.ads->showingFullScreenAd());
        rig.run(c.watched);
        EXPECT_TRUE(rig.ads->handleBackKey());
        EXPECT_FALSE(rig.ads->showingFullScreenAd());
        // Gives the second network's answer time to arrive, as it is not delivered within the key
        // press itself.
        rig.run(0.5);
        EXPECT_EQ(rig.rewards, (Rewards{c.expected}));
    }
}

TEST(RewardedVideo, OneAdInFrontAtATime) {
    AdsRig rig;
    rig.start(1);
    rig.ads->ShowInterstitial(false);
    // The interstitial is still in front, so this video is turned down. The caller gets its false
    // answer all the same and is not left waiting.
    rig.ads->ShowRewardVideo(rig.recorder());
    rig.run(0.1);
    EXPECT_EQ(rig.overlay("FirstRewarded"), nullptr);
    EXPECT_EQ(rig.rewards, (Rewards{{false, 0}}));  // refused, and answered
    EXPECT_TRUE(rig.ads->handleBackKey());          // closes the interstitial
    EXPECT_EQ(rig.overlay("FirstInterstitial"), nullptr);
}

TEST(TableAdsAdapter, RewardedVideoAndInterstitialThroughTheManager) {
    AdsRig rig;
    TableAdsAdapter table(*rig.ads);
    // Set by hand because the rig has not started yet; the adapter must cope with a manager that
    // has loaded nothing.
    rig.ctx().Game.admobPriority = 0;
    EXPECT_FALSE(table.isRewardedVideoReady());
    table.requestInterstitial();  // nothing loaded yet: nothing shown
    EXPECT_EQ(rig.adsRoot(), nullptr);

    rig.start(0);
    EXPECT_TRUE(table.isRewardedVideoReady());
    std::vector<RecordedReward> done;
    table.showRewardedVideo([&](bool completed, int reward) { done.push_back({completed, reward}); });
    rig.run(15.5);
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdCloseButton));
    rig.run(0.5);
    // The adapter passes the manager's answer on unchanged, both the flag and the game's amount.
    EXPECT_EQ(done, (Rewards{{true, 250}}));

    // The same call that showed nothing before the start now finds a loaded interstitial, and the
    // video before it no longer blocks the screen.
    table.requestInterstitial();
    EXPECT_EQ(rig.second->showing(), "Interstitial_Android");
}

}  // namespace
}  // namespace gr::test
