// Our own stand-in for the second ad network: placements are loaded and shown by name and every result goes
// to the one listener given at start, on the network's notice thread. A show ends with a completion state
// (completed or skipped), optionally followed by the network's older finish notice.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/lifetime.h"
#include "platform/random.h"
#include "platform/scene/scene_tree.h"
#include "platform/scheduler.h"
#include "promo/ad_network.h"
#include "promo/ad_notice_thread.h"
#include "promo/simulated_ad_settings.h"

namespace gr {

class SimulatedSecondNetwork final : public SecondAdNetwork {
public:
    // bannerSize is in canvas units.
    SimulatedSecondNetwork(Scheduler& scheduler, SceneTree& tree, const SimulatedAdSettings& settings,
                           NoticeDispatch dispatch, Vec2 bannerSize = {320, 50});
    SimulatedSecondNetwork(const SimulatedSecondNetwork&) = delete;
    SimulatedSecondNetwork& operator=(const SimulatedSecondNetwork&) = delete;
    ~SimulatedSecondNetwork() override;

    bool isSupported() const override { return true; }
    std::string platformName() const override { return "Desktop"; }
    void Initialize(const std::string& appId, bool testMode,
                    std::shared_ptr<SecondNetworkListener> listener) override;
    bool isInitialized() const override { return initialized_; }
    void Load(const std::string& placementId) override;
    void Show(const std::string& placementId) override;
    void BannerSetPosition(BannerPosition position) override { bannerPosition_ = position; }
    void BannerLoad(const std::string& placementId) override;
    void BannerShow(const std::string& placementId) override;
    void BannerHide() override;
    bool showingFullScreenAd() const override { return !showing_.empty(); }
    bool backPressed() override;

    SimulatedNetworkSettings& settings() { return settings_; }
    bool isLoaded(const std::string& placementId) const { return loaded_.count(placementId) > 0; }
    // The placement on screen now, or empty.
    const std::string& showing() const { return showing_; }
    bool bannerShown() const { return bannerWatch_.alive(); }
    bool testMode() const { return testMode_; }
    int loadsRequested(const std::string& placementId) const;

    static constexpr const char* kName = "Second network";

private:
    AdKind kindOf(const std::string& placementId) const;
    void finishShow(const std::string& placementId, ShowCompletionState state);
    void removeOverlay();
    // Sends a call on the listener, as it is now, through the notice thread.
    template <typename Fn>
    void notify(Fn fn);

    Scheduler& scheduler_;
    SceneTree& tree_;
    SimulatedNetworkSettings settings_;
    std::set<std::string> rewarded_;
    bool legacyFinishNotice_;
    Random random_;
    NoticeDispatch dispatch_;
    Vec2 bannerSize_;
    std::shared_ptr<SecondNetworkListener> listener_;
    bool initialized_ = false;
    bool initializing_ = false;
    bool testMode_ = false;
    std::set<std::string> loading_;
    std::set<std::string> loaded_;
    std::multiset<std::string> loadCounts_;
    std::string showing_;
    bool watched_ = false;  // the video on screen ran to its end
    Node* overlay_ = nullptr;
    LifetimeWatch overlayWatch_;
    std::string bannerPlacement_;
    bool bannerLoaded_ = false;
    bool bannerLoading_ = false;
    BannerPosition bannerPosition_ = BannerPosition::BOTTOM_CENTER;
    Node* banner_ = nullptr;
    LifetimeWatch bannerWatch_;
    Lifetime lifetime_;
};

}  // namespace gr
