// A styled text element, attached to the node that shows the text: the text style it draws with and
// whether code, not the localization table, owns its words. Localized labels on the same node read it to
// pick their font and size; with a style record and an environment it also applies the current skin's
// entry to the node's text (colour, font, size, underline) when it starts.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/scene/component.h"
#include "platform/scene/node_content.h"
#include "ui/ui_styles.h"

namespace gr {
class Node;
class Scheduler;
namespace LumoUiFramework {

// The width in canvas units that a one-line text takes in the game's fonts at a size: measured from the
// DejaVu faces' advance widths (markup tags are not counted), a little generously, so a text said to fit
// does fit when the window draws it.
float estimatedTextWidth(std::string_view text, std::string_view font, float fontSize);
// The largest size from fontSize down to minSize (in steps of half a point) at which text fits width;
// minSize when none does (the renderer then cuts it).
float fittedFontSize(std::string_view text, std::string_view font, float fontSize, float width,
                     float minSize);

// The height in canvas units of a text wrapped at width (its words broken onto lines as the renderer
// does), estimated as above; and the largest size down to minSize at which it fits box.
float estimatedWrappedHeight(std::string_view text, std::string_view font, float fontSize, float width);
float fittedWrappedFontSize(std::string_view text, std::string_view font, float fontSize, Vec2 box,
                            float minSize);

// Keeps a one-line label inside its box: whenever the words, the box or the size the label's own styling
// gives it change, the type shrinks until the words fit, down to a floor of kFloorShare of that size (and
// never below kMinimumSize). What still does not fit is cut by the renderer as before. A wrapped text
// shrinks the same way until its lines fit the box's height.
class TextFitter {
public:
    static constexpr float kFloorShare = 0.6f;
    static constexpr float kMinimumSize = 14.0f;

    explicit TextFitter(float padding = 12.0f) : padding_(padding) {}
    // Fits the node's text to the node's width less the padding; cheap when nothing changed.
    void Fit(Node& node);
    // The size the label's styling asked for, before any shrinking.
    float baseSize() const { return base_; }

private:
    float padding_;
    std::string words_;
    float width_ = -1;
    float base_ = 0;
    float applied_ = -1;
};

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
    void onDisable() override;

private:
    bool started_ = false;
    // One-line labels (cut with "..." when too long) shrink to fit first, every frame they are shown.
    TextFitter fitter_;
    Subscription fit_;
};

}  // namespace LumoUiFramework

using LumoUiFramework::TextStyle;
using LumoUiFramework::UIText;

}  // namespace gr

namespace gr::LumoUiFramework {

// A TextFitter that runs every frame while its node is shown (for labels without a styled UIText; a
// UIText fits its own one-line labels).
class UITextFit : public Component {
public:
    explicit UITextFit(Scheduler& scheduler, float padding = 12.0f)
        : scheduler_(scheduler), fitter_(padding) {}
    void Fit() { fitter_.Fit(node()); }
    float baseSize() const { return fitter_.baseSize(); }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Scheduler& scheduler_;
    TextFitter fitter_;
    Subscription update_;
};

}  // namespace gr::LumoUiFramework

namespace gr {
using LumoUiFramework::UITextFit;
}
