// The look of the table's named nodes: the table code places plain nodes (stock, pile, glows, pass and knock
// buttons, counters, overlay) and the window gives them their pictures, text sizes and colours here.
#pragma once

namespace gr {

struct TableView;
class Scheduler;

// The scheduler fits the knock button's label to the button each frame.
void dressTable(TableView& view, Scheduler& scheduler);

}  // namespace gr
