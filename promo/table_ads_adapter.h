// The table's ad seam over the client's AdsManager: the no-coins offers at the table ask for a rewarded
// video through it, and leaving or reloading a table asks for an interstitial.
#pragma once

#include <functional>

#include "promo/ads_manager.h"
#include "table/table_ports.h"

namespace gr {

class TableAdsAdapter final : public TableAds {
public:
    // ads must outlive the adapter.
    explicit TableAdsAdapter(AdsManager& ads) : ads_(ads) {}

    bool isRewardedVideoReady() const override { return ads_.rewardVideoReady(); }
    // onDone gets one call for a video that starts: (true, GameData.rewardAdCoins) when watched to the end,
    // (false, 0) otherwise. A video that is not ready is not shown and onDone is not called.
    void showRewardedVideo(std::function<void(bool completed, int reward)> onDone) override;
    // Shows an interstitial when one is ready; nothing otherwise.
    void requestInterstitial() override;

private:
    AdsManager& ads_;
};

}  // namespace gr
