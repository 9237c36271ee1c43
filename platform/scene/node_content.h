// What a node shows: nothing, a rectangle, a picture or a text. The renderer resolves picture and font names
// itself; the tree only carries them. Colours here are the content's own and are tinted by the node's colour.
#pragma once

#include <string>
#include <variant>

#include "platform/geometry.h"

namespace gr {

enum class HAlign { Left, Center, Right, Justified };
enum class VAlign { Top, Middle, Bottom };

// How a text that does not fit its width behaves.
enum class TextOverflow {
    Overflow,  // one line per paragraph, drawn past the edge
    Wrap,      // broken into lines at wrapWidth (or the node's width when wrapWidth is 0)
    Ellipsis,  // one line, cut with "..." at the width
};

struct RectangleContent {
    Color fill = Color::white();
    float cornerRadius = 0;  // 0 draws square corners
};

struct PictureContent {
    std::string picture;      // name or id the renderer resolves (a generated card face, a loaded avatar)
    std::string backPicture;  // shown instead while the node is turned past 90 degrees; empty: the front
    Color tint = Color::white();
};

struct TextContent {
    std::string text;  // may hold inline markup (see text_markup.h)
    std::string font;
    float fontSize = 24;
    Color color = Color::white();
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Middle;
    bool underline = false;
    TextOverflow overflow = TextOverflow::Overflow;
    float wrapWidth = 0;  // 0: the node's width
};

using NodeContent = std::variant<std::monostate, RectangleContent, PictureContent, TextContent>;

}  // namespace gr
