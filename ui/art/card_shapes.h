// The shapes the card faces are built from: the four suit symbols and the rank letters "A", "2".."10",
// "J", "Q", "K", drawn as vector outlines and strokes so the cards need no font.
#pragma once

#include <string_view>

#include "cards/game_consts.h"
#include "ui/art/raster.h"

namespace gr {

// The suit symbol filling the square of side `size` centred on `centre`.
Path suitPath(CardSymbols suit, Vec2 centre, float size);

// The rank letter as strokes: `text` is one of "A", "2".."10", "J", "Q", "K" (anything else draws nothing).
// The letter's cap height is `height` and it is centred horizontally on `centreX` with its top at `top`.
// The returned path is to be stroked with rankStrokeWidth(height).
Path rankPath(std::string_view text, float centreX, float top, float height);
float rankStrokeWidth(float height);

// "A", "2".."10", "J", "Q", "K" for rank 1..13; "" otherwise.
std::string_view rankLetter(int rank);

}  // namespace gr
