/*
 * Turns vector outlines into anti-aliased pixels. A Path records commands; flatten maps them
 * through the canvas transform and splits curves into polylines in pixel units, so everything
 * after it works in pixels. Fills pass those polylines to composite, while strokes first build a
 * set of small polygons from them. composite runs rasterise, which hands back one row of coverage
 * at a time, and blends the paint into the image through the current clip. The transform and the
 * clip live together on the state stack, so save and restore cover both.
 */
#include "ui/art/raster.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace gr {

namespace {

constexpr float kTolerance = 0.02f;      // pixels a flattened chord may stray from its curve
constexpr float kDiscTolerance = 0.06f;  // round caps and joins are small; coarser is not visible
constexpr int kSubRows = 16;             // vertical samples per pixel row
constexpr float kPi = 3.14159265358979f;

float length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

int curveSteps(float secondDifference, float degreeFactor) {
    const float n = std::sqrt(degreeFactor * secondDifference / kTolerance);
    return std::clamp(static_cast<int>(std::ceil(n)), 1, 256);
}

// One non-horizontal side of an outline, stored top to bottom. The ends may have been swapped to
// get y0 < y1, so dir keeps the original direction for the winding count.
struct Edge {
    float x0, y0, x1, y1;  // y0 < y1
    float slope;           // dx / dy
    int dir;               // +1 when the outline went down, -1 up
};

}  // namespace

Affine Affine::operator*(const Affine& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

// The determinant is the factor by which areas grow, and its root the mean for lengths: scale(2,
// 8) gives 4. A mirroring transform has a negative determinant, hence fabs.
float Affine::scaleFactor() const {
    return std::sqrt(std::fabs(a * d - b * c));
}

Affine Affine::rotate(float r) {
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

Path& Path::moveTo(Vec2 p) {
    commands_.push_back({Kind::Move, {p, {}, {}}});
    return *this;
}
Path& Path::lineTo(Vec2 p) {
    commands_.push_back({Kind::Line, {p, {}, {}}});
    return *this;
}
Path& Path::quadTo(Vec2 c, Vec2 p) {
    commands_.push_back({Kind::Quad, {c, p, {}}});
    return *this;
}
Path& Path::cubicTo(Vec2 c1, Vec2 c2, Vec2 p) {
    commands_.push_back({Kind::Cubic, {c1, c2, p}});
    return *this;
}
Path& Path::close() {
    commands_.push_back({Kind::Close, {}});
    return *this;
}

Path& Path::addRect(Rect r) {
    return moveTo({r.x, r.y})
        .lineTo({r.x + r.width, r.y})
        .lineTo({r.x + r.width, r.y + r.height})
        .lineTo({r.x, r.y + r.height})
        .close();
}

Path& Path::addRoundRect(Rect r, float radius) {
    // Opposite corners may meet but not overlap: a 100 by 20 rectangle asked for radius 30 gets
    // 10.
    radius = std::min({radius, r.width / 2, r.height / 2});
    if (radius <= 0) return addRect(r);
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    moveTo({x0 + radius, y0});
    lineTo({x1 - radius, y0});
    arc({x1 - radius, y0 + radius}, radius, radius, -kPi / 2, 0);
    lineTo({x1, y1 - radius});
    arc({x1 - radius, y1 - radius}, radius, radius, 0, kPi / 2);
    lineTo({x0 + radius, y1});
    arc({x0 + radius, y1 - radius}, radius, radius, kPi / 2, kPi);
    lineTo({x0, y0 + radius});
    arc({x0 + radius, y0 + radius}, radius, radius, kPi, 1.5f * kPi);
    return close();
}

Path& Path::addEllipse(Vec2 centre, float rx, float ry) {
    // Without this move, arc would join the ellipse by a line to whatever contour is still open.
    moveTo({centre.x + rx, centre.y});
    arc(centre, rx, ry, 0, 2 * kPi);
    return close();
}

Path& Path::addPolygon(const std::vector<Vec2>& points) {
    if (points.empty()) return *this;
    moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
    return close();
}

Path& Path::arc(Vec2 c, float rx, float ry, float a0, float a1) {
    auto at = [&](float t) { return Vec2{c.x + rx * std::cos(t), c.y + ry * std::sin(t)}; };
    const Vec2 start = at(a0);
    // An open contour is continued with a line to the arc's start, which is how addRoundRect
    // chains its corners; after a close, or on an empty path, the arc begins a contour of its own.
    if (commands_.empty() || commands_.back().kind == Kind::Close)
        moveTo(start);
    else
        lineTo(start);
    // Each piece spans at most about a quarter turn, where a single cubic follows an ellipse
    // closely. The small slack stops rounding from giving a full circle a fifth piece, and an
    // empty sweep still gets one.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (kPi / 2) - 1e-4f)));
    const float step = (a1 - a0) / static_cast<float>(pieces);
    // Handle length for a cubic that imitates an arc of `step` radians, about 0.552 for a quarter
    // turn. It turns negative with an anticlockwise step, which points the handles the right way.
    const float k = 4.0f / 3.0f * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const float t0 = a0 + step * static_cast<float>(i), t1 = t0 + step;
        const Vec2 p0 = at(t0), p1 = at(t1);
        // The derivatives of `at` at both ends, so neighbouring pieces share a tangent and meet
        // without a kink.
        const Vec2 d0{-rx * std::sin(t0), ry * std::cos(t0)}, d1{-rx * std::sin(t1), ry * std::cos(t1)};
        cubicTo(p0 + d0 * k, p1 - d1 * k, p1);
    }
    return *this;
}

// Points are transformed before curves are split, so the tolerance holds in pixels at any scale.
// `current` is therefore already in pixel units and must not be transformed again.
std::vector<std::vector<Vec2>> Path::flatten(const Affine& t) const {
    std::vector<std::vector<Vec2>> out;
    Vec2 current{};
    bool open = false;  // a contour is being drawn; after close the next segment starts a new one
    auto startContour = [&](Vec2 p) {
        out.push_back({p});
        current = p;
        open = true;
    };
    for (const Command& cmd : commands_) {
        switch (cmd.kind) {
            case Kind::Move:
                startContour(t.apply(cmd.p[0]));
                break;
            case Kind::Line:
                // After a close, `current` is the closed contour's first point, so drawing on
                // without a move starts a new contour there.
                if (!open) startContour(current);
                current = t.apply(cmd.p[0]);
                out.back().push_back(current);
                break;
            case Kind::Quad: {
                if (!open) startContour(current);
                const Vec2 p0 = current, p1 = t.apply(cmd.p[0]), p2 = t.apply(cmd.p[1]);
                const int n = curveSteps(length(p0 - p1 * 2 + p2), 0.25f);
                // Starts at 1 because the curve's first point is already in the contour as the end
                // of the previous segment.
                for (int i = 1; i <= n; ++i) {
                    const float u = static_cast<float>(i) / static_cast<float>(n), v = 1 - u;
                    out.back().push_back(p0 * (v * v) + p1 * (2 * u * v) + p2 * (u * u));
                }
                current = p2;
                break;
            }
            case Kind::Cubic: {
                if (!open) startContour(current);
                const Vec2 p0 = current, p1 = t.apply(cmd.p[0]), p2 = t.apply(cmd.p[1]),
                           p3 = t.apply(cmd.p[2]);
                // A cubic's second derivative runs linearly between these two differences, so the
                // larger one bounds the bend along the whole curve.
                const float dd = std::max(length(p0 - p1 * 2 + p2), length(p1 - p2 * 2 + p3));
                const int n = curveSteps(dd, 0.75f);
                for (int i = 1; i <= n; ++i) {
                    const float u = static_cast<float>(i) / static_cast<float>(n), v = 1 - u;
                    out.back().push_back(p0 * (v * v * v) + p1 * (3 * u * v * v) + p2 * (3 * u * u * v) +
                                         p3 * (u * u * u));
                }
                current = p3;
                break;
            }
            case Kind::Close:
                if (!out.empty() && out.back().size() > 1) {
                    const Vec2 first = out.back().front();
                    // The first point is repeated only if the contour does not already end on it.
                    // stroke recognises a closed outline by this matching end point.
                    if (!(out.back().back() == first)) out.back().push_back(first);
                    current = first;
                }
                open = false;
                break;
        }
    }
    return out;
}

// The canvas keeps a reference, so the image must outlive it and keep its size. The stack starts
// with one state, which restore never removes, so state_.back() is valid throughout.
Canvas::Canvas(Image& image) : image_(image), state_{State{}} {
    assert(static_cast<int>(image.rgba.size()) == image.width * image.height * 4);
}

void Canvas::clear(Color color) {
    auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    const std::uint8_t px[4] = {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
    // Overwrites every pixel, alpha included, regardless of transform and clip.
    for (std::size_t i = 0; i < image_.rgba.size(); i += 4) std::copy(px, px + 4, image_.rgba.begin() + i);
}

void Canvas::save() {
    // The clip mask is shared with the copy through its pointer, so saving does not duplicate a
    // float per pixel.
    state_.push_back(state_.back());
}

void Canvas::restore() {
    assert(state_.size() > 1);
    if (state_.size() > 1) state_.pop_back();
}

void Canvas::concat(const Affine& t) {
    // Multiplying on the right makes `t` act on points first: after translate(10, 0) and then
    // scale(2, 2), x = 3 lands at 16.
    state_.back().transform = state_.back().transform * t;
}

// Scanline coverage: each pixel row is sampled on kSubRows horizontal lines; along each line the spans
// inside the outline add their exact horizontal overlap with every pixel, so edges get smooth coverage in
// both directions. sink(y, x0, x1, cov) receives each touched row with cov[x - x0] for x in [x0, x1).
template <typename Sink>
void Canvas::rasterise(const std::vector<std::vector<Vec2>>& contours, FillRule rule, Sink&& sink) const {
    std::vector<Edge> edges;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const auto& poly : contours) {
        const std::size_t n = poly.size();
        if (n < 2) continue;
        for (std::size_t i = 0; i < n; ++i) {
            // The modulo adds the side from the last point back to the first, so open contours are
            // filled as if closed.
            const Vec2 p = poly[i], q = poly[(i + 1) % n];
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            // A horizontal side crosses no sample line and would divide by zero in the slope;
            // sides with infinite or NaN coordinates are left out too.
            if (p.y == q.y || !std::isfinite(p.x + p.y + q.x + q.y)) continue;
            if (p.y < q.y)
                edges.push_back({p.x, p.y, q.x, q.y, (q.x - p.x) / (q.y - p.y), 1});
            else
                edges.push_back({q.x, q.y, p.x, p.y, (p.x - q.x) / (p.y - q.y), -1});
        }
    }
    if (edges.empty()) return;
    const int W = image_.width, H = image_.height;
    // Clamp before converting: a far-off point must not overflow the integer bounds.
    auto cell = [](float v, int limit) {
        return static_cast<int>(std::clamp(v, -1.0f, static_cast<float>(limit) + 1));
    };
    const int bx0 = std::max(0, cell(std::floor(minX), W));
    // The bounds are half-open, with a spare cell on the right: maxX = 7.3 gives 9, so cells up to
    // 8, unless the image ends sooner.
    const int bx1 = std::min(W, cell(std::ceil(maxX), W) + 1);
    const int by0 = std::max(0, cell(std::floor(minY), H));
    const int by1 = std::min(H, cell(std::ceil(maxY), H) + 1);
    if (bx0 >= bx1 || by0 >= by1) return;

    // Sorted by top end, so nextEdge only moves forward as the sample lines go down.
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
    const int span = bx1 - bx0;
    // A span that reaches bx1 writes at index `span`, one past the last visible cell, so the
    // buffers are longer than the row.
    std::vector<float> cov(static_cast<std::size_t>(span) + 2), diff(static_cast<std::size_t>(span) + 2);
    std::vector<const Edge*> active;
    std::vector<std::pair<float, int>> crossings;
    std::size_t nextEdge = 0;
    float nextExpiry = 1e30f;  // the lowest end of an active edge
    constexpr float weight = 1.0f / kSubRows;

    int rowLo = span, rowHi = 0;  // the cells this row touched, relative to bx0
    // Partly covered end cells go straight into cov, and the full cells between them are marked in
    // diff by a step up and a step down. With bx0 = 0, a span from 2.25 to 5.5 adds 0.75 of a
    // weight to cell 2 and 0.5 to cell 5, and diff[3] and diff[5] bracket cells 3 and 4. The cost
    // does not grow with the span's width.
    auto addSpan = [&](float xa, float xb) {
        xa = std::clamp(xa, static_cast<float>(bx0), static_cast<float>(bx1));
        xb = std::clamp(xb, static_cast<float>(bx0), static_cast<float>(bx1));
        if (xb <= xa) return;
        const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
        const int la = ia - bx0, lb = ib - bx0;
        rowLo = std::min(rowLo, la);
        rowHi = std::max(rowHi, std::min(lb + 1, span));
        if (ia == ib) {
            cov[static_cast<std::size_t>(la)] += (xb - xa) * weight;
            return;
        }
        cov[static_cast<std::size_t>(la)] += (static_cast<float>(ia + 1) - xa) * weight;
        diff[static_cast<std::size_t>(la + 1)] += weight;
        diff[static_cast<std::size_t>(lb)] -= weight;
        cov[static_cast<std::size_t>(lb)] += (xb - static_cast<float>(ib)) * weight;
    };

    for (int y = by0; y < by1; ++y) {
        bool touched = false;
        rowLo = span, rowHi = 0;
        for (int s = 0; s < kSubRows; ++s) {
            const float sy = static_cast<float>(y) + (static_cast<float>(s) + 0.5f) * weight;
            // An edge counts from y0 up to but not including y1, so a vertex shared by two edges
            // of one downward run is crossed once, not twice. An edge lying wholly between two
            // sample lines is added here and removed again just below.
            while (nextEdge < edges.size() && edges[nextEdge].y0 <= sy) {
                active.push_back(&edges[nextEdge]);
                nextExpiry = std::min(nextExpiry, edges[nextEdge++].y1);
            }
            if (sy >= nextExpiry) {  // only sweep the active list when some edge has ended
                std::erase_if(active, [sy](const Edge* e) { return e->y1 <= sy; });
                nextExpiry = 1e30f;
                for (const Edge* e : active) nextExpiry = std::min(nextExpiry, e->y1);
            }
            crossings.clear();
            // Computed afresh from the edge's top on each line, so rounding errors do not build up
            // down a long edge.
            for (const Edge* e : active) crossings.push_back({e->x0 + (sy - e->y0) * e->slope, e->dir});
            if (crossings.size() < 2) continue;
            if (crossings.size() <= 8) {  // the usual case: an insertion sort beats std::sort here
                for (std::size_t i = 1; i < crossings.size(); ++i)
                    for (std::size_t j = i; j > 0 && crossings[j].first < crossings[j - 1].first; --j)
                        std::swap(crossings[j], crossings[j - 1]);
            } else {
                std::sort(crossings.begin(), crossings.end());
            }
            int winding = 0;
            float start = 0;
            // Walks the crossings from left to right and emits a span whenever the rule goes from
            // inside to outside. Two nested contours wound the same way count 1, 2, 1, 0: the
            // non-zero rule gives one span, even-odd gives two with a hole between.
            for (const auto& [x, dir] : crossings) {
                const bool wasInside = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
                winding += dir;
                const bool inside = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
                if (!wasInside && inside) start = x;
                if (wasInside && !inside) {
                    addSpan(start, x);
                    touched = true;
                }
            }
        }
        // Spans may have been found yet lie wholly outside the horizontal bounds, in which case no
        // cell was touched.
        if (!touched || rowLo >= rowHi) continue;
        // The running sum of diff restores the full cells' coverage; the cap removes rounding
        // excess from adding up the sub-rows.
        float run = 0;
        for (int i = rowLo; i < rowHi; ++i) {
            run += diff[static_cast<std::size_t>(i)];
            cov[static_cast<std::size_t>(i)] = std::min(1.0f, cov[static_cast<std::size_t>(i)] + run);
        }
        sink(y, bx0 + rowLo, bx0 + rowHi, cov.data() + rowLo);
        // Leave the buffers clear for the next row, touching only what this one used.
        std::fill(cov.begin() + rowLo, cov.begin() + rowHi + 1, 0.0f);
        // The range includes index rowHi because a span reaching bx1 leaves its step down there,
        // beyond the last drawn cell.
        std::fill(diff.begin() + rowLo, diff.begin() + rowHi + 1, 0.0f);
    }
}

// Ignores the current clip. Pixels that rasterise does not report keep their initial zero.
std::vector<float> Canvas::coverage(const Path& path, FillRule rule) const {
    std::vector<float> out(static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(image_.height));
    rasterise(path.flatten(transform()), rule, [&](int y, int x0, int x1, const float* cov) {
        std::copy(cov, cov + (x1 - x0), out.begin() + static_cast<std::ptrdiff_t>(y * image_.width + x0));
    });
    return out;
}

void Canvas::clipTo(const Path& path, FillRule rule) {
    // Builds a new mask instead of changing the old one, which saved states may still share. Masks
    // intersect by multiplying, so two half-covered edges leave 0.25, and an empty path hides all
    // later drawing until restore.
    auto mask = std::make_shared<std::vector<float>>(coverage(path, rule));
    if (const auto& old = state_.back().clip)
        for (std::size_t i = 0; i < mask->size(); ++i) (*mask)[i] *= (*old)[i];
    state_.back().clip = std::move(mask);
}

void Canvas::composite(const std::vector<std::vector<Vec2>>& contours, FillRule rule, const Paint& paint) {
    const Affine& t = transform();
    // Gradient points go through the same transform as the path, so the ramp can be measured
    // directly at pixel centres.
    const Vec2 from = t.apply(paint.from), to = t.apply(paint.to);
    const Vec2 axis = to - from;
    // The floors avoid a division by zero when both gradient points coincide.
    const float axisLen2 = std::max(1e-6f, axis.x * axis.x + axis.y * axis.y);
    const float radius = std::max(1e-3f, std::sqrt(axisLen2));
    const std::vector<float>* clip = state_.back().clip.get();
    const int W = image_.width;
    auto colourAt = [&](float px, float py) {
        if (paint.kind == Paint::Kind::Solid) return paint.color;
        float u;
        if (paint.kind == Paint::Kind::Linear)
            u = ((px - from.x) * axis.x + (py - from.y) * axis.y) / axisLen2;
        else
            u = std::sqrt((px - from.x) * (px - from.x) + (py - from.y) * (py - from.y)) / radius;
        // Beyond its ends the ramp holds the end colours. For a linear ramp from x = 10 to x = 30,
        // pixel 14 is sampled at 14.5 and gets u = 0.225.
        u = std::clamp(u, 0.0f, 1.0f);
        return paint.color * (1 - u) + paint.color2 * u;
    };
    const bool solid = paint.kind == Paint::Kind::Solid;
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    rasterise(contours, rule, [&](int y, int x0, int x1, const float* cov) {
        for (int x = x0; x < x1; ++x) {
            float c = cov[x - x0];
            if (c <= 0) continue;
            const std::size_t index = static_cast<std::size_t>(y * W + x);
            if (clip) {
                c *= (*clip)[index];
                if (c <= 0) continue;
            }
            const Color s =
                solid ? paint.color : colourAt(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            const float sa = unit(s.a) * c;
            if (sa <= 0) continue;
            std::uint8_t* d = &image_.rgba[index * 4];
            const float src[3] = {unit(s.r) * 255.0f, unit(s.g) * 255.0f, unit(s.b) * 255.0f};
            // Needs both full coverage and full opacity; nothing of the old pixel remains, so
            // blending can be skipped.
            if (sa >= 1) {  // fully covered by an opaque paint
                for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(src[k] + 0.5f);
                d[3] = 255;
                continue;
            }
            // The result stays opaque, so alpha is left alone and no division is needed: 100 under
            // 200 with sa = 0.25 becomes 125.
            if (d[3] == 255) {  // opaque below: a plain mix
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<std::uint8_t>(static_cast<float>(d[k]) +
                                                     (src[k] - static_cast<float>(d[k])) * sa + 0.5f);
                continue;
            }
            const float da = static_cast<float>(d[3]) / 255.0f;
            const float keep = da * (1 - sa);
            const float oa = sa + keep;
            // Colours are stored unpremultiplied, so the weighted sum is divided by the new alpha.
            // The earlier test for sa <= 0 keeps oa above zero.
            const float inv = 1.0f / oa;
            for (int k = 0; k < 3; ++k)
                d[k] =
                    static_cast<std::uint8_t>((src[k] * sa + static_cast<float>(d[k]) * keep) * inv + 0.5f);
            d[3] = static_cast<std::uint8_t>(oa * 255.0f + 0.5f);
        }
    });
}

void Canvas::fill(const Path& path, const Paint& paint, FillRule rule) {
    composite(path.flatten(transform()), rule, paint);
}

// A stroke is the union of one quadrilateral per segment, a wedge or disc at each join and discs at the
// ends, all wound the same way so the non-zero rule merges them without seams.
void Canvas::stroke(const Path& path, float width, const Paint& paint) {
    // The outline is already in pixels when it is widened, so the width is scaled here by the
    // transform's mean factor.
    const float half = width * transform().scaleFactor() / 2;
    // Written as a negation so that NaN is rejected along with zero and negative widths.
    if (!(half > 0) || !std::isfinite(half)) return;
    std::vector<std::vector<Vec2>> pieces;
    // The sum is twice the signed area, and its sign gives the winding. Pieces are turned to the
    // same direction, since overlapping ones of opposite winding would cancel to zero and leave
    // holes; pieces without area are dropped.
    auto addPiece = [&](std::vector<Vec2> poly) {
        float area = 0;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
            area += p.x * q.y - q.x * p.y;
        }
        if (area < 0) std::reverse(poly.begin(), poly.end());
        if (area != 0) pieces.push_back(std::move(poly));
    };
    // A polygon of n sides strays from its circle by half * (1 - cos(pi / n)), solved here for n.
    // For half = 6 that gives 22.2, so 23 sides; very thin strokes fall to the minimum of 8.
    const int discSteps = std::clamp(
        static_cast<int>(
            std::ceil(kPi / std::acos(std::max(-1.0f, 1 - kDiscTolerance / std::max(half, kDiscTolerance))))),
        8, 96);
    auto addDisc = [&](Vec2 c) {
        std::vector<Vec2> disc;
        for (int i = 0; i < discSteps; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(discSteps);
            disc.push_back({c.x + half * std::cos(a), c.y + half * std::sin(a)});
        }
        addPiece(std::move(disc));
    };
    for (auto poly : path.flatten(transform())) {
        // Drop repeated points so every segment has a direction.
        poly.erase(
            std::unique(poly.begin(), poly.end(), [](Vec2 p, Vec2 q) { return length(p - q) < 1e-4f; }),
            poly.end());
        // A contour reduced to a single point is drawn as a round dot.
        if (poly.size() == 1) {
            addDisc(poly[0]);
            continue;
        }
        // Judged by position, not by a close command: an outline that returns to its start gets a
        // join there instead of two caps.
        const bool closed = poly.size() > 2 && length(poly.front() - poly.back()) < 1e-3f;
        std::vector<Vec2> normals;
        for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
            const Vec2 d = poly[i + 1] - poly[i];
            const float l = length(d);
            // The segment's direction turned a quarter and scaled to half the width. From (0, 0)
            // to (10, 0) with half = 2 it is (0, 2), so the piece covers y from -2 to 2. Dropping
            // repeated points above keeps l from being zero.
            const Vec2 n{-d.y / l * half, d.x / l * half};
            normals.push_back(n);
            addPiece({poly[i] + n, poly[i + 1] + n, poly[i + 1] - n, poly[i] - n});
        }
        const std::size_t segs = normals.size();
        auto join = [&](std::size_t vertex, Vec2 n0, Vec2 n1) {
            // Both normals have length `half`, so this is the cosine of the turn; 0.9 is about 26
            // degrees. Curves flatten into many such small turns, for which two triangles are far
            // cheaper than a disc.
            const float cosAngle = (n0.x * n1.x + n0.y * n1.y) / (half * half);
            if (cosAngle > 0.9f) {  // gentle bend: wedges on both sides close the gap
                const Vec2 p = poly[vertex];
                addPiece({p, p + n0, p + n1});
                addPiece({p, p - n0, p - n1});
            } else {
                addDisc(poly[vertex]);
            }
        };
        for (std::size_t i = 1; i < segs; ++i) join(i, normals[i - 1], normals[i]);
        if (closed) {
            // The last segment meets the first at vertex 0, which the loop above does not visit.
            join(0, normals[segs - 1], normals[0]);
        } else {
            addDisc(poly.front());
            addDisc(poly.back());
        }
    }
    // All pieces go through in one call, so a translucent paint is applied once even where they
    // overlap.
    composite(pieces, FillRule::NonZero, paint);
}

}  // namespace gr
