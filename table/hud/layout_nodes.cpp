/*
 * Creates named child nodes with position, size and content, and adds the UI components that style
 * or localize them. The button is built on text(): its child named "Label" is what both setLabel()
 * forms look up, so that name must stay the same in all of them. Nodes are returned by reference
 * and belong to their parent.
 */
#include "table/hud/layout_nodes.h"

#include <utility>

#include "app/game.h"
#include "ui/ui_button.h"
#include "ui/ui_localized_text.h"
#include "ui/ui_text.h"

namespace gr::layout {

using LumoUiFramework::UIButton;

Node& text(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
           std::string name, std::string_view style, Vec2 position, Vec2 size, std::string value) {
    Node& n = parent.createChild(std::move(name));
    n.setPosition(position);
    n.setSize(size);
    TextContent content;
    content.text = std::move(value);
    content.hAlign = HAlign::Center;
    content.overflow = TextOverflow::Ellipsis;
    n.setContent(content);
    // Passes true where localized() passes false: these words are code's own until setLabel() with
    // a key clears overrideLocalization.
    n.addComponent<UIText>(env, styles.textStyle(style), true);
    return n;
}

Node& localized(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
                std::string name, std::string_view style, Vec2 position, Vec2 size, LKeys key) {
    Node& n = parent.createChild(std::move(name));
    n.setPosition(position);
    n.setSize(size);
    // The text stays empty here; the words come from the key given to UILocalizedText below.
    TextContent content;
    content.hAlign = HAlign::Center;
    content.overflow = TextOverflow::Ellipsis;
    n.setContent(content);
    n.addComponent<UIText>(env, styles.textStyle(style), false);
    n.addComponent<UILocalizedText>(env.game, key);
    return n;
}

Node& picture(Node& parent, std::string name, std::string pictureName, Vec2 position, Vec2 size) {
    Node& n = parent.createChild(std::move(name));
    n.setPosition(position);
    n.setSize(size);
    n.setContent(PictureContent{std::move(pictureName), {}, Color::white()});
    return n;
}

Node& button(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
             std::string name, std::string_view style, Vec2 position, Vec2 size,
             std::function<void()> onClick) {
    // The style draws the button at its own height; the node takes that height from the start so what
    // is laid out around it is what shows.
    const LumoUiFramework::UIButtonStyle* look = styles.buttonStyle(style);
    // Only the first entry of the style is consulted. The height is replaced before the node and
    // label are sized, so a buttonHeight of 100 gives a label 70 high whatever size.y was passed.
    if (look != nullptr && !look->styles.empty() && look->styles.front().buttonHeight > 0)
        size.y = static_cast<float>(look->styles.front().buttonHeight);
    Node& n = parent.createChild(std::move(name));
    n.setPosition(position);
    n.setSize(size);
    n.setContent(PictureContent{});
    text(env, styles, n, "Label", LumoUiFramework::Styles::ButtonText, {0, 0}, {size.x - 16, size.y * 0.7f});
    auto& b = n.addComponent<UIButton>(env, look);
    // An empty function is not added, since calling it would throw.
    if (onClick) b.onButtonPressAction.push_back(std::move(onClick));
    return n;
}

void setLabel(Node& buttonNode, const std::string& value) {
    // A button without a "Label" child is left as it is, because setText() ignores a null node.
    setText(buttonNode.find("Label"), value);
}

void setLabel(const Game& game, Node& buttonNode, LKeys key) {
    Node* label = buttonNode.find("Label");
    if (label == nullptr) return;
    // The label's words are the key's from now on, not code's own.
    if (auto* style = label->getComponent<UIText>()) style->overrideLocalization = false;
    // A label that already follows a key is switched to the new one and refreshed, so repeated
    // calls do not stack up components.
    if (auto* localized = label->getComponent<UILocalizedText>()) {
        localized->key = key;
        localized->OnLanguageChange();
        return;
    }
    label->addComponent<UILocalizedText>(game, key);
    // Shows the words at once, without waiting for a language change.
    setText(label, game.GetLocTxt(key));
}

std::string textOf(const Node* node) {
    // Gives an empty string for a null node too, so callers can pass the result of a lookup
    // unchecked.
    return node != nullptr && node->text() != nullptr ? node->text()->text : std::string();
}

void setText(Node* node, const std::string& value) {
    if (node == nullptr) return;
    if (TextContent* t = node->text()) t->text = value;
}

}  // namespace gr::layout
