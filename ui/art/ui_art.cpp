/*
 * Draws the interface pictures from vector paths: buttons, panels, bars, dialog and toast
 * backgrounds, felts and icons. Most makers work in canvas units: unitImage makes a pixel buffer
 * kArtScale times as large, and scaling the Canvas by the same factor lets coordinates stay in
 * units. The shade and the felt have fixed pixel sizes instead. Shapes are painted back to front,
 * so the order of the fill and stroke calls decides what covers what. No state is kept between
 * calls: the same arguments give the same picture, returned by value.
 */
#include "ui/art/ui_art.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/art/card_art.h"
#include "ui/art/raster.h"

namespace gr {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kIcon = 64;

// Colours are 0xRRGGBB. top and bottom end the face's gradient; edge paints the raised side and,
// darkened by a fifth, the outline.
struct ButtonColour {
    std::string_view name;
    unsigned top, bottom, edge;
};
// isButtonColour and makeButton both search this table, so a new row is accepted by both at once;
// the array size must grow with it.
constexpr std::array<ButtonColour, 7> kButtonColours = {{
    {"green", 0x6CCB4A, 0x2F8F2A, 0x1F5E1C},
    {"blue", 0x56A8F0, 0x1F62C4, 0x153F80},
    {"red", 0xF0625A, 0xC02A2A, 0x7E1717},
    {"orange", 0xFFB347, 0xE5771E, 0x9A4A0E},
    {"yellow", 0xFFE066, 0xE8B81E, 0x9C7A0C},
    {"purple", 0xB07CE8, 0x7040B8, 0x482776},
    {"grey", 0xC4C9CF, 0x868D96, 0x51575E},
}};

// Linear blend: t = 0 gives a and t = 1 gives b. t is not clamped here, so callers keep it within
// 0..1.
Color mix(Color a, Color b, float t) {
    return a * (1 - t) + b * t;
}

// Takes units and cuts the scaled size down to whole pixels. The caller must still scale its
// Canvas by kArtScale, or its coordinates would be read as pixels.
Image unitImage(float w, float h) {
    return makeImage(static_cast<int>(w * kArtScale), static_cast<int>(h * kArtScale));
}

Path line(Vec2 a, Vec2 b) {
    return Path().moveTo(a).lineTo(b);
}

const Color kIconInk = Color::rgb(0xFFFFFF);

// The gradient runs from y 3 to 61, the disc's top and bottom (32 - 29 and 32 + 29). With half the
// border added the radius is 30.25, so the disc stays inside the 64-unit icon.
void roundBase(Canvas& c, unsigned top, unsigned bottom) {
    const Path disc = Path().addCircle({32, 32}, 29);
    c.fill(disc, Paint::linear({0, 3}, Color::rgb(top), {0, 61}, Color::rgb(bottom)));
    c.stroke(disc, 2.5f, Color{1, 1, 1, 0.85f});
}

void speaker(Canvas& c) {
    c.fill(Path().addPolygon({{14, 26}, {22, 26}, {32, 17}, {32, 47}, {22, 38}, {14, 38}}), kIconInk);
}

// The stems stand at x 27.5 and 47.5, half a unit inside the right ends of the heads (22 + 6 and
// 42 + 6), so no gap opens between them. The second beam runs 5 units below the first.
void note(Canvas& c) {
    c.fill(Path().addEllipse({22, 44}, 6, 4.5f), kIconInk);
    c.fill(Path().addEllipse({42, 40}, 6, 4.5f), kIconInk);
    c.stroke(Path().moveTo({27.5f, 44}).lineTo({27.5f, 18}).lineTo({47.5f, 14}).lineTo({47.5f, 40}), 3.2f,
             kIconInk);
    c.stroke(line({27.5f, 23}, {47.5f, 19}), 4, kIconInk);
}

// The red line is 7 wide and the white one over it 3.5, which leaves 1.75 units of red on each
// side to set the slash off from a white glyph. Call it after the glyph is drawn.
void slash(Canvas& c) {
    c.stroke(line({16, 16}, {48, 48}), 7, Color::rgb(0xB3261E));
    c.stroke(line({16, 16}, {48, 48}), 3.5f, kIconInk);
}

}  // namespace

// The match is exact and case-sensitive: "Green" is not found.
bool isButtonColour(std::string_view colour) {
    return std::any_of(kButtonColours.begin(), kButtonColours.end(),
                       [&](const ButtonColour& b) { return b.name == colour; });
}

Image makeButton(std::string_view colour, bool pressed) {
    const auto* found = std::find_if(kButtonColours.begin(), kButtonColours.end(),
                                     [&](const ButtonColour& b) { return b.name == colour; });
    // An unknown colour gives an empty Image, not a fallback colour.
    if (found == kButtonColours.end()) return {};
    // The 72 units of height are a 1-unit margin, a 64-unit face, 6 units of visible edge and
    // another 1-unit margin.
    const float w = 220, h = 72, r = 22, depth = 6;
    Image image = unitImage(w, h);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    const Color top = Color::rgb(found->top), bottom = Color::rgb(found->bottom),
                edge = Color::rgb(found->edge);
    // The raised edge under the face; pressed, the face sinks onto it.
    const float sink = pressed ? depth - 1.5f : 0;
    // Painted before the face, which covers all but a strip of it. The edge spans y 7 to 71; the
    // face at rest spans 1 to 65 and leaves 6 units showing, while pressed it spans 5.5 to 69.5
    // and leaves 1.5.
    c.fill(Path().addRoundRect({1, depth + 1, w - 2, h - depth - 2}, r), edge);
    const Rect face{1, 1 + sink, w - 2, h - depth - 2};
    const Path facePath = Path().addRoundRect(face, r);
    const float dim = pressed ? 0.85f : 1.0f;
    // The gradient is anchored to face.y, so the shading moves down with a pressed face instead of
    // sliding across it.
    c.fill(facePath, Paint::linear({0, face.y}, top * dim, {0, face.y + face.height}, bottom * dim));
    c.save();
    c.clipTo(facePath);
    // The gloss lies on the upper part of the face, 64 * 0.42 = about 27 units high, and is weaker
    // when pressed.
    c.fill(Path().addRoundRect({8, face.y + 3, w - 16, face.height * 0.42f}, r - 6),
           Paint::linear({0, face.y}, Color{1, 1, 1, pressed ? 0.2f : 0.38f},
                         {0, face.y + face.height * 0.45f}, Color{1, 1, 1, 0.04f}));
    // The clip is dropped before the outline is drawn; the stroke straddles the face's border and
    // would otherwise lose its outer half.
    c.restore();
    c.stroke(facePath, 1.5f, mix(edge, Color::black(), 0.2f));
    return image;
}

Image makePanel() {
    const float w = 480, h = 320;
    Image image = unitImage(w, h);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    // The 2-unit inset leaves room for the outer half (1.25 units) of the border stroke, which
    // would be cut off at the picture's edge.
    const Path body = Path().addRoundRect({2, 2, w - 4, h - 4}, 24);
    c.fill(body, Paint::linear({0, 0}, Color{0.13f, 0.17f, 0.24f, 0.94f}, {0, h},
                               Color{0.07f, 0.09f, 0.13f, 0.94f}));
    c.stroke(body, 2.5f, Color{0.75f, 0.82f, 0.92f, 0.6f});
    c.stroke(Path().addRoundRect({8, 8, w - 16, h - 16}, 19), 1, Color{1, 1, 1, 0.12f});
    return image;
}

Image makeWindowPanel() {
    const float w = 480, h = 320;
    Image image = unitImage(w, h);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    // Opaque, so the page behind never shows through the window's text.
    const Path body = Path().addRoundRect({2, 2, w - 4, h - 4}, 24);
    c.fill(body, Paint::linear({0, 0}, Color::rgb(0x27344A), {0, h}, Color::rgb(0x141B27)));
    c.stroke(body, 3, Color::rgb(0xB8C6DA));
    c.stroke(Path().addRoundRect({9, 9, w - 18, h - 18}, 18), 1.2f, Color::rgb(0x3E4D66));
    return image;
}

Image makeBarTrack() {
    const float w = 200, h = 16;
    Image image = unitImage(w, h);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    // The radius is half the pill's own height, (16 - 2) / 2 = 7, which makes the ends half
    // circles.
    const Path pill = Path().addRoundRect({1, 1, w - 2, h - 2}, (h - 2) / 2);
    c.fill(pill, Color{0.04f, 0.06f, 0.08f, 0.75f});
    c.stroke(pill, 1.5f, Color{1, 1, 1, 0.55f});
    return image;
}

Image makeBarFill() {
    const float w = 200, h = 16;
    Image image = unitImage(w, h);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    // There is no border to leave room for, so the pill reaches the picture's edges, with a radius
    // of 16 / 2 = 8.
    const Path pill = Path().addRoundRect({0, 0, w, h}, h / 2);
    c.fill(pill, Paint::linear({0, 0}, Color::rgb(0xFFE27A), {0, h}, Color::rgb(0xE09A12)));
    c.fill(Path().addRoundRect({4, 2, w - 8, h * 0.35f}, h * 0.17f), Color{1, 1, 1, 0.35f});
    return image;
}

Image makeDialogBackground() {
    const float w = 640, h = 380;
    // The extra 24 units each way hold the shadow: the body ends up 12 units from the left and 10
    // from the top, leaving 14 below it.
    Image image = unitImage(w + 24, h + 24);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    // A soft shadow from rings of growing strength toward the body (a blur of a picture this big would
    // cost more than all the cards together); the opaque body covers the rest.
    for (int i = 0; i < 4; ++i) {
        // The rings grow by 10, 7.5, 5 and 2.5 units with alpha 0.06, 0.14, 0.22 and 0.30. The
        // step of 2.5 is just under the stroke width of 2.6, so no gaps show between them.
        const float grow = 10 - static_cast<float>(i) * 2.5f;
        c.stroke(Path().addRoundRect({12 - grow, 18 - grow, w + 2 * grow, h + 2 * grow}, 28 + grow), 2.6f,
                 Color{0, 0, 0, 0.06f + 0.08f * static_cast<float>(i)});
    }
    c.fill(Path().addRoundRect({12, 18, w, h}, 28), Color{0, 0, 0, 0.45f});
    // From here on the origin is the body's own corner. The shadow was placed at y 18 and the body
    // lands at y 10, so 8 units of shadow show beneath it; moving this call above the shadow would
    // shift both.
    c.translate(12, 10);
    const Path body = Path().addRoundRect({0, 0, w, h}, 28);
    c.fill(body, Paint::linear({0, 0}, Color::rgb(0xFFF8E7), {0, h}, Color::rgb(0xF1E2C0)));
    c.save();
    // Gives the square-cornered header band the body's rounded top corners.
    c.clipTo(body);
    c.fill(Path().addRect({0, 0, w, 64}),
           Paint::linear({0, 0}, Color::rgb(0x3E7BD6), {0, 64}, Color::rgb(0x25529E)));
    c.fill(Path().addRect({0, 62, w, 3}), Color::rgb(0xE8B53A));
    // The border below needs the clip gone, or only the inner half of its 4 units would show.
    c.restore();
    c.stroke(body, 4, Color::rgb(0xE8B53A));
    c.stroke(Path().addRoundRect({7, 7, w - 14, h - 14}, 22), 1.2f, Color{0.6f, 0.45f, 0.15f, 0.5f});
    return image;
}

Image makeShade() {
    Image image = makeImage(4, 4);
    // Alpha is set along with the colour bytes, so the square is opaque white and multiplying it
    // by a tint gives exactly that tint. A flat colour loses nothing when stretched, so 4 x 4
    // pixels are enough.
    std::fill(image.rgba.begin(), image.rgba.end(), std::uint8_t{255});
    return image;
}

Image makeToastBackground() {
    const float w = 420, h = 64;
    Image image = unitImage(w, h);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    const Path pill = Path().addRoundRect({1, 1, w - 2, h - 2}, 31);
    c.fill(pill, Color{0.08f, 0.08f, 0.1f, 0.85f});
    c.stroke(pill, 1.5f, Color{1, 1, 1, 0.35f});
    return image;
}

Image makeFelt(int variant) {
    static constexpr unsigned kCentre[3] = {0x2F8A4A, 0x2A6FA8, 0x8A2F45};
    static constexpr unsigned kRim[3] = {0x0F3F22, 0x0F2F52, 0x3A0F1C};
    // Keeps the index inside both tables: -1 becomes 0 and 7 becomes 2.
    variant = std::clamp(variant, 0, 2);
    Image image = makeImage(1280, 720);
    // The canvas is not scaled here, so one unit is one pixel.
    Canvas c(image);
    // A light centre fading to a dark rim, with a fine woven grain from a fixed hash per pixel (so every
    // run makes the same picture), in one pass.
    const Color centre = Color::rgb(kCentre[variant]), rim = Color::rgb(kRim[variant]);
    // The loop overwrites every pixel directly in the buffer, so the canvas stroke for the printed
    // line has to come after it.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float dx = static_cast<float>(x) - 640, dy = static_cast<float>(y) - 330;
            // The farthest pixels, in the bottom corners, are about 749 from the centre point, so
            // t reaches only about 0.91 and the pure rim colour is approached but not met.
            const float t = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / 820);
            // The smoothstep curve flattens the fade at both ends, so no ring shows where it
            // starts: t = 0.5 stays 0.5, and t = 0.91 becomes about 0.98.
            const Color base = mix(centre, rim, t * t * (3 - 2 * t));
            // The casts come before the multiplications because unsigned overflow wraps in a
            // defined way, while the same products in int would overflow with undefined results.
            unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
            h = (h ^ (h >> 13)) * 1274126177u;
            // Four hash bits give 0..15, shifted to -8..7; each fourth diagonal gets 3 more for
            // the weave, so the range is -8..10. The same value goes to all three channels, which
            // changes the brightness rather than the hue.
            const float grain =
                static_cast<float>(static_cast<int>((h >> 24) & 15) - 8 + ((x + y) % 4 == 0 ? 3 : 0));
            std::uint8_t* p = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
            const float rgb[3] = {base.r, base.g, base.b};
            // The clamp must precede the cast, since converting a float outside the byte's range
            // is undefined: a channel of 5 with a grain of -8 is stored as 0, not -3.
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(std::clamp(rgb[k] * 255 + grain, 0.0f, 255.0f));
            p[3] = 255;
        }
    // The table's printed line around the play area.
    c.stroke(Path().addRoundRect({70, 60, 1140, 600}, 120), 3, Color{1, 1, 1, 0.10f});
    return image;
}

Image makeTimerRing(int percent) {
    percent = std::clamp(percent, 0, 100);
    Image image = unitImage(kIcon, kIcon);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    c.stroke(Path().addCircle({32, 32}, 27), 6, Color{0, 0, 0, 0.35f});
    // At 0 percent only the dark track is drawn.
    if (percent > 0) {
        // Both colour ranges are stretched to 0..1 and meet at the same yellow at 50 percent, so
        // the colour never jumps: 75 percent is halfway from yellow to green, 25 percent halfway
        // from red to yellow.
        const float t = static_cast<float>(percent) / 100;
        // Green when plenty is left, through yellow, to red near the end.
        const Color colour = t > 0.5f ? mix(Color::rgb(0xF2C230), Color::rgb(0x43C45A), (t - 0.5f) * 2)
                                      : mix(Color::rgb(0xE53935), Color::rgb(0xF2C230), t * 2);
        Path arc;
        // Angles grow clockwise because y points down. At 25 percent the arc runs from -90 to 0
        // degrees, from the top to the right-hand side.
        arc.arc({32, 32}, 27, 27, -kPi / 2, -kPi / 2 + 2 * kPi * t);
        c.stroke(arc, 6, colour);
    }
    return image;
}

std::optional<Image> makeIcon(std::string_view name) {
    // Returns before the shared picture is made, because makeTimerRing builds its own; 100 percent
    // gives the full green ring.
    if (name == "timer_ring") return makeTimerRing(100);
    Image image = unitImage(kIcon, kIcon);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    if (name == "coin") {
        const Path rim = Path().addCircle({32, 32}, 28);
        c.fill(rim, Paint::linear({10, 6}, Color::rgb(0xFFE48A), {54, 60}, Color::rgb(0xC98A10)));
        c.stroke(rim, 2.5f, Color::rgb(0x8E5F08));
        c.stroke(Path().addCircle({32, 32}, 21), 2, Color::rgb(0xB07A12));
        // A raised "C" on the face.
        c.stroke(Path().arc({32, 32}, 11, 12, 0.25f * kPi, 1.75f * kPi), 5, Color::rgb(0xA06A0A));
        // The pale letter sits one unit up and left of the dark one, which stays visible along the
        // lower right as its shadow. Both arcs run from 45 to 315 degrees, leaving the opening on
        // the right.
        c.stroke(Path().arc({31, 31}, 11, 12, 0.25f * kPi, 1.75f * kPi), 5, Color::rgb(0xFFF1B8));
    } else if (name == "deck_badge") {
        const Path pill = Path().addRoundRect({4, 14, 56, 36}, 18);
        c.fill(pill, Paint::linear({0, 14}, Color::rgb(0x3B3F4A), {0, 50}, Color::rgb(0x16181D)));
        c.stroke(pill, 2.5f, Color::rgb(0xE8B53A));
    } else if (name == "knock") {
        roundBase(c, 0xF0625A, 0xB02020);
        // A knuckle rapping on a board: three fingers and the ripples of the knock.
        for (int i = 0; i < 3; ++i)
            c.fill(Path().addRoundRect({19, 18 + static_cast<float>(i) * 8, 18, 7.5f}, 3.7f), kIconInk);
        // Overlaps the left ends of the three fingers and joins them into one fist.
        c.fill(Path().addRoundRect({17, 16, 12, 28}, 5), kIconInk);
        c.stroke(line({42, 14}, {42, 48}), 3, kIconInk);
        c.stroke(Path().arc({42, 31}, 8, 12, -0.35f * kPi, 0.35f * kPi), 2.2f, Color{1, 1, 1, 0.8f});
        c.stroke(Path().arc({42, 31}, 13, 17, -0.3f * kPi, 0.3f * kPi), 2, Color{1, 1, 1, 0.5f});
    } else if (name == "settings") {
        Path gear;
        const int teeth = 8;
        // Sixteen steps of 22.5 degrees alternate between radius 27 (a tooth) and 21 (a gap). Each
        // adds its two end points pulled in by 0.06 radians, so the lines joining neighbouring
        // steps become slanted flanks.
        for (int i = 0; i < teeth * 2; ++i) {
            const float a0 = kPi * static_cast<float>(i) / teeth,
                        a1 = kPi * static_cast<float>(i + 1) / teeth;
            const float r = i % 2 == 0 ? 27 : 21;
            const Vec2 p0{32 + r * std::cos(a0 + 0.06f), 32 + r * std::sin(a0 + 0.06f)};
            const Vec2 p1{32 + r * std::cos(a1 - 0.06f), 32 + r * std::sin(a1 - 0.06f)};
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.close();
        // The circle becomes a hole under the even-odd rule, whichever way it is wound; another
        // fill rule could fill it in.
        gear.addCircle({32, 32}, 8);
        c.fill(gear, Paint::linear({0, 5}, Color::rgb(0xE6EBF0), {0, 59}, Color::rgb(0x9AA4AE)),
               FillRule::EvenOdd);
        c.stroke(gear, 1.2f, Color::rgb(0x5D6770));
    } else if (name == "back") {
        roundBase(c, 0x56A8F0, 0x1F62C4);
        c.stroke(Path().moveTo({44, 32}).lineTo({20, 32}), 6, kIconInk);
        c.stroke(Path().moveTo({30, 20}).lineTo({19, 32}).lineTo({30, 44}), 6, kIconInk);
    } else if (name == "music_on" || name == "music_off") {
        // The off state is a grey disc with a slash over the glyph; the glyph itself is the same
        // in both states.
        roundBase(c, name == "music_on" ? 0x6CCB4A : 0x9AA0A8, name == "music_on" ? 0x2F8F2A : 0x5E646C);
        note(c);
        if (name == "music_off") slash(c);
    } else if (name == "sfx_on" || name == "sfx_off") {
        roundBase(c, name == "sfx_on" ? 0x6CCB4A : 0x9AA0A8, name == "sfx_on" ? 0x2F8F2A : 0x5E646C);
        speaker(c);
        if (name == "sfx_on") {
            // Both waves are centred on the mouth of the speaker at x 32 and reach 54 degrees
            // above and below the horizontal.
            c.stroke(Path().arc({32, 32}, 8, 8, -0.3f * kPi, 0.3f * kPi), 3, kIconInk);
            c.stroke(Path().arc({32, 32}, 15, 15, -0.3f * kPi, 0.3f * kPi), 3, kIconInk);
        } else {
            slash(c);
        }
    } else if (name == "chat") {
        roundBase(c, 0xFFB347, 0xE5771E);
        c.fill(Path().addRoundRect({14, 16, 36, 24}, 8), kIconInk);
        c.fill(Path().addPolygon({{22, 38}, {32, 38}, {20, 48}}), kIconInk);
        for (float x : {23.0f, 32.0f, 41.0f}) c.fill(Path().addCircle({x, 28}, 2.4f), Color::rgb(0xE5771E));
    } else if (name == "pause") {
        roundBase(c, 0x56A8F0, 0x1F62C4);
        c.fill(Path().addRoundRect({22, 19, 7, 26}, 2), kIconInk);
        c.fill(Path().addRoundRect({35, 19, 7, 26}, 2), kIconInk);
    } else if (name == "close") {
        roundBase(c, 0xF0625A, 0xB02020);
        c.stroke(line({22, 22}, {42, 42}), 6, kIconInk);
        c.stroke(line({42, 22}, {22, 42}), 6, kIconInk);
    } else if (name == "add_friend") {
        roundBase(c, 0x6CCB4A, 0x2F8F2A);
        c.fill(Path().addCircle({27, 24}, 7), kIconInk);
        c.fill(Path().moveTo({13, 46}).cubicTo({14, 34}, {40, 34}, {41, 46}).close(), kIconInk);
        c.stroke(line({46, 20}, {46, 34}), 4, kIconInk);
        c.stroke(line({39, 27}, {53, 27}), 4, kIconInk);
    } else if (name == "coin_shine") {
        // A four-pointed sparkle laid over the coin while it counts.
        c.fill(Path().addCircle({32, 32}, 20), Paint::radial({32, 32}, Color{1, 1, 0.9f, 0.7f}, 20,
                                                             Color{1, 1, 0.9f, 0}));
        c.fill(Path().addPolygon({{32, 4}, {36, 28}, {60, 32}, {36, 36}, {32, 60}, {28, 36}, {4, 32}, {28, 28}}),
               Color{1, 1, 1, 0.9f});
    } else if (name == "chips") {
        // Three stacks of casino chips: the pot.
        const struct {
            float x, y;
            unsigned face;
        } stacks[] = {{18, 40, 0xD83A3A}, {46, 40, 0x2F6FD0}, {32, 30, 0x2F9A3A}};
        // The middle stack is last in the list and 10 units higher, so it is painted over the
        // inner sides of the other two.
        for (const auto& s : stacks) {
            // Counts down so that the lowest chip is painted first: for a stack at y 40 the chips
            // go at 50, 45 and 40, each overlapping the one below.
            for (int i = 2; i >= 0; --i) {
                const float y = s.y + static_cast<float>(i) * 5;
                const Path chip = Path().addEllipse({s.x, y}, 13, 5.5f);
                c.fill(chip, Color::rgb(s.face));
                c.stroke(chip, 1.5f, Color{1, 1, 1, 0.9f});
            }
        }
    } else if (name == "chips_glow") {
        // Both stops have the same colour and only the alpha falls to 0, so the glow fades out
        // without a dark fringe.
        c.fill(Path().addCircle({32, 32}, 31), Paint::radial({32, 32}, Color{1, 0.85f, 0.35f, 0.8f}, 31,
                                                             Color{1, 0.85f, 0.35f, 0}));
    } else if (name == "loading") {
        // Eight dots fading round the circle; the wheel turns the whole picture.
        for (int i = 0; i < 8; ++i) {
            // Sine for x and minus cosine for y start at the top and go clockwise: i = 2 lands at
            // (54, 32), on the right. The alpha climbs from 0.25 at the top to 1 at the last dot.
            const float a = 2 * kPi * static_cast<float>(i) / 8;
            c.fill(Path().addCircle({32 + 22 * std::sin(a), 32 - 22 * std::cos(a)}, 5),
                   Color{1, 1, 1, 0.25f + 0.75f * static_cast<float>(i) / 7});
        }
    } else {
        return std::nullopt;
    }
    return image;
}

}  // namespace gr
