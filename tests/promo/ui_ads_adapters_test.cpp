// The ads behind the interface framework: the entry points pages switch.
#include <gtest/gtest.h>

#include "promo/ui_ads_adapters.h"
#include "tests/promo/ads_rig.h"

namespace gr::test {
namespace {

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
