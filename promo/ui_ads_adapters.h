// The interface framework's seam over the ads: the ad entry points pages and dialogs switch (banner per
// page, native ad, exit interstitial before the quit question).
#pragma once

#include "promo/ads_manager.h"
#include "ui/ui_environment.h"

namespace gr {

class UIAdsAdapter final : public LumoUiFramework::UIAds {
public:
    // ads must outlive the adapter.
    explicit UIAdsAdapter(AdsManager& ads) : ads_(ads) {}

    void ShowBanner() override { ads_.ShowBanner(); }
    void HideBanner() override { ads_.HideBanner(); }
    void ShowNativeAd() override { ads_.ShowNativeAd(); }
    void HideNativeAd() override { ads_.HideNativeAd(); }
    bool isExitInterstitialReady() const override { return ads_.exitInterstitialAdReady(); }
    void ShowExitInterstitial() override { ads_.ShowAndroidExitInterstitial(); }

private:
    AdsManager& ads_;
};

}  // namespace gr
