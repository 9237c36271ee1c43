// The named sound effects. Values are fixed and the member name is the resource name under "FX/"; "Slide" and
// "slide" are two different sounds.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace gr {

enum class AudioClips : int {
    ButtonTap = 0,
    CardDeal = 1,
    CardDraw = 2,
    CoinJingle = 3,
    coinSlide = 4,
    CoinTick = 5,
    Hit = 6,
    Knock = 7,
    LevelLose = 8,
    LevelWin = 9,
    MessagePing = 10,
    Slide = 11,
    slide = 12,
    Spread = 13,
};

inline constexpr std::array<std::string_view, 14> kAudioClipsNames = {
    "ButtonTap", "CardDeal",  "CardDraw", "CoinJingle",  "coinSlide", "CoinTick", "Hit",
    "Knock",     "LevelLose", "LevelWin", "MessagePing", "Slide",     "slide",    "Spread"};

// The member's name; "" for a value outside the enumeration.
std::string_view toString(AudioClips clip);
// The clip's resource name: "FX/" followed by the member name.
std::string audioClipResource(AudioClips clip);

}  // namespace gr
