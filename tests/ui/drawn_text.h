// What the window draws for a text node: its markup laid out the way the renderer lays it out (the
// renderer's own layout step, every character 10 pixels wide), so a test sees the text and looks a player
// would see rather than the string that was stored.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/node.h"
#include "platform/scene/text_markup.h"
#include "platform/sdl/text_layout.h"

namespace gr::testing {

class FixedWidthMeasurer final : public TextMeasurer {
public:
    int width(std::string_view text, const MarkupStyle&) override {
        return 10 * static_cast<int>(text.size());
    }
    FontMetrics metrics(const MarkupStyle& style) override {
        const int size = static_cast<int>(style.size);
        return {size, size / 4, size + size / 4};
    }
};

struct DrawnText {
    std::vector<std::string> lines;  // the text of each drawn line
    std::vector<MarkupStyle> looks;  // the look of every run, in order
};

inline DrawnText drawnText(const Node* node) {
    DrawnText out;
    const TextContent* content = node != nullptr ? node->text() : nullptr;
    if (content == nullptr) return out;
    FixedWidthMeasurer measurer;
    LayoutRequest request;
    request.markup = content->text;
    request.base = baseStyle(*content);
    for (const LaidOutLine& line : layoutText(request, measurer).lines) {
        std::string text;
        for (const LaidOutRun& run : line.runs) {
            text += run.text;
            out.looks.push_back(run.style);
        }
        out.lines.push_back(text);
    }
    return out;
}

// True when the node draws exactly text on one line in its own base look: nothing in the text restyled,
// broke or hid any of it.
inline ::testing::AssertionResult drawsLiterally(const Node* node, std::string_view text) {
    const DrawnText drawn = drawnText(node);
    if (drawn.lines.size() != 1 || drawn.lines[0] != text)
        return ::testing::AssertionFailure() << "draws " << drawn.lines.size() << " line(s), first '"
                                             << (drawn.lines.empty() ? "" : drawn.lines[0]) << "'";
    const MarkupStyle base = baseStyle(*node->text());
    for (const MarkupStyle& look : drawn.looks)
        if (!(look == base)) return ::testing::AssertionFailure() << "a run is restyled";
    return ::testing::AssertionSuccess();
}

// Names a player could type that are also markup: each must be drawn exactly as typed.
inline const std::vector<std::string>& hostileNames() {
    static const std::vector<std::string> names = {
        "<size=200>Bob", "</color>", "<color=red>Eve</color>", "<b>Mal", "</noparse><i>Ivy",
        "<noparse>Nox", "<#FF0000>Red", "Al<br>Bo", "<align=\"right\" >Rex", "Ann < Bob >", "Cy"};
    return names;
}

}  // namespace gr::testing
