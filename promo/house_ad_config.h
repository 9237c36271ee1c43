// The house ad's remote configuration (the title data "crosspromotiondata") and the rule for the launches it
// is considered on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gr {

struct HouseAdConfig {
    std::string downloadURL;  // "androidUrl" when given, else "appurl"
    std::string picurl;
    bool showad = false;
};

// Reads the configuration object (member names may go without quotes, as operators write them); nullopt
// for text that is not an object or is longer than 64 KiB.
std::optional<HouseAdConfig> parseHouseAdConfig(std::string_view text);

// On the launches from the second on that are multiples of 7, with a network.
bool ShouldCheckForPebbleAds(int launchCount, bool reachable);

}  // namespace gr
