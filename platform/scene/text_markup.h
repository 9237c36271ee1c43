// Inline markup of the game's texts: <size=N>, <color=#RRGGBB[AA]>, <b>, <i>, <u>, <align=...>, <br> and
// <noparse>, turned into runs of plain text with one look each. Text that is not a well-formed known tag (an
// unknown tag, a bad value, a closing tag with nothing open, a lone '<') stays as it is; any bytes are safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/scene/node_content.h"

namespace gr {

struct MarkupStyle {
    float size = 24;
    Color color = Color::white();
    bool bold = false;
    bool italic = false;
    bool underline = false;
    HAlign align = HAlign::Left;
    friend bool operator==(const MarkupStyle&, const MarkupStyle&) = default;
};

struct TextRun {
    std::string text;
    MarkupStyle style;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The runs of markup, in order, starting from base; neighbouring runs always differ in look and none is
// empty. Sizes: <size=30> absolute, <size=+4>/<size=-4> relative, <size=150%> of the current size; the
// result is kept within 0..kMaxMarkupSize. Colours: #RGB, #RGBA, #RRGGBB, #RRGGBBAA or a common name
// (red, white, yellow...). Tags nest; each closing tag ends the latest open tag of its kind, and tags left
// open run to the end of the text. Tag names are not case-sensitive.
std::vector<TextRun> parseMarkup(std::string_view markup, const MarkupStyle& base = {});

// The text as shown, with the recognised tags taken out (for lengths, truncation and logs).
std::string stripMarkup(std::string_view markup);

// Markup that shows text exactly as written, tags and all: for what players type (names, chat lines),
// which must not restyle or hide the rest of a label. Everything between <noparse> and </noparse> is text.
std::string escapeMarkup(std::string_view text);

// The style a text content starts its markup from.
MarkupStyle baseStyle(const TextContent& text);

inline constexpr float kMaxMarkupSize = 1000;

}  // namespace gr
