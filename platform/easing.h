// Easing curves for tweens: pure functions mapping progress t in [0,1] to an eased fraction (which may leave
// [0,1] for the "back" curves, which overshoot). Tweens pick a curve by the Ease value; screens and menus
// name the curve they want, the clock stays with the tween.
#pragma once

#include <optional>
#include <string_view>

namespace gr {

enum class Ease {
    Linear,
    InCirc,
    OutCirc,
    InOutCirc,
    InCubic,
    OutCubic,
    OutBack,
    InOutBack,
};

// Overshoot of the back curves; the in-out form scales it by kBackInOutScale.
inline constexpr double kBackOvershoot = 1.70158;
inline constexpr double kBackInOutScale = 1.525;

// Each curve clamps t to [0,1] first and maps 0 to 0 and 1 to 1 exactly.
double easeLinear(double t);
double easeInCirc(double t);
double easeOutCirc(double t);
double easeInOutCirc(double t);
double easeInCubic(double t);
double easeOutCubic(double t);
double easeOutBack(double t);
double easeInOutBack(double t);

using EaseFunction = double (*)(double);

// The curve of an Ease value.
EaseFunction easeFunction(Ease ease);
inline double applyEase(Ease ease, double t) {
    return easeFunction(ease)(t);
}

// Names as written in layouts and logs: "linear", "easeInCirc", "easeOutCirc", "easeInOutCirc",
// "easeInCubic", "easeOutCubic", "easeOutBack", "easeInOutBack". An unknown name gives nullopt.
std::string_view easeName(Ease ease);
std::optional<Ease> easeFromName(std::string_view name);

}  // namespace gr
