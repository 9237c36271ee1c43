// A small anti-aliased vector rasteriser drawing into an Image: paths of lines and Bézier curves filled by
// the non-zero or even-odd rule with exact horizontal and 16-fold vertical coverage, round-joined strokes,
// solid and gradient paints, an affine transform stack and a coverage clip. All of the game's art is
// drawn with it at start-up, so it aims to be small and quick rather than general.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/picture.h"

namespace gr {

// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // The transform that applies `inner` first and then this one.
    Affine operator*(const Affine& inner) const;
    // The mean factor by which lengths grow, for flattening and stroke widths.
    float scaleFactor() const;

    static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotate(float radians);
};

enum class FillRule { NonZero, EvenOdd };

// Outlines in the coordinates of whoever draws them; the canvas transform maps them to pixels.
class Path {
public:
    Path& moveTo(Vec2 p);
    Path& lineTo(Vec2 p);
    Path& quadTo(Vec2 control, Vec2 p);
    Path& cubicTo(Vec2 c1, Vec2 c2, Vec2 p);
    // Closes the current contour back to its first point; fills close every contour anyway.
    Path& close();

    Path& addRect(Rect r);
    Path& addRoundRect(Rect r, float radius);
    Path& addEllipse(Vec2 centre, float rx, float ry);
    Path& addCircle(Vec2 centre, float r) { return addEllipse(centre, r, r); }
    Path& addPolygon(const std::vector<Vec2>& points);
    // An open arc of the ellipse from angle a0 to a1 (radians, y down, so positive turns clockwise).
    Path& arc(Vec2 centre, float rx, float ry, float a0, float a1);

    bool empty() const { return commands_.empty(); }

    // The outline as closed-or-open polylines after `transform`, curves split finely enough that no chord
    // strays more than a fiftieth of a pixel (coarser chords visibly thin small shapes).
    std::vector<std::vector<Vec2>> flatten(const Affine& transform) const;

private:
    enum class Kind { Move, Line, Quad, Cubic, Close };
    struct Command {
        Kind kind;
        Vec2 p[3];
    };
    std::vector<Command> commands_;
};

// A colour, or a colour ramp between two points (linear) or out from a centre (radial), in the coordinates
// of the path it fills.
struct Paint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    Color color = Color::black();
    Color color2 = Color::black();
    Vec2 from{}, to{};  // linear: ramp ends; radial: centre and a point on the outer circle

    static Paint solid(Color c) { return {Kind::Solid, c, c, {}, {}}; }
    static Paint linear(Vec2 from, Color c0, Vec2 to, Color c1) { return {Kind::Linear, c0, c1, from, to}; }
    static Paint radial(Vec2 centre, Color inner, float radius, Color outer) {
        return {Kind::Radial, inner, outer, centre, {centre.x + radius, centre.y}};
    }
};

// Colours are straight 0..1 RGBA; drawing composites "source over" with the image's own alpha.
class Canvas {
public:
    explicit Canvas(Image& image);

    int width() const { return image_.width; }
    int height() const { return image_.height; }

    void clear(Color color);
    void fill(const Path& path, const Paint& paint, FillRule rule = FillRule::NonZero);
    void fill(const Path& path, Color color, FillRule rule = FillRule::NonZero) {
        fill(path, Paint::solid(color), rule);
    }
    // A stroke of `width` (path units) with round caps and joins.
    void stroke(const Path& path, float width, const Paint& paint);
    void stroke(const Path& path, float width, Color color) { stroke(path, width, Paint::solid(color)); }

    // Transform stack: concat applies `t` before the current transform (so it works in local units).
    void save();
    void restore();
    void concat(const Affine& t);
    void translate(float x, float y) { concat(Affine::translate(x, y)); }
    void scale(float sx, float sy) { concat(Affine::scale(sx, sy)); }
    void rotate(float radians) { concat(Affine::rotate(radians)); }
    const Affine& transform() const { return state_.back().transform; }

    // Limits later drawing to the path's area (intersected with any clip already set); restore() undoes it.
    void clipTo(const Path& path, FillRule rule = FillRule::NonZero);

    // The covered fraction of each pixel, row by row, for a path under the current transform (tests and
    // masks); values in [0, 1].
    std::vector<float> coverage(const Path& path, FillRule rule = FillRule::NonZero) const;

private:
    struct State {
        Affine transform;
        std::shared_ptr<const std::vector<float>> clip;  // per pixel, or none
    };
    template <typename Sink>
    void rasterise(const std::vector<std::vector<Vec2>>& contours, FillRule rule, Sink&& sink) const;
    void composite(const std::vector<std::vector<Vec2>>& contours, FillRule rule, const Paint& paint);

    Image& image_;
    std::vector<State> state_;
};

// Blurs an image's alpha channel (and premultiplied colour) with three box passes of `radius` pixels,
// approximating a Gaussian: for glows and soft shadows.
void blur(Image& image, int radius);

// Draws `source` onto `target` with its top-left corner at (x, y), source over.
void drawImage(Image& target, const Image& source, int x, int y);

Image makeImage(int width, int height);

}  // namespace gr
