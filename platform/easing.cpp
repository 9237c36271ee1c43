/*
 * Computes the easing curves and keeps the table that ties each Ease value to its name and
 * function. Every curve clamps its progress first; all but the linear one do so in pinned(), which
 * answers 0 and 1 without running the formula. The lookups in both directions scan the same table,
 * so names and functions cannot drift apart.
 */
#include "platform/easing.h"

#include <array>
#include <cmath>
#include <utility>

namespace gr {
namespace {

// NaN fails both comparisons and comes back unchanged.
double clamp01(double t) {
    return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

// Guards the square roots against tiny negative arguments from rounding.
double safeSqrt(double v) {
    return std::sqrt(v < 0.0 ? 0.0 : v);
}

// Pins the end points so a tween ends exactly where it should whatever the rounding inside a curve.
template <typename F>
double pinned(double t, F curve) {
    t = clamp01(t);
    if (t == 0.0) return 0.0;
    if (t == 1.0) return 1.0;
    return curve(t);
}

struct Named {
    Ease ease;
    std::string_view name;
    EaseFunction fn;
};

// A new curve needs a row here and a larger array size; without a row easeFunction() answers with
// the linear curve.
constexpr std::array<Named, 8> kCurves{{
    {Ease::Linear, "linear", &easeLinear},
    {Ease::InCirc, "easeInCirc", &easeInCirc},
    {Ease::OutCirc, "easeOutCirc", &easeOutCirc},
    {Ease::InOutCirc, "easeInOutCirc", &easeInOutCirc},
    {Ease::InCubic, "easeInCubic", &easeInCubic},
    {Ease::OutCubic, "easeOutCubic", &easeOutCubic},
    {Ease::OutBack, "easeOutBack", &easeOutBack},
    {Ease::InOutBack, "easeInOutBack", &easeInOutBack},
}};

}  // namespace

double easeLinear(double t) {
    return clamp01(t);
}

double easeInCirc(double t) {
    return pinned(t, [](double x) { return 1.0 - safeSqrt(1.0 - x * x); });
}

double easeOutCirc(double t) {
    return pinned(t, [](double x) { return safeSqrt(1.0 - (x - 1.0) * (x - 1.0)); });
}

double easeInOutCirc(double t) {
    return pinned(t, [](double x) {
        // Both halves meet at 0.5: there y is 1, the root is 0 and the result (0 + 1) / 2.
        if (x < 0.5) return (1.0 - safeSqrt(1.0 - 4.0 * x * x)) / 2.0;
        const double y = -2.0 * x + 2.0;
        return (safeSqrt(1.0 - y * y) + 1.0) / 2.0;
    });
}

double easeInCubic(double t) {
    return pinned(t, [](double x) { return x * x * x; });
}

double easeOutCubic(double t) {
    return pinned(t, [](double x) {
        const double y = 1.0 - x;
        return 1.0 - y * y * y;
    });
}

double easeOutBack(double t) {
    return pinned(t, [](double x) {
        constexpr double c1 = kBackOvershoot;
        constexpr double c3 = c1 + 1.0;
        const double y = x - 1.0;
        // At x = 0.5, y is -0.5 and the result about 1.088, already past 1 before it settles back.
        return 1.0 + c3 * y * y * y + c1 * y * y;
    });
}

double easeInOutBack(double t) {
    return pinned(t, [](double x) {
        constexpr double c2 = kBackOvershoot * kBackInOutScale;
        if (x < 0.5) {
            const double y = 2.0 * x;
            // At x = 0.25, y is 0.5 and the result about -0.1, a dip below 0 before the rise.
            return (y * y * ((c2 + 1.0) * y - c2)) / 2.0;
        }
        const double y = 2.0 * x - 2.0;
        return (y * y * ((c2 + 1.0) * y + c2) + 2.0) / 2.0;
    });
}

EaseFunction easeFunction(Ease ease) {
    for (const auto& c : kCurves)
        if (c.ease == ease) return c.fn;
    return &easeLinear;
}

std::string_view easeName(Ease ease) {
    for (const auto& c : kCurves)
        if (c.ease == ease) return c.name;
    return "linear";
}

std::optional<Ease> easeFromName(std::string_view name) {
    for (const auto& c : kCurves)
        if (c.name == name) return c.ease;
    return std::nullopt;
}

}  // namespace gr
