/*
 * Forwards the table's ad calls to ads_; a rewarded request goes straight through, an interstitial
 * only when ready.
 */
#include "promo/table_ads_adapter.h"

#include <utility>

namespace gr {

void TableAdsAdapter::showRewardedVideo(std::function<void(bool completed, int reward)> onDone) {
    ads_.ShowRewardVideo(std::move(onDone));
}

void TableAdsAdapter::requestInterstitial() {
    if (ads_.interstitialAdReady()) ads_.ShowInterstitial(false);
}

}  // namespace gr
