/*
 * Checks how a 1280 by 720 canvas is scaled and centred in a window, and how points convert
 * between window pixels and canvas units.
 */
#include "platform/scene/canvas_fit.h"

#include <gtest/gtest.h>

namespace gr {
namespace {

TEST(CanvasFit, FitsEvenlyAndCentres) {
    struct Case {
        Vec2 window;
        float scale;
        Vec2 offset;
    };
    // The smaller of the two axis ratios wins and the spare pixels are halved: 2400x1080 gives
    // min(1.875, 1.5) = 1.5, then (2400 - 1920) / 2 = 240. A zero width falls back to scale 1 with
    // no offset.
    const Case cases[] = {
        {{1280, 720}, 1, {0, 0}},       {{2560, 1440}, 2, {0, 0}},    {{1280, 1024}, 1, {0, 152}},
        {{2400, 1080}, 1.5f, {240, 0}}, {{640, 720}, 0.5f, {0, 180}}, {{0, 720}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        const CanvasFit fit = fitCanvas(c.window);
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.window.x << "x" << c.window.y;
        EXPECT_FLOAT_EQ(fit.offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(fit.offset.y, c.offset.y);
    }
}

TEST(CanvasFit, MapsWindowPixelsToCanvasUnitsWithYUp) {
    const CanvasFit fit = fitCanvas({2400, 1080});      // 1.5 pixels per unit, bars of 240 left and right
    EXPECT_EQ(fit.toCanvas({240, 0}), (Vec2{0, 720}));  // top-left of the canvas
    EXPECT_EQ(fit.toCanvas({2160, 1080}), (Vec2{1280, 0}));
    EXPECT_EQ(fit.toCanvas({1200, 540}), (Vec2{640, 360}));
    EXPECT_LT(fit.toCanvas({100, 540}).x, 0);  // on the left bar
    const Vec2 p{123.5f, 456.25f};
    const Vec2 back = fit.toCanvas(fit.toWindow(p));
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
}

}  // namespace
}  // namespace gr
