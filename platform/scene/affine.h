// A 2-D affine map (2x2 linear part plus translation) used for node transforms: local units to the parent's
// units, and composed down the tree, local units to canvas units.
#pragma once

#include <cmath>
#include <optional>

#include "platform/geometry.h"

namespace gr {

struct Affine2 {
    // Maps p to (a*x + c*y + tx, b*x + d*y + ty); the columns (a, b) and (c, d) are the images of the axes.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine2 identity() { return {}; }
    static constexpr Affine2 translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Affine2 scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Counter-clockwise on a y-up canvas.
    static Affine2 rotation(float degrees) {
        const float r = degrees * kRadiansPerDegree;
        const float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }

    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    constexpr Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    constexpr float determinant() const { return a * d - b * c; }

    // The map that undoes this one; nothing when it collapses the plane (a card seen edge-on, a zero scale).
    std::optional<Affine2> inverse() const {
        const float det = determinant();
        if (!(std::fabs(det) > kDegenerate)) return std::nullopt;
        const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return Affine2{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }

    // (p * q) applies q first, then p.
    friend constexpr Affine2 operator*(const Affine2& p, const Affine2& q) {
        return {p.a * q.a + p.c * q.b, p.b * q.a + p.d * q.b,          p.a * q.c + p.c * q.d,
                p.b * q.c + p.d * q.d, p.a * q.tx + p.c * q.ty + p.tx, p.b * q.tx + p.d * q.ty + p.ty};
    }

    static constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;
    static constexpr float kDegenerate = 1e-8f;
};

}  // namespace gr
