// The ads behind the interface framework: the lobby offer over the real dialog layer, and the entry points
// pages switch.
#include <gtest/gtest.h>

#include "promo/ui_ads_adapters.h"
#include "tests/promo/ads_rig.h"
#include "ui/dialog.h"
#include "ui/ui_data.h"

namespace gr::test {
namespace {

using LumoUiFramework::Dialog;
using LumoUiFramework::DialogBox;
using LumoUiFramework::UIEnvironment;

struct DialogRig : AdsRig {
    UIEnvironment env = UIEnvironment::forClient(ctx());
    std::unique_ptr<LumoUiFramework::UIData> styles = LumoUiFramework::makeBuiltInUIData();
    DialogBox& box = tree.addLayer("dialogs", 10)
                         .createChild("DialogBox")
                         .addComponent<DialogBox>(env, DialogBox::standardTemplate(env, *styles));
    DialogBoxRewardDialogs dialogs{box};
    RewardOffers offers{ctx(), *ads, dialogs, {}};

    Dialog& dialog() { return *box.messageBox(); }
    std::string body() { return dialog().body && dialog().body->text() ? dialog().body->text()->text : ""; }
};

TEST(RewardOffersOnTheDialogLayer, BackKeyOnTheRewardDialogStillPays) {
    DialogRig rig;
    rig.start(0);
    const int before = rig.ctx().PlayerProfile.totalCoins();
    rig.offers.ShowNotEnoughCoinsOffer(500);
    ASSERT_TRUE(rig.box.showingDialog());
    rig.run(0.6);
    rig.dialog().OnYesButton();  // GET
    rig.run(0.6);
    ASSERT_EQ(rig.second->showing(), "Android_Rewarded");
    rig.run(15.5);
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdCloseButton));
    rig.run(0.5);
    ASSERT_TRUE(rig.box.showingDialog());
    EXPECT_EQ(rig.body(),
              rig.ctx().Game.GetLocTxt(LKeys::YOUGOT) + " 250 " + rig.ctx().Game.GetLocTxt(LKeys::COINS));
    EXPECT_EQ(rig.ctx().PlayerProfile.totalCoins(), before);
    rig.box.CloseDialogWithCancelCallback();  // the back key
    rig.run(0.6);
    EXPECT_EQ(rig.ctx().PlayerProfile.totalCoins(), before + 250);
    // The layer's stored callback called again by a forced cancel pays nothing more.
    rig.box.ForceCloseDialogWithCancelCallback();
    EXPECT_EQ(rig.ctx().PlayerProfile.totalCoins(), before + 250);
}

TEST(UIAdsAdapter, PagesSwitchTheManagersBannerAndExitInterstitial) {
    AdsRig rig;
    UIAdsAdapter ui(*rig.ads);
    rig.start(0);
    ui.ShowBanner();
    EXPECT_TRUE(rig.second->bannerShown());
    ui.HideBanner();
    EXPECT_FALSE(rig.second->bannerShown());
    ui.ShowNativeAd();
    ui.HideNativeAd();
    EXPECT_TRUE(ui.isExitInterstitialReady());
    ui.ShowExitInterstitial();
    EXPECT_EQ(rig.second->showing(), "Android_Interstitial_exit");
}

}  // namespace
}  // namespace gr::test
