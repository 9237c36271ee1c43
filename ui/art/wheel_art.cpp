#include "ui/art/wheel_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ui/art/card_art.h"
#include "ui/art/raster.h"

namespace gr {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = kPi / 180.0f;

constexpr std::array<unsigned, 6> kPalette = {0xE53935, 0x1E88E5, 0x43A047, 0xFB8C00, 0x8E24AA, 0x00897B};

// A point at `degrees` clockwise from the top, at radius r round c, in y-down picture units.
Vec2 onCircle(Vec2 c, float r, float degrees) {
    return {c.x + r * std::sin(degrees * kDegrees), c.y - r * std::cos(degrees * kDegrees)};
}

// The colour lightened or darkened by f, its alpha kept.
Color shade(Color c, float f) {
    auto channel = [f](float v) { return std::min(1.0f, v * f); };
    return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

}  // namespace

int wheelSectorCentre(int sectors, int index) {
    if (sectors <= 0) return 0;
    return (360 / sectors) * (index + 1);
}

Color wheelSectorColour(int sectors, int index) {
    const int n = static_cast<int>(kPalette.size());
    int slot = index % n;
    // With a count that is not a multiple of the palette, the last sector would meet the first in the
    // same colour: it takes the next one that differs from both its neighbours.
    if (sectors > 1 && index == sectors - 1 && sectors % n != 0) {
        const int before = (index - 1) % n;
        for (int step = 0; step < n; ++step) {
            const int candidate = (slot + step) % n;
            if (candidate != before && candidate != 0) {
                slot = candidate;
                break;
            }
        }
    }
    return Color::rgb(kPalette[static_cast<std::size_t>(slot)]);
}

Image makeWheelDisc(int sectors) {
    if (sectors < kWheelMinSectors || sectors > kWheelMaxSectors) return {};
    const float size = kWheelUnits;
    Image image = makeImage(static_cast<int>(size * kArtScale), static_cast<int>(size * kArtScale));
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    const Vec2 centre{size / 2, size / 2};
    const float outer = size / 2 - 2;
    const float inner = kWheelRimRadius;

    // The rim: a dark gold ring with a lighter bevel.
    const Path rim = Path().addCircle(centre, outer);
    c.fill(rim, Paint::linear({0, 0}, Color::rgb(0xF6D36B), {0, size}, Color::rgb(0x9A6A12)));
    c.stroke(rim, 2, Color::rgb(0x5E3F06));

    // Sector edges lie halfway between neighbouring centres (the wrap from the last to the first included),
    // so every centre sits in the middle of its own sector even when 360 does not divide evenly.
    std::vector<float> centres(static_cast<std::size_t>(sectors));
    for (int k = 0; k < sectors; ++k) centres[static_cast<std::size_t>(k)] = wheelSectorCentre(sectors, k);
    auto edgeBefore = [&](int k) {
        const float here = centres[static_cast<std::size_t>(k)];
        const float prev = k == 0 ? centres.back() - 360.0f : centres[static_cast<std::size_t>(k - 1)];
        return (here + prev) / 2;
    };
    for (int k = 0; k < sectors; ++k) {
        const float from = edgeBefore(k);
        const float to = k + 1 < sectors ? edgeBefore(k + 1) : edgeBefore(0) + 360.0f;
        Path wedge;
        wedge.moveTo(centre);
        const int steps = std::max(8, static_cast<int>((to - from) / 2));
        for (int s = 0; s <= steps; ++s)
            wedge.lineTo(onCircle(centre, inner, from + (to - from) * static_cast<float>(s) / steps));
        wedge.close();
        const Color fill = wheelSectorColour(sectors, k);
        c.fill(wedge, Paint::radial(centre, shade(fill, 1.12f), inner, shade(fill, 0.82f)));
    }
    // Light separators and the rim's studs, one on each edge and one in each sector's middle.
    for (int k = 0; k < sectors; ++k) {
        const float edge = edgeBefore(k);
        c.stroke(Path().moveTo(onCircle(centre, 30, edge)).lineTo(onCircle(centre, inner, edge)), 3,
                 Color{1, 1, 1, 0.9f});
        for (float at : {edge, centres[static_cast<std::size_t>(k)]}) {
            const Vec2 p = onCircle(centre, (inner + outer) / 2, at);
            c.fill(Path().addCircle(p, 5),
                   Paint::radial({p.x - 1.5f, p.y - 1.5f}, Color::rgb(0xFFFFFF), 5, Color::rgb(0xE0B040)));
            c.stroke(Path().addCircle(p, 5), 1, Color::rgb(0x7A5208));
        }
    }
    c.stroke(Path().addCircle(centre, inner), 3, Color::rgb(0xFFF3C4));

    // The hub.
    const Path hub = Path().addCircle(centre, 34);
    c.fill(hub, Paint::radial({centre.x - 8, centre.y - 10}, Color::rgb(0xFFF4C2), 40, Color::rgb(0xC08A1A)));
    c.stroke(hub, 3, Color::rgb(0x6E4A08));
    c.fill(Path().addCircle(centre, 12),
           Paint::radial({centre.x - 3, centre.y - 3}, Color::rgb(0xFFFFFF), 14, Color::rgb(0xD9A52A)));
    return image;
}

Image makeWheelPointer() {
    const float w = 64, h = 80;
    Image image = makeImage(static_cast<int>(w * kArtScale), static_cast<int>(h * kArtScale));
    Canvas c(image);
    c.scale(kArtScale, kArtScale);
    // A red arrowhead hanging from a gold cap, pointing down at the disc.
    Path arrow = Path().moveTo({10, 24}).lineTo({54, 24}).lineTo({32, 78}).close();
    c.fill(Path().moveTo({12, 28}).lineTo({56, 28}).lineTo({34, 80}).close(), Color{0, 0, 0, 0.35f});
    c.fill(arrow, Paint::linear({10, 0}, Color::rgb(0xFF6B5E), {54, 0}, Color::rgb(0xB3201A)));
    c.stroke(arrow, 2.5f, Color::rgb(0xFFF3C4));
    const Path cap = Path().addCircle({32, 22}, 16);
    c.fill(cap, Paint::radial({27, 16}, Color::rgb(0xFFF4C2), 20, Color::rgb(0xC08A1A)));
    c.stroke(cap, 2.5f, Color::rgb(0x6E4A08));
    return image;
}

}  // namespace gr
