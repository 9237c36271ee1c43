// Lays a text content out in pixels: its markup turned into styled runs, the runs broken into lines (one
// per paragraph, wrapped at a width, or one line cut with "..."), each line placed by its alignment. The
// measuring is behind an interface so the line breaking can be checked without fonts. Justified lines are
// set flush left.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/node_content.h"
#include "platform/scene/text_markup.h"

namespace gr {

// The game's texts also write a colour as <#RRGGBB> and put blanks before a tag's '>' (<align="right" >).
// This rewrites those into the forms parseMarkup reads; everything else, <noparse> sections included,
// is left exactly as it stands.
std::string normalizeMarkup(std::string_view markup);

struct FontMetrics {
    int ascent = 0;   // pixels above the baseline
    int descent = 0;  // pixels below it (positive)
    int lineSkip = 0;
};

// Measures in pixels; style.size is already a pixel size here.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual int width(std::string_view text, const MarkupStyle& style) = 0;
    virtual FontMetrics metrics(const MarkupStyle& style) = 0;
};

struct LaidOutRun {
    std::string text;
    MarkupStyle style;  // size in pixels
    int x = 0;          // from the block's left edge
    int width = 0;
};

struct LaidOutLine {
    std::vector<LaidOutRun> runs;
    int top = 0;       // from the block's top edge
    int baseline = 0;  // from the block's top edge
    int height = 0;
    int width = 0;
    HAlign align = HAlign::Left;
};

struct TextLayout {
    std::vector<LaidOutLine> lines;
    int width = 0;  // at least the box width when one was given
    int height = 0;
};

struct LayoutRequest {
    std::string_view markup;
    MarkupStyle base;  // sizes in canvas units
    TextOverflow overflow = TextOverflow::Overflow;
    int boxWidth = 0;         // pixels; lines are aligned within it (0: within the widest line)
    int breakWidth = 0;       // pixels a line may take for Wrap and Ellipsis (0: no limit)
    float pixelsPerUnit = 1;  // canvas units to pixels for the sizes
};

TextLayout layoutText(const LayoutRequest& request, TextMeasurer& measurer);

}  // namespace gr
