// How the two simulated ad networks behave: how long they take to start and to fill, how often a load
// fills, how long a rewarded video runs, and which kinds of ad fail on purpose. A person running the game
// gets plausible ads from the defaults; tests script every outcome through these values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gr {

enum class AdKind { Banner, Interstitial, Rewarded };
std::string_view adKindName(AdKind kind);

struct SimulatedNetworkSettings {
    double initDelay = 0.5;        // seconds from initialise to ready
    double fillDelay = 1.5;        // seconds from a load to its result
    double fillRate = 1.0;         // chance in [0, 1] that a load fills
    double videoLength = 15.0;     // seconds a rewarded video runs before it pays
    bool failInit = false;         // the network never becomes ready
    std::vector<AdKind> failLoad;  // these kinds never fill
    std::vector<AdKind> failShow;  // these kinds load but fail when shown

    bool failsLoad(AdKind kind) const;
    bool failsShow(AdKind kind) const;
};

struct SimulatedAdSettings {
    std::uint64_t seed = 1;  // of the fill draws; the same seed fills the same way
    SimulatedNetworkSettings first;
    SimulatedNetworkSettings second;
    // Placements of the second network that are rewarded videos; every other one is an interstitial.
    std::vector<std::string> rewardedPlacements{"Android_Rewarded"};
    // The second network also sends its older finish notice after each show.
    bool legacyFinishNotice = false;
};

struct SimulatedAdSettingsParse {
    std::optional<SimulatedAdSettings> settings;
    std::string error;  // names the member at fault when settings is empty
};

// Reads a settings document such as
//   {"seed": 3, "first": {"fillRate": 0.5, "failLoad": ["banner"]}, "second": {"videoLength": 5}}
// Members left out keep the defaults. An unknown member, a wrong type, a negative or non-finite delay, a
// fill rate outside [0, 1], a video length outside (0, 600] or an unknown ad kind is an error.
SimulatedAdSettingsParse parseSimulatedAdSettings(std::string_view json);

}  // namespace gr
