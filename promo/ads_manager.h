// AdsManager: the client's one owner of ads. It starts both networks, loads a bottom banner, an ordinary
// and an exit interstitial and a rewarded video on each, picks the network to show from by the backend's
// priority switch (Game.admobPriority: 1 prefers the first network, 0 uses only the second, any other
// value keeps a loaded first-network banner and plays the rest from the second), reloads after each show
// and pays a rewarded video through exactly one callback call per show. Notices of both networks may come
// from their own threads; they are queued to the client's thread before they touch anything.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/context.h"
#include "platform/event.h"
#include "platform/lifetime.h"
#include "platform/routine.h"
#include "promo/ad_network.h"

namespace gr {

class AdsManager {
public:
    // Placement names of the second network.
    static constexpr std::string_view VIDRABANNER = "Banner_Android";
    static constexpr std::string_view VIDRAVIDEO = "Interstitial_Android";
    static constexpr std::string_view VIDRAVIDEO_EXIT = "Android_Interstitial_exit";
    static constexpr std::string_view VIDRAREWARDVIDEO = "Android_Rewarded";
    // Step of the wait for the second network to start before its banner loads.
    static constexpr double _vidraBannerWait = 0.5;
    // The older finish notice of the second network pays this long after it arrives.
    static constexpr double kLegacyFinishDelay = 0.5;

    // (completed, reward): reward is GameData.rewardAdCoins when completed, else 0.
    using RewardAdCallback = std::function<void(bool completed, int reward)>;

    // Both networks are borrowed and must outlive the manager. Nothing happens before Start().
    AdsManager(ClientContext& context, FirstAdNetwork& admob, SecondAdNetwork& vidra, AdsDevice device = {});
    AdsManager(const AdsManager&) = delete;
    AdsManager& operator=(const AdsManager&) = delete;
    ~AdsManager();

    // Once per manager: reads the unit identifiers, starts the second network (when this build uses it and
    // the platform is supported) and the first; its completion loads everything. An identifier that cannot
    // be decrypted is logged as an error and leaves every ad unloaded for the run.
    void Start();

    // Loading; each does nothing before a successful Start().
    void requestAds();
    void requestBannerAds();
    void requestInterstitialAds();
    void requestRewardAds();

    // The bottom banner by the priority switch; pages call these as they open (see UpdatePageBanner).
    void ShowBanner();
    void HideBanner();
    // An interstitial; forceLoadVidraAd plays the second network's. Nothing happens when none is ready.
    void ShowInterstitial(bool forceLoadVidraAd = false);
    // The interstitial before the quit question.
    void ShowAndroidExitInterstitial();
    // A rewarded video. callback gets exactly one call for a show that starts (completed with
    // GameData.rewardAdCoins, or (false, 0) when skipped, failed or closed early); an empty callback pays
    // nothing. When no video is ready nothing is shown and callback is dropped without a call.
    void ShowRewardVideo(RewardAdCallback callback);

    // An interstitial or rewarded video of either network is in front of the game now.
    bool showingFullScreenAd() const;
    // The back key: goes to the ad in front when there is one (it closes, or skips a running video) and
    // returns true; false leaves the key to the page.
    bool handleBackKey();

    // Readiness: whether the show operation would play an ad now under the current priority.
    bool interstitialAdReady() const;
    bool exitInterstitialAdReady() const;
    bool rewardVideoReady() const;

    // The screen diagonal in inches: sqrt((width / dpi)² + (height / dpi)²); 0 for a density of 0 or less.
    static double DeviceDiagonalSizeInInches(const AdsDevice& device);

    // Entry points of ad kinds this build does not carry; they do nothing.
    void ShowNativeAd() {}
    void HideNativeAd() {}
    void ShowAppOpenAd() {}

    // Raised with rewardVideoReady() when a rewarded video of either network has loaded.
    Event<bool> onRewardAdLoadedEvent;

    // ---- Notices of the second network. Thread-safe: each is queued to the client's thread and handled
    // there while the manager lives.
    void OnVidraAdsInitializationComplete();
    void OnVidraAdsInitializationFailed(const std::string& error, const std::string& message);
    void OnVidraAdsAdLoaded(const std::string& placementId);
    void OnVidraAdsFailedToLoad(const std::string& placementId, const std::string& error,
                                const std::string& message);
    void OnVidraAdsShowFailure(const std::string& placementId, const std::string& error,
                               const std::string& message);
    void OnVidraAdsShowStart(const std::string& placementId);
    void OnVidraAdsShowComplete(const std::string& placementId, ShowCompletionState state);
    void OnVidraAdsReady(const std::string& placementId);
    void OnVidraAdsDidError(const std::string& message);
    void OnVidraAdsDidFinish(const std::string& placementId, ShowResult result);

    // ---- What the manager knows, on the client's thread.
    bool didInitializeAdsManager() const { return _didInitializeAdsManager; }
    bool startFailed() const { return startFailed_; }
    bool useTestAds() const { return _useTestAds; }
    bool admobBannerLoaded() const { return _admobBannerLoaded; }
    bool showingBannerAd() const { return _showingBannerAd; }
    bool vidraBannerLoaded() const { return _vidraBannerLoaded; }
    bool vidraInterLoaded() const { return _vidraInterLoaded; }
    bool vidraRewardLoaded() const { return _vidraRewardLoaded; }
    bool rewardCallbackPending() const { return static_cast<bool>(_rewardAdCallback); }
    const std::string& admobBannerID() const { return _admobBannerID; }
    const std::string& admobInterstitialID() const { return _admobInterstitialID; }
    const std::string& admobExitInterstitialID() const { return _admobExitInterstitialID; }
    const std::string& admobRewardID() const { return _admmobRewardID; }
    const std::string& vidraAppID() const { return vidraAppID_; }

private:
    class VidraListener;

    // One first-network ad object with the lifetime of the handlers attached to it: replacing the object
    // ends that lifetime, so notices still on their way from the old one are dropped.
    struct FirstNetworkSlot {
        std::unique_ptr<FirstNetworkAd> ad;
        std::unique_ptr<Lifetime> handlers;
        bool loaded() const { return ad && ad->isLoaded(); }
    };

    bool usesVidra() const;
    int priority() const { return game_.admobPriority; }
    void log(std::string_view line) const { logger_.log(line); }
    // Wraps fn so that it runs on the client's thread while this manager and `slot` live.
    template <typename... Args>
    std::function<void(Args...)> onClientThread(const Lifetime& slot, std::function<void(Args...)> fn);

    FirstNetworkSlot& attach(FirstNetworkSlot& slot, std::unique_ptr<FirstNetworkAd> ad);
    void requestFirstInterstitial();
    void requestFirstExitInterstitial();
    void requestFirstReward();
    Routine RequestVidraBannerAd();
    void showVidraBanner();
    // Hands the stored callback its one call and forgets it.
    void deliverReward(bool completed);

    // Handlers of the second network's notices, on the client's thread.
    void handleVidraLoaded(const std::string& placementId);
    void handleVidraShowFailure(const std::string& placementId, const std::string& error,
                                const std::string& message);
    void handleVidraShowComplete(const std::string& placementId, ShowCompletionState state);
    void handleVidraDidFinish(const std::string& placementId, ShowResult result);

    // Handlers of the first network's rewarded video.
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoRewarded(const std::string& type, double amount);
    void HandleRewardBasedAdClosed();

    ClientContext& context_;
    Game& game_;
    Logger& logger_;
    Scheduler& scheduler_;
    FirstAdNetwork& admob_;
    SecondAdNetwork& vidra_;
    AdsDevice device_;
    std::shared_ptr<SecondNetworkListener> vidraListener_;  // a VidraListener

    std::string _admobBannerID;
    std::string _admobInterstitialID;
    std::string _admobExitInterstitialID;
    std::string _admmobRewardID;
    std::string _admobAppOpenID;
    std::string vidraAppID_;

    FirstNetworkSlot _interstitial;
    FirstNetworkSlot _exitInterstitialAndroid;
    FirstNetworkSlot _bannerView;
    FirstNetworkSlot _rewardBasedVideo;
    FirstNetworkSlot _appOpenAd;  // this build carries no app-open ad

    bool _useTestAds = false;
    bool _didInitializeAdsManager = false;
    bool startFailed_ = false;
    bool _admobBannerLoaded = false;
    bool _showingBannerAd = false;
    bool _vidraBannerLoaded = false;
    bool _vidraInterLoaded = false;
    bool _vidraRewardLoaded = false;
    RoutineHandle vidraBannerRoutine_;

    RewardAdCallback _rewardAdCallback;
    std::uint64_t rewardShow_ = 0;  // counts rewarded shows, so a late notice cannot pay a later show

    Lifetime lifetime_;
};

// The banner switch a page makes when it is shown: its showBannerAd flag shows or hides the banner. Does
// nothing without an ads manager.
void UpdatePageBanner(AdsManager* ads, bool showBannerAd);

}  // namespace gr
