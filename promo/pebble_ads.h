// The house ad: on some launches, 1 s after the backend set-up, the menu fetches the banner of the
// configured game and opens it in the house-ad window (UIPebbleAdsPanel). The configuration is the backend's
// title data "crosspromotiondata" as Game holds it.
#pragma once

#include <functional>
#include <string>

#include "platform/http_client.h"
#include "platform/lifetime.h"
#include "platform/picture.h"

namespace gr {

class ClientContext;
class PromoPictures;
class UIPebbleAdsPanel;

namespace LumoUiFramework {
class UIController;
}

struct PebbleAdsServices {
    ClientContext& context;
    HttpClient& http;
    const PictureDecoder& decoder;
    PromoPictures& pictures;
    LumoUiFramework::UIController& menu;
    UIPebbleAdsPanel& panel;
    // Turns an address of the configuration into one to fetch (a path on our server gets its host).
    std::function<std::string(const std::string&)> resolve;
};

class PebbleAds {
public:
    // The banner is decoded into a picture of at most this size.
    static constexpr PictureLimits kBannerLimits{std::size_t{4} << 20, 2048, 1024};

    explicit PebbleAds(PebbleAdsServices services) : services_(std::move(services)) {}

    // Runs the fetch on the launches the rule allows (see ShouldCheckForPebbleAds) when there is a
    // configuration.
    void CheckForPebbleAds();
    // Reads the configuration and, when "showad" is on, downloads the banner and opens the window.
    void FetchPebbleAdData();

    std::string downloadURL;
    // The banner's picture name once it has arrived.
    const std::string& banner() const { return banner_; }

private:
    void log(std::string_view line) const;

    PebbleAdsServices services_;
    std::string banner_;
    Lifetime lifetime_;
};

}  // namespace gr
