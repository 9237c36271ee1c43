/*
 * Lays the node's children out as a table, filling rows left to right from the column widths of
 * the current orientation. Without columns it returns early, which also keeps the row loop from
 * stepping by zero.
 */
#include "table/hud/table_layout_group.h"

#include <algorithm>

#include "app/game.h"
#include "platform/scene/node.h"

namespace gr {

void TableLayoutGroupDuelLayout::UpdateLayout() {
    applied_ = game_.isPortrait() ? portrait : landscape;
    const auto& widths = applied_.columnSizes;
    if (widths.empty()) return;
    Node& self = node();
    const size_t columns = widths.size();
    float top = 0;
    for (size_t first = 0; first < self.childCount(); first += columns) {
        // A row is as tall as its tallest child, and never lower than the least row height.
        float height = applied_.rowHeight;
        for (size_t i = first; i < std::min(first + columns, self.childCount()); ++i)
            height = std::max(height, self.child(i).size().y);
        float left = 0;
        // The last row may be short, so the child count is checked as well.
        for (size_t c = 0; c < columns && first + c < self.childCount(); ++c) {
            Node& cell = self.child(first + c);
            const auto width = static_cast<float>(widths[c]);
            // With the pivot at the top left, a position is the cell's upper left corner and rows
            // go down as y falls. With widths 360 and 160, the second column starts at 360 plus
            // columnSpace.
            cell.setPivot({0, 1});
            cell.setSize({width, std::max(cell.size().y, applied_.rowHeight)});
            cell.setPosition({left, -top});
            left += width + applied_.columnSpace;
        }
        top += height + applied_.rowSpace;
    }
}

}  // namespace gr
