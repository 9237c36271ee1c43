// The client's ads in the game program: the two simulated networks showing their test creatives on the
// tree's ads layer, reporting on a notice thread of their own, the ad manager over them, and its table and
// interface seams. Members are declared in the order the wiring needs, so they are destroyed in reverse:
// the manager, then the networks, then the notice thread.
#pragma once

#include "app/context.h"
#include "platform/scene/scene_tree.h"
#include "promo/ad_notice_thread.h"
#include "promo/ads_manager.h"
#include "promo/simulated_ad_settings.h"
#include "promo/simulated_first_network.h"
#include "promo/simulated_second_network.h"
#include "promo/table_ads_adapter.h"
#include "promo/ui_ads_adapters.h"

namespace gr {

class GameAds {
public:
    // device: the window's pixels and density, for the banner's size on the canvas.
    GameAds(ClientContext& context, SceneTree& tree, AdsDevice device, SimulatedAdSettings settings = {})
        : settings_(std::move(settings)),
          first_(context.scheduler, tree, settings_.first, settings_.seed, notices_.dispatch(),
                 canvasUnitsPerDp(device)),
          second_(context.scheduler, tree, settings_, notices_.dispatch(),
                  Vec2{320, 50} * canvasUnitsPerDp(device)),
          manager(context, first_, second_, device),
          table(manager),
          ui(manager) {}
    GameAds(const GameAds&) = delete;
    GameAds& operator=(const GameAds&) = delete;

    // Waits until the notice thread has handed every report to the client's thread (tests step the clock
    // after it, so the reports arrive in order).
    void waitForNotices() { notices_.waitIdle(); }

private:
    AdNoticeThread notices_;
    SimulatedAdSettings settings_;
    SimulatedFirstNetwork first_;
    SimulatedSecondNetwork second_;

public:
    AdsManager manager;
    TableAdsAdapter table;
    UIAdsAdapter ui;
};

}  // namespace gr
