// The simulated ad networks' settings reader survives any bytes: it returns settings or an error, never
// throws, and what it accepts is within the documented bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "promo/simulated_ad_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const gr::SimulatedAdSettingsParse parsed = gr::parseSimulatedAdSettings(text);
    if (!parsed.settings) {
        if (parsed.error.empty()) std::abort();
        return 0;
    }
    for (const gr::SimulatedNetworkSettings* n : {&parsed.settings->first, &parsed.settings->second}) {
        if (!(n->fillRate >= 0 && n->fillRate <= 1)) std::abort();
        if (!(n->initDelay >= 0 && n->fillDelay >= 0 && std::isfinite(n->initDelay) &&
              std::isfinite(n->fillDelay)))
            std::abort();
        if (!(n->videoLength > 0 && n->videoLength <= 600)) std::abort();
    }
    for (const auto& name : parsed.settings->rewardedPlacements)
        if (name.empty()) std::abort();
    return 0;
}
