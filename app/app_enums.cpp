/*
 * Converts enum values to member names and names back to values, through two templates that work
 * on name tables. A table's index is the enum's numeric value, so each enum must run from 0
 * without gaps and its table must keep the same order.
 */
#include "app/app_enums.h"

#include <array>

#include "app/audio_clips.h"
#include "app/ui_states.h"

namespace gr {
namespace {

// The value itself is the index. A negative value turns into a huge unsigned one, so the single
// upper check covers both ends: GameMode 2, with N = 2, gives an empty view.
template <typename Enum, std::size_t N>
std::string_view nameOf(Enum value, const std::array<std::string_view, N>& names) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : std::string_view();
}

// Compares exactly, case included, and the position found becomes the value: "Fast" gives
// AnimationSpeed 1, "fast" gives nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> parseName(std::string_view name, const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<Enum>(i);
    return std::nullopt;
}

// A new member needs a larger array size and its name at the matching position. A size raised
// without a name leaves an empty entry, which parseName would then match for empty text.
constexpr std::array<std::string_view, 3> kLoginTypeNames = {"None", "Facebook", "Guest"};
constexpr std::array<std::string_view, 2> kGameModeNames = {"Online", "Offline"};
constexpr std::array<std::string_view, 2> kBaseGoogleLinkNames = {"dev", "developer"};
constexpr std::array<std::string_view, 2> kAnimationSpeedNames = {"Normal", "Fast"};

}  // namespace

std::string_view toString(LoginType type) {
    return nameOf(type, kLoginTypeNames);
}
std::string_view toString(GameMode mode) {
    return nameOf(mode, kGameModeNames);
}
std::string_view toString(BaseGoogleLink link) {
    return nameOf(link, kBaseGoogleLinkNames);
}
std::string_view toString(AnimationSpeed speed) {
    return nameOf(speed, kAnimationSpeedNames);
}
std::optional<AnimationSpeed> parseAnimationSpeed(std::string_view name) {
    return parseName<AnimationSpeed>(name, kAnimationSpeedNames);
}
std::optional<LoginType> parseLoginType(std::string_view name) {
    return parseName<LoginType>(name, kLoginTypeNames);
}
std::optional<GameMode> parseGameMode(std::string_view name) {
    return parseName<GameMode>(name, kGameModeNames);
}
std::optional<BaseGoogleLink> parseBaseGoogleLink(std::string_view name) {
    return parseName<BaseGoogleLink>(name, kBaseGoogleLinkNames);
}

std::string_view toString(UIScreens screen) {
    return nameOf(screen, kUIScreensNames);
}
std::string_view toString(UIWindows window) {
    return nameOf(window, kUIWindowsNames);
}
std::optional<UIScreens> parseUIScreens(std::string_view name) {
    return parseName<UIScreens>(name, kUIScreensNames);
}
std::optional<UIWindows> parseUIWindows(std::string_view name) {
    return parseName<UIWindows>(name, kUIWindowsNames);
}

std::string_view toString(AudioClips clip) {
    return nameOf(clip, kAudioClipsNames);
}
// Case must survive, since Slide gives "FX/Slide" and slide gives "FX/slide". A value outside the
// enum leaves just "FX/".
std::string audioClipResource(AudioClips clip) {
    return "FX/" + std::string(toString(clip));
}

}  // namespace gr
