// The look of the interface: the style records of buttons, images, texts and vector animations, each with
// one entry per skin. The built-in table fills the one skin the game ships with; the picture and font
// names it uses are listed in ui/README.md for the art that draws them.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "ui/ui_flash_animation.h"
#include "ui/ui_styles.h"

namespace gr::LumoUiFramework {

struct UIData {
    UIData() = default;
    UIData(const UIData&) = delete;
    UIData& operator=(const UIData&) = delete;

    std::vector<UIButtonStyle> buttonStyles;
    std::vector<UIImageStyle> imageStyles;
    std::vector<UITextStyle> textStyles;
    std::vector<UIFlashStyle> flashStyles;
    std::vector<FlashClip> flashClips;  // the clips flash styles point into

    // The first record of that name, or null.
    const UIButtonStyle* buttonStyle(std::string_view name) const;
    const UIImageStyle* imageStyle(std::string_view name) const;
    const UITextStyle* textStyle(std::string_view name) const;
    const UIFlashStyle* flashStyle(std::string_view name) const;
    const FlashClip* flashClip(std::string_view name) const;
};

// Names of the built-in records.
namespace Styles {
inline constexpr std::string_view GreenButton = "GreenButton";    // confirm, play, OK / yes
inline constexpr std::string_view RedButton = "RedButton";        // no, leave
inline constexpr std::string_view BlueButton = "BlueButton";      // secondary actions
inline constexpr std::string_view YellowButton = "YellowButton";  // coins and rewards
inline constexpr std::string_view GreyButton = "GreyButton";      // minor actions
inline constexpr std::string_view CloseButton = "CloseButton";    // the round close cross
inline constexpr std::string_view Panel = "Panel";
inline constexpr std::string_view DialogBackground = "DialogBackground";
inline constexpr std::string_view ToastBackground = "ToastBackground";
inline constexpr std::string_view LoadingWheel = "LoadingWheel";
inline constexpr std::string_view TitleText = "TitleText";
inline constexpr std::string_view BodyText = "BodyText";
inline constexpr std::string_view ButtonText = "ButtonText";
inline constexpr std::string_view SmallText = "SmallText";
inline constexpr std::string_view CoinAnimation = "CoinAnimation";
inline constexpr std::string_view FreeChipsAnimation = "FreeChipsAnimation";
}  // namespace Styles

// Makes the built-in table; the flash styles point into the returned table's own clips, so keep the table
// where it is made (it cannot be copied without breaking them, hence the pointer).
std::unique_ptr<UIData> makeBuiltInUIData();

}  // namespace gr::LumoUiFramework
