// One move at the table as every seat sees it, raised by the table whoever made it (the local player, the
// computer, another seat over the room): the computer's memory and the match history both listen.
#pragma once

#include <string>
#include <vector>

namespace gr {

enum class TableMoveKind {
    Deal,         // a hand begins: `order` is the deck's draw order, `round` its number
    Upcard,       // the first card turned up
    TakeDiscard,  // the top of the discard pile taken
    DrawStock,    // a card drawn from the stock (`card` is its code; only the drawing seat sees it)
    Pass,         // the upcard passed on (`card` is the upcard)
    Knock,        // `order`: the local hand as laid out at that moment
    Discard,      // `knocked`: the throw that ends a knock
};

struct TableMove {
    TableMoveKind kind = TableMoveKind::Deal;
    int position = -1;  // table position of the seat that moved; -1 for the deal and the upcard
    std::string card;
    bool knocked = false;
    int round = 0;
    std::vector<std::string> order;
};

}  // namespace gr
