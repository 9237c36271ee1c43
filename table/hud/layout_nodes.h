// Small builders for the plain named nodes of the lobby and HUD layouts: texts, pictures and styled
// buttons, drawn by the built-in styles and the art's picture names.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/lkeys.h"
#include "platform/geometry.h"
#include "platform/scene/node.h"
#include "ui/ui_data.h"
#include "ui/ui_environment.h"

namespace gr::layout {

// A text node; the text is code's own (names, counts), so localized refreshes keep its words.
Node& text(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
           std::string name, std::string_view style, Vec2 position, Vec2 size, std::string value = {});
// A text node that shows a localization key and follows language changes.
Node& localized(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
                std::string name, std::string_view style, Vec2 position, Vec2 size, LKeys key);
// A picture by its art name.
Node& picture(Node& parent, std::string name, std::string pictureName, Vec2 position, Vec2 size);
// A styled button with a "Label" child; onClick runs on every click. The height is the style's button
// height (size.y only for a style without one), since the style draws the button at that height.
Node& button(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
             std::string name, std::string_view style, Vec2 position, Vec2 size,
             std::function<void()> onClick);
// The button's label text.
void setLabel(Node& buttonNode, const std::string& value);
// The button's label shows key and follows language changes (for buttons of pages that stay up while the
// language is switched, like the menu's).
void setLabel(const Game& game, Node& buttonNode, LKeys key);
// The text of a text node ("" for any other node).
std::string textOf(const Node* node);
void setText(Node* node, const std::string& value);

}  // namespace gr::layout
