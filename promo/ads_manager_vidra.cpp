// AdsManager: the second network's listener and its notices, queued to the client's thread.
#include <utility>

#include "promo/ads_manager.h"

namespace gr {

namespace {

std::string boolText(bool value) {
    return value ? "True" : "False";
}

// Gives the text for the log lines of handleVidraDidFinish.
std::string resultText(ShowResult result) {
    switch (result) {
        case ShowResult::Failed:
            return "Failed";
        case ShowResult::Skipped:
            return "Skipped";
        case ShowResult::Finished:
            return "Finished";
    }
    // Reached only by a value outside the three enumerators; such a value reads as a failure.
    return "Failed";
}

}  // namespace

// The listener the second network holds. It may be called from any thread and after the manager is gone,
// so it only queues: the manager is reached on the client's thread, and only while it lives.
class AdsManager::VidraListener final : public SecondNetworkListener {
public:
    // The manager is kept as a plain pointer and is not followed here. It may dangle once the
    // manager is gone, so watch_ must be asked first, which run() does for every notice.
    VidraListener(Poster poster, LifetimeWatch watch, AdsManager* manager)
        : poster_(std::move(poster)), watch_(std::move(watch)), manager_(manager) {}

    void OnInitializationComplete() override {
        run([](AdsManager& m) { m.log("vidra Ads OnInitializationComplete"); });
    }
    // The strings are captured by copy, here and in the notices below: the queued task runs after
    // this call has returned, when the caller's references may no longer be valid.
    void OnInitializationFailed(const std::string& error, const std::string& message) override {
        run([error, message](AdsManager& m) { m.log("Vidra ads Init Failed: [" + error + "]: " + message); });
    }
    void OnAdLoaded(const std::string& placementId) override {
        run([placementId](AdsManager& m) { m.handleVidraLoaded(placementId); });
    }
    void OnFailedToLoad(const std::string& placementId, const std::string& error,
                        const std::string& message) override {
        run([placementId, error, message](AdsManager& m) {
            m.log("OnVidraAdsFailedToLoad Load Failed: [" + error + ":" + placementId + "] " + message);
        });
    }
    void OnShowFailure(const std::string& placementId, const std::string& error,
                       const std::string& message) override {
        run([placementId, error, message](AdsManager& m) {
            m.handleVidraShowFailure(placementId, error, message);
        });
    }
    // The placement is left unnamed because the notice changes no state and only leaves a line in
    // the log; OnReady, OnDidStart and OnDidError do the same.
    void OnShowStart(const std::string&) override {
        run([](AdsManager& m) { m.log("OnVidraAdsDidStart------------------------------------------- "); });
    }
    void OnShowComplete(const std::string& placementId, ShowCompletionState state) override {
        run([placementId, state](AdsManager& m) { m.handleVidraShowComplete(placementId, state); });
    }
    void OnReady(const std::string&) override {
        run([](AdsManager& m) { m.log("OnVidraAdsReady------------------------------------------- "); });
    }
    void OnDidStart(const std::string&) override {
        run([](AdsManager& m) { m.log("OnVidraAdsDidStart------------------------------------------- "); });
    }
    void OnDidError(const std::string&) override {
        run([](AdsManager& m) { m.log("OnVidraAdsDidError------------------------------------------- "); });
    }
    void OnDidFinish(const std::string& placementId, ShowResult result) override {
        run([placementId, result](AdsManager& m) { m.handleVidraDidFinish(placementId, result); });
    }

private:
    // Every notice passes through here. The task takes its own copies of the watch and the pointer
    // instead of capturing this, so it still works if the listener is destroyed before the task
    // runs. The watch is asked when the task runs, not when it is posted, because the manager may
    // die in between. Check and call form one task, which relies on the manager being destroyed on
    // the client's thread.
    template <typename Fn>
    void run(Fn fn) {
        poster_.post([watch = watch_, manager = manager_, fn = std::move(fn)] {
            if (watch.alive()) fn(*manager);
        });
    }

    Poster poster_;
    LifetimeWatch watch_;
    AdsManager* manager_;
};

// The listener is made in the body because it needs a watch on lifetime_, the last member declared
// and so the last one constructed. It is not handed to the network here.
AdsManager::AdsManager(ClientContext& context, FirstAdNetwork& admob, SecondAdNetwork& vidra,
                       AdsDevice device)
    : context_(context),
      game_(context.Game),
      logger_(context.logger),
      scheduler_(context.scheduler),
      admob_(admob),
      vidra_(vidra),
      device_(device) {
    vidraListener_ = std::make_shared<VidraListener>(scheduler_.poster(), lifetime_.watch(), this);
}

// Members are destroyed in reverse order of declaration, so lifetime_ goes first and the watches
// taken from it end before the other members disappear. The listener is shared and may outlive the
// manager; notices that reach it later find the watch dead and are dropped.
AdsManager::~AdsManager() = default;

// ---- The second network's notices

void AdsManager::OnVidraAdsInitializationComplete() {
    // This entry point and those below go through the listener instead of calling the handlers, so
    // a direct call takes the same queued path as a notice from the network. The caller must not
    // expect the manager's state to have changed on return.
    vidraListener_->OnInitializationComplete();
}
void AdsManager::OnVidraAdsInitializationFailed(const std::string& error, const std::string& message) {
    vidraListener_->OnInitializationFailed(error, message);
}
void AdsManager::OnVidraAdsAdLoaded(const std::string& placementId) {
    vidraListener_->OnAdLoaded(placementId);
}
void AdsManager::OnVidraAdsFailedToLoad(const std::string& placementId, const std::string& error,
                                        const std::string& message) {
    vidraListener_->OnFailedToLoad(placementId, error, message);
}
void AdsManager::OnVidraAdsShowFailure(const std::string& placementId, const std::string& error,
                                       const std::string& message) {
    vidraListener_->OnShowFailure(placementId, error, message);
}
void AdsManager::OnVidraAdsShowStart(const std::string& placementId) {
    vidraListener_->OnShowStart(placementId);
}
void AdsManager::OnVidraAdsShowComplete(const std::string& placementId, ShowCompletionState state) {
    vidraListener_->OnShowComplete(placementId, state);
}
void AdsManager::OnVidraAdsReady(const std::string& placementId) {
    vidraListener_->OnReady(placementId);
}
void AdsManager::OnVidraAdsDidError(const std::string& message) {
    vidraListener_->OnDidError(message);
}
void AdsManager::OnVidraAdsDidFinish(const std::string& placementId, ShowResult result) {
    vidraListener_->OnDidFinish(placementId, result);
}

// Turns a load notice into the flag that the show and readiness methods read. A placement name
// that matches none of the four constants is logged and changes nothing.
void AdsManager::handleVidraLoaded(const std::string& placementId) {
    log("OnVidraAdsAdLoaded: " + placementId);
    if (placementId == VIDRABANNER) {
        _vidraBannerLoaded = true;
    } else if (placementId == VIDRAVIDEO || placementId == VIDRAVIDEO_EXIT) {
        // The ordinary and the exit interstitial share this flag; interstitialAdReady() and
        // exitInterstitialAdReady() both read it.
        _vidraInterLoaded = true;
    } else if (placementId == VIDRAREWARDVIDEO) {
        log("VIDRAREWARDVIDEO loaded");
        _vidraRewardLoaded = true;
        // The flag is set before the event is raised, so rewardVideoReady() gives true here under
        // any priority, and a listener that starts a show at once finds the video.
        onRewardAdLoadedEvent.raise(rewardVideoReady());
    }
}

// A failed banner or interstitial show is only logged, since no caller waits for its outcome; the
// rewarded video has a callback to answer.
void AdsManager::handleVidraShowFailure(const std::string& placementId, const std::string& error,
                                        const std::string& message) {
    log("OnVidraAdsShowFailure: [" + error + "]: " + message);
    if (placementId != VIDRAREWARDVIDEO) return;
    // The video the manager believed ready is not: say so, answer the show, and fetch another.
    _vidraRewardLoaded = false;
    // The flag is already down when the callback runs, so a callback that asks rewardVideoReady()
    // or starts another show does not count on the video that just failed.
    deliverReward(false);
    vidra_.Load(std::string(VIDRAREWARDVIDEO));
}

// Any state other than COMPLETED counts as not completed, so a skipped rewarded video is answered
// with (false, 0).
void AdsManager::handleVidraShowComplete(const std::string& placementId, ShowCompletionState state) {
    const bool completed = state == ShowCompletionState::COMPLETED;
    if (completed)
        log("The ad was successfully shown. " + placementId + " _rewardAdCallback is null " +
            boolText(!_rewardAdCallback));
    // Only the rewarded placement pays; an interstitial closing must not answer a pending reward.
    if (placementId == VIDRAREWARDVIDEO) {
        // An empty callback is possible here, for instance when the older finish notice has
        // already answered the show.
        deliverReward(completed);
        vidra_.Load(std::string(VIDRAREWARDVIDEO));
    } else if (placementId == VIDRAVIDEO) {
        // The flag goes down before the new loads are requested and comes up again in
        // handleVidraLoaded, so no interstitial of this network is offered in between. Both
        // placements are requested because they share the flag.
        _vidraInterLoaded = false;
        vidra_.Load(std::string(VIDRAVIDEO));
        vidra_.Load(std::string(VIDRAVIDEO_EXIT));
    }
}

// Handles the older finish notice as a fallback: it pays only if the completion notice has not
// done so within kLegacyFinishDelay.
void AdsManager::handleVidraDidFinish(const std::string& placementId, ShowResult result) {
    log("OnVidraAdsDidFinish---------------------------------showResult " + resultText(result) +
        " placementId " + placementId);
    if (placementId != VIDRAREWARDVIDEO) return;
    // The number of the current show is captured so that the delayed task can recognise its own
    // show. If show 3 finishes and show 4 starts within the half second, rewardShow_ is 4 when the
    // task runs, 3 does not match, and the callback of show 4 is left alone.
    const std::uint64_t show = rewardShow_;
    // The task is tied to lifetime_, so it does not run on a manager destroyed during the delay.
    scheduler_.invoke(lifetime_, "VidraDidFinish", kLegacyFinishDelay, [this, show, result] {
        // The newer completion notice normally answered the show already; then nothing is left to pay.
        if (show != rewardShow_ || !_rewardAdCallback) return;
        // Only Finished earns the reward; Skipped and Failed both answer with false.
        if (result == ShowResult::Finished) {
            log("The ad was successfully shown.");
            deliverReward(true);
        } else {
            log("The ad failed to be shown. " + resultText(result));
            deliverReward(false);
        }
    });
}

}  // namespace gr
