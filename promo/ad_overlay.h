// The placeholder creatives of the simulated ad networks, drawn by the program on the ads layer of the
// scene tree above everything else: a bottom banner, an interstitial with a close button and a rewarded
// video with a visible countdown that can be watched to the end or skipped. Each says it is a test ad.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "platform/scene/scene_tree.h"
#include "platform/scheduler.h"

namespace gr {

inline constexpr std::string_view kAdsLayer = "Ads";
inline constexpr int kAdsLayerOrder = 1000;

// Node names under an overlay, for the player's taps and for tests.
inline constexpr std::string_view kAdCloseButton = "Close";
inline constexpr std::string_view kAdSkipButton = "Skip";
inline constexpr std::string_view kAdCountdown = "Countdown";

// The ads layer, made on first use.
Node& adsLayer(SceneTree& tree);

// A banner of size (canvas units) at the bottom centre of the canvas. Hit-tested, so it keeps taps from
// the page below it as a real banner does.
Node& createBannerOverlay(SceneTree& tree, const std::string& name, const std::string& network, Vec2 size);

// A full-canvas interstitial; the close button calls onClose (which normally destroys the overlay).
Node& createInterstitialOverlay(SceneTree& tree, const std::string& name, const std::string& network,
                                std::function<void()> onClose);

struct VideoOverlayHandlers {
    std::function<void()> onFinished;  // the countdown reached zero: the video was watched
    std::function<void()> onSkip;      // skipped before the end
    std::function<void()> onClose;     // closed after the end
};

// A rewarded video of `length` seconds on the scheduler's clock. While it runs the countdown shows the
// whole seconds left and the skip button is shown; at the end the countdown reads that the reward is
// earned, the skip button goes and the close button comes. The countdown dies with the overlay.
Node& createVideoOverlay(SceneTree& tree, Scheduler& scheduler, const std::string& name,
                         const std::string& network, double length, VideoOverlayHandlers handlers);

// The countdown text for seconds left.
std::string videoCountdownText(double secondsLeft);

}  // namespace gr
