/*
 * Turns suits and ranks into vector paths in canvas units. suitPath places outlines designed in a
 * unit square through Unit. rankPath checks its text, measures the total width, then places each
 * glyph through Em from left to right. The suit outlines are closed shapes to be filled, while the
 * rank glyphs are centre lines that need a stroke. No state is kept between calls, and input that
 * is not supported gives an empty path.
 */
#include "ui/art/card_shapes.h"

#include <array>

namespace gr {

namespace {

// Suit outlines in a unit square centred on the origin, y down. Every closed piece turns the same way so
// the non-zero rule joins them.
struct Unit {
    // A point at half a unit lands on the edge of the square: with centre (10, 10) and size 8, (0,
    // -0.5) becomes (10, 6).
    Vec2 centre;
    float size;
    Vec2 operator()(float x, float y) const { return {centre.x + x * size, centre.y + y * size}; }
};

// Runs from the bottom tip up the left lobe, through the notch at (0, -0.3) and down the right
// lobe, which is clockwise on screen.
void heart(Path& p, const Unit& u) {
    p.moveTo(u(0, 0.47f))
        .cubicTo(u(-0.14f, 0.3f), u(-0.5f, 0.1f), u(-0.5f, -0.17f))
        .cubicTo(u(-0.5f, -0.42f), u(-0.3f, -0.5f), u(-0.2f, -0.5f))
        .cubicTo(u(-0.1f, -0.5f), u(-0.02f, -0.42f), u(0, -0.3f))
        .cubicTo(u(0.02f, -0.42f), u(0.1f, -0.5f), u(0.2f, -0.5f))
        .cubicTo(u(0.3f, -0.5f), u(0.5f, -0.42f), u(0.5f, -0.17f))
        .cubicTo(u(0.5f, 0.1f), u(0.14f, 0.3f), u(0, 0.47f))
        .close();
}

// The control points lie nearer the centre than the straight edges would, so the sides bow
// inwards. The width is 0.8 of the height.
void diamond(Path& p, const Unit& u) {
    p.moveTo(u(0, -0.5f))
        .quadTo(u(0.16f, -0.2f), u(0.4f, 0))
        .quadTo(u(0.16f, 0.2f), u(0, 0.5f))
        .quadTo(u(-0.16f, 0.2f), u(-0.4f, 0))
        .quadTo(u(-0.16f, -0.2f), u(0, -0.5f))
        .close();
}

// Blade and stem are one contour: the curve leaves the right lobe at (0.04, 0.26), runs round the
// foot and rejoins the left lobe at the mirrored point.
void spade(Path& p, const Unit& u) {
    p.moveTo(u(0, -0.5f))
        .cubicTo(u(0.12f, -0.3f), u(0.48f, -0.12f), u(0.48f, 0.12f))
        .cubicTo(u(0.48f, 0.34f), u(0.2f, 0.42f), u(0.04f, 0.26f))
        .quadTo(u(0.06f, 0.42f), u(0.2f, 0.5f))
        .lineTo(u(-0.2f, 0.5f))
        .quadTo(u(-0.06f, 0.42f), u(-0.04f, 0.26f))
        .cubicTo(u(-0.2f, 0.42f), u(-0.48f, 0.34f), u(-0.48f, 0.12f))
        .cubicTo(u(-0.48f, -0.12f), u(-0.12f, -0.3f), u(0, -0.5f))
        .close();
}

void club(Path& p, const Unit& u) {
    // addCircle takes a radius in canvas units and does not go through Unit, so it has to be
    // scaled by hand.
    const float r = 0.215f * u.size;
    // Circles run the same way as the stem below (clockwise on screen).
    p.addCircle(u(0, -0.26f), r).addCircle(u(-0.25f, 0.07f), r).addCircle(u(0.25f, 0.07f), r);
    // Fills the hole between the lobes: this centre is 0.28 from the upper lobe's centre and about
    // 0.255 from the other two, beyond their radius of 0.215.
    p.addCircle(u(0, 0.02f), 0.12f * u.size);
    p.moveTo(u(-0.05f, 0.05f))
        .lineTo(u(0.05f, 0.05f))
        .quadTo(u(0.06f, 0.4f), u(0.2f, 0.5f))
        .lineTo(u(-0.2f, 0.5f))
        .quadTo(u(-0.06f, 0.4f), u(-0.05f, 0.05f))
        .close();
}

// Rank strokes in an em box of height 1, x from 0 to the glyph's width.
struct Em {
    // x and y scale separately so that a glyph can be narrowed without losing height. Ellipse
    // radii must be scaled the same way, each by its own axis.
    float left, top, sx, sy;
    Vec2 operator()(float x, float y) const { return {left + x * sx, top + y * sy}; }
    void ellipse(Path& p, float x, float y, float rx, float ry) const {
        p.addEllipse((*this)(x, y), rx * sx, ry * sy);
    }
};

// Advance widths in em units. They have to follow the extents drawn in glyph, because rankPath
// centres the text by these numbers alone.
float glyphWidth(char c) {
    switch (c) {
        case 'A':
            return 0.66f;
        case 'J':
            return 0.5f;
        case 'Q':
            return 0.7f;
        case 'K':
            return 0.6f;
        case '1':
            return 0.26f;
        case '0':
            return 0.5f;
        default:
            return 0.58f;
    }
}

void glyph(Path& p, char c, const Em& e) {
    switch (c) {
        case 'A':
            p.moveTo(e(0, 1)).lineTo(e(0.33f, 0)).lineTo(e(0.66f, 1));
            // The bar stops just short of the legs' centre lines, about 0.11 and 0.55 at this
            // height; the thickness of the stroke closes the gap.
            p.moveTo(e(0.13f, 0.66f)).lineTo(e(0.53f, 0.66f));
            break;
        case '2':
            p.moveTo(e(0.03f, 0.25f))
                .cubicTo(e(0.06f, 0.0f), e(0.54f, -0.04f), e(0.55f, 0.26f))
                .cubicTo(e(0.56f, 0.5f), e(0.18f, 0.64f), e(0.02f, 1.0f))
                .lineTo(e(0.58f, 1.0f));
            break;
        case '3':
            p.moveTo(e(0.04f, 0.1f))
                .cubicTo(e(0.2f, -0.04f), e(0.54f, -0.02f), e(0.53f, 0.23f))
                .cubicTo(e(0.52f, 0.42f), e(0.32f, 0.46f), e(0.2f, 0.46f));
            p.moveTo(e(0.2f, 0.46f))
                .cubicTo(e(0.4f, 0.46f), e(0.58f, 0.54f), e(0.57f, 0.74f))
                .cubicTo(e(0.56f, 1.03f), e(0.16f, 1.05f), e(0.02f, 0.88f));
            break;
        case '4':
            // One unbroken stroke: up the stem, down the diagonal, then right along the bar and
            // across the stem.
            p.moveTo(e(0.42f, 1.0f)).lineTo(e(0.42f, 0)).lineTo(e(0.0f, 0.7f)).lineTo(e(0.6f, 0.7f));
            break;
        case '5':
            p.moveTo(e(0.52f, 0))
                .lineTo(e(0.1f, 0))
                .lineTo(e(0.06f, 0.44f))
                .cubicTo(e(0.22f, 0.34f), e(0.58f, 0.34f), e(0.57f, 0.68f))
                .cubicTo(e(0.56f, 1.03f), e(0.16f, 1.05f), e(0.02f, 0.9f));
            break;
        case '6':
            // The tail ends at x 0.03, the left edge of the bowl (0.3 - 0.27), so the two strokes
            // join. The 9 does the same on its right edge at 0.55.
            p.moveTo(e(0.5f, 0.03f)).cubicTo(e(0.2f, 0.0f), e(0.03f, 0.3f), e(0.03f, 0.66f));
            e.ellipse(p, 0.3f, 0.69f, 0.27f, 0.3f);
            break;
        case '7':
            p.moveTo(e(0.02f, 0)).lineTo(e(0.57f, 0)).lineTo(e(0.2f, 1.0f));
            break;
        case '8':
            e.ellipse(p, 0.29f, 0.24f, 0.22f, 0.23f);
            e.ellipse(p, 0.29f, 0.72f, 0.27f, 0.27f);
            break;
        case '9':
            e.ellipse(p, 0.28f, 0.31f, 0.27f, 0.3f);
            p.moveTo(e(0.55f, 0.34f)).cubicTo(e(0.55f, 0.7f), e(0.38f, 0.97f), e(0.08f, 0.97f));
            break;
        case '1':
            p.moveTo(e(0.0f, 0.16f)).lineTo(e(0.18f, 0)).lineTo(e(0.18f, 1));
            break;
        case '0':
            e.ellipse(p, 0.25f, 0.5f, 0.23f, 0.49f);
            break;
        case 'J':
            p.moveTo(e(0.16f, 0)).lineTo(e(0.48f, 0));
            p.moveTo(e(0.4f, 0))
                .lineTo(e(0.4f, 0.7f))
                .cubicTo(e(0.4f, 1.03f), e(0.04f, 1.04f), e(0.0f, 0.76f));
            break;
        case 'Q':
            e.ellipse(p, 0.34f, 0.48f, 0.33f, 0.49f);
            p.moveTo(e(0.4f, 0.74f)).lineTo(e(0.7f, 1.04f));
            break;
        case 'K':
            p.moveTo(e(0.04f, 0)).lineTo(e(0.04f, 1));
            p.moveTo(e(0.58f, 0)).lineTo(e(0.06f, 0.62f));
            // The lower leg starts on the arm, which passes through about (0.23, 0.42).
            p.moveTo(e(0.23f, 0.42f)).lineTo(e(0.6f, 1));
            break;
        default:
            break;
    }
}

}  // namespace

Path suitPath(CardSymbols suit, Vec2 centre, float size) {
    Path p;
    const Unit u{centre, size};
    switch (suit) {
        case CardSymbols::Heart:
            heart(p, u);
            break;
        case CardSymbols::Diamond:
            diamond(p, u);
            break;
        case CardSymbols::Spade:
            spade(p, u);
            break;
        case CardSymbols::Club:
            club(p, u);
            break;
        case CardSymbols::None:
            break;
    }
    return p;
}

float rankStrokeWidth(float height) {
    return height * 0.16f;
}

Path rankPath(std::string_view text, float centreX, float top, float height) {
    Path p;
    if (text.empty() || text.size() > 2) return p;
    // "10" is the only text of two characters let through. The next test also refuses a lone "1"
    // or "0", though glyph can draw both.
    if (text != "10" && text.size() != 1) return p;
    if (text.size() == 1 && std::string_view("A23456789JQK").find(text[0]) == std::string_view::npos)
        return p;
    // Two-figure ranks are drawn narrower so "10" fits the same corner as "A".
    const float squeeze = text.size() == 2 ? 0.8f : 1.0f;
    const float gap = 0.14f;
    // Starts one gap below zero because the loop adds a gap after every glyph, including the last.
    // For "10" the sum is -0.14 + 0.40 + 0.64 = 0.90 em; at height 20 that is 0.90 x 16 = 14.4
    // units, so drawing starts 7.2 left of centreX.
    float total = -gap;
    for (char c : text) total += glyphWidth(c) + gap;
    const float sx = squeeze * height;
    float x = centreX - total / 2 * sx;
    for (char c : text) {
        glyph(p, c, Em{x, top, sx, height});
        x += (glyphWidth(c) + gap) * sx;
    }
    return p;
}

std::string_view rankLetter(int rank) {
    static constexpr std::array<std::string_view, 13> kLetters = {"A", "2", "3",  "4", "5", "6", "7",
                                                                  "8", "9", "10", "J", "Q", "K"};
    // The range test must come before the index, as rank 0 would turn into a huge unsigned value.
    // The views point at string literals, so they stay valid after the return.
    return rank >= 1 && rank <= 13 ? kLetters[static_cast<std::size_t>(rank - 1)] : std::string_view{};
}

}  // namespace gr
