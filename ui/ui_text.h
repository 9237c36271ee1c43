// The style holder of a styled text element, attached to the node that shows the text: the text style it
// draws with and whether code, not the localization table, owns its words. Localized labels on the same
// node read it to pick their font and size.
#pragma once

#include <string>
#include <utility>

#include "platform/geometry.h"
#include "platform/scene/component.h"

namespace gr {

// The current skin's entry of a text style.
struct TextStyle {
    Color normalColor = Color::white();
    std::string uiFontAsset;  // font name the renderer resolves
    float fontSize = 24;
};

class UIText : public Component {
public:
    // Texts in languages other than English run longer, so they are set this many points smaller.
    static constexpr float LOCALIZATIONSCALEOVERRIDE = 5.0f;

    UIText() = default;
    explicit UIText(TextStyle textStyle, bool overrideLocalizationFlag = false)
        : style(std::move(textStyle)), overrideLocalization(overrideLocalizationFlag) {}

    TextStyle style;
    // Set when code writes the text (a name, a count): localized refreshes then leave the words and the
    // font alone and adjust only the size.
    bool overrideLocalization = false;

    // The style's font size in the current language: less the override when it is not English.
    float localizedFontSize(bool isEnglish) const {
        return isEnglish ? style.fontSize : style.fontSize - LOCALIZATIONSCALEOVERRIDE;
    }
};

}  // namespace gr
