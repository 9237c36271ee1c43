/*
 * Fetches one promotional banner and opens a window that shows it. CheckForPebbleAds gates the
 * work on launch count, connection and a non-empty configuration. FetchPebbleAdData then checks
 * the tap address before it spends a download, and the response callback decodes the bytes, stores
 * the picture and asks the menu for the window. A failed step logs a line and ends the attempt
 * without a retry.
 */
#include "promo/pebble_ads.h"

#include <span>

#include "app/context.h"
#include "promo/house_ad_config.h"
#include "promo/promo_pictures.h"
#include "promo/ui_pebble_ads_panel.h"
#include "ui/ui_controller.h"

namespace gr {

void PebbleAds::log(std::string_view line) const {
    services_.context.Game.Log(line);
}

void PebbleAds::CheckForPebbleAds() {
    ClientContext& ctx = services_.context;
    if (!ShouldCheckForPebbleAds(ctx.PlayerPreference.launchCount(), ctx.Game.isConnectedToInternet()))
        return;
    if (!ctx.Game.crossPromotionDataJSON.empty()) FetchPebbleAdData();
}

void PebbleAds::FetchPebbleAdData() {
    const auto config = parseHouseAdConfig(services_.context.Game.crossPromotionDataJSON);
    if (!config) {
        log("Pebble ad configuration is not a JSON object");
        return;
    }
    // Set before the showad test, so the member follows the newest configuration even when no ad
    // is shown.
    downloadURL = services_.resolve ? services_.resolve(config->downloadURL) : config->downloadURL;
    if (!config->showad) return;
    // An ad whose tap would open something else than a web address is not shown.
    if (auto problem = httpUrlProblem(downloadURL)) {
        log("Pebble ad address refused: " + *problem);
        return;
    }
    HttpClientRequest request;
    request.url = services_.resolve ? services_.resolve(config->picurl) : config->picurl;
    // The transfer and the decoder share one byte limit, 4 << 20 = 4194304.
    request.maxResponseBytes = kBannerLimits.maxBytes;
    services_.http.send(lifetime_, std::move(request), [this](HttpClientResult r) {
        if (!r.ok()) {
            log(r.error.text());
            return;
        }
        if (!r.response->success()) {
            log("HTTP/1.1 " + std::to_string(r.response->status));
            return;
        }
        log("Fetch Ad Data Complete");
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.response->body.data());
        DecodedPicture decoded =
            services_.decoder.decode(std::span(bytes, r.response->body.size()), kBannerLimits);
        if (!decoded.ok()) {
            log(decoded.error);
            return;
        }
        // The previous banner goes only once its replacement has decoded, so a failed fetch leaves
        // it in place.
        if (!banner_.empty()) services_.pictures.remove(banner_);
        banner_ = services_.pictures.add("housead", std::move(*decoded.image));
        // The window callback reads banner_ and downloadURL when it runs, hence the check that
        // this object still exists.
        services_.menu.ShowWindow(UIWindows::PebbleAdsWindow, [this, alive = lifetime_.watch()] {
            if (alive.alive()) services_.panel.InitWindow(banner_, downloadURL);
        });
    });
}

}  // namespace gr
