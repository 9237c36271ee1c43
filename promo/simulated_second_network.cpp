/*
 * Simulates an ad network addressed by placement name, with one listener for all results. Load()
 * schedules a fill that puts the placement in loaded_; Show() takes it out, records it in showing_
 * and raises an overlay, and finishShow() clears that and reports how it ended. The banner has its
 * own flags and node, so it can be up alongside a full-screen ad. Initialize() has to complete
 * before a load is accepted. Results pass through notify(), which hands them to the dispatcher.
 */
#include "promo/simulated_second_network.h"

#include <utility>

#include "promo/ad_overlay.h"

namespace gr {

// Only the second network's part of the settings is kept, as a copy, so later changes go through
// settings(). The same seed gives random_ the same start.
SimulatedSecondNetwork::SimulatedSecondNetwork(Scheduler& scheduler, SceneTree& tree,
                                               const SimulatedAdSettings& settings, NoticeDispatch dispatch,
                                               Vec2 bannerSize)
    : scheduler_(scheduler),
      tree_(tree),
      settings_(settings.second),
      rewarded_(settings.rewardedPlacements.begin(), settings.rewardedPlacements.end()),
      legacyFinishNotice_(settings.legacyFinishNotice),
      random_(settings.seed ^ 0x9e3779b97f4a7c15ull),
      dispatch_(std::move(dispatch)),
      bannerSize_(bannerSize) {}

// Both overlays belong to the scene tree, so they would stay on screen if not destroyed here. No
// completion notice is sent for a show cut off this way.
SimulatedSecondNetwork::~SimulatedSecondNetwork() {
    removeOverlay();
    if (bannerWatch_.alive()) banner_->destroy();
}

// The queued call shares ownership of the listener, so the listener lives until the call has run
// even if Initialize() has replaced it meanwhile. Without a listener the notice is dropped.
template <typename Fn>
void SimulatedSecondNetwork::notify(Fn fn) {
    if (!listener_) return;
    dispatch_([listener = listener_, fn = std::move(fn)] { fn(*listener); });
}

// A placement missing from the rewarded set counts as an interstitial, unknown names included.
AdKind SimulatedSecondNetwork::kindOf(const std::string& placementId) const {
    return rewarded_.count(placementId) > 0 ? AdKind::Rewarded : AdKind::Interstitial;
}

int SimulatedSecondNetwork::loadsRequested(const std::string& placementId) const {
    return static_cast<int>(loadCounts_.count(placementId));
}

void SimulatedSecondNetwork::Initialize(const std::string& appId, bool testMode,
                                        std::shared_ptr<SecondNetworkListener> listener) {
    // The listener and test mode are replaced on every call, even when the start itself is skipped
    // below.
    listener_ = std::move(listener);
    testMode_ = testMode;
    if (initialized_ || initializing_) return;
    initializing_ = true;
    scheduler_.invoke(lifetime_, "Initialize", settings_.initDelay, [this, appId] {
        initializing_ = false;
        // An empty id is reported only after the delay, and its message wins when failInit is set
        // too. Either failure leaves both flags false, so Initialize() can be called again.
        if (settings_.failInit || appId.empty()) {
            const std::string message = appId.empty() ? "No game id" : "The network could not start";
            notify(
                [message](SecondNetworkListener& l) { l.OnInitializationFailed("INTERNAL_ERROR", message); });
            return;
        }
        initialized_ = true;
        notify([](SecondNetworkListener& l) { l.OnInitializationComplete(); });
    });
}

void SimulatedSecondNetwork::Load(const std::string& placementId) {
    // A multiset keeps one entry per request, so three loads of a placement count as 3, including
    // those refused or merged below.
    loadCounts_.insert(placementId);
    if (!initialized_) {
        notify([placementId](SecondNetworkListener& l) {
            l.OnFailedToLoad(placementId, "INITIALIZE_FAILED", "The network is not initialised");
        });
        return;
    }
    // A repeated request gets no notice of its own; the pending fill answers for both.
    if (!loading_.insert(placementId).second) return;  // one load per placement at a time
    scheduler_.invoke(lifetime_, "Fill", settings_.fillDelay, [this, placementId] {
        loading_.erase(placementId);
        // Settings are read when the fill is due, not when it was asked for. A forced failure
        // skips the random draw. A miss leaves loaded_ alone, so an earlier fill of the same
        // placement stays usable.
        const bool fills = !settings_.failsLoad(kindOf(placementId)) && random_.value() < settings_.fillRate;
        if (!fills) {
            notify([placementId](SecondNetworkListener& l) {
                l.OnFailedToLoad(placementId, "NO_FILL", "No ad to show for this placement");
            });
            return;
        }
        loaded_.insert(placementId);
        notify([placementId](SecondNetworkListener& l) { l.OnAdLoaded(placementId); });
        if (legacyFinishNotice_) notify([placementId](SecondNetworkListener& l) { l.OnReady(placementId); });
    });
}

void SimulatedSecondNetwork::Show(const std::string& placementId) {
    // The refused placement keeps its fill and can be shown after the current ad ends.
    if (!showing_.empty()) {
        notify([placementId](SecondNetworkListener& l) {
            l.OnShowFailure(placementId, "ALREADY_SHOWING", "Another ad is showing");
        });
        return;
    }
    const AdKind kind = kindOf(placementId);
    if (loaded_.count(placementId) == 0 || settings_.failsShow(kind)) {
        // A simulated show failure uses up the fill, so the placement needs a new Load(). Erasing
        // a name that is not there does nothing.
        loaded_.erase(placementId);
        notify([placementId](SecondNetworkListener& l) {
            l.OnShowFailure(placementId, "NOT_READY", "The placement is not ready");
        });
        if (legacyFinishNotice_) {
            notify([](SecondNetworkListener& l) { l.OnDidError("The placement is not ready"); });
            notify(
                [placementId](SecondNetworkListener& l) { l.OnDidFinish(placementId, ShowResult::Failed); });
        }
        return;
    }
    loaded_.erase(placementId);  // a fill is good for one show
    showing_ = placementId;
    watched_ = false;
    notify([placementId](SecondNetworkListener& l) { l.OnShowStart(placementId); });
    if (legacyFinishNotice_) notify([placementId](SecondNetworkListener& l) { l.OnDidStart(placementId); });
    if (kind == AdKind::Interstitial) {
        overlay_ = &createInterstitialOverlay(tree_, "Second" + placementId, kName, [this, placementId] {
            finishShow(placementId, ShowCompletionState::COMPLETED);
        });
    } else {
        VideoOverlayHandlers video;
        // Reaching the end only sets the flag; the show is over when finishShow() runs from close,
        // skip or the back key.
        video.onFinished = [this] { watched_ = true; };
        video.onSkip = [this, placementId] { finishShow(placementId, ShowCompletionState::SKIPPED); };
        video.onClose = [this, placementId] { finishShow(placementId, ShowCompletionState::COMPLETED); };
        overlay_ = &createVideoOverlay(tree_, scheduler_, "Second" + placementId, kName,
                                       settings_.videoLength, std::move(video));
    }
    overlayWatch_ = overlay_->lifetime().watch();
}

void SimulatedSecondNetwork::finishShow(const std::string& placementId, ShowCompletionState state) {
    removeOverlay();
    // Cleared before the notices go out, so a client that reacts to them by showing another
    // placement is not refused as ALREADY_SHOWING.
    showing_.clear();
    notify([placementId, state](SecondNetworkListener& l) { l.OnShowComplete(placementId, state); });
    if (legacyFinishNotice_) {
        const ShowResult result =
            state == ShowCompletionState::COMPLETED ? ShowResult::Finished : ShowResult::Skipped;
        notify([placementId, result](SecondNetworkListener& l) { l.OnDidFinish(placementId, result); });
    }
}

bool SimulatedSecondNetwork::backPressed() {
    if (showing_.empty()) return false;
    // An interstitial has no end to reach, so the back key completes it. A video counts as
    // completed only if watched_ is set: back halfway through gives SKIPPED, back after the end
    // gives COMPLETED.
    const bool completed = kindOf(showing_) == AdKind::Interstitial || watched_;
    // The copy is needed: finishShow() takes a reference and clears showing_ before it uses the
    // name, so passing showing_ itself would report an empty placement.
    finishShow(std::string(showing_),
               completed ? ShowCompletionState::COMPLETED : ShowCompletionState::SKIPPED);
    return true;
}

void SimulatedSecondNetwork::removeOverlay() {
    if (overlayWatch_.alive()) overlay_->destroy();
    overlay_ = nullptr;
    overlayWatch_ = {};
}

void SimulatedSecondNetwork::BannerLoad(const std::string& placementId) {
    loadCounts_.insert(placementId);
    bannerPlacement_ = placementId;
    if (!initialized_) {
        notify([placementId](SecondNetworkListener& l) {
            l.OnFailedToLoad(placementId, "INITIALIZE_FAILED", "The network is not initialised");
        });
        return;
    }
    // There is one banner fill for the network and nothing here resets it, so once it is in, a
    // later load is answered at once without delay or draw.
    if (bannerLoaded_ || bannerLoading_) {
        if (bannerLoaded_) notify([placementId](SecondNetworkListener& l) { l.OnAdLoaded(placementId); });
        return;
    }
    bannerLoading_ = true;
    scheduler_.invoke(lifetime_, "BannerFill", settings_.fillDelay, [this, placementId] {
        bannerLoading_ = false;
        if (settings_.failsLoad(AdKind::Banner) || random_.value() >= settings_.fillRate) {
            notify([placementId](SecondNetworkListener& l) {
                l.OnFailedToLoad(placementId, "NO_FILL", "No banner to show");
            });
            return;
        }
        bannerLoaded_ = true;
        notify([placementId](SecondNetworkListener& l) { l.OnAdLoaded(placementId); });
    });
}

void SimulatedSecondNetwork::BannerShow(const std::string& placementId) {
    // Needs a fill and the name given to the latest BannerLoad(). Anything else, or a banner
    // already up, is ignored without a notice.
    if (!bannerLoaded_ || placementId != bannerPlacement_ || bannerWatch_.alive()) return;
    banner_ = &createBannerOverlay(tree_, "Second" + placementId, kName, bannerSize_);
    bannerWatch_ = banner_->lifetime().watch();
}

// Only the node goes; bannerLoaded_ stays set, so BannerShow() can bring the banner back without a
// new load.
void SimulatedSecondNetwork::BannerHide() {
    if (bannerWatch_.alive()) banner_->destroy();
    banner_ = nullptr;
    bannerWatch_ = {};
}

}  // namespace gr
