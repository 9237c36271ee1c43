/*
 * Turns a JSON text into simulated ad settings, or into one error message. The parser starts from
 * the default values and walks the root members, handing the two network objects to Reader, which
 * overwrites only the fields that are present. Reader keeps the first fault in its error string,
 * and both loops test that string after each member. A partly filled settings object is therefore
 * dropped rather than returned. The small lookups at the top serve the settings and also supply
 * the kind names the reader matches.
 */
#include "promo/simulated_ad_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/json.h"

namespace gr {

using nlohmann::json;

std::string_view adKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Banner:
            return "banner";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
    }
    // Reached only by a value outside the enumeration, since each named kind returns above.
    return "banner";
}

bool SimulatedNetworkSettings::failsLoad(AdKind kind) const {
    // A linear search is enough for such a short list, and a kind listed twice does no harm.
    return std::find(failLoad.begin(), failLoad.end(), kind) != failLoad.end();
}

bool SimulatedNetworkSettings::failsShow(AdKind kind) const {
    return std::find(failShow.begin(), failShow.end(), kind) != failShow.end();
}

namespace {

// Collects the first fault; later reads are skipped once one is found.
struct Reader {
    std::string error;

    // Keeps the earliest message and returns false, so that number can fail and return in one
    // statement.
    bool fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }

    bool number(const json& value, const std::string& name, double& out) {
        if (!value.is_number()) return fail(name + ": expected a number");
        const double v = value.get<double>();
        // The range tests in the callers rely on this check: a NaN would pass "v < 0 || v > 1", as
        // both comparisons are false.
        if (!std::isfinite(v)) return fail(name + ": expected a finite number");
        out = v;
        return true;
    }

    void delay(const json& value, const std::string& name, double& out) {
        // Read into a local first, so a rejected value leaves the default in out untouched.
        double v = 0;
        if (!number(value, name, v)) return;
        if (v < 0) {
            fail(name + ": must not be negative");
            return;
        }
        out = v;
    }

    void kinds(const json& value, const std::string& name, std::vector<AdKind>& out) {
        if (!value.is_array()) {
            fail(name + ": expected a list of ad kinds");
            return;
        }
        // Gathered aside and moved into out only when the whole list is valid. An empty list is
        // valid and means that no kind fails.
        std::vector<AdKind> read;
        for (const auto& item : value) {
            // Asking a non-string item for a string would throw, so it becomes empty text here and
            // ends as an unknown kind below.
            const std::string text = item.is_string() ? item.get<std::string>() : std::string();
            bool known = false;
            for (AdKind kind : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded}) {
                if (item.is_string() && text == adKindName(kind)) {
                    read.push_back(kind);
                    known = true;
                }
            }
            if (!known) {
                fail(name + ": unknown ad kind (banner, interstitial or rewarded)");
                return;
            }
        }
        out = std::move(read);
    }

    void network(const json& value, const std::string& name, SimulatedNetworkSettings& out) {
        if (!value.is_object()) {
            fail(name + ": expected an object");
            return;
        }
        for (const auto& [key, member] : value.items()) {
            // The path names the member in messages, for example "first.fillRate".
            const std::string path = name + "." + key;
            if (key == "initDelay") {
                delay(member, path, out.initDelay);
            } else if (key == "fillDelay") {
                delay(member, path, out.fillDelay);
            } else if (key == "fillRate") {
                double v = 0;
                if (number(member, path, v)) {
                    // Both ends are accepted: 0 and 1 pass, 1.2 is refused.
                    if (v < 0 || v > 1)
                        fail(path + ": must lie between 0 and 1");
                    else
                        out.fillRate = v;
                }
            } else if (key == "videoLength") {
                double v = 0;
                if (number(member, path, v)) {
                    // The lower end is excluded and the upper one included: 0 is refused, 600
                    // passes.
                    if (v <= 0 || v > 600)
                        fail(path + ": must be above 0 and at most 600 seconds");
                    else
                        out.videoLength = v;
                }
            } else if (key == "failInit") {
                if (!member.is_boolean())
                    fail(path + ": expected true or false");
                else
                    out.failInit = member.get<bool>();
            } else if (key == "failLoad") {
                kinds(member, path, out.failLoad);
            } else if (key == "failShow") {
                kinds(member, path, out.failShow);
            } else {
                fail(path + ": unknown member");
            }
            // Stops at the first fault; without this the loop would go on storing members of a
            // document already rejected.
            if (!error.empty()) return;
        }
    }
};

}  // namespace

SimulatedAdSettingsParse parseSimulatedAdSettings(std::string_view text) {
    JsonResult parsed = parseJson(text);
    if (!parsed) return {std::nullopt, "ad settings: " + parsed.error.text()};
    const json& root = *parsed.value;
    if (!root.is_object()) return {std::nullopt, "ad settings: expected an object"};

    SimulatedAdSettings settings;
    Reader reader;
    // The JSON library iterates an object in key order by default, so with faults in both "seed"
    // and "first" the one in "first" is reported, wherever it stands in the text.
    for (const auto& [key, member] : root.items()) {
        if (key == "seed") {
            // 3 is accepted, while -1 and 2.0 are refused: the first is negative and the second is
            // stored as a floating-point number.
            if (member.is_number_unsigned())
                settings.seed = member.get<std::uint64_t>();
            else if (member.is_number_integer() && member.get<std::int64_t>() >= 0)
                settings.seed = static_cast<std::uint64_t>(member.get<std::int64_t>());
            else
                reader.fail("seed: expected a whole number of at least 0");
        } else if (key == "first") {
            reader.network(member, "first", settings.first);
        } else if (key == "second") {
            reader.network(member, "second", settings.second);
        } else if (key == "rewardedPlacements") {
            if (!member.is_array()) {
                reader.fail("rewardedPlacements: expected a list of placement names");
            } else {
                std::vector<std::string> names;
                for (const auto& item : member) {
                    if (!item.is_string() || item.get<std::string>().empty()) {
                        reader.fail("rewardedPlacements: expected non-empty placement names");
                        break;
                    }
                    names.push_back(item.get<std::string>());
                }
                // A bad name only breaks the inner loop, so the error is tested before the list
                // replaces the default. An empty list does replace it, which leaves no placement
                // rewarded.
                if (reader.error.empty()) settings.rewardedPlacements = std::move(names);
            }
        } else if (key == "legacyFinishNotice") {
            if (!member.is_boolean())
                reader.fail("legacyFinishNotice: expected true or false");
            else
                settings.legacyFinishNotice = member.get<bool>();
        } else {
            reader.fail(key + ": unknown member");
        }
        // A fillRate of 2 in the first network yields "ad settings: first.fillRate: must lie
        // between 0 and 1".
        if (!reader.error.empty()) return {std::nullopt, "ad settings: " + reader.error};
    }
    return {std::move(settings), {}};
}

}  // namespace gr
