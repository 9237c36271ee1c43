#include "promo/house_ad_config.h"

#include "platform/lenient_json.h"

namespace gr {

std::optional<HouseAdConfig> parseHouseAdConfig(std::string_view text) {
    LenientOptions options;
    options.limits.maxBytes = std::size_t{64} << 10;
    options.limits.maxDepth = 8;
    JsonResult parsed = readLenientJson(text, options);
    if (!parsed || !parsed.value->is_object()) return std::nullopt;
    const nlohmann::json& doc = *parsed.value;
    HouseAdConfig config;
    config.downloadURL = getString(doc, "appurl");
    if (findMember(doc, "androidUrl") != nullptr) config.downloadURL = getString(doc, "androidUrl");
    config.picurl = getString(doc, "picurl");
    // Written by hand in the title data, the switch comes as true or as the text "true".
    const nlohmann::json* show = findMember(doc, "showad");
    config.showad = asBool(show, false) || asString(show) == "true";
    return config;
}

bool ShouldCheckForPebbleAds(int launchCount, bool reachable) {
    return launchCount >= 2 && launchCount % 7 == 0 && reachable;
}

}  // namespace gr
