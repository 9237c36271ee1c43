// How the 1280 x 720 canvas is scaled into a target of some size. By default it is fitted whole
// (fitCanvas); the interface may lay itself out at another reference resolution for the screen's shape
// (a taller one on 4:3 tablets), and then the canvas takes the scale at which that reference fits, centred.
// The window's drawing and its input use the same rule, so taps land where things are drawn.
#pragma once

#include <functional>

#include "platform/geometry.h"
#include "platform/scene/canvas_fit.h"

namespace gr {

using CanvasRule = std::function<CanvasFit(Vec2 targetSize)>;

// The scale at which `reference` fits the target evenly, with the canvas centred in the target. A target
// or reference without area gets fitCanvas's answer.
CanvasFit fitReference(Vec2 targetSize, Vec2 reference);

// The rule's fit, or fitCanvas when no rule is set.
CanvasFit applyCanvasRule(const CanvasRule& rule, Vec2 targetSize);

}  // namespace gr
