// AdsManager: start, loading on both networks and the first network's rewarded-video notices.
#include "promo/ads_manager.h"

#include <cmath>
#include <utility>

namespace gr {

namespace {

std::string boolText(bool value) {
    return value ? "True" : "False";
}

}  // namespace

// Multiplies pixels per density-independent pixel by canvas units per pixel. At 320 dpi on a
// screen 1080 pixels high that is 2 x 0.667 = 1.33, so a 50 dp banner is about 67 units high. A
// density or height that isn't positive gives 1.
float canvasUnitsPerDp(const AdsDevice& device) {
    if (device.dpi <= 0 || device.screenPixels.y <= 0) return 1.0f;
    return (device.dpi / 160.0f) * (720.0f / device.screenPixels.y);
}

// Wraps a handler so that the network's thread only posts it. The arguments are captured by copy,
// because a string passed by reference may be gone when the post runs. Both lifetimes are checked
// on the client's thread just before the call, so a notice posted earlier is still dropped if the
// manager has died or the slot has been given a new ad in between.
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

// Worked out at each call, not cached, so the requests follow the game data as it is then.
bool AdsManager::usesVidra() const {
    return context_.currentGameData().useVidraAds && vidra_.isSupported();
}

void AdsManager::Start() {
    if (_didInitializeAdsManager) return;
    // Set before anything can fail, so a second call does nothing even after a failed start.
    _didInitializeAdsManager = true;
    _useTestAds = false;
    log("AdsManager: TestAds: " + boolText(_useTestAds));

    const GameData& data = context_.currentGameData();
    struct Unit {
        const std::string& stored;
        std::string& into;
    };
    // Pairs each stored identifier with the member that receives its decrypted form. The first
    // failure ends the start before either network is initialized, and startFailed_ then turns the
    // banner, interstitial and reward requests into no-ops.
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
    // The completion comes on the network's thread, so it only posts. The manager is touched on
    // the client's thread, after the watch shows that it still exists, and the first requests wait
    // until then.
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

// Clearing the handlers stops new notices from the old ad, and replacing the lifetime drops those
// already posted. The caller sets the handlers and starts the load, and must wrap the handlers
// with the slot's new lifetime, so only after this call.
AdsManager::FirstNetworkSlot& AdsManager::attach(FirstNetworkSlot& slot, std::unique_ptr<FirstNetworkAd> ad) {
    if (slot.ad) slot.ad->setHandlers({});
    slot.handlers = std::make_unique<Lifetime>();  // notices of the old object die here
    slot.ad = std::move(ad);
    return slot;
}

void AdsManager::requestBannerAds() {
    if (!_didInitializeAdsManager || startFailed_) return;
    // The banner object is made once and kept; a later call only goes on to the second network's
    // part.
    if (!_bannerView.ad) {
        const double inches = DeviceDiagonalSizeInInches(device_);
        log("Getting device inches: " + std::to_string(inches));
        // A screen of 1920 x 1080 at 400 dpi measures about 5.5 inches and gets the small banner;
        // 1280 x 720 at 160 dpi measures about 9.2 and gets the wide one.
        const AdSize size = inches > 6.5 ? AdSize::IABBanner : AdSize::Banner;
        FirstNetworkSlot& slot =
            attach(_bannerView, admob_.createBanner(_admobBannerID, size, AdPosition::Bottom));
        AdHandlers handlers;
        handlers.onAdLoaded = onClientThread<>(*slot.handlers, std::function<void()>([this] {
            _admobBannerLoaded = true;
            // The priority is read again when the notice runs, so a change made since the request
            // counts.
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
    // While an earlier routine still waits for the network, no second one is started.
    if (usesVidra() && !vidraBannerRoutine_.running())
        vidraBannerRoutine_ = scheduler_.start(lifetime_, RequestVidraBannerAd());
}

// Polls without a limit until the second network is initialized; the routine was started on the
// manager's lifetime.
Routine AdsManager::RequestVidraBannerAd() {
    while (!vidra_.isInitialized()) co_await wait(_vidraBannerWait);
    log("RequestVidraBannerAd isInitialized ? " + boolText(vidra_.isInitialized()));
    vidra_.BannerSetPosition(BannerPosition::BOTTOM_CENTER);
    vidra_.BannerLoad(std::string(VIDRABANNER));
}

// Also runs from the close notice of the ad it replaces. That works because the posted call owns
// its copy of the handler, so replacing the slot doesn't destroy the code that is running.
void AdsManager::requestFirstInterstitial() {
    FirstNetworkSlot& slot = attach(_interstitial, admob_.createInterstitial(_admobInterstitialID));
    AdHandlers handlers;
    // A shown interstitial is spent: the next one loads as soon as this one closes.
    handlers.onAdClosed =
        onClientThread<>(*slot.handlers, std::function<void()>([this] { requestFirstInterstitial(); }));
    // A failed load is only logged; nothing here tries again.
    handlers.onAdFailedToLoad = onClientThread<const std::string&>(
        *slot.handlers, std::function<void(const std::string&)>([this](const std::string& message) {
            log("OnInterstitialAdFailedToLoadEvent " + message);
        }));
    slot.ad->setHandlers(std::move(handlers));
    slot.ad->load();
}

void AdsManager::requestFirstExitInterstitial() {
    FirstNetworkSlot& slot =
        attach(_exitInterstitialAndroid, admob_.createInterstitial(_admobExitInterstitialID));
    // This ad gets no handlers, so closing it doesn't load another, unlike the ordinary
    // interstitial.
    slot.ad->load();
}

void AdsManager::requestInterstitialAds() {
    if (!_didInitializeAdsManager || startFailed_) return;
    requestFirstInterstitial();
    requestFirstExitInterstitial();
    if (usesVidra()) {
        vidra_.Load(std::string(VIDRAVIDEO));
        vidra_.Load(std::string(VIDRAVIDEO_EXIT));
    }
}

// Loads a fresh video and is called again after a close or a failed show, since a video object can
// be shown only once.
void AdsManager::requestFirstReward() {
    FirstNetworkSlot& slot = attach(_rewardBasedVideo, admob_.createRewarded(_admmobRewardID));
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
            // A show that never started must still answer its caller, and does so before the
            // replacement is requested.
            deliverReward(false);
            requestFirstReward();
        }));
    slot.ad->setHandlers(std::move(handlers));
    slot.ad->load();
}

void AdsManager::requestRewardAds() {
    if (!_didInitializeAdsManager || startFailed_) return;
    requestFirstReward();
    if (usesVidra()) vidra_.Load(std::string(VIDRAREWARDVIDEO));
}

double AdsManager::DeviceDiagonalSizeInInches(const AdsDevice& device) {
    // Zero inches leads to the small banner when the density is unknown.
    if (device.dpi <= 0) return 0;
    const double w = device.screenPixels.x / device.dpi;
    const double h = device.screenPixels.y / device.dpi;
    return std::sqrt(w * w + h * h);
}

// ---- The first network's rewarded video

void AdsManager::HandleRewardBasedVideoLoaded() {
    log("HandleRewardBasedVideoLoaded");
    // Sends the readiness as it is now, not a fixed true.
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
    // Requested after the callback has run, whether or not the reward was earned.
    requestFirstReward();
}

// Empties the stored callback before calling it, so each show is answered once: after a watched
// video the earned notice pays, and the close notice that follows finds nothing to call. A
// callback may also store a new one without it being wiped here. An uncompleted show reports 0
// coins.
void AdsManager::deliverReward(bool completed) {
    RewardAdCallback callback = std::exchange(_rewardAdCallback, nullptr);
    if (callback) callback(completed, completed ? context_.currentGameData().rewardAdCoins : 0);
}

void UpdatePageBanner(AdsManager* ads, bool showBannerAd) {
    // Null is accepted, so a page can call this without an ads manager.
    if (!ads) return;
    if (showBannerAd)
        ads->ShowBanner();
    else
        ads->HideBanner();
}

}  // namespace gr
