// Our own stand-in for the first ad network: it starts after a delay, fills or fails to fill each load after
// the fill delay, shows its ads as overlays on the ads layer and sends every notice through its notice
// thread, as a real network's library does. Ad objects and the network live on the client's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/lifetime.h"
#include "platform/random.h"
#include "platform/scene/scene_tree.h"
#include "platform/scheduler.h"
#include "promo/ad_network.h"
#include "promo/ad_notice_thread.h"
#include "promo/simulated_ad_settings.h"

namespace gr {

class SimulatedFirstAd;

class SimulatedFirstNetwork final : public FirstAdNetwork {
public:
    // canvasPerDp converts the banner's density-independent size into canvas units.
    SimulatedFirstNetwork(Scheduler& scheduler, SceneTree& tree, SimulatedNetworkSettings settings,
                          std::uint64_t seed, NoticeDispatch dispatch, float canvasPerDp = 1.0f);
    SimulatedFirstNetwork(const SimulatedFirstNetwork&) = delete;
    SimulatedFirstNetwork& operator=(const SimulatedFirstNetwork&) = delete;

    void initialize(std::function<void()> onComplete) override;
    void setAppPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
    std::unique_ptr<FirstNetworkAd> createBanner(const std::string& unitId, AdSize size,
                                                 AdPosition position) override;
    std::unique_ptr<FirstNetworkAd> createInterstitial(const std::string& unitId) override;
    std::unique_ptr<FirstNetworkAd> createRewarded(const std::string& unitId) override;

    bool showingFullScreenAd() const override { return front_ != nullptr; }
    bool backPressed() override;

    bool initialized() const { return initialized_; }
    bool pauseOnBackground() const { return pauseOnBackground_; }
    SimulatedNetworkSettings& settings() { return settings_; }
    // Loads asked for so far, of every kind.
    int loadsRequested() const { return loads_; }

    static constexpr const char* kName = "First network";

private:
    friend class SimulatedFirstAd;
    Scheduler& scheduler_;
    SceneTree& tree_;
    SimulatedNetworkSettings settings_;
    Random random_;
    NoticeDispatch dispatch_;
    float canvasPerDp_;
    bool initialized_ = false;
    bool initializing_ = false;
    bool pauseOnBackground_ = false;
    int loads_ = 0;
    int nextAd_ = 1;
    SimulatedFirstAd* front_ = nullptr;  // the ad in front; it clears this when it closes or goes
    Lifetime lifetime_;
};

}  // namespace gr
