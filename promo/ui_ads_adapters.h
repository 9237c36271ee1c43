// The interface framework's seams over the ads: the ad entry points pages and dialogs switch (banner per
// page, native ad, exit interstitial before the quit question), and the dialog layer as the reward offers
// use it.
#pragma once

#include <string>

#include "promo/ads_manager.h"
#include "promo/reward_offers.h"
#include "ui/dialog_box.h"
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

// The reward offers' dialogs on the scene's dialog facade, which must outlive this adapter.
class DialogBoxRewardDialogs final : public RewardDialogs {
public:
    explicit DialogBoxRewardDialogs(LumoUiFramework::DialogBox& box) : box_(box) {}

    bool showingDialog() const override { return box_.showingDialog(); }
    void showOneButtonDialog(const std::string& title, const std::string& text, const std::string& button,
                             Callback callback) override {
        box_.Show(title, text, button, std::move(callback));
    }
    void showTwoButtonDialog(const std::string& title, const std::string& text, const std::string& yes,
                             const std::string& no, Callback callback) override {
        box_.Show(title, text, yes, no, std::move(callback), false, false, false);
    }

private:
    LumoUiFramework::DialogBox& box_;
};

}  // namespace gr
