/*
 * Draws the card pictures and the small symbols that go with them as vector shapes. A maker
 * creates an image, scales its canvas by kArtScale, paints in card units and returns the pixels;
 * no state is kept between calls. The outline, body and index helpers are shared, so pictures
 * meant to lie over one another have the same edge. The glow differs in that it is larger than a
 * card and has its alpha edited pixel by pixel after painting.
 */
#include "ui/art/card_art.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/art/card_shapes.h"
#include "ui/art/court.h"
#include "ui/art/raster.h"

namespace gr {

namespace {

// Inset by half a unit so that the 1-unit outline, which straddles this edge, is not cut off by
// the image border.
constexpr Rect kCardRect{0.5f, 0.5f, kCardWidth - 1, kCardHeight - 1};
constexpr Rect kCourtFrame{22, 9, 56, 122};
constexpr float kPi = 3.14159265f;

// The extra margin is in card units and is added on every side, hence twice per dimension.
Image cardImage(float extra = 0) {
    return makeImage(static_cast<int>((kCardWidth + 2 * extra) * kArtScale),
                     static_cast<int>((kCardHeight + 2 * extra) * kArtScale));
}

Path cardOutline() {
    return Path().addRoundRect(kCardRect, kCardCorner);
}

void drawCardBody(Canvas& c) {
    const Path outline = cardOutline();
    c.fill(outline, Paint::linear({0, 0}, Color::rgb(0xFFFFFF), {0, kCardHeight}, Color::rgb(0xF3F0E8)));
    c.stroke(outline, 1.0f, Color::rgb(0xA8A8A8));
}

// The rank letter over the small suit symbol, at the top-left corner (and, turned, at the bottom-right);
// the large index is about 1.6 times the size, still clear of the centre symbol.
void drawIndex(Canvas& c, CardSymbols suit, int rank, CardFaceStyle style) {
    const Color colour = style.fourColour ? fourColourSuitColor(suit) : suitColor(suit);
    const float height = style.largeIndex ? 24 : 15;
    const float centreX = style.largeIndex ? 14 : 12;
    const float top = style.largeIndex ? 5 : 7;
    const Vec2 suitCentre = style.largeIndex ? Vec2{14, 45} : Vec2{12, 32};
    const float suitSize = style.largeIndex ? 18 : 11;
    // The second pass moves the origin to the far corner and turns by half a circle, so a point
    // (12, 32) lands 12 units from the right edge and 32 from the bottom. Save and restore keep
    // that turn from leaking into the caller's drawing.
    for (int turn = 0; turn < 2; ++turn) {
        c.save();
        if (turn == 1) {
            c.translate(kCardWidth, kCardHeight);
            c.rotate(kPi);
        }
        c.stroke(rankPath(rankLetter(rank), centreX, top, height), rankStrokeWidth(height), colour);
        c.fill(suitPath(suit, suitCentre, suitSize), colour);
        c.restore();
    }
}

}  // namespace

// The four combinations give four different prefixes. The views point at string literals, so they
// stay valid for callers to keep.
std::string_view cardFacePrefix(CardFaceStyle style) {
    if (style.largeIndex) return style.fourColour ? "cardL4/" : "cardL/";
    return style.fourColour ? "card4/" : "card/";
}

// Ranks run from 1, the ace, to 13; 11 and above get a court figure. A rank outside that range or
// no suit gives an empty image.
Image makeCardFace(CardSymbols suit, int rank, CardFaceStyle style) {
    if (rank < 1 || rank > 13 || suit == CardSymbols::None) return {};
    Image image = cardImage();
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    drawCardBody(c);
    const Color colour = style.fourColour ? fourColourSuitColor(suit) : suitColor(suit);
    if (rank >= 11) {
        // The large index takes both corners: the figure's frame narrows between them.
        Rect frame = kCourtFrame;
        // The width drops from 56 to 44, leaving x 28 to 72 for the figure.
        if (style.largeIndex) frame = {28, 10, 44, 120};
        // The suit colour is handed over for four-colour cards only; otherwise nullopt leaves the
        // choice to drawCourtFigure.
        drawCourtFigure(c, rank, suit, frame, style.fourColour ? std::optional<Color>(colour) : std::nullopt);
    } else {
        // The ace's symbol is larger than the others, and both shrink under a large index, for
        // instance the ace from 56 to 48.
        const float size = style.largeIndex ? (rank == 1 ? 48 : 40) : (rank == 1 ? 56 : 46);
        const Vec2 centre = style.largeIndex ? Vec2{51, 72} : Vec2{54, 74};
        c.fill(suitPath(suit, centre, size), colour);
        if (rank == 1) c.stroke(suitPath(suit, centre, size), 0.8f, Color::rgb(0x303030));
    }
    // Comes last so that the indices lie on top of the figure or symbol.
    drawIndex(c, suit, rank, style);
    return image;
}

Image makeCardBack() {
    Image image = cardImage();
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    drawCardBody(c);
    const Rect inner{6, 6, kCardWidth - 12, kCardHeight - 12};
    const Path innerPath = Path().addRoundRect(inner, 4.5f);
    c.fill(innerPath, Paint::linear({0, inner.y}, Color::rgb(0x2A5BC0), {0, inner.y + inner.height},
                                    Color::rgb(0x17357F)));
    c.save();
    // Lattice lines and dots run past the panel on purpose; the clip trims them to its rounded
    // shape and leaves the white border alone.
    c.clipTo(innerPath);
    // A diagonal lattice with a dot in every cell.
    Path lattice;
    // A line moves right by a full card height on its way across, so the lines must start that far
    // to the left: the one at -kCardHeight just reaches x = 0 at the opposite edge.
    for (float t = -kCardHeight; t < kCardWidth + kCardHeight; t += 8) {
        lattice.moveTo({t, 0}).lineTo({t + kCardHeight, kCardHeight});
        lattice.moveTo({t, kCardHeight}).lineTo({t + kCardHeight, 0});
    }
    c.stroke(lattice, 0.9f, Color{0.75f, 0.85f, 1.0f, 0.35f});
    Path dots;
    // Every other row is shifted by half a step: y = 2 gives 2 / 8 = 0 and starts at x 0, y = 10
    // gives 1 and starts at x 4, y = 18 gives 2 and starts at 0 again.
    for (float y = 2; y < kCardHeight; y += 8)
        for (float x = (static_cast<int>(y) / 8 % 2) ? 4.0f : 0.0f; x < kCardWidth + 4; x += 8)
            dots.addCircle({x, y + 2}, 0.9f);
    c.fill(dots, Color{1, 1, 1, 0.35f});
    c.restore();
    c.stroke(Path().addRoundRect({9, 9, kCardWidth - 18, kCardHeight - 18}, 3), 1.0f, Color{1, 1, 1, 0.8f});
    // Emblem: a ring holding the four suits.
    const Vec2 centre{kCardWidth / 2, kCardHeight / 2};
    c.fill(Path().addCircle(centre, 19), Color::rgb(0x17357F));
    c.stroke(Path().addCircle(centre, 19), 1.6f, Color::rgb(0xE8C468));
    c.stroke(Path().addCircle(centre, 15.5f), 0.7f, Color{1, 1, 1, 0.7f});
    const CardSymbols suits[4] = {CardSymbols::Spade, CardSymbols::Heart, CardSymbols::Club,
                                  CardSymbols::Diamond};
    // Paired with suits by index: spade above, heart right, club below, diamond left.
    const Vec2 offsets[4] = {{0, -7}, {7, 0}, {0, 7}, {-7, 0}};
    for (int i = 0; i < 4; ++i) c.fill(suitPath(suits[i], centre + offsets[i], 8.5f), Color::rgb(0xF3E7C4));
    return image;
}

Image makeBlankCard() {
    Image image = cardImage();
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    drawCardBody(c);
    return image;
}

Image makeCardEdge() {
    Image image = makeImage(6 * kArtScale, static_cast<int>(kCardHeight) * kArtScale);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    const Path edge = Path().addRoundRect({0.5f, 0.5f, 5, kCardHeight - 1}, 2.5f);
    c.fill(edge, Paint::linear({0, 0}, Color::rgb(0xE9E6DE), {6, 0}, Color::rgb(0xBDB9AF)));
    c.stroke(edge, 0.6f, Color::rgb(0x8E8E8E));
    return image;
}

// Uses the same outline as the card body but without a stroke, so it is the card's plain
// silhouette in opaque white.
Image makeCardMask() {
    Image image = cardImage();
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    c.fill(cardOutline(), Color::white());
    return image;
}

Image makeCardTint() {
    Image image = cardImage();
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    c.fill(cardOutline(), Color{1, 1, 1, 0.45f});
    c.stroke(Path().addRoundRect({2, 2, kCardWidth - 4, kCardHeight - 4}, kCardCorner - 1), 3,
             Color{1, 1, 1, 0.9f});
    return image;
}

Image makeCardGlow() {
    Image image = cardImage(kGlowMargin);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    // Moves the origin to the card's corner inside the larger image, so the shapes below use
    // ordinary card coordinates.
    c.translate(kGlowMargin, kGlowMargin);
    const Path halo = Path().addRoundRect({-4, -4, kCardWidth + 8, kCardHeight + 8}, kCardCorner + 4);
    c.fill(halo, Color{1.0f, 0.86f, 0.35f, 1});
    // The blur must come before the cut-out; done afterwards it would smear the ring back over the
    // card's face.
    blur(image, static_cast<int>(3 * kArtScale));
    // Only a ring: the glow is also drawn over the card it marks (a hint, the stock), which must stay
    // readable. The ring reaches a little over the card's edge so it reads as the card's own outline.
    const float inset = 3;
    const Path inside = Path().addRoundRect({inset, inset, kCardWidth - 2 * inset, kCardHeight - 2 * inset},
                                            std::max(0.0f, kCardCorner - inset));
    const std::vector<float> cut = c.coverage(inside);
    for (std::size_t i = 0; i < cut.size(); ++i) {
        std::uint8_t& alpha = image.rgba[i * 4 + 3];
        // Fades alpha by how much of the pixel lies inside: 200 at coverage 0.25 becomes 150, full
        // coverage gives 0. Adding 0.5 rounds to nearest, since the cast truncates.
        alpha = static_cast<std::uint8_t>(static_cast<float>(alpha) * (1.0f - cut[i]) + 0.5f);
    }
    return image;
}

Image makePointsBadge() {
    Image image = makeImage(28 * kArtScale, 28 * kArtScale);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    const Path disc = Path().addCircle({14, 14}, 12.5f);
    c.fill(disc, Paint::linear({0, 2}, Color::rgb(0x3B3F4A), {0, 26}, Color::rgb(0x16181D)));
    c.stroke(disc, 1.8f, Color::rgb(0xE8B53A));
    return image;
}

Image makeSuitSymbol(CardSymbols suit, float units) {
    const int px = static_cast<int>(units * kArtScale);
    Image image = makeImage(px, px);
    // Unlike makeCardFace, this returns an undrawn image of the requested size, not an empty one.
    if (suit == CardSymbols::None) return image;
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    // The symbol fills 96% of the square, so at 50 units it is 48 and has 1 unit free on each
    // side.
    c.fill(suitPath(suit, {units / 2, units / 2}, units * 0.96f), suitColor(suit));
    return image;
}

// The image has the size of the normal court frame without the card around it. Red draws the heart
// figure, otherwise the spade; ranks other than 11 to 13 leave the image undrawn.
Image makeCourtFigure(int rank, bool red) {
    Image image = makeImage(static_cast<int>(kCourtFrame.width) * kArtScale,
                            static_cast<int>(kCourtFrame.height) * kArtScale);
    if (rank < 11 || rank > 13) return image;
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    drawCourtFigure(c, rank, red ? CardSymbols::Heart : CardSymbols::Spade,
                    {0.5f, 0.5f, kCourtFrame.width - 1, kCourtFrame.height - 1});
    return image;
}

}  // namespace gr
