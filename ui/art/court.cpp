/*
 * Draws a court card's picture as one bust painted twice, the second time turned by half a turn
 * about the frame's centre. drawCourtFigure picks the colours, clips to the rounded frame and sets
 * up the transform for each half. The helpers then paint in fixed design units, each layer over
 * the one before: attribute, robe, head, headwear. That order matters, since later layers hide the
 * loose ends of earlier ones. Corner suits, the middle line and the border are added in canvas
 * units.
 */
#include "ui/art/court.h"

#include <algorithm>

#include "ui/art/card_shapes.h"

namespace gr {

namespace {

// The helpers' coordinates are written for this box: x 31 is the axis of symmetry and y 52 the
// line where the two halves meet.
constexpr float kDesignW = 62, kDesignH = 52;  // one half of the figure, shoulders on the lower edge

struct Palette {
    Color robe, robeDark, accent, gold, goldDark, hair, skin, skinShade, ink, lip, background, frame;
};

// Fills every field, since the painters read them without checks. Only the hair depends on rank;
// the rest follows the black or red set.
Palette paletteFor(int rank, bool red) {
    Palette p;
    p.gold = Color::rgb(0xE8B53A);
    p.goldDark = Color::rgb(0x9C7414);
    p.skin = Color::rgb(0xF6D7B8);
    p.skinShade = Color::rgb(0xDDAF86);
    p.ink = Color::rgb(0x22222A);
    p.lip = Color::rgb(0xB86E5E);
    p.background = Color::rgb(0xFCF6E6);
    if (red) {
        p.robe = kCardRed;
        p.robeDark = Color::rgb(0x9E0A22);
        p.accent = Color::rgb(0x2B4FA8);
        p.frame = kCardRed;
    } else {
        p.robe = Color::rgb(0x1F2C4E);
        p.robeDark = Color::rgb(0x111318);
        p.accent = Color::rgb(0x2F8F6A);
        p.frame = Color::rgb(0x1F2C4E);
    }
    switch (rank) {
        case 11:
            p.hair = red ? Color::rgb(0x7A4B26) : Color::rgb(0x2A2623);
            break;
        case 12:
            p.hair = red ? Color::rgb(0xD9A441) : Color::rgb(0x4A2E1E);
            break;
        default:
            p.hair = red ? Color::rgb(0x8C7B6B) : Color::rgb(0xD6D6D6);
            break;
    }
    return p;
}

Path line(Vec2 a, Vec2 b) {
    Path p;
    p.moveTo(a).lineTo(b);
    return p;
}

void drawRobe(Canvas& c, const Palette& pal, CardSymbols suit) {
    Path robe;
    robe.moveTo({6, 52})
        .cubicTo({6, 40}, {12, 33}, {23, 31})
        .lineTo({39, 31})
        .cubicTo({50, 33}, {56, 40}, {56, 52})
        .close();
    // The robe darkens towards y 52, so both halves are darkest where they meet.
    c.fill(robe, Paint::linear({0, 31}, pal.robe, {0, 52}, pal.robeDark));
    Path trim;
    trim.moveTo({8, 50}).cubicTo({8.5f, 40}, {14, 35}, {23, 33.5f});
    // The right trim mirrors the left one about x 31, each x becoming 62 - x: 8 to 54, 14 to 48,
    // 23 to 39. Move both sides together.
    trim.moveTo({39, 33.5f}).cubicTo({48, 35}, {53.5f, 40}, {54, 50});
    c.stroke(trim, 1.6f, pal.gold);
    Path band;
    band.addRect({25, 31, 12, 21});
    c.fill(band, pal.accent);
    c.stroke(line({25, 31}, {25, 52}), 1.2f, pal.gold);
    c.stroke(line({37, 31}, {37, 52}), 1.2f, pal.gold);
    // The two studs leave room for the suit symbol between them: they end at 38.4 and begin again
    // at 45.6, while the symbol spans 38.95 to 45.45.
    for (float y : {37.0f, 47.0f}) c.fill(Path().addCircle({31, y}, 1.4f), pal.gold);
    c.fill(suitPath(suit, {31, 42.2f}, 6.5f), pal.gold);
    // Chevrons down the robe's sides.
    for (float x : {13.0f, 19.0f, 43.0f, 49.0f}) {
        Path chevron;
        chevron.moveTo({x - 2.5f, 44}).lineTo({x, 47}).lineTo({x + 2.5f, 44});
        c.stroke(chevron, 1.0f, pal.gold);
    }
    // Painted last so that it covers the top edges of the robe and the band at y 31.
    Path collar;
    collar.addEllipse({31, 31}, 10, 3.2f);
    c.fill(collar, pal.gold);
    c.stroke(collar, 0.7f, pal.goldDark);
}

// Paints from back to front: hair, neck, face, beard or fringe, then the features. It runs after
// drawRobe, so the neck and the queen's long hair lie over the collar.
void drawHead(Canvas& c, const Palette& pal, int rank) {
    // Hair behind the head.
    if (rank == 12) {
        Path hair;
        hair.moveTo({19.5f, 33})
            .cubicTo({17, 20}, {20, 9}, {31, 9})
            .cubicTo({42, 9}, {45, 20}, {42.5f, 33})
            .cubicTo({40, 34}, {36, 33}, {35, 30})
            .lineTo({27, 30})
            .cubicTo({26, 33}, {22, 34}, {19.5f, 33})
            .close();
        c.fill(hair, pal.hair);
    } else {
        // The hair is 9.5 wide on each side against 7.3 for the face, so a rim of it stays visible
        // once the face is painted.
        c.fill(Path().addEllipse({31, 18}, 9.5f, rank == 13 ? 9.5f : 8.5f), pal.hair);
    }
    // The neck runs up to y 24 behind the face, whose chin is at 28.5, so no gap can show between
    // them.
    c.fill(Path().addRect({27.5f, 24, 7, 7.5f}), pal.skinShade);
    Path face;
    face.addEllipse({31, 20}, 7.3f, 8.5f);
    c.fill(face, pal.skin);
    if (rank == 13) {
        Path beard;
        // Starts and ends at the sides of the face. Its upper edge dips to y 24.5 in the middle,
        // above the mouth at 25.6, so the mouth has to be painted later to show on the beard.
        beard.moveTo({23.8f, 19})
            .cubicTo({24, 27}, {27, 33}, {31, 34})
            .cubicTo({35, 33}, {38, 27}, {38.2f, 19})
            .cubicTo({37, 24}, {35, 24.5f}, {31, 24.5f})
            .cubicTo({27, 24.5f}, {25, 24}, {23.8f, 19})
            .close();
        c.fill(beard, pal.hair);
        Path moustache;
        moustache.moveTo({27.5f, 24.6f}).quadTo({31, 22.6f}, {34.5f, 24.6f});
        c.stroke(moustache, 1.3f, pal.hair);
    } else {
        Path fringe;
        // The queen's fringe dips to a parting at (31, 13.5); the other one is a single arc. Each
        // branch is one chained statement, so a second statement would need braces.
        if (rank == 12)
            fringe.moveTo({23.8f, 18})
                .cubicTo({25, 12}, {29, 12}, {31, 13.5f})
                .cubicTo({33, 12}, {37, 12}, {38.2f, 18})
                .cubicTo({38, 11}, {24, 11}, {23.8f, 18})
                .close();
        else
            fringe.moveTo({23.7f, 17})
                .cubicTo({27, 13.5f}, {34, 13.5f}, {38.3f, 17})
                .cubicTo({37, 10.5f}, {25, 10.5f}, {23.7f, 17})
                .close();
        c.fill(fringe, pal.hair);
    }
    // Features.
    c.fill(Path().addEllipse({28.3f, 19.6f}, 0.9f, 1.1f), pal.ink);
    c.fill(Path().addEllipse({33.7f, 19.6f}, 0.9f, 1.1f), pal.ink);
    c.stroke(line({26.8f, 17.4f}, {29.4f, 17.1f}), 0.6f, pal.ink);
    c.stroke(line({32.6f, 17.1f}, {35.2f, 17.4f}), 0.6f, pal.ink);
    Path nose;
    nose.moveTo({31, 20}).lineTo({30.2f, 23}).lineTo({31.4f, 23.2f});
    c.stroke(nose, 0.55f, pal.skinShade);
    Path mouth;
    mouth.moveTo({29.4f, 25.6f}).quadTo({31, 26.5f}, {32.6f, 25.6f});
    c.stroke(mouth, 0.8f, pal.lip);
}

void drawHeadwear(Canvas& c, const Palette& pal, int rank) {
    if (rank == 13) {
        Path crown;
        crown.addPolygon({{23.5f, 11},
                          {23.5f, 2.5f},
                          {27.2f, 6.5f},
                          {31, 0.8f},
                          {34.8f, 6.5f},
                          {38.5f, 2.5f},
                          {38.5f, 11}});
        c.fill(crown, Paint::linear({0, 1}, pal.gold, {0, 11}, pal.goldDark));
        c.stroke(crown, 0.5f, pal.goldDark);
        for (Vec2 tip : {Vec2{23.5f, 2.5f}, Vec2{31, 0.8f}, Vec2{38.5f, 2.5f}})
            c.fill(Path().addCircle(tip, 1.2f), pal.accent);
        // This band hides the crown's lower edge, and the jewel sits at its middle height, 9 + 1.1
        // = 10.1.
        c.fill(Path().addRect({23.5f, 9, 15, 2.2f}), pal.goldDark);
        c.fill(Path().addCircle({31, 10.1f}, 1.0f), pal.accent);
    } else if (rank == 12) {
        Path tiara;
        tiara.moveTo({24, 12.5f}).quadTo({31, 8.5f}, {38, 12.5f});
        c.stroke(tiara, 1.8f, pal.gold);
        for (Vec2 tip : {Vec2{27, 9.2f}, Vec2{31, 7.6f}, Vec2{35, 9.2f}}) {
            // Each prong runs 2.5 down from its tip, far enough to end within the thickness of the
            // curved tiara band.
            c.stroke(line(tip, {tip.x, tip.y + 2.5f}), 1.0f, pal.gold);
            c.fill(Path().addCircle(tip, 1.5f), pal.gold);
            c.fill(Path().addCircle(tip, 0.7f), pal.accent);
        }
    } else {
        Path feather;
        // The feather's root at (35, 9) lies inside the cap's ellipse, so the cap must be painted
        // after it. The thin second stroke draws a darker line along the feather's middle.
        feather.moveTo({35, 9}).cubicTo({39, 4}, {44, 2}, {49, 1.5f});
        c.stroke(feather, 2.2f, pal.gold);
        c.stroke(feather, 0.6f, pal.goldDark);
        Path cap;
        cap.addEllipse({30, 10.5f}, 10.5f, 4.2f);
        c.fill(cap, pal.accent);
        c.fill(Path().addRect({22, 11.5f, 17, 2.2f}), pal.gold);
    }
}

// What each figure holds beside it: a sceptre, a flower or a halberd.
void drawAttribute(Canvas& c, const Palette& pal, int rank) {
    if (rank == 13) {
        // Like the stem and the shaft below, this starts at y 52 within the robe's outline. As the
        // robe is painted afterwards, it hides the lower end.
        c.stroke(line({9, 52}, {13.5f, 31}), 2.0f, pal.gold);
        c.fill(Path().addCircle({13.8f, 29.5f}, 2.4f), pal.gold);
        c.stroke(Path().addCircle({13.8f, 29.5f}, 2.4f), 0.5f, pal.goldDark);
    } else if (rank == 12) {
        c.stroke(line({50, 52}, {47.5f, 34}), 1.1f, Color::rgb(0x2E7D4F));
        for (Vec2 d : {Vec2{0, -2}, Vec2{2, 0}, Vec2{0, 2}, Vec2{-2, 0}})
            c.fill(Path().addCircle({47.4f + d.x, 32 + d.y}, 1.7f), pal.accent);
        c.fill(Path().addCircle({47.4f, 32}, 1.2f), pal.gold);
    } else {
        c.stroke(line({53, 52}, {51, 22}), 1.4f, Color::rgb(0x6B4423));
        Path blade;
        blade.moveTo({51.3f, 24}).cubicTo({56, 22}, {57, 28}, {56, 31}).lineTo({51.6f, 28.5f}).close();
        c.fill(blade, Color::rgb(0xC3CBD4));
        c.stroke(blade, 0.5f, Color::rgb(0x6F7780));
        // The point spans y 19.4 to 22.6 and so covers the top of the shaft at 22.
        c.fill(suitPath(CardSymbols::Diamond, {51, 21}, 3.2f), Color::rgb(0xC3CBD4));
    }
}

}  // namespace

// The rank is not checked: it should be 11 to 13, since the helpers send other values down their
// last branch. A suit that is not red, None included, gets the black set.
void drawCourtFigure(Canvas& canvas, int rank, CardSymbols suit, Rect frame, std::optional<Color> cornerColour) {
    const bool red = isRedSuit(suit);
    const Palette pal = paletteFor(rank, red);
    const float radius = 3;
    Path framePath;
    framePath.addRoundRect(frame, radius);
    canvas.fill(framePath, pal.background);
    canvas.save();
    // Keeps the shoulders and corner suits within the rounded frame. It lasts until the final
    // restore, because the border stroke is centred on the frame's edge and would lose its outer
    // half.
    canvas.clipTo(framePath);
    // Fill the half-height; the shoulders may run past the frame's sides, where the clip cuts them.
    const float scale = std::min(frame.width / (kDesignW * 0.8f), frame.height / 2 / kDesignH * 0.97f);
    // A frame of 62 x 104 gives a scale of min(1.25, 0.97) = 0.97, limited by height. One of 40 x
    // 104 gives about 0.81, making the bust some 50 wide, so about 5 is cut from each side.
    for (int half = 0; half < 2; ++half) {
        canvas.save();
        canvas.translate(frame.x + frame.width / 2, frame.y + frame.height / 2);
        if (half == 1) canvas.rotate(3.14159265f);
        canvas.scale(scale, scale);
        // The transforms apply to a point in reverse order: the design's bottom centre (31, 52)
        // moves to the origin, is scaled, turned, and then placed at the frame's centre. Both
        // halves therefore meet exactly there.
        canvas.translate(-kDesignW / 2, -kDesignH);
        drawAttribute(canvas, pal, rank);
        drawRobe(canvas, pal, suit);
        drawHead(canvas, pal, rank);
        drawHeadwear(canvas, pal, rank);
        canvas.restore();
        // A fresh state without the design scale, so the corner suit keeps a size of 8 canvas
        // units whatever the frame's size.
        canvas.save();
        canvas.translate(frame.x + frame.width / 2, frame.y + frame.height / 2);
        if (half == 1) canvas.rotate(3.14159265f);
        // In a 62 x 104 frame this is (-25, -45) from the centre, near the top left. The half turn
        // puts the second one at the bottom right, upside down.
        canvas.fill(suitPath(suit, {-frame.width / 2 + 6, -frame.height / 2 + 7}, 8),
                    cornerColour.value_or(suitColor(suit)));
        canvas.restore();
    }
    // Drawn after both halves so that it covers the seam between them.
    canvas.stroke(
        line({frame.x, frame.y + frame.height / 2}, {frame.x + frame.width, frame.y + frame.height / 2}),
        0.8f, pal.gold);
    canvas.restore();
    canvas.stroke(framePath, 1.0f, pal.frame);
}

}  // namespace gr
