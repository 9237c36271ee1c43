// The card pictures: the 52 faces, the back, the blank card, the edge seen mid-turn, the tint overlay and
// silhouette, the glow and the points badge. A card is 100 x 140 canvas units, drawn at kArtScale pixels
// a unit so it stays crisp on high-density screens.
#pragma once

#include <string_view>

#include "cards/game_consts.h"
#include "platform/picture.h"

namespace gr {

inline constexpr int kArtScale = 2;
inline constexpr float kCardWidth = 100, kCardHeight = 140, kCardCorner = 7;
inline constexpr float kGlowMargin = 12;

// How a face is drawn: the four-colour deck (clubs green, diamonds blue, spades black, hearts red) and
// the large corner index (a bigger rank letter and suit, readable on a small screen).
struct CardFaceStyle {
    bool fourColour = false;
    bool largeIndex = false;
};
// The picture-name prefix of the faces of a style: "card/" (the plain deck), "card4/", "cardL/", "cardL4/".
// The rest of the name is the same in every style (a face name such as "D12" or a card code).
std::string_view cardFacePrefix(CardFaceStyle style);

// Face of the card of that suit and rank (1 ace .. 13 king); an empty image for anything else.
Image makeCardFace(CardSymbols suit, int rank, CardFaceStyle style = {});
Image makeCardBack();
Image makeBlankCard();
Image makeCardEdge();     // the narrow strip shown while a card is turned edge-on
Image makeCardMask();     // opaque white card outline, for the renderer to tint
Image makeCardTint();     // half-transparent white card outline: the highlight overlay, tinted by colour
Image makeCardGlow();     // a soft golden ring round the card, kGlowMargin units wider on every side, clear
                          // inside
Image makePointsBadge();  // the round badge behind a card's points text

// The suit symbol alone on a transparent square of `units` canvas units, in the suit's colour.
Image makeSuitSymbol(CardSymbols suit, float units);
// The court figure alone (rank 11..13) in the black or red set, at the size it has on a card.
Image makeCourtFigure(int rank, bool red);

}  // namespace gr
