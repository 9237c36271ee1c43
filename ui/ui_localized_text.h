// A label that shows one localization key: while its node is shown it follows the language, refreshing
// its words, font and size each time it is shown and whenever the language changes. A hidden label is not
// subscribed and catches up when it is shown again.
#pragma once

#include <functional>
#include <string>

#include "app/lkeys.h"
#include "platform/event.h"
#include "platform/localization.h"
#include "platform/scene/component.h"
#include "platform/scene/node_content.h"
#include "ui/ui_text.h"

namespace gr {

class Game;

class UILocalizedText : public Component {
public:
    // The text of a key in the current language (the game's GetLocTxt).
    using TextLookup = std::function<std::string(LKeys)>;

    // localization supplies the current language and the language-changed event; getLocTxt the words.
    // Both must outlive the label.
    UILocalizedText(Localization& localization, TextLookup getLocTxt, LKeys shownKey);
    // Looks the words up in localization itself, by the key's name.
    UILocalizedText(Localization& localization, LKeys shownKey);
    // Shows game.GetLocTxt(key) and follows the game's localization; game must outlive the label.
    UILocalizedText(const Game& game, LKeys shownKey);

    LKeys key;
    int index = 0;  // kept for layouts that number their labels; not read

    // The text content of the node, or null when the node shows something else.
    TextContent* textLabel() const;
    // The style holder on the same node, or null.
    UIText* uiText() const;

    // Refreshes now: unless the style holder overrides localization, the words become the key's text and
    // the font the style's font; the size always becomes the style's size for the current language.
    // Nothing happens without a text content; without a style holder only the words are set.
    void OnLanguageChange();

    bool isSubscribed() const { return subscription_.active(); }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Localization& localization_;
    TextLookup getLocTxt_;
    Subscription subscription_;
};

}  // namespace gr
