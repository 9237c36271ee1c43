// How the 1280 x 720 canvas sits in a window of any size: scaled evenly to fit, centred, with bars on the
// two spare sides. Window pixels run y down from the top-left corner; canvas units run y up.
#pragma once

#include "platform/geometry.h"

namespace gr {

struct CanvasFit {
    Vec2 window;      // window size in pixels
    float scale = 1;  // pixels per canvas unit
    Vec2 offset;      // window pixel of the canvas's top-left corner

    // Where a window pixel (a click, a touch) falls on the canvas; outside 0..1280 x 0..720 on the bars.
    Vec2 toCanvas(Vec2 windowPixel) const;
    // The window pixel showing a canvas point.
    Vec2 toWindow(Vec2 canvasPoint) const;
};

// The fit for a window; a window without area gets scale 1 at the origin, so nothing divides by zero.
CanvasFit fitCanvas(Vec2 windowSize);

}  // namespace gr
