#include "ui/ui_text.h"

#include "platform/localization.h"
#include "platform/scene/node.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

TextContent* UIText::label() const {
    return node().text();
}

void UIText::UpdateGraphic() {
    if (styleAsset != nullptr) {
        const TextStyle* entry = styleAsset->currentStyle(skinIndex());
        if (entry == nullptr) return;
        style = *entry;
    }
    TextContent* text = label();
    if (text == nullptr) return;
    text->color = style.normalColor;
    text->font = style.uiFontAsset;
    text->underline = (static_cast<int>(style.fontStyle) & static_cast<int>(FontStyles::Underline)) != 0;
    RefreshFonts();
}

void UIText::RefreshFonts() {
    TextContent* text = label();
    if (text == nullptr) return;
    const bool english = env_ == nullptr || env_->localization.isDefaultLanguage();
    text->fontSize = localizedFontSize(english);
}

void UIText::UpdateUI() {
    if (modifyWhilePlaying()) UpdateGraphic();
}

void UIText::onEnable() {
    if (started_) return;
    started_ = true;
    // Only styled elements restyle themselves; a bare style holder leaves its text to the localized label.
    if (env_ != nullptr) UpdateGraphic();
}

}  // namespace gr::LumoUiFramework
