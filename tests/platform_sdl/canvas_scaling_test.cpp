// The 1280 x 720 canvas on targets of other sizes: nodes land where the fit puts them, the spare sides show
// the bar colour, and the frame fingerprint and caches behave.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/sdl/input_router.h"
#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/software_renderer.h"
#include "render_helpers.h"

namespace gr {
namespace {

using testing::near;
using testing::pixel;
using testing::Rgba;

// Builds small scene trees, draws them into images of several sizes and compares single pixels,
// fit numbers, fingerprints and texture counts with values worked out by hand. The fixture owns
// the tree, the pictures and the options; a test adds nodes to its one layer and then passes all
// three to a one-shot draw or to a renderer it keeps. Canvas y counts up from the bottom while
// image y counts down from the top, so each expected row is flipped. The cache tests need one
// renderer kept over many frames, since the counts they read build up from frame to frame.
const Rgba kBars{20, 20, 20, 255}, kBackground{0, 0, 60, 255}, kWhite{255, 255, 255, 255};

class CanvasScalingTest : public ::testing::Test {
protected:
    // The two option colours must stay equal to the constants the pixels are compared with:
    // 0x141414 is 20, 20, 20 (kBars) and 0x00003c is 0, 0, 60 (kBackground). Change one side alone
    // and the bar or background checks fail.
    CanvasScalingTest() {
        testing::useHeadlessDrivers();
        layer_ = &tree_.addLayer("Scene", 0);
        options_.bars = Color::rgb(0x141414);
        options_.background = Color::rgb(0x00003c);
    }
    ~CanvasScalingTest() override { tree_.clear(); }

    // The position is the square's centre, so a side of 20 at {100, 100} covers 90 to 110 both
    // ways. The tree owns the node; the reference is good until the tree is cleared.
    Node& square(Vec2 at, float side) {
        Node& node = layer_->createChild("square");
        node.setPosition(at);
        node.setSize({side, side});
        node.setContent(RectangleContent{Color::white(), 0});
        return node;
    }

    SceneTree tree_;
    Node* layer_ = nullptr;
    testing::TestPictures pictures_;
    RenderOptions options_;
};

struct TargetCase {
    const char* name;
    int width, height;
    Vec2 canvasPoint;    // a node's centre
    int pixelX, pixelY;  // where the fit shows it
    // Only barX is tested against -1, so a row with a bar must give both numbers and a row without
    // one may hold anything in barY.
    int barX, barY;      // a pixel on a spare side (-1: the target has none)
};

class TargetSizeTest : public CanvasScalingTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetSizeTest, NodeLandsWhereTheFitSays) {
    const TargetCase& c = GetParam();
    square(c.canvasPoint, 20);
    const auto image = renderToImage(tree_, pictures_, c.width, c.height, options_);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, c.width);
    // The fit is worked out here a second time, apart from the renderer, so the numbers in the
    // table are held against both the fit's arithmetic and the drawn image.
    const CanvasFit fit = fitCanvas({static_cast<float>(c.width), static_cast<float>(c.height)});
    const Vec2 expected = fit.toWindow(c.canvasPoint);
    EXPECT_NEAR(expected.x, c.pixelX, 0.5f);
    EXPECT_NEAR(expected.y, c.pixelY, 0.5f);
    EXPECT_TRUE(near(pixel(*image, c.pixelX, c.pixelY), kWhite));
    // The square is 20 units: at this scale its edge is 10 * scale pixels from its centre.
    const int reach = static_cast<int>(10 * fit.scale);
    // The samples stay a few pixels off the edge, where rounding or blending could give a mixed
    // colour. At scale 0.8 the reach is 8, so 6 pixels out must be white and 11 pixels out
    // background.
    EXPECT_TRUE(near(pixel(*image, c.pixelX + reach - 2, c.pixelY), kWhite));
    EXPECT_TRUE(near(pixel(*image, c.pixelX + reach + 3, c.pixelY), kBackground));
    if (c.barX >= 0) {
        EXPECT_TRUE(near(pixel(*image, c.barX, c.barY), kBars));
    }
}

// FourThree traced: the scale is the smaller of 1024 / 1280 and 768 / 720, so 0.8; the canvas is
// 576 pixels high and leaves bars of 96. Point {100, 100} lands at x 100 * 0.8 = 80 and y 96 + 620
// * 0.8 = 592. The row's name becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Targets, TargetSizeTest,
    ::testing::Values(TargetCase{"Reference", 1280, 720, {100, 100}, 100, 620, -1, -1},
                      TargetCase{"FullHd", 1920, 1080, {100, 100}, 150, 930, -1, -1},
                      TargetCase{"FourThree", 1024, 768, {100, 100}, 80, 592, 512, 40},
                      TargetCase{"FourThreeBottomBar", 1024, 768, {1200, 600}, 960, 192, 512, 730},
                      TargetCase{"UltraWide", 2560, 720, {640, 360}, 1280, 360, 100, 360}),
    [](const ::testing::TestParamInfo<TargetCase>& param) { return std::string(param.param.name); });

TEST_F(CanvasScalingTest, ReferenceRuleScalesByTheTallerLayout) {
    // A 2.37:1 screen laid out at 1280 x 800: the canvas shows at 1080 / 800 = 1.35 pixels a unit, centred.
    options_.canvasRule = [](Vec2 target) { return fitReference(target, {1280, 800}); };
    // Centred 10 units from the left and 10 below the top at 720, the square fills the canvas's
    // top-left corner, so its first white pixel shows where the canvas begins.
    square({10, 710}, 20);
    const auto image = renderToImage(tree_, pictures_, 2560, 1080, options_);
    ASSERT_TRUE(image);
    const CanvasFit fit = fitReference({2560, 1080}, {1280, 800});
    EXPECT_FLOAT_EQ(fit.scale, 1.35f);
    // The canvas is 1728 x 972 pixels at 1.35, which leaves (2560 - 1728) / 2 = 416 at each side
    // and (1080 - 972) / 2 = 54 above and below. Fitting the canvas whole would give scale 1.5 and
    // no bar above, so the bar pixel at row 40 tells the two rules apart.
    EXPECT_NEAR(fit.offset.x, 416, 0.01f);
    EXPECT_NEAR(fit.offset.y, 54, 0.01f);
    EXPECT_TRUE(near(pixel(*image, 416 + 13, 54 + 13), kWhite))
        << "the square by the canvas's top-left corner";
    EXPECT_TRUE(near(pixel(*image, 416 + 13, 40), kBars)) << "a bar above the canvas";
    EXPECT_TRUE(near(pixel(*image, 400, 540), kBars)) << "a bar beside it";
    // Input goes through the same rule.
    InputRouter router(tree_, {2560, 1080}, options_.canvasRule);
    // The way back: 13.5 pixels into the canvas are 10 units, giving x 10 and y 720 - 10 = 710,
    // the square's centre.
    const Vec2 canvas = router.fit().toCanvas({416 + 13.5f, 54 + 13.5f});
    EXPECT_NEAR(canvas.x, 10, 0.01f);
    EXPECT_NEAR(canvas.y, 710, 0.01f);
}

TEST(CanvasRuleTest, WithoutARuleOrAreaTheCanvasIsFittedWhole) {
    const CanvasFit plain = applyCanvasRule({}, {1024, 768});
    EXPECT_FLOAT_EQ(plain.scale, 0.8f);
    // A target with a zero side, such as a window with no width yet, gives scale 1 and not 0.
    EXPECT_FLOAT_EQ(fitReference({0, 768}, {1280, 960}).scale, 1.0f);
    // For a 4:3 screen the 960-high reference gives the same scale as fitting the canvas by its width.
    EXPECT_FLOAT_EQ(fitReference({1024, 768}, {1280, 960}).scale, plain.scale);
}

TEST_F(CanvasScalingTest, FingerprintFollowsWhatWouldBeDrawn) {
    Node& node = square({100, 100}, 20);
    const Vec2 size{1280, 720};
    const std::uint64_t first = sceneFingerprint(tree_, size);
    EXPECT_EQ(sceneFingerprint(tree_, size), first) << "nothing changed";
    node.setPosition({101, 100});
    const std::uint64_t moved = sceneFingerprint(tree_, size);
    EXPECT_NE(moved, first);
    node.setAlpha(0.5f);
    EXPECT_NE(sceneFingerprint(tree_, size), moved);
    // Returning to an earlier value must return the earlier fingerprint: it depends on the state
    // of the tree, not on how many changes were made.
    node.setAlpha(1);
    EXPECT_EQ(sceneFingerprint(tree_, size), moved) << "back to the same frame";
    EXPECT_NE(sceneFingerprint(tree_, {1920, 1080}), moved) << "another target size";
    node.setContent(RectangleContent{Color::white(), 4});
    EXPECT_NE(sceneFingerprint(tree_, size), moved);
    Node& label = layer_->createChild("label");
    label.setContent(TextContent{});
    const std::uint64_t withLabel = sceneFingerprint(tree_, size);
    // The text is edited in place, without setContent, so the fingerprint has to read the string
    // itself and can't rely on a setter having been called.
    label.text()->text = "15";
    EXPECT_NE(sceneFingerprint(tree_, size), withLabel);
    label.setActive(false);
    node.setTurn(100);
    // Taken after the label is hidden and the node turned, so the label's text is the only thing
    // that differs at the last comparison.
    const std::uint64_t turned = sceneFingerprint(tree_, size);
    label.text()->text = "14";
    EXPECT_EQ(sceneFingerprint(tree_, size), turned) << "a hidden node's change shows nothing";
}

TEST_F(CanvasScalingTest, TexturesAreMadeOncePerPictureAndTextAndLetGoWhenUnused) {
    pictures_.addSolid("card", 4, 4, kWhite);
    Node& card = layer_->createChild("card");
    card.setSize({40, 60});
    card.setContent(PictureContent{"card", "", Color::white()});
    Node& label = layer_->createChild("label");
    label.setSize({200, 40});
    TextContent text;
    text.text = "15";
    label.setContent(text);

    SoftwareRenderer renderer(640, 360, pictures_, FontLocator::fromEnvironment(), options_);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    for (int i = 0; i < 3; ++i) renderer.render(tree_);
    EXPECT_EQ(pictures_.requests(), 1);
    EXPECT_EQ(renderer.scene()->pictureTextureCount(), 1u);
    EXPECT_EQ(renderer.scene()->textTextureCount(), 1u);
    label.text()->text = "14";  // a countdown's next second
    renderer.render(tree_);
    // The texture for "15" is no longer drawn but is still within its keep time, so it counts
    // beside the one for "14".
    EXPECT_EQ(renderer.scene()->textTextureCount(), 2u);
    label.setActive(false);
    // The <= draws kTextKeepFrames + 1 frames without the label, one more than a text is kept for,
    // so both texts must be gone.
    for (std::uint64_t i = 0; i <= SceneRenderer::kTextKeepFrames; ++i) renderer.render(tree_);
    EXPECT_EQ(renderer.scene()->textTextureCount(), 0u);
    EXPECT_EQ(renderer.scene()->pictureTextureCount(), 1u) << "pictures stay";
    EXPECT_EQ(pictures_.requests(), 1);
}

// Frames that redraw only what changed must let go of texts too: a counter that changes every frame while
// the rest stands still keeps only the texts of the last kTextKeepFrames frames, plus the still label.
TEST_F(CanvasScalingTest, PartialRedrawsLetGoOfUnusedTexts) {
    Node& title = layer_->createChild("title");
    title.setSize({300, 40});
    title.setPosition({0, 200});
    TextContent still;
    still.text = "Coins";
    title.setContent(still);
    Node& counter = layer_->createChild("counter");
    counter.setSize({200, 40});
    TextContent text;
    text.text = "0";
    counter.setContent(text);

    SoftwareRenderer renderer(640, 360, pictures_, FontLocator::fromEnvironment(), options_);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    // Three times the keep time: each frame brings a new number and so a new texture, and if none
    // were let go the count would end far above the limit below.
    const int frames = 3 * static_cast<int>(SceneRenderer::kTextKeepFrames);
    for (int i = 0; i < frames; ++i) {
        counter.text()->text = std::to_string(i);
        renderer.renderChanges(tree_);
    }
    EXPECT_LE(renderer.scene()->textTextureCount(), SceneRenderer::kTextKeepFrames + 2);
    // The two are the title and the latest number. The title never changes, so partial frames have
    // no need to redraw it, yet it must still count as in use.
    EXPECT_GE(renderer.scene()->textTextureCount(), 2u) << "the texts still shown are kept";
}

}  // namespace
}  // namespace gr
