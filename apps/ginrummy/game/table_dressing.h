// The look of the table's named nodes: the table code places plain nodes (stock, pile, glows, pass and knock
// buttons, counters, overlay) and the window gives them their pictures, text sizes and colours here; the
// same for the few places where the HUD's and the dialog layer's pieces meet the table on screen.
#pragma once

namespace gr {

class Node;
struct HudLayout;
struct TableView;

void dressTable(TableView& view);

// Places the HUD's gameplay pieces so that none covers the stock, the pile, the hand or the table's pass and
// knock buttons at 1280 x 720, gives the result screen a backdrop over the table, and puts the icon on the
// pause button.
void dressHud(const HudLayout& layout);

// Lets the toast of the dialog layer (under root) break a long message onto a second line.
void dressDialogLayer(Node& root);

}  // namespace gr
