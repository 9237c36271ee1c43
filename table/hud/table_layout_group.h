// A table-shaped layout group with one setting for portrait and one for landscape: column widths, the
// space between columns and between rows, and the least row height. When shown it applies the setting of
// the current orientation and lays its children out again, row by row from the top left.
#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace gr {
class Game;

struct TableValues {
    std::vector<int> columnSizes;
    float columnSpace = 0;
    float rowSpace = 0;
    float rowHeight = 0;
};

class TableLayoutGroupDuelLayout : public Component {
public:
    explicit TableLayoutGroupDuelLayout(const Game& game) : game_(game) {}

    TableValues portrait;
    TableValues landscape;

    // The setting in use since the last layout.
    const TableValues& applied() const { return applied_; }
    // Applies the orientation's setting and places the children.
    void UpdateLayout();

protected:
    void onEnable() override { UpdateLayout(); }

private:
    const Game& game_;
    TableValues applied_;
};

}  // namespace gr
