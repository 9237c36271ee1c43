// A styled text element, attached to the node that shows the text: the text style it draws with and
// whether code, not the localization table, owns its words. Localized labels on the same node read it to
// pick their font and size; with a style record and an environment it also applies the current skin's
// entry to the node's text (colour, font, size, underline) when it starts.
#pragma once

#include <string>
#include <utility>

#include "platform/geometry.h"
#include "platform/scene/node_content.h"
#include "ui/ui_styles.h"

namespace gr {
namespace LumoUiFramework {

class UIText : public UIFramework {
public:
    // Texts in languages other than English run longer, so they are set this many points smaller.
    static constexpr float LOCALIZATIONSCALEOVERRIDE = 5.0f;

    UIText() = default;
    // A fixed entry, without a style record (labels made by code).
    explicit UIText(TextStyle textStyle, bool overrideLocalizationFlag = false)
        : style(std::move(textStyle)), overrideLocalization(overrideLocalizationFlag) {}
    // Draws with the current skin's entry of record (which must outlive the element).
    UIText(UIEnvironment& environment, const UITextStyle* record, bool overrideLocalizationFlag = false)
        : UIFramework(&environment), styleAsset(record), overrideLocalization(overrideLocalizationFlag) {}

    // The entry in use: the record's entry for the skin once applied, or the fixed one.
    TextStyle style;
    const UITextStyle* styleAsset = nullptr;
    // Set when code writes the text (a name, a count): localized refreshes then leave the words and the
    // font alone and adjust only the size.
    bool overrideLocalization = false;

    // The style's font size in the current language: less the override when it is not English.
    float localizedFontSize(bool isEnglish) const {
        return isEnglish ? style.fontSize : style.fontSize - LOCALIZATIONSCALEOVERRIDE;
    }

    // Takes the record's entry for the current skin (when there is a record) and applies the style to the
    // node's text: colour, font, underline, then the size through RefreshFonts. Nothing without a text.
    void UpdateGraphic();
    // The size for the current language (needs the environment; English without one).
    void RefreshFonts();
    // The node's text content, or null.
    TextContent* label() const;

    void UpdateUI() override;

protected:
    void onEnable() override;

private:
    bool started_ = false;
};

}  // namespace LumoUiFramework

using LumoUiFramework::TextStyle;
using LumoUiFramework::UIText;

}  // namespace gr
