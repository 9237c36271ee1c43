/*
 * Fits the fixed-size canvas into a window and converts points both ways, flipping y because
 * window pixels count down from the top edge.
 */
#include "platform/scene/canvas_fit.h"

#include <algorithm>

#include "platform/scene/scene_tree.h"

namespace gr {

CanvasFit fitCanvas(Vec2 windowSize) {
    CanvasFit fit;
    fit.window = windowSize;
    if (!(windowSize.x > 0 && windowSize.y > 0)) return fit;
    const Vec2 canvas = SceneTree::kCanvasSize;
    // The smaller ratio wins so neither side overflows: 1920 x 1200 gives min(1.5, 1.67) = 1.5 and
    // offset (0, 60).
    fit.scale = std::min(windowSize.x / canvas.x, windowSize.y / canvas.y);
    fit.offset = {(windowSize.x - canvas.x * fit.scale) / 2, (windowSize.y - canvas.y * fit.scale) / 2};
    return fit;
}

Vec2 CanvasFit::toCanvas(Vec2 windowPixel) const {
    const float canvasHeight = SceneTree::kCanvasSize.y;
    return {(windowPixel.x - offset.x) / scale, canvasHeight - (windowPixel.y - offset.y) / scale};
}

Vec2 CanvasFit::toWindow(Vec2 canvasPoint) const {
    const float canvasHeight = SceneTree::kCanvasSize.y;
    return {offset.x + canvasPoint.x * scale, offset.y + (canvasHeight - canvasPoint.y) * scale};
}

}  // namespace gr
