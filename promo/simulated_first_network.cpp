/*
 * Simulates an ad network whose results come from settings, a seeded random source and scheduler
 * delays. Its ad objects hold a reference back to the network and use its settings, tree and
 * dispatcher, so the network must outlive them. A full-screen ad goes through load(), a delayed
 * finishLoad(), show() and close(); while it is up front_ points at it, which blocks a second one
 * and routes the back key. A banner has no such turn: refreshBanner() matches its overlay to the
 * fill and the hidden flag. Results go out through send().
 */
#include "promo/simulated_first_network.h"

#include <utility>

#include "promo/ad_overlay.h"

namespace gr {

Vec2 adSizeDp(AdSize size) {
    switch (size) {
        case AdSize::Banner:
            return {320, 50};
        case AdSize::IABBanner:
            return {468, 60};
    }
    return {320, 50};
}

namespace {

std::string overlayName(AdKind kind) {
    switch (kind) {
        case AdKind::Banner:
            return "FirstBanner";
        case AdKind::Interstitial:
            return "FirstInterstitial";
        case AdKind::Rewarded:
            return "FirstRewarded";
    }
    return "FirstAd";
}

}  // namespace

// One ad object: loads once at a time, shows once per fill (a banner stays up until hidden).
class SimulatedFirstAd final : public FirstNetworkAd {
public:
    // The counter is shared by all kinds, so overlay names differ within one network: a banner
    // made first is FirstBanner1, an interstitial made next is FirstInterstitial2.
    SimulatedFirstAd(SimulatedFirstNetwork& network, AdKind kind, std::string unitId, AdSize size)
        : network_(network),
          kind_(kind),
          unitId_(std::move(unitId)),
          size_(size),
          name_(overlayName(kind) + std::to_string(network.nextAd_++)) {}
    // Going away while showing frees the front slot, or front_ would dangle and block later ads.
    // No onAdClosed is sent on this path.
    ~SimulatedFirstAd() override {
        removeOverlay();
        if (network_.front_ == this) network_.front_ = nullptr;
    }

    void setHandlers(AdHandlers handlers) override { handlers_ = std::move(handlers); }

    void load() override {
        // Counted before the guard, so a request ignored below still shows in loadsRequested().
        ++network_.loads_;
        // A Loaded ad may load again; it then stops being ready until the new fill arrives.
        if (state_ == State::Loading || state_ == State::Showing) return;
        state_ = State::Loading;
        network_.scheduler_.invoke(lifetime_, "Fill", network_.settings_.fillDelay, [this] { finishLoad(); });
    }

    bool isLoaded() const override { return state_ == State::Loaded; }

    void show() override {
        // For a banner this is a switch, not a one-time show: called before the fill it only
        // clears hidden_, and finishLoad() puts the banner up later.
        if (kind_ == AdKind::Banner) {
            hidden_ = false;
            refreshBanner();
            return;
        }
        if (state_ != State::Loaded) return;
        // This refusal leaves the state Loaded, so the fill can still be shown once the other ad
        // closes. The simulated show failure below uses the fill up instead.
        if (network_.front_ != nullptr) {
            send(handlers_.onAdFailedToShow, std::string("Another ad is showing"));
            return;
        }
        if (network_.settings_.failsShow(kind_)) {
            state_ = State::Idle;
            send(handlers_.onAdFailedToShow, std::string("The ad could not be shown"));
            return;
        }
        state_ = State::Showing;
        network_.front_ = this;
        send(handlers_.onAdOpening);
        SceneTree& tree = network_.tree_;
        if (kind_ == AdKind::Interstitial) {
            overlay_ =
                &createInterstitialOverlay(tree, name_, SimulatedFirstNetwork::kName, [this] { close(); });
        } else {
            VideoOverlayHandlers video;
            // The end of the video only reports the reward; the ad stays in front until onClose,
            // onSkip or the back key leads to close().
            video.onFinished = [this] { send(handlers_.onUserEarnedReward, std::string("coins"), 10.0); };
            video.onSkip = [this] { close(); };
            video.onClose = [this] { close(); };
            overlay_ = &createVideoOverlay(tree, network_.scheduler_, name_, SimulatedFirstNetwork::kName,
                                           network_.settings_.videoLength, std::move(video));
        }
        overlayWatch_ = overlay_->lifetime().watch();
    }

    void hide() override {
        if (kind_ != AdKind::Banner) return;
        hidden_ = true;
        refreshBanner();
    }

    // The back key closes the ad in front; a video closed before its end has earned nothing.
    void backPressed() {
        if (state_ == State::Showing) close();
    }

private:
    // A full-screen ad runs Idle, Loading, Loaded, Showing and back to Idle. A banner never enters
    // Showing, since show() returns earlier for it.
    enum class State { Idle, Loading, Loaded, Showing };

    void finishLoad() {
        const SimulatedNetworkSettings& settings = network_.settings_;
        std::string failure;
        // The first matching check names the failure. Initialisation is tested here and not in
        // load(), so a load asked for early can still fill if the start completes within the fill
        // delay. The random draw comes last and is skipped when an earlier check fails. With a
        // fillRate of 0.75 a draw of 0.80 is no fill and 0.50 fills.
        if (!network_.initialized_)
            failure = "The network is not initialised";
        else if (unitId_.empty())
            failure = "Invalid ad unit id";
        else if (settings.failsLoad(kind_))
            failure = "Request failed";
        else if (network_.random_.value() >= settings.fillRate)
            failure = "No fill";
        if (!failure.empty()) {
            state_ = State::Idle;
            send(handlers_.onAdFailedToLoad, failure);
            return;
        }
        state_ = State::Loaded;
        refreshBanner();
        send(handlers_.onAdLoaded);
    }

    void close() {
        removeOverlay();
        if (network_.front_ == this) network_.front_ = nullptr;
        // The front slot and state are reset before the notice, so a client reacting to onAdClosed
        // can load again.
        state_ = State::Idle;
        send(handlers_.onAdClosed);
    }

    void refreshBanner() {
        if (kind_ != AdKind::Banner) return;
        const bool visible = state_ == State::Loaded && !hidden_;
        // The watch keeps a repeated show() from stacking a second overlay, and lets a new one be
        // made if the scene has destroyed the old. At 2 canvas units per dp a 320 by 50 banner
        // becomes 640 by 100.
        if (visible && !overlayWatch_.alive()) {
            const Vec2 size = adSizeDp(size_) * network_.canvasPerDp_;
            overlay_ = &createBannerOverlay(network_.tree_, name_, SimulatedFirstNetwork::kName, size);
            overlayWatch_ = overlay_->lifetime().watch();
        } else if (!visible) {
            removeOverlay();
        }
    }

    void removeOverlay() {
        // overlay_ is a plain pointer to a node the scene may already have destroyed, so the watch
        // is asked first. Clearing both makes a second call harmless.
        if (overlayWatch_.alive()) overlay_->destroy();
        overlay_ = nullptr;
        overlayWatch_ = {};
    }

    // The notice goes out with the handler as it is now, on the network's thread.
    template <typename Handler, typename... Args>
    void send(const Handler& handler, Args... args) {
        if (!handler) return;
        // The closure holds copies and not this, so a queued notice stays valid after the ad is
        // destroyed.
        network_.dispatch_([handler, args...] { handler(args...); });
    }

    SimulatedFirstNetwork& network_;
    AdKind kind_;
    std::string unitId_;
    AdSize size_;
    std::string name_;
    AdHandlers handlers_;
    State state_ = State::Idle;
    bool hidden_ = false;
    Node* overlay_ = nullptr;
    LifetimeWatch overlayWatch_;
    // Declared last, so it is destroyed first, before the members that the scheduled fill uses.
    Lifetime lifetime_;
};

SimulatedFirstNetwork::SimulatedFirstNetwork(Scheduler& scheduler, SceneTree& tree,
                                             SimulatedNetworkSettings settings, std::uint64_t seed,
                                             NoticeDispatch dispatch, float canvasPerDp)
    : scheduler_(scheduler),
      tree_(tree),
      settings_(std::move(settings)),
      random_(seed),
      dispatch_(std::move(dispatch)),
      canvasPerDp_(canvasPerDp) {}

// Once started, a further call only reports completion again. A call during the start delay does
// not schedule a second start.
void SimulatedFirstNetwork::initialize(std::function<void()> onComplete) {
    if (initialized_) {
        if (onComplete) dispatch_(std::move(onComplete));
        return;
    }
    if (initializing_) return;
    initializing_ = true;
    scheduler_.invoke(lifetime_, "Initialize", settings_.initDelay,
                      [this, onComplete = std::move(onComplete)] {
                          // On a failed start both flags end up false, so a later initialize()
                          // tries again.
                          initializing_ = false;
                          if (settings_.failInit)
                              return;  // a network that cannot start never reports completion
                          initialized_ = true;
                          if (onComplete) dispatch_(onComplete);
                      });
}

bool SimulatedFirstNetwork::backPressed() {
    if (!front_) return false;
    front_->backPressed();
    return true;
}

std::unique_ptr<FirstNetworkAd> SimulatedFirstNetwork::createBanner(const std::string& unitId, AdSize size,
                                                                    AdPosition) {
    return std::make_unique<SimulatedFirstAd>(*this, AdKind::Banner, unitId, size);
}

std::unique_ptr<FirstNetworkAd> SimulatedFirstNetwork::createInterstitial(const std::string& unitId) {
    // The size is a filler: size_ is read only in refreshBanner(), which returns early for other
    // kinds.
    return std::make_unique<SimulatedFirstAd>(*this, AdKind::Interstitial, unitId, AdSize::Banner);
}

std::unique_ptr<FirstNetworkAd> SimulatedFirstNetwork::createRewarded(const std::string& unitId) {
    return std::make_unique<SimulatedFirstAd>(*this, AdKind::Rewarded, unitId, AdSize::Banner);
}

}  // namespace gr
