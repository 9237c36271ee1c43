// The rasteriser's coverage and compositing at chosen points: inside, outside and on edges of polygons,
// circles and curves, both fill rules, strokes, clips and gradients.
#include "ui/art/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace gr {
namespace {

// Checks the rasteriser in two ways. Geometry tests build a Path, ask Canvas::coverage for one
// float per pixel, and compare chosen pixels and the summed area with values worked out by hand.
// Painting tests draw through a Canvas into an Image and read the RGBA bytes back, which brings in
// colour, alpha and clip as well. The expected numbers rest on pixel (x, y) spanning x to x + 1
// and y to y + 1.
constexpr float kPi = 3.14159265f;

struct Sheet {
    Image image = makeImage(32, 32);
    Canvas canvas{image};
    // Coverage is stored row by row, so x and y must both lie in 0 to 31; an x of 32 would read
    // the next row's first pixel.
    float at(const std::vector<float>& cov, int x, int y) const {
        return cov[static_cast<std::size_t>(y * 32 + x)];
    }
    const std::uint8_t* px(int x, int y) const {
        return &image.rgba[static_cast<std::size_t>((y * 32 + x) * 4)];
    }
};

// Summed coverage is the shape's area in pixels, so it also catches errors between the points a
// test samples.
float total(const std::vector<float>& cov) {
    return std::accumulate(cov.begin(), cov.end(), 0.0f);
}

TEST(Raster, SquareCoversInsideNotOutsideAndHalfOnAHalfPixelEdge) {
    Sheet s;
    // Spans x 10.5 to 20.5 and y 10.25 to 20.25. Column 10 is therefore half covered, row 10 three
    // quarters and row 20 one quarter; the corner pixel (10, 10) gets 0.5 * 0.75 = 0.375.
    const auto cov = s.canvas.coverage(Path().addRect({10.5f, 10.25f, 10, 10}));
    struct Case {
        int x, y;
        float expected;
    };
    for (const Case& c :
         {Case{15, 15, 1.0f}, Case{5, 5, 0.0f}, Case{25, 15, 0.0f}, Case{10, 15, 0.5f}, Case{20, 15, 0.5f},
          Case{15, 10, 0.75f}, Case{15, 20, 0.25f}, Case{10, 10, 0.375f}}) {
        EXPECT_NEAR(s.at(cov, c.x, c.y), c.expected, 0.02f) << c.x << "," << c.y;
    }
    EXPECT_NEAR(total(cov), 100.0f, 0.1f);
}

TEST(Raster, DiagonalEdgeSplitsThePixelsItCrosses) {
    Sheet s;
    const auto cov = s.canvas.coverage(Path().addPolygon({{0, 0}, {32, 0}, {0, 32}}));
    // The pixel's corner sums run from 10 + 21 = 31 to 11 + 22 = 33, so the line cuts it corner to
    // corner into equal halves.
    EXPECT_NEAR(s.at(cov, 10, 21), 0.5f, 0.05f);  // on the line x + y = 32
    EXPECT_NEAR(s.at(cov, 5, 5), 1.0f, 1e-4f);
    EXPECT_NEAR(s.at(cov, 25, 25), 0.0f, 1e-4f);
    EXPECT_NEAR(total(cov), 512.0f, 1.0f);
}

TEST(Raster, CircleAreaCentreAndRim) {
    Sheet s;
    const auto cov = s.canvas.coverage(Path().addCircle({16, 16}, 10));
    EXPECT_NEAR(total(cov), kPi * 100, kPi * 100 * 0.005f);
    EXPECT_FLOAT_EQ(s.at(cov, 16, 16), 1.0f);
    EXPECT_FLOAT_EQ(s.at(cov, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(s.at(cov, 16, 2), 0.0f);
    const float rim = s.at(cov, 26, 16);  // the pixel [26, 27) straddles no part; [25, 26) is half in
    EXPECT_LT(rim, 0.05f);
    EXPECT_NEAR(s.at(cov, 25, 16), 1.0f, 0.04f);
    // Seen from the centre, the pixel's nearest corner is (6, 7), about 9.2 away, and its farthest
    // (7, 8), about 10.6, so radius 10 falls between them.
    const float edge = s.at(cov, 22, 23);  // the rim runs through this pixel
    EXPECT_GT(edge, 0.05f);
    EXPECT_LT(edge, 0.95f);
}

TEST(Raster, EvenOddLeavesAHoleThatNonZeroFillsUnlessTheInnerRunsBackwards) {
    Sheet s;
    Path sameWay;
    sameWay.addRect({4, 4, 24, 24}).addRect({12, 12, 8, 8});
    // Inside the small square the winding count is 2: even, so EvenOdd leaves it empty, but not
    // zero, so NonZero fills it.
    const auto evenOdd = s.canvas.coverage(sameWay, FillRule::EvenOdd);
    const auto nonZero = s.canvas.coverage(sameWay, FillRule::NonZero);
    EXPECT_FLOAT_EQ(s.at(evenOdd, 16, 16), 0.0f);
    EXPECT_FLOAT_EQ(s.at(evenOdd, 6, 16), 1.0f);
    EXPECT_FLOAT_EQ(s.at(nonZero, 16, 16), 1.0f);
    EXPECT_NEAR(total(evenOdd), 24 * 24 - 64, 0.1f);

    Path backwards;
    // The inner points run the other way round from addRect, so the counts cancel to 1 - 1 = 0 and
    // NonZero leaves a hole too.
    backwards.addRect({4, 4, 24, 24}).addPolygon({{12, 12}, {12, 20}, {20, 20}, {20, 12}});
    EXPECT_FLOAT_EQ(s.at(s.canvas.coverage(backwards, FillRule::NonZero), 16, 16), 0.0f);
}

TEST(Raster, CurvesFillTheAreaTheyBound) {
    Sheet s;
    // A parabola's segment has two thirds of its bounding box's area: height 16 (half the control's).
    Path bowl;
    // The curve turns at y = (4 + 2 * 36 + 4) / 4 = 20, which is 16 away from the chord at y = 4.
    bowl.moveTo({0, 4}).quadTo({16, 36}, {32, 4}).close();
    EXPECT_NEAR(total(s.canvas.coverage(bowl)), 2.0f / 3 * 32 * 16, 2.0f);
    Path ellipse;
    ellipse.addEllipse({16, 16}, 14, 6);  // built from cubic pieces
    EXPECT_NEAR(total(s.canvas.coverage(ellipse)), kPi * 14 * 6, kPi * 84 * 0.005f);
}

TEST(Raster, TransformMovesAndScalesWhatIsDrawn) {
    Sheet s;
    // The later scale applies to points first: (4, 4) becomes (8, 8), then moves to (16, 16). In
    // the other order the square would land at 16 to 24 and miss pixel (12, 12).
    s.canvas.translate(8, 8);
    s.canvas.scale(2, 2);
    const auto cov = s.canvas.coverage(Path().addRect({0, 0, 4, 4}));  // becomes (8, 8)-(16, 16)
    EXPECT_FLOAT_EQ(s.at(cov, 12, 12), 1.0f);
    EXPECT_FLOAT_EQ(s.at(cov, 17, 12), 0.0f);
    EXPECT_NEAR(total(cov), 64.0f, 0.1f);
}

TEST(Raster, StrokeHasItsWidthAndRoundCaps) {
    Sheet s;
    Path line;
    line.moveTo({6, 16}).lineTo({26, 16});
    Image image = makeImage(32, 32);
    Canvas canvas(image);
    canvas.stroke(line, 4, Color::black());
    auto alpha = [&](int x, int y) { return image.rgba[static_cast<std::size_t>((y * 32 + x) * 4 + 3)]; };
    EXPECT_EQ(alpha(16, 15), 255);
    EXPECT_EQ(alpha(16, 14), 255);  // half width 2 covers 14..18
    EXPECT_EQ(alpha(16, 19), 0);
    EXPECT_GT(alpha(26, 16), 200);  // the cap reaches 2 past the end
    EXPECT_GT(alpha(27, 16), 100);
    EXPECT_EQ(alpha(29, 16), 0);
    // A sharp corner is joined without a notch.
    Image corner = makeImage(32, 32);
    Canvas(corner).stroke(Path().moveTo({4, 28}).lineTo({16, 6}).lineTo({28, 28}), 3, Color::black());
    EXPECT_GT(corner.rgba[static_cast<std::size_t>((6 * 32 + 16) * 4 + 3)], 240);
}

TEST(Raster, CompositesSourceOverStraightAlpha) {
    Image image = makeImage(4, 1);
    Canvas c(image);
    c.fill(Path().addRect({0, 0, 4, 1}), Color::rgb(0x0000FF));
    c.fill(Path().addRect({0, 0, 1, 1}), Color::rgb(0xFF0000));  // opaque replaces
    // Red becomes 0.5 * 1 + 0.5 * 0 = 0.5, about 128; blue is 1 in both layers and stays 1; alpha
    // is 0.5 + 0.5 * 1 = 1.
    c.fill(Path().addRect({1, 0, 1, 1}), Color{1, 1, 1, 0.5f});  // half white over blue
    const std::uint8_t* p = image.rgba.data();
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
    EXPECT_NEAR(p[4], 128, 1);
    EXPECT_NEAR(p[6], 255, 1);
    EXPECT_EQ(p[7], 255);

    Image clear = makeImage(1, 1);
    // Red is 0.2 * 255 = 51; a premultiplied store would hold about 26.
    Canvas(clear).fill(Path().addRect({0, 0, 1, 1}), Color{0.2f, 0.4f, 0.6f, 0.5f});
    EXPECT_NEAR(clear.rgba[0], 51, 1);  // over nothing the colour stays straight, the alpha is the paint's
    EXPECT_NEAR(clear.rgba[1], 102, 1);
    EXPECT_NEAR(clear.rgba[3], 128, 1);
}

TEST(Raster, ClipLimitsDrawingUntilRestored) {
    Image image = makeImage(32, 32);
    Canvas c(image);
    c.save();
    c.clipTo(Path().addRect({0, 0, 16, 32}));
    c.fill(Path().addRect({0, 0, 32, 32}), Color::black());
    c.restore();
    auto alpha = [&](int x, int y) { return image.rgba[static_cast<std::size_t>((y * 32 + x) * 4 + 3)]; };
    EXPECT_EQ(alpha(8, 8), 255);
    EXPECT_EQ(alpha(24, 8), 0);
    // Repeats the fill that the clip cut off at x = 16, so a clip surviving restore would show at
    // pixel (24, 8).
    c.fill(Path().addRect({0, 0, 32, 32}), Color::black());
    EXPECT_EQ(alpha(24, 8), 255);
}

TEST(Raster, LinearGradientRunsBetweenItsEnds) {
    Image image = makeImage(32, 1);
    Canvas(image).fill(Path().addRect({0, 0, 32, 1}),
                       Paint::linear({0, 0}, Color::black(), {32, 0}, Color::white()));
    EXPECT_LT(image.rgba[0], 10);
    EXPECT_NEAR(image.rgba[16 * 4], 136, 6);
    EXPECT_GT(image.rgba[31 * 4], 245);
}

TEST(Raster, BlurSpreadsAlphaButKeepsColour) {
    Image image = makeImage(21, 21);
    Canvas(image).fill(Path().addRect({8, 8, 5, 5}), Color::rgb(0xFF0000));
    blur(image, 2);
    auto at = [&](int x, int y, int k) { return image.rgba[static_cast<std::size_t>((y * 21 + x) * 4 + k)]; };
    EXPECT_GT(at(6, 10, 3), 0);     // spread two pixels out
    EXPECT_LT(at(10, 10, 3), 255);  // and thinned at the centre
    EXPECT_GT(at(10, 10, 3), 64);
    EXPECT_EQ(at(6, 10, 0), 255);  // premultiplied: what spread is still pure red, not darkened
    EXPECT_EQ(at(6, 10, 1), 0);
    EXPECT_EQ(at(0, 0, 3), 0);
}

TEST(Raster, FarOffAndBrokenGeometryDrawsNothingOutsideTheImage) {
    Image image = makeImage(8, 8);
    Canvas c(image);
    // With alpha 0 this fill cannot change a pixel; it is here to run the extreme coordinates
    // through the rasteriser.
    c.fill(Path().addPolygon({{-1e30f, -1e30f}, {1e30f, -1e30f}, {1e30f, 1e30f}}), Color{0, 0, 0, 0.0f});
    // Covers the points where y < x, so pixel (7, 0) is filled and pixel (0, 7) stays clear.
    c.fill(Path().addPolygon({{-1e5f, -1e5f}, {1e5f, -1e5f}, {1e5f, 1e5f}}), Color::black());
    c.fill(Path().addRect({100, 100, 5, 5}), Color::black());
    c.stroke(Path().moveTo({1, 1}).lineTo({6, 6}), std::nanf(""), Color::black());
    c.stroke(Path().moveTo({1, 1}).lineTo({6, 6}), -2, Color::black());
    c.fill(Path().moveTo({1, 1}).lineTo({std::nanf(""), 4}).lineTo({6, 6}), Color::black());
    // The huge triangle covers the image's upper-right half; nothing else drew.
    EXPECT_EQ(image.rgba[(0 * 8 + 7) * 4 + 3], 255);
    EXPECT_EQ(image.rgba[(7 * 8 + 0) * 4 + 3], 0);
}

}  // namespace
}  // namespace gr
