// AdsManager: which network shows the banner, the interstitials and the rewarded video, and readiness.
#include "promo/ads_manager.h"

namespace gr {

bool AdsManager::interstitialAdReady() const {
    return (priority() == 1 && _interstitial.loaded()) || _vidraInterLoaded;
}

bool AdsManager::exitInterstitialAdReady() const {
    return (priority() == 1 && _exitInterstitialAndroid.loaded()) || _vidraInterLoaded;
}

bool AdsManager::rewardVideoReady() const {
    return (priority() == 1 && _rewardBasedVideo.loaded()) || _vidraRewardLoaded;
}

bool AdsManager::showingFullScreenAd() const {
    return admob_.showingFullScreenAd() || vidra_.showingFullScreenAd();
}

bool AdsManager::handleBackKey() {
    return admob_.backPressed() || vidra_.backPressed();
}

void AdsManager::ShowBanner() {
    const int p = priority();
    if (p == 1) {
        if (_admobBannerLoaded) {
            _showingBannerAd = true;
            _bannerView.ad->show();
            vidra_.BannerHide();
        } else {
            showVidraBanner();
        }
    } else if (p != 0 && _admobBannerLoaded) {
        // Before the switch is known (and for values other than 0 and 1) a loaded first-network banner is
        // kept; it comes back after a page without a banner hid it.
        _showingBannerAd = true;
        _bannerView.ad->show();
        vidra_.BannerHide();
    }
    if (p == 0 && _bannerView.ad) {
        // The switch may have turned to 0 after the first network's banner came up at its load.
        _bannerView.ad->hide();
        _showingBannerAd = false;
    }
    if (!(p != 0 && _admobBannerLoaded) && _vidraBannerLoaded) {
        showVidraBanner();
        if (_bannerView.ad) _bannerView.ad->hide();
        _showingBannerAd = false;
    }
}

void AdsManager::showVidraBanner() {
    if (!_vidraBannerLoaded) {
        log("Vidra Banner ad failed to load");
        return;
    }
    vidra_.BannerSetPosition(BannerPosition::BOTTOM_CENTER);
    vidra_.BannerShow(std::string(VIDRABANNER));
}

void AdsManager::HideBanner() {
    log("Hide banner...");
    if (_bannerView.ad) _bannerView.ad->hide();
    _showingBannerAd = false;
    vidra_.BannerHide();
}

void AdsManager::ShowInterstitial(bool forceLoadVidraAd) {
    if (!forceLoadVidraAd && priority() == 1 && _interstitial.loaded()) {
        _interstitial.ad->show();
        return;
    }
    if (_vidraInterLoaded) {
        log("Showing Vidra interstital ");
        vidra_.Show(std::string(VIDRAVIDEO));
    }
}

void AdsManager::ShowAndroidExitInterstitial() {
    if (priority() == 1 && _exitInterstitialAndroid.loaded()) {
        _exitInterstitialAndroid.ad->show();
        return;
    }
    if (_vidraInterLoaded) {
        log("Showing Vidra Exit interstital ");
        vidra_.Show(std::string(VIDRAVIDEO_EXIT));
    }
}

void AdsManager::ShowRewardVideo(RewardAdCallback callback) {
    _rewardAdCallback = std::move(callback);
    ++rewardShow_;
    if (priority() == 1 && _rewardBasedVideo.loaded()) {
        _rewardBasedVideo.ad->show();
        return;
    }
    log("VidraRewardAdReady " + std::string(_vidraRewardLoaded ? "True" : "False"));
    if (_vidraRewardLoaded) {
        log("Showing Vidra Reward ");
        vidra_.Show(std::string(VIDRAREWARDVIDEO));
        return;
    }
    // Nothing was shown, so nothing will answer: a stale callback must not be paid by a later ad.
    _rewardAdCallback = nullptr;
}

}  // namespace gr
