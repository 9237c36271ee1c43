// AdsManager: start, loading on both networks and the second network's notices.
#include "promo/ads_manager.h"

#include <cmath>
#include <utility>

namespace gr {

namespace {

std::string boolText(bool value) {
    return value ? "True" : "False";
}

std::string resultText(ShowResult result) {
    switch (result) {
        case ShowResult::Failed:
            return "Failed";
        case ShowResult::Skipped:
            return "Skipped";
        case ShowResult::Finished:
            return "Finished";
    }
    return "Failed";
}

}  // namespace

float canvasUnitsPerDp(const AdsDevice& device) {
    if (device.dpi <= 0 || device.screenPixels.y <= 0) return 1.0f;
    return (device.dpi / 160.0f) * (720.0f / device.screenPixels.y);
}

// The listener the second network holds. It may be called from any thread and after the manager is gone,
// so it only queues: the manager is reached on the client's thread, and only while it lives.
class AdsManager::VidraListener final : public SecondNetworkListener {
public:
    VidraListener(Poster poster, LifetimeWatch watch, AdsManager* manager)
        : poster_(std::move(poster)), watch_(std::move(watch)), manager_(manager) {}

    void OnInitializationComplete() override {
        run([](AdsManager& m) { m.log("vidra Ads OnInitializationComplete"); });
    }
    void OnInitializationFailed(const std::string& error, const std::string& message) override {
        run([error, message](AdsManager& m) { m.log("Vidra ads Init Failed: [" + error + "]: " + message); });
    }
    void OnAdLoaded(const std::string& placementId) override {
        run([placementId](AdsManager& m) { m.handleVidraLoaded(placementId); });
    }
    void OnFailedToLoad(const std::string& placementId, const std::string& error,
                        const std::string& message) override {
        run([placementId, error, message](AdsManager& m) {
            m.log("OnVidraAdsFailedToLoad Load Failed: [" + error + ":" + placementId + "] " + message);
        });
    }
    void OnShowFailure(const std::string& placementId, const std::string& error,
                       const std::string& message) override {
        run([placementId, error, message](AdsManager& m) {
            m.handleVidraShowFailure(placementId, error, message);
        });
    }
    void OnShowStart(const std::string&) override {
        run([](AdsManager& m) { m.log("OnVidraAdsDidStart------------------------------------------- "); });
    }
    void OnShowComplete(const std::string& placementId, ShowCompletionState state) override {
        run([placementId, state](AdsManager& m) { m.handleVidraShowComplete(placementId, state); });
    }
    void OnReady(const std::string&) override {
        run([](AdsManager& m) { m.log("OnVidraAdsReady------------------------------------------- "); });
    }
    void OnDidStart(const std::string&) override {
        run([](AdsManager& m) { m.log("OnVidraAdsDidStart------------------------------------------- "); });
    }
    void OnDidError(const std::string&) override {
        run([](AdsManager& m) { m.log("OnVidraAdsDidError------------------------------------------- "); });
    }
    void OnDidFinish(const std::string& placementId, ShowResult result) override {
        run([placementId, result](AdsManager& m) { m.handleVidraDidFinish(placementId, result); });
    }

private:
    template <typename Fn>
    void run(Fn fn) {
        poster_.post([watch = watch_, manager = manager_, fn = std::move(fn)] {
            if (watch.alive()) fn(*manager);
        });
    }

    Poster poster_;
    LifetimeWatch watch_;
    AdsManager* manager_;
};

AdsManager::AdsManager(ClientContext& context, FirstAdNetwork& admob, SecondAdNetwork& vidra,
                       AdsDevice device)
    : context_(context),
      game_(context.Game),
      logger_(context.logger),
      scheduler_(context.scheduler),
      admob_(admob),
      vidra_(vidra),
      device_(device) {
    vidraListener_ = std::make_shared<VidraListener>(scheduler_.poster(), lifetime_.watch(), this);
}

AdsManager::~AdsManager() = default;

template <typename... Args>
std::function<void(Args...)> AdsManager::onClientThread(const Lifetime& slot,
                                                        std::function<void(Args...)> fn) {
    return
        [poster = scheduler_.poster(), mine = lifetime_.watch(), attached = slot.watch(), fn](Args... args) {
            poster.post([mine, attached, fn, args...] {
                if (mine.alive() && attached.alive()) fn(args...);
            });
        };
}

bool AdsManager::usesVidra() const {
    return context_.currentGameData().useVidraAds && vidra_.isSupported();
}

void AdsManager::Start() {
    if (_didInitializeAdsManager) return;
    _didInitializeAdsManager = true;
    _useTestAds = false;
    log("AdsManager: TestAds: " + boolText(_useTestAds));

    const GameData& data = context_.currentGameData();
    struct Unit {
        const std::string& stored;
        std::string& into;
    };
    for (Unit unit :
         {Unit{data.androidBannerID, _admobBannerID}, Unit{data.androidInterstitialID, _admobInterstitialID},
          Unit{data.androidExitInterstitialID, _admobExitInterstitialID},
          Unit{data.androidRewardID, _admmobRewardID}}) {
        auto id = game_.DecryptAdID(unit.stored);
        if (!id) {
            // Without its identifiers no ad can be loaded; the game runs on without ads.
            startFailed_ = true;
            log("AdsManager: error: " + id.error());
            return;
        }
        unit.into = std::move(id).value();
    }
    vidraAppID_ = data.vidraAdAppIDAndroid;

    if (usesVidra()) {
        log(vidra_.platformName() + " supported by Advertisement");
        vidra_.Initialize(vidraAppID_, _useTestAds, vidraListener_);
    }
    admob_.initialize([this, watch = lifetime_.watch(), poster = scheduler_.poster()] {
        poster.post([this, watch] {
            if (watch.alive()) requestAds();
        });
    });
    admob_.setAppPauseOnBackground(true);
}

void AdsManager::requestAds() {
    requestBannerAds();
    requestInterstitialAds();
    requestRewardAds();
}

AdsManager::AdmobAd& AdsManager::attach(AdmobAd& slot, std::unique_ptr<FirstNetworkAd> ad) {
    if (slot.ad) slot.ad->setHandlers({});
    slot.handlers = std::make_unique<Lifetime>();  // notices of the old object die here
    slot.ad = std::move(ad);
    return slot;
}

void AdsManager::requestBannerAds() {
    if (!_didInitializeAdsManager || startFailed_) return;
    if (!_bannerView.ad) {
        const double inches = DeviceDiagonalSizeInInches(device_);
        log("Getting device inches: " + std::to_string(inches));
        const AdSize size = inches > 6.5 ? AdSize::IABBanner : AdSize::Banner;
        AdmobAd& slot = attach(_bannerView, admob_.createBanner(_admobBannerID, size, AdPosition::Bottom));
        AdHandlers handlers;
        handlers.onAdLoaded = onClientThread<>(*slot.handlers, std::function<void()>([this] {
            _admobBannerLoaded = true;
            if (priority() == 0) _bannerView.ad->hide();
        }));
        handlers.onAdFailedToLoad = onClientThread<const std::string&>(
            *slot.handlers, std::function<void(const std::string&)>([this](const std::string& message) {
                _admobBannerLoaded = false;
                log("OnBannerAdFailedToLoadEvent " + message);
            }));
        slot.ad->setHandlers(std::move(handlers));
        // The banner shows itself once loaded, except where the switch says only the second network shows.
        if (priority() == 0) slot.ad->hide();
        slot.ad->load();
    }
    if (usesVidra() && !vidraBannerRoutine_.running())
        vidraBannerRoutine_ = scheduler_.start(lifetime_, RequestVidraBannerAd());
}

Routine AdsManager::RequestVidraBannerAd() {
    while (!vidra_.isInitialized()) co_await wait(_vidraBannerWait);
    log("RequestVidraBannerAd isInitialized ? " + boolText(vidra_.isInitialized()));
    vidra_.BannerSetPosition(BannerPosition::BOTTOM_CENTER);
    vidra_.BannerLoad(std::string(VIDRABANNER));
}

void AdsManager::requestAdmobInterstitial() {
    AdmobAd& slot = attach(_interstitial, admob_.createInterstitial(_admobInterstitialID));
    AdHandlers handlers;
    // A shown interstitial is spent: the next one loads as soon as this one closes.
    handlers.onAdClosed =
        onClientThread<>(*slot.handlers, std::function<void()>([this] { requestAdmobInterstitial(); }));
    handlers.onAdFailedToLoad = onClientThread<const std::string&>(
        *slot.handlers, std::function<void(const std::string&)>([this](const std::string& message) {
            log("OnInterstitialAdFailedToLoadEvent " + message);
        }));
    slot.ad->setHandlers(std::move(handlers));
    slot.ad->load();
}

void AdsManager::requestAdmobExitInterstitial() {
    AdmobAd& slot = attach(_exitInterstitialAndroid, admob_.createInterstitial(_admobExitInterstitialID));
    slot.ad->load();
}

void AdsManager::requestInterstitialAds() {
    if (!_didInitializeAdsManager || startFailed_) return;
    requestAdmobInterstitial();
    requestAdmobExitInterstitial();
    if (usesVidra()) {
        vidra_.Load(std::string(VIDRAVIDEO));
        vidra_.Load(std::string(VIDRAVIDEO_EXIT));
    }
}

void AdsManager::requestAdmobReward() {
    AdmobAd& slot = attach(_rewardBasedVideo, admob_.createRewarded(_admmobRewardID));
    AdHandlers handlers;
    handlers.onAdLoaded =
        onClientThread<>(*slot.handlers, std::function<void()>([this] { HandleRewardBasedVideoLoaded(); }));
    handlers.onUserEarnedReward = onClientThread<const std::string&, double>(
        *slot.handlers,
        std::function<void(const std::string&, double)>([this](const std::string& type, double amount) {
            HandleRewardBasedVideoRewarded(type, amount);
        }));
    handlers.onAdClosed =
        onClientThread<>(*slot.handlers, std::function<void()>([this] { HandleRewardBasedAdClosed(); }));
    handlers.onAdFailedToShow = onClientThread<const std::string&>(
        *slot.handlers, std::function<void(const std::string&)>([this](const std::string& message) {
            log("HandleRewardBasedVideoFailedToShow " + message);
            deliverReward(false);
            requestAdmobReward();
        }));
    slot.ad->setHandlers(std::move(handlers));
    slot.ad->load();
}

void AdsManager::requestRewardAds() {
    if (!_didInitializeAdsManager || startFailed_) return;
    requestAdmobReward();
    if (usesVidra()) vidra_.Load(std::string(VIDRAREWARDVIDEO));
}

double AdsManager::DeviceDiagonalSizeInInches(const AdsDevice& device) {
    if (device.dpi <= 0) return 0;
    const double w = device.screenPixels.x / device.dpi;
    const double h = device.screenPixels.y / device.dpi;
    return std::sqrt(w * w + h * h);
}

// ---- The first network's rewarded video

void AdsManager::HandleRewardBasedVideoLoaded() {
    log("HandleRewardBasedVideoLoaded");
    onRewardAdLoadedEvent.raise(rewardVideoReady());
}

void AdsManager::HandleRewardBasedVideoRewarded(const std::string& type, double amount) {
    log("HandleRewardBasedVideoRewarded " + type + " " + std::to_string(amount));
    log("HandleRewardBasedVideoRewarded callback " + boolText(!_rewardAdCallback));
    deliverReward(true);  // the game's own amount, whatever the network reports
}

void AdsManager::HandleRewardBasedAdClosed() {
    log("HandleRewardBasedAdClosed ");
    // Closed before the reward: the show still gets its one call.
    deliverReward(false);
    requestAdmobReward();
}

// ---- The second network's notices

void AdsManager::OnVidraAdsInitializationComplete() {
    vidraListener_->OnInitializationComplete();
}
void AdsManager::OnVidraAdsInitializationFailed(const std::string& error, const std::string& message) {
    vidraListener_->OnInitializationFailed(error, message);
}
void AdsManager::OnVidraAdsAdLoaded(const std::string& placementId) {
    vidraListener_->OnAdLoaded(placementId);
}
void AdsManager::OnVidraAdsFailedToLoad(const std::string& placementId, const std::string& error,
                                        const std::string& message) {
    vidraListener_->OnFailedToLoad(placementId, error, message);
}
void AdsManager::OnVidraAdsShowFailure(const std::string& placementId, const std::string& error,
                                       const std::string& message) {
    vidraListener_->OnShowFailure(placementId, error, message);
}
void AdsManager::OnVidraAdsShowStart(const std::string& placementId) {
    vidraListener_->OnShowStart(placementId);
}
void AdsManager::OnVidraAdsShowComplete(const std::string& placementId, ShowCompletionState state) {
    vidraListener_->OnShowComplete(placementId, state);
}
void AdsManager::OnVidraAdsReady(const std::string& placementId) {
    vidraListener_->OnReady(placementId);
}
void AdsManager::OnVidraAdsDidError(const std::string& message) {
    vidraListener_->OnDidError(message);
}
void AdsManager::OnVidraAdsDidFinish(const std::string& placementId, ShowResult result) {
    vidraListener_->OnDidFinish(placementId, result);
}

void AdsManager::handleVidraLoaded(const std::string& placementId) {
    log("OnVidraAdsAdLoaded: " + placementId);
    if (placementId == VIDRABANNER) {
        _vidraBannerLoaded = true;
    } else if (placementId == VIDRAVIDEO || placementId == VIDRAVIDEO_EXIT) {
        _vidraInterLoaded = true;
    } else if (placementId == VIDRAREWARDVIDEO) {
        log("VIDRAREWARDVIDEO loaded");
        _vidraRewardLoaded = true;
        onRewardAdLoadedEvent.raise(rewardVideoReady());
    }
}

void AdsManager::handleVidraShowFailure(const std::string& placementId, const std::string& error,
                                        const std::string& message) {
    log("OnVidraAdsShowFailure: [" + error + "]: " + message);
    if (placementId != VIDRAREWARDVIDEO) return;
    // The video the manager believed ready is not: say so, answer the show, and fetch another.
    _vidraRewardLoaded = false;
    deliverReward(false);
    vidra_.Load(std::string(VIDRAREWARDVIDEO));
}

void AdsManager::handleVidraShowComplete(const std::string& placementId, ShowCompletionState state) {
    const bool completed = state == ShowCompletionState::COMPLETED;
    if (completed)
        log("The ad was successfully shown. " + placementId + " _rewardAdCallback is null " +
            boolText(!_rewardAdCallback));
    // Only the rewarded placement pays; an interstitial closing must not answer a pending reward.
    if (placementId == VIDRAREWARDVIDEO) {
        deliverReward(completed);
        vidra_.Load(std::string(VIDRAREWARDVIDEO));
    } else if (placementId == VIDRAVIDEO) {
        _vidraInterLoaded = false;
        vidra_.Load(std::string(VIDRAVIDEO));
        vidra_.Load(std::string(VIDRAVIDEO_EXIT));
    }
}

void AdsManager::handleVidraDidFinish(const std::string& placementId, ShowResult result) {
    log("OnVidraAdsDidFinish---------------------------------showResult " + resultText(result) +
        " placementId " + placementId);
    if (placementId != VIDRAREWARDVIDEO) return;
    const std::uint64_t show = rewardShow_;
    scheduler_.invoke(lifetime_, "VidraDidFinish", kLegacyFinishDelay, [this, show, result] {
        // The newer completion notice normally answered the show already; then nothing is left to pay.
        if (show != rewardShow_ || !_rewardAdCallback) return;
        if (result == ShowResult::Finished) {
            log("The ad was successfully shown.");
            deliverReward(true);
        } else {
            log("The ad failed to be shown. " + resultText(result));
            deliverReward(false);
        }
    });
}

void AdsManager::deliverReward(bool completed) {
    RewardAdCallback callback = std::exchange(_rewardAdCallback, nullptr);
    if (callback) callback(completed, completed ? context_.currentGameData().rewardAdCoins : 0);
}

void UpdatePageBanner(AdsManager* ads, bool showBannerAd) {
    if (!ads) return;
    if (showBannerAd)
        ads->ShowBanner();
    else
        ads->HideBanner();
}

}  // namespace gr
