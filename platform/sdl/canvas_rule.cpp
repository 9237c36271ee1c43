/*
 * Computes scale and offset for a canvas drawn into a target.
 */
#include "platform/sdl/canvas_rule.h"

#include <algorithm>

#include "platform/scene/scene_tree.h"

namespace gr {

CanvasFit fitReference(Vec2 targetSize, Vec2 reference) {
    // Written as a negation so that NaN sizes also take the fallback.
    if (!(targetSize.x > 0 && targetSize.y > 0 && reference.x > 0 && reference.y > 0))
        return fitCanvas(targetSize);
    CanvasFit fit;
    fit.window = targetSize;
    fit.scale = std::min(targetSize.x / reference.x, targetSize.y / reference.y);
    const Vec2 canvas = SceneTree::kCanvasSize;
    // Target 1024 x 768 with reference 1280 x 960 gives scale 0.8, a 1024 x 576 canvas and offset
    // (0, 96).
    fit.offset = {(targetSize.x - canvas.x * fit.scale) / 2, (targetSize.y - canvas.y * fit.scale) / 2};
    return fit;
}

CanvasFit applyCanvasRule(const CanvasRule& rule, Vec2 targetSize) {
    return rule ? rule(targetSize) : fitCanvas(targetSize);
}

}  // namespace gr
