// What the game expects of its two ad networks. The first one hands out ad objects (a banner, an
// interstitial, a rewarded video) that load and show themselves; the second one is addressed by placement
// names and reports to one listener. Both report on their own threads: whoever listens must queue the
// notices to the client's thread before touching game state.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/geometry.h"

namespace gr {

// ---- First network

// Banner sizes of the first network, in density-independent pixels.
enum class AdSize {
    Banner,     // 320 x 50
    IABBanner,  // 468 x 60, the full banner
};
Vec2 adSizeDp(AdSize size);

enum class AdPosition { Bottom };

// The screen the ads are shown on: its size in pixels and its density in dots per inch.
struct AdsDevice {
    Vec2 screenPixels{1280, 720};
    float dpi = 160;
};
// Canvas units per density-independent pixel on that screen (the canvas is 720 units high).
float canvasUnitsPerDp(const AdsDevice& device);

// The notices of one ad object. Any of them may be empty. They run on the network's thread.
struct AdHandlers {
    std::function<void()> onAdLoaded;
    std::function<void(const std::string& message)> onAdFailedToLoad;
    std::function<void(const std::string& message)> onAdFailedToShow;
    std::function<void()> onAdOpening;
    std::function<void()> onAdClosed;
    // The network's own reward value; the game pays its own amount instead.
    std::function<void(const std::string& type, double amount)> onUserEarnedReward;
};

// One ad of the first network. Called from the client's thread only.
class FirstNetworkAd {
public:
    virtual ~FirstNetworkAd() = default;
    // Replaces the notices; notices already on their way keep the handlers they were sent with.
    virtual void setHandlers(AdHandlers handlers) = 0;
    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    // An interstitial or rewarded video comes to the front when loaded (once per object); a banner is
    // visible from its load on unless hidden.
    virtual void show() = 0;
    virtual void hide() = 0;
};

class FirstAdNetwork {
public:
    virtual ~FirstAdNetwork() = default;
    // onComplete runs on the network's thread once the network can load ads.
    virtual void initialize(std::function<void()> onComplete) = 0;
    // Whether the application pauses while an ad is in front (honoured where the platform can).
    virtual void setAppPauseOnBackground(bool pause) = 0;
    // The objects refer to the network, which must outlive them.
    virtual std::unique_ptr<FirstNetworkAd> createBanner(const std::string& unitId, AdSize size,
                                                         AdPosition position) = 0;
    virtual std::unique_ptr<FirstNetworkAd> createInterstitial(const std::string& unitId) = 0;
    virtual std::unique_ptr<FirstNetworkAd> createRewarded(const std::string& unitId) = 0;
    // An interstitial or rewarded video is in front now.
    virtual bool showingFullScreenAd() const = 0;
    // The device's back key while an ad is in front: closes an interstitial, skips or closes a video.
    // False when no ad was in front.
    virtual bool backPressed() = 0;
};

// ---- Second network

// How a show of the second network ended.
enum class ShowCompletionState { COMPLETED, SKIPPED, UNKNOWN };
// The same for the network's older finish notice.
enum class ShowResult { Failed, Skipped, Finished };
enum class BannerPosition { BOTTOM_CENTER };

// Everything the second network reports. Every call may come from any thread.
class SecondNetworkListener {
public:
    virtual ~SecondNetworkListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(const std::string& error, const std::string& message) = 0;
    virtual void OnAdLoaded(const std::string& placementId) = 0;
    virtual void OnFailedToLoad(const std::string& placementId, const std::string& error,
                                const std::string& message) = 0;
    virtual void OnShowFailure(const std::string& placementId, const std::string& error,
                               const std::string& message) = 0;
    virtual void OnShowStart(const std::string& placementId) = 0;
    virtual void OnShowComplete(const std::string& placementId, ShowCompletionState state) = 0;
    // The older notices some versions of the network still send beside the ones above.
    virtual void OnReady(const std::string& placementId) = 0;
    virtual void OnDidStart(const std::string& placementId) = 0;
    virtual void OnDidError(const std::string& message) = 0;
    virtual void OnDidFinish(const std::string& placementId, ShowResult result) = 0;
};

// Called from the client's thread only.
class SecondAdNetwork {
public:
    virtual ~SecondAdNetwork() = default;
    virtual bool isSupported() const = 0;
    virtual std::string platformName() const = 0;
    // The listener is kept (shared) and told about every later load and show.
    virtual void Initialize(const std::string& appId, bool testMode,
                            std::shared_ptr<SecondNetworkListener> listener) = 0;
    virtual bool isInitialized() const = 0;
    virtual void Load(const std::string& placementId) = 0;
    virtual void Show(const std::string& placementId) = 0;
    virtual void BannerSetPosition(BannerPosition position) = 0;
    virtual void BannerLoad(const std::string& placementId) = 0;
    virtual void BannerShow(const std::string& placementId) = 0;
    virtual void BannerHide() = 0;
    // As for the first network.
    virtual bool showingFullScreenAd() const = 0;
    virtual bool backPressed() = 0;
};

}  // namespace gr
