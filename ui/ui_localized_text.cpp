/*
 * Keeps a label's words, font and size in step with the language. Being enabled subscribes to the
 * language event and refreshes at once, and being disabled drops the subscription. Each refresh
 * gets its words through the lookup chosen at construction, so the three constructors differ only
 * in where the words come from.
 */
#include "ui/ui_localized_text.h"

#include <utility>

#include "app/game.h"
#include "platform/scene/node.h"

namespace gr {

UILocalizedText::UILocalizedText(Localization& localization, TextLookup getLocTxt, LKeys shownKey)
    : key(shownKey), localization_(localization), getLocTxt_(std::move(getLocTxt)) {}

UILocalizedText::UILocalizedText(Localization& localization, LKeys shownKey)
    : UILocalizedText(
          localization, [&localization](LKeys k) { return localization.text(toString(k)); }, shownKey) {}

UILocalizedText::UILocalizedText(const Game& game, LKeys shownKey)
    : UILocalizedText(
          game.localization(), [&game](LKeys k) { return game.GetLocTxt(k); }, shownKey) {}

// Found on every use rather than kept: the node's content or its style holder may be replaced.
TextContent* UILocalizedText::textLabel() const {
    return node().text();
}

UIText* UILocalizedText::uiText() const {
    return node().getComponent<UIText>();
}

void UILocalizedText::OnLanguageChange() {
    TextContent* label = textLabel();
    if (label == nullptr) return;
    const UIText* style = uiText();
    // A node without a style holder counts as not overriding, so its words are still set.
    if (style == nullptr || !style->overrideLocalization) label->text = getLocTxt_(key);
    if (style == nullptr) return;
    if (!style->overrideLocalization) label->font = style->style.uiFontAsset;
    // Runs even when code owns the words: a style size of 24 gives 24 in the default language and
    // 19 in another.
    label->fontSize = style->localizedFontSize(localization_.isDefaultLanguage());
}

void UILocalizedText::onEnable() {
    subscription_ = localization_.onLanguageChanged.subscribe([this] { OnLanguageChange(); });
    OnLanguageChange();
}

void UILocalizedText::onDisable() {
    subscription_.reset();
}

}  // namespace gr
