// The court figures of the jack, queen and king: a double-headed bust in a frame, in a black set (navy and
// black robes, for clubs and spades) and a red set (for diamonds and hearts). The black set uses no red at
// all, so a club or spade never shows the red suit colour.
#pragma once

#include <optional>

#include "cards/game_consts.h"
#include "ui/art/raster.h"

namespace gr {

// Draws the figure of rank 11, 12 or 13 filling `frame` (canvas units), with the card's suit in the
// frame's corners, in `cornerColour` when given (the four-colour deck) or the suit's own colour.
void drawCourtFigure(Canvas& canvas, int rank, CardSymbols suit, Rect frame,
                     std::optional<Color> cornerColour = std::nullopt);

// The card colours: the red of diamonds and hearts and the near-black of clubs and spades.
inline constexpr Color kCardRed{252 / 255.0f, 13 / 255.0f, 36 / 255.0f, 1};
inline constexpr Color kCardBlack{0.08f, 0.08f, 0.1f, 1};
inline bool isRedSuit(CardSymbols suit) {
    return suit == CardSymbols::Diamond || suit == CardSymbols::Heart;
}
inline Color suitColor(CardSymbols suit) {
    return isRedSuit(suit) ? kCardRed : kCardBlack;
}
// The four-colour deck: clubs green, diamonds blue, spades black, hearts red.
inline constexpr Color kCardGreen{0.05f, 0.52f, 0.2f, 1};
inline constexpr Color kCardBlue{0.1f, 0.33f, 0.85f, 1};
inline Color fourColourSuitColor(CardSymbols suit) {
    switch (suit) {
        case CardSymbols::Club:
            return kCardGreen;
        case CardSymbols::Diamond:
            return kCardBlue;
        case CardSymbols::Heart:
            return kCardRed;
        default:
            return kCardBlack;
    }
}

}  // namespace gr
