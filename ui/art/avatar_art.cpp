/*
 * Paints a round portrait from code: a number picks a row of the table, and that row's colours,
 * hair style and flags steer a fixed sequence of vector shapes. Nothing but the drawing order
 * gives depth, so a later shape covers an earlier one; that is why hair is split into a pass
 * behind the head and a pass over the face. Coordinates are in a square of kAvatarUnits, with the
 * head centred on x = 48, and one scale on the canvas turns them into pixels.
 */
#include "ui/art/avatar_art.h"

#include <array>

#include "ui/art/card_art.h"
#include "ui/art/raster.h"

namespace gr {

namespace {

// A style needs no case of its own in the two hair functions: Short has none, and gets nothing
// behind the head and the default fringe in front.
enum class Hair { Short, Long, Bun, Curly, Bald, Cap, Ponytail, Spiky, Bob, Side };

// Colours are written as 0xRRGGBB. The rows below fill the fields by position, so inserting or
// reordering a field shifts the meaning of every row.
struct Look {
    unsigned background, backgroundDark, skin, hair, shirt;
    Hair style;
    bool glasses = false, beard = false, earrings = false, freckles = false;
};

// One row per avatar. 1-7 and 9-15 are the pictures the computer seats draw from (7 and 7); every row
// has its own background so no two avatars look alike even at thumbnail size.
constexpr std::array<Look, kAvatarCount> kLooks = {{
    {0xF2A65A, 0xD9773B, 0xF5D0B0, 0x5A3825, 0x3A7BD5, Hair::Long, false, false, true, false},
    {0x7FC8A9, 0x4E9E7E, 0xE8B98F, 0x1E1B1A, 0xE85D75, Hair::Bun, true, false, false, false},
    {0xB48EDB, 0x8560B5, 0xC68A5E, 0x2B1B12, 0xF2C14E, Hair::Curly, false, false, true, false},
    {0xF7D358, 0xD9AE2B, 0xF8DCC4, 0xD8A24A, 0x4CAF88, Hair::Ponytail, false, false, false, true},
    {0x6EC1E4, 0x3C93BD, 0x8D5A3B, 0x141010, 0xF08A5D, Hair::Bob, false, false, true, false},
    {0xF48FB1, 0xD8618A, 0xF1C6A4, 0xA0432A, 0x5C6BC0, Hair::Long, true, false, false, true},
    {0xA5D6A7, 0x74AD77, 0xDDA77C, 0x3E2A20, 0x8E44AD, Hair::Side, false, false, true, false},
    {0xBCAAA4, 0x8D7B75, 0xF3CFAE, 0x6D4C41, 0x26A69A, Hair::Cap, false, false, false, false},
    {0x64B5F6, 0x3A8DD0, 0xF2CBA8, 0x4E342E, 0xEF6C00, Hair::Short, false, false, false, false},
    {0xFFB74D, 0xE69125, 0xB97A52, 0x1B1512, 0x2E7D32, Hair::Spiky, false, false, false, false},
    {0x9FA8DA, 0x6F7BC0, 0xF5D5B8, 0xC9C9C9, 0x795548, Hair::Bald, true, true, false, false},
    {0x80CBC4, 0x4F9E97, 0x7A4A2E, 0x0F0C0B, 0xFFCA28, Hair::Short, false, true, false, false},
    {0xE57373, 0xC24B4B, 0xF6D6BC, 0xE0B050, 0x37474F, Hair::Side, false, false, false, true},
    {0xCE93D8, 0xA766B3, 0xE2AF86, 0x5D4037, 0x00897B, Hair::Cap, false, true, false, false},
    {0xDCE775, 0xB3BE48, 0xF0C8A4, 0x262020, 0xD84315, Hair::Curly, true, false, false, false},
    {0x90A4AE, 0x677D88, 0xC99470, 0x3B2A22, 0x5E35B1, Hair::Spiky, false, false, false, false},
}};

// Multiplies the three channels and sets alpha to 1. Factors below 1 darken: 0.8 takes a channel
// of 1 to 0.8.
Color shade(unsigned hex, float f) {
    Color c = Color::rgb(hex);
    return {c.r * f, c.g * f, c.b * f, 1};
}

// Must run before the shoulders and the face, which cover its middle. Long hair spans x 25 to 71
// while the face spans 30 to 66, so 5 units stay visible on either side.
void drawHairBack(Canvas& c, const Look& l) {
    const Color hair = Color::rgb(l.hair);
    switch (l.style) {
        case Hair::Long:
            c.fill(Path().addRoundRect({25, 26, 46, 50}, 20), hair);
            break;
        case Hair::Bob:
            c.fill(Path().addRoundRect({26, 24, 44, 36}, 16), hair);
            break;
        case Hair::Ponytail:
            c.fill(Path()
                       .moveTo({64, 30})
                       .cubicTo({80, 32}, {80, 56}, {70, 66})
                       .cubicTo({72, 52}, {68, 42}, {62, 38})
                       .close(),
                   hair);
            break;
        case Hair::Bun:
            c.fill(Path().addCircle({48, 16}, 9), hair);
            break;
        case Hair::Curly:
            // Curls form a frame around the face: the condition skips the inner columns below the
            // top row. Columns 28 and 68 get three curls, columns 36, 44, 52 and 60 get one, ten
            // in all.
            for (float x = 28; x <= 68; x += 8)
                for (float y : {26.0f, 38.0f, 50.0f})
                    if (!(x > 34 && x < 62 && y > 30)) c.fill(Path().addCircle({x, y}, 7), hair);
            break;
        default:
            break;
    }
}

// Runs after the face and beard so that the fringe lies on the forehead. Styles made of one
// outline build it in top and share the fill at the end; the others paint directly and return.
void drawHairFront(Canvas& c, const Look& l) {
    const Color hair = Color::rgb(l.hair);
    Path top;
    switch (l.style) {
        // Two tufts at the sides of the head and nothing on top.
        case Hair::Bald:
            c.fill(Path().addEllipse({31.5f, 44}, 3.5f, 7), hair);
            c.fill(Path().addEllipse({64.5f, 44}, 3.5f, 7), hair);
            return;
        case Hair::Cap: {
            // The cap takes its colour from the shirt, so the row's hair colour shows only in the
            // brows and, where there is one, the beard.
            const Color cap = shade(l.shirt, 0.8f);
            c.fill(Path().moveTo({30, 36}).cubicTo({30, 18}, {66, 18}, {66, 36}).close(), cap);
            c.fill(Path().addRoundRect({44, 32, 30, 6}, 3), shade(l.shirt, 0.6f));
            c.fill(Path().addCircle({48, 21}, 2), Color::white());
            return;
        }
        case Hair::Spiky:
            top.moveTo({30, 38});
            // Six spikes 6.5 units apart, with tips alternating between y 16 and 20 and valleys at
            // y 30. The first runs from x 30 over its tip at 33 to 36.5; the last ends at 69.
            for (int i = 0; i < 6; ++i) {
                const float x = 30 + static_cast<float>(i) * 6.5f;
                top.lineTo({x + 3, 16 + static_cast<float>(i % 2) * 4}).lineTo({x + 6.5f, 30});
            }
            top.lineTo({66, 38}).cubicTo({66, 30}, {30, 30}, {30, 38}).close();
            break;
        case Hair::Side:
            top.moveTo({29, 42})
                .cubicTo({26, 18}, {66, 14}, {67, 40})
                .cubicTo({60, 30}, {46, 28}, {36, 34})
                .cubicTo({33, 36}, {31, 39}, {29, 42})
                .close();
            break;
        case Hair::Curly:
            // Five curls, at x 33, 40.5, 48, 55.5 and 63. They are 13 wide but 7.5 apart, so they
            // merge into one band.
            for (float x = 33; x <= 63; x += 7.5f) c.fill(Path().addCircle({x, 27}, 6.5f), hair);
            return;
        default:
            top.moveTo({29, 40})
                .cubicTo({28, 20}, {68, 20}, {67, 40})
                .cubicTo({58, 31}, {38, 31}, {29, 40})
                .close();
            break;
    }
    c.fill(top, hair);
}

}  // namespace

Image makeAvatar(int number) {
    // The table has no row for such a number, so this check also guards the index below.
    if (number < 1 || number > kAvatarCount) return {};
    const Look& l = kLooks[static_cast<std::size_t>(number - 1)];
    const int px = static_cast<int>(kAvatarUnits) * kArtScale;
    Image image = makeImage(px, px);
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    const Path disc = Path().addCircle({48, 48}, 46);
    // The gradient's centre lies up and to the left of the disc's, which makes the light seem to
    // come from there.
    c.fill(disc, Paint::radial({40, 34}, Color::rgb(l.background), 60, Color::rgb(l.backgroundDark)));
    c.save();
    // Keeps hair and shoulders inside the disc; the shirt runs down to y 96, while the disc ends
    // at 94.
    c.clipTo(disc);
    drawHairBack(c, l);
    // Shoulders and neck.
    c.fill(Path()
               .moveTo({14, 96})
               .cubicTo({16, 74}, {32, 68}, {48, 68})
               .cubicTo({64, 68}, {80, 74}, {82, 96})
               .close(),
           Color::rgb(l.shirt));
    c.fill(Path().moveTo({40, 69}).lineTo({48, 78}).lineTo({56, 69}).close(), shade(l.shirt, 0.75f));
    // Darker than the face, which is painted over the neck's upper part, so the chin stands out
    // against what remains.
    c.fill(Path().addRect({42, 54, 12, 15}), shade(l.skin, 0.85f));
    // Face and ears.
    const Color skin = Color::rgb(l.skin);
    // The ears are centred on the face's left and right edges, so the face ellipse hides their
    // inner halves.
    c.fill(Path().addCircle({30, 46}, 4.5f), skin);
    c.fill(Path().addCircle({66, 46}, 4.5f), skin);
    c.fill(Path().addEllipse({48, 44}, 18, 21), skin);
    if (l.earrings) {
        c.fill(Path().addCircle({30, 52}, 2), Color::rgb(0xFFD54F));
        c.fill(Path().addCircle({66, 52}, 2), Color::rgb(0xFFD54F));
    }
    // Painted before the mouth, which would otherwise disappear under it: the beard's upper edge
    // is at y 55 in the middle and the mouth starts at 56.
    if (l.beard)
        c.fill(Path()
                   .moveTo({30, 46})
                   .cubicTo({30, 62}, {40, 66}, {48, 66})
                   .cubicTo({56, 66}, {66, 62}, {66, 46})
                   .cubicTo({62, 54}, {56, 55}, {48, 55})
                   .cubicTo({40, 55}, {34, 54}, {30, 46})
                   .close(),
               Color::rgb(l.hair));
    drawHairFront(c, l);
    // Eyes, brows, nose, mouth.
    const Color ink = Color::rgb(0x2A2320);
    c.fill(Path().addEllipse({41, 45}, 2.2f, 2.6f), ink);
    c.fill(Path().addEllipse({55, 45}, 2.2f, 2.6f), ink);
    c.fill(Path().addCircle({41.7f, 44.2f}, 0.7f), Color::white());
    c.fill(Path().addCircle({55.7f, 44.2f}, 0.7f), Color::white());
    c.stroke(Path().moveTo({37, 39.5f}).quadTo({41, 37.5f}, {45, 39.5f}), 1.3f, shade(l.hair, 0.9f));
    c.stroke(Path().moveTo({51, 39.5f}).quadTo({55, 37.5f}, {59, 39.5f}), 1.3f, shade(l.hair, 0.9f));
    c.stroke(Path().moveTo({48, 47}).quadTo({46, 51}, {48.5f, 52}), 1.1f, shade(l.skin, 0.78f));
    c.stroke(Path().moveTo({42.5f, 56}).quadTo({48, 60.5f}, {53.5f, 56}), 1.5f, Color::rgb(0x8E3B3B));
    // Mostly transparent, so the blush takes on the skin tone beneath it.
    c.fill(Path().addEllipse({36, 52}, 3, 1.8f), Color{1.0f, 0.55f, 0.55f, 0.3f});
    c.fill(Path().addEllipse({60, 52}, 3, 1.8f), Color{1.0f, 0.55f, 0.55f, 0.3f});
    if (l.freckles)
        for (Vec2 f : {Vec2{37, 50}, Vec2{39.5f, 51.5f}, Vec2{57, 51.5f}, Vec2{59.5f, 50}})
            c.fill(Path().addCircle(f, 0.6f), shade(l.skin, 0.6f));
    if (l.glasses) {
        const Color frame = Color::rgb(0x263238);
        c.stroke(Path().addCircle({41, 45}, 5.5f), 1.4f, frame);
        c.stroke(Path().addCircle({55, 45}, 5.5f), 1.4f, frame);
        // The bridge exactly fills the gap between the lenses: 41 + 5.5 = 46.5 and 55 - 5.5 =
        // 49.5.
        c.stroke(Path().moveTo({46.5f, 45}).lineTo({49.5f, 45}), 1.2f, frame);
    }
    // The clip has to go before the rim is stroked, or it would cut away the rim's outer half.
    c.restore();
    c.stroke(disc, 2.5f, Color{1, 1, 1, 0.9f});
    return image;
}

}  // namespace gr
