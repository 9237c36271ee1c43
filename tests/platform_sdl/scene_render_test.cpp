// The software renderer drawing nodes of every content kind: where they land, their colours, alpha, the
// rotation and the card turn with its back side.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sdl/software_renderer.h"
#include "render_helpers.h"

namespace gr {
namespace {

using testing::describe;
using testing::near;
using testing::pixel;
using testing::Rgba;

constexpr Rgba kBackground{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kYellow{255, 255, 0, 255};

// Tests add nodes to one layer, draw the tree and sample single pixels. The "card" picture is red
// on its left half and blue on its right, so a swap of the two colours shows mirroring, while
// solid green marks the back.
class SceneRenderTest : public ::testing::Test {
protected:
    SceneRenderTest() {
        // SDL reads the driver names from the environment when it starts its video part, so they
        // must be set before the first render.
        testing::useHeadlessDrivers();
        layer_ = &tree_.addLayer("Scene", 0);
        pictures_.addHalves("card", 40, 60, kRed, kBlue);
        pictures_.addSolid("back", 40, 60, kGreen);
    }
    ~SceneRenderTest() override { tree_.clear(); }

    // `at` is the centre of the node, not a corner: {200, 300} with size {100, 50} covers x 150 to
    // 250 and y 275 to 325.
    Node& rectangle(Vec2 at, Vec2 size, Color fill, float radius = 0) {
        Node& node = layer_->createChild("rect");
        node.setPosition(at);
        node.setSize(size);
        node.setContent(RectangleContent{fill, radius});
        return node;
    }
    // An empty `back` gives a card without a back side, which shows its front mirrored once it is
    // turned over.
    Node& card(Vec2 at, std::string back = "back") {
        Node& node = layer_->createChild("card");
        node.setPosition(at);
        node.setSize({80, 120});
        node.setContent(PictureContent{"card", std::move(back), Color::white()});
        return node;
    }
    // The default size belongs with at(), which flips y against a height of 720. A test that
    // renders at another size has to sample with pixel() and image coordinates instead.
    Image render(int width = 1280, int height = 720) {
        auto image = renderToImage(tree_, pictures_, width, height);
        EXPECT_TRUE(image.has_value());
        return image ? *image : Image{};
    }
    // Canvas units (y up) to the pixel of a 1280 x 720 target.
    static Rgba at(const Image& image, float x, float y) {
        // Canvas y 500 becomes row 220. The casts drop any fraction, so samples are best kept a
        // few pixels away from an edge.
        return pixel(image, static_cast<int>(x), static_cast<int>(720 - y));
    }

    SceneTree tree_;
    Node* layer_ = nullptr;
    testing::TestPictures pictures_;
};

TEST_F(SceneRenderTest, OneTreeOfEveryKindDrawsEachWhereItIs) {
    rectangle({200, 500}, {120, 80}, Color::rgb(0x336699), 10);
    card({500, 500});
    Node& turned = card({800, 500});
    turned.setRotation(15);
    // The cosine of 130 degrees is about -0.64: the negative sign brings up the back, and the
    // 80-unit width shrinks to about 51.
    turned.setTurn(130);
    Node& label = layer_->createChild("label");
    label.setPosition({640, 200});
    label.setSize({400, 60});
    TextContent text;
    text.text = "Gin <#FFFF00>+25";
    text.hAlign = HAlign::Center;
    label.setContent(text);
    const Image image = render();
    EXPECT_TRUE(near(at(image, 200, 500), Rgba{0x33, 0x66, 0x99, 255}));
    EXPECT_TRUE(near(at(image, 480, 500), kRed));
    EXPECT_TRUE(near(at(image, 800, 500), kGreen)) << "turned past 90: the back";
    // inkIn() takes image rows counted from the top: rows 490 to 550 are canvas y 230 down to 170,
    // the label's own box around y 200.
    EXPECT_GT(testing::inkIn(image, 440, 490, 840, 550, kBackground), 300) << "the text";
    // The top 100 rows are canvas y 620 and above, while the highest node, the rotated card, ends
    // near y 565.
    EXPECT_EQ(testing::inkIn(image, 0, 0, 1280, 100, kBackground), 0) << "nothing drawn where no node is";
}

TEST_F(SceneRenderTest, RectangleFillsItsBoxAndNothingElse) {
    rectangle({200, 300}, {100, 50}, Color::rgb(0x336699));
    const Image image = render();
    ASSERT_EQ(image.width, 1280);
    const Rgba fill{0x33, 0x66, 0x99, 255};
    // The box spans x 155 - 5 to 245 + 5 and y 275 to 325. These samples lie at least 5 units
    // inside it, the next group at least 5 outside, so rounding at the edge decides nothing.
    for (Vec2 p : {Vec2{200, 300}, Vec2{155, 280}, Vec2{245, 320}})
        EXPECT_TRUE(near(at(image, p.x, p.y), fill))
            << p.x << "," << p.y << " " << describe(at(image, p.x, p.y));
    for (Vec2 p : {Vec2{140, 300}, Vec2{260, 300}, Vec2{200, 270}, Vec2{200, 330}, Vec2{10, 10}})
        EXPECT_TRUE(near(at(image, p.x, p.y), kBackground)) << p.x << "," << p.y;
}

TEST_F(SceneRenderTest, RoundedCornersLeaveTheCornerOut) {
    rectangle({400, 400}, {200, 100}, Color::white(), 30);
    const Image image = render();
    // The corner's circle has its centre at (330, 380) and radius 30. The sample is 28 units away
    // on both axes, about 39.6 in all, so it falls outside the curve though still inside the plain
    // box.
    EXPECT_TRUE(near(at(image, 302, 352), kBackground)) << "bottom-left corner";
    EXPECT_TRUE(near(at(image, 498, 448), kBackground)) << "top-right corner";
    EXPECT_TRUE(near(at(image, 400, 352), Rgba{255, 255, 255, 255})) << "bottom edge middle";
    EXPECT_TRUE(near(at(image, 302, 400), Rgba{255, 255, 255, 255})) << "left edge middle";
    // The curve is smooth: pixels along it are partly covered.
    int partial = 0;
    // Walks the 30 x 30 block that holds the bottom-left curve. A hard edge would give only 0 or
    // 255 there and count nothing; blended edge pixels fall in between.
    for (int y = 720 - 380; y < 720 - 350; ++y)
        for (int x = 300; x < 330; ++x)
            partial += pixel(image, x, y).r > 20 && pixel(image, x, y).r < 235 ? 1 : 0;
    EXPECT_GT(partial, 10);
}

TEST_F(SceneRenderTest, RotatedRoundedRectangleKeepsItsShape) {
    Node& node = rectangle({640, 360}, {200, 100}, Color::white(), 30);
    node.setRotation(90);
    const Image image = render();
    // After the quarter turn the box spans x 590 to 690 and y 260 to 460. The first sample lies
    // above the unrotated box and the second inside it, so ignoring the rotation fails both.
    EXPECT_TRUE(near(at(image, 640, 450), Rgba{255, 255, 255, 255})) << "now tall";
    EXPECT_TRUE(near(at(image, 700, 360), kBackground)) << "and narrow";
    EXPECT_TRUE(near(at(image, 592, 458), kBackground)) << "a rounded corner";
}

TEST_F(SceneRenderTest, AlphaFoldsDownTheTreeAndZeroDrawsNothing) {
    Node& faded = rectangle({200, 200}, {100, 100}, Color::white());
    faded.setAlpha(0.5f);
    Node& hidden = rectangle({600, 200}, {100, 100}, Color::white());
    hidden.setAlpha(0);
    // The panel's own fill is already clear, so its zero alpha can only be seen through the white
    // child, which must vanish with it.
    Node& panel = rectangle({1000, 200}, {100, 100}, Color::clear());
    panel.setAlpha(0);
    Node& child = panel.createChild("child");
    child.setSize({50, 50});
    child.setContent(RectangleContent{Color::white(), 0});
    const Image image = render();
    const Rgba half = at(image, 200, 200);
    EXPECT_NEAR(half.r, 128, 3) << describe(half);
    EXPECT_TRUE(near(at(image, 600, 200), kBackground));
    EXPECT_TRUE(near(at(image, 1000, 200), kBackground)) << "child of a transparent panel";
    // Rows 470 to 570 and columns 550 to 1100 hold both invisible nodes whole but leave out the
    // faded one, which ends at x 250.
    EXPECT_EQ(testing::inkIn(image, 550, 470, 1100, 570, kBackground), 0);
}

TEST_F(SceneRenderTest, NodeColourTintsThePicture) {
    Node& node = card({300, 300});
    node.setColor(Color{1, 1, 1, 1});
    pictures_.addSolid("white", 10, 10, {255, 255, 255, 255});
    // On a white picture the shown pixel is the tint itself: 1, 0.5 and 0 come out as 255, about
    // 128 and 0.
    node.setContent(PictureContent{"white", "", Color{1, 0.5f, 0, 1}});
    const Image image = render();
    const Rgba p = at(image, 300, 300);
    EXPECT_NEAR(p.r, 255, 3);
    EXPECT_NEAR(p.g, 128, 3);
    EXPECT_NEAR(p.b, 0, 3);
}

TEST_F(SceneRenderTest, RotationTurnsAWideRectangleUpright) {
    Node& bar = rectangle({640, 360}, {300, 20}, Color::white());
    bar.setRotation(90);
    const Image image = render();
    // Upright, the bar covers x 630 to 650 and y 210 to 510. The sample at (760, 360) would be
    // white if the bar still lay flat.
    EXPECT_TRUE(near(at(image, 640, 480), Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(near(at(image, 760, 360), kBackground));
}

// `shownWidth` is the card's 80 units times the absolute cosine of the turn: 40 at 60 and 120
// degrees, 80 at 0, 180 and 360.
struct TurnCase {
    const char* name;
    float turn;
    std::string back;
    Rgba leftSide, rightSide;  // sampled a quarter of the shown width in from each edge
    float shownWidth;
};

class CardTurnTest : public SceneRenderTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(CardTurnTest, ShowsTheRightSideAtTheRightWidth) {
    const TurnCase& c = GetParam();
    Node& node = card({640, 360}, c.back);
    node.setTurn(c.turn);
    const Image image = render();
    const float half = c.shownWidth / 2;
    // For a shown width of 40, half is 20, so the colours are read at x 630 and 650 and the
    // background at 617 and 663. The outer pair catches a card drawn too wide, the inner pair one
    // drawn too narrow or with its sides swapped.
    EXPECT_TRUE(near(at(image, 640 - half / 2, 360), c.leftSide)) << describe(at(image, 640 - half / 2, 360));
    EXPECT_TRUE(near(at(image, 640 + half / 2, 360), c.rightSide))
        << describe(at(image, 640 + half / 2, 360));
    EXPECT_TRUE(near(at(image, 640 - half - 3, 360), kBackground)) << "squashed by cos of the turn";
    EXPECT_TRUE(near(at(image, 640 + half + 3, 360), kBackground));
}

INSTANTIATE_TEST_SUITE_P(Turns, CardTurnTest,
                         ::testing::Values(TurnCase{"Face", 0, "back", kRed, kBlue, 80},
                                           TurnCase{"HalfTurned", 60, "back", kRed, kBlue, 40},
                                           TurnCase{"PastNinetyShowsBack", 120, "back", kGreen, kGreen, 40},
                                           TurnCase{"FullyOverShowsBack", 180, "back", kGreen, kGreen, 80},
                                           TurnCase{"NoBackShowsMirroredFront", 180, "", kBlue, kRed, 80},
                                           TurnCase{"AllTheWayRoundIsTheFace", 360, "back", kRed, kBlue, 80}),
                         [](const ::testing::TestParamInfo<TurnCase>& param) {
                             // GoogleTest builds the test's name from this, so case names must be
                             // unique and made of letters, digits or underscores.
                             return std::string(param.param.name);
                         });

struct PoseCase {
    const char* name;
    float rotation, turn, parentRotation;
    Vec2 scale;
};

class PictureMappingTest : public SceneRenderTest, public ::testing::WithParamInterface<PoseCase> {};

// Whatever the pose, each quarter of the picture lies where the node's local quarter is mapped to, so the
// fast copy path and the general one agree with the tree's own transform.
TEST_P(PictureMappingTest, PictureFollowsTheWorldMatrix) {
    const PoseCase& c = GetParam();
    Node& holder = layer_->createChild("holder");
    holder.setPosition({640, 360});
    // The rotation sits on the parent, so a renderer that used only the node's own rotation would
    // fail the case with a rotated parent.
    holder.setRotation(c.parentRotation);
    Node& node = holder.createChild("card");
    node.setSize({160, 240});
    node.setRotation(c.rotation);
    node.setTurn(c.turn);
    node.setScale(c.scale);
    pictures_.addQuarters("quarters", 40, 60, kRed, kBlue, kGreen, kYellow);
    node.setContent(PictureContent{"quarters", "", Color::white()});
    const Image image = render();
    // The node is 160 x 240, so 40 and 60 units from its centre is the middle of each quarter.
    // Local y points up, which makes {-40, 60} the top left, the first colour given to
    // addQuarters().
    const struct {
        Vec2 local;
        Rgba colour;
    } samples[] = {{{-40, 60}, kRed}, {{40, 60}, kBlue}, {{-40, -60}, kGreen}, {{40, -60}, kYellow}};
    for (const auto& sample : samples) {
        // The expected place comes from the tree, not from numbers worked out here. A turn of 50
        // degrees, for example, brings the 40 units sideways down to about 26 before the rotation
        // is applied.
        const Vec2 p = node.localToWorld(sample.local);
        EXPECT_TRUE(near(at(image, p.x, p.y), sample.colour))
            << sample.local.x << "," << sample.local.y << " " << describe(at(image, p.x, p.y));
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, PictureMappingTest,
                         ::testing::Values(PoseCase{"Plain", 0, 0, 0, {1, 1}},
                                           PoseCase{"Rotated", 35, 0, 0, {1, 1}},
                                           PoseCase{"Mirrored", 90, 180, 0, {1, 1}},
                                           PoseCase{"TurnedAndRotated", 30, 50, 0, {1, 1}},
                                           PoseCase{"UnderARotatedParent", 0, 40, 25, {1, 1}},
                                           PoseCase{"TurnedPastNinetyAndRotated", 20, 130, 0, {1, 1}},
                                           PoseCase{"ScaledUnevenly", 15, 0, 0, {1.5f, 0.7f}}),
                         [](const ::testing::TestParamInfo<PoseCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(SceneRenderTest, CanvasSizedPicturesDrawOnEveryPath) {
    // Large textures once crashed SDL's software triangle filler; the felt is one of these.
    pictures_.addSolid("felt", 1280, 720, kGreen);
    // The first pass draws the picture upright; the second both turns it by 30 degrees and rotates
    // it by 10, so it cannot be a plain upright copy.
    for (float turn : {0.0f, 30.0f}) {
        Node& felt = layer_->createChild("felt");
        felt.setPosition({640, 360});
        felt.setSize({1280, 720});
        felt.setRotation(turn > 0 ? 10.0f : 0.0f);
        felt.setTurn(turn);
        felt.setContent(PictureContent{"felt", "", Color::white()});
        auto image = renderToImage(tree_, pictures_, 1024, 768);
        ASSERT_TRUE(image);
        EXPECT_TRUE(near(pixel(*image, 512, 384), kGreen)) << "turn " << turn;
        // Without this the first felt would still cover the centre pixel and hide a second one
        // that failed to draw.
        felt.destroy();
    }
}

TEST_F(SceneRenderTest, OpaquePictureStillBlendsWhenFadedOrRotated) {
    // One opaque texture shown three ways in one frame: plain, faded over white, and rotated (whose
    // corners must leave the background alone).
    pictures_.addSolid("opaque", 64, 64, kBlue);
    rectangle({300, 360}, {200, 200}, Color::white());
    for (float x : {100.0f, 300.0f, 600.0f}) {
        Node& node = layer_->createChild("opaque");
        node.setPosition({x, 360});
        node.setSize({100, 100});
        node.setContent(PictureContent{"opaque", "", Color::white()});
        // Half blue over half white gives about (128, 128, 255). Opaque drawing would leave pure
        // blue here, so a texture without alpha of its own must still be blended when its node is
        // faded.
        if (x == 300) node.setAlpha(0.5f);
        if (x == 600) node.setRotation(45);
    }
    const Image image = render();
    EXPECT_TRUE(near(at(image, 100, 360), kBlue));
    const Rgba faded = at(image, 300, 360);
    EXPECT_TRUE(near(faded, Rgba{128, 128, 255, 255}, 4)) << describe(faded);
    EXPECT_TRUE(near(at(image, 600, 360), kBlue));
    // The sample is 45 units from the centre on both axes, inside the upright square. Rotated by
    // 45 degrees the square only reaches points whose two distances add up to about 70.7, and here
    // they add up to 90.
    EXPECT_TRUE(near(at(image, 555, 405), kBackground)) << "outside the rotated square's corner";
}

TEST_F(SceneRenderTest, BackPictureOfATurnedCardIsNotMirrored) {
    pictures_.addHalves("back2", 40, 60, kGreen, kYellow);
    // With two different halves on the back, mirroring would swap green and yellow. The front
    // without a back does swap its halves at the same turn of 180 degrees.
    Node& node = card({640, 360}, "back2");
    node.setTurn(180);
    const Image image = render();
    EXPECT_TRUE(near(at(image, 620, 360), kGreen));
    EXPECT_TRUE(near(at(image, 660, 360), kYellow));
}

TEST_F(SceneRenderTest, UnknownPictureDrawsNothingAndIsAskedAgain) {
    Node& node = card({640, 360});
    // The source returns null for this name. Setting new content also drops the green back, so the
    // whole frame must stay background.
    node.setContent(PictureContent{"missing", "", Color::white()});
    const Image image = render();
    EXPECT_EQ(testing::inkIn(image, 0, 0, 1280, 720, kBackground), 0);
}

TEST_F(SceneRenderTest, PngFileHoldsTheFrame) {
    rectangle({640, 360}, {100, 100}, Color::white());
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "gr-frame.png";
    // A frame left by an earlier run could otherwise satisfy the checks below even if nothing was
    // written.
    std::filesystem::remove(file);
    ASSERT_TRUE(renderToPng(tree_, pictures_, 320, 180, file));
    // Binary mode keeps the line ends inside the signature as they are. None of its eight bytes is
    // zero, so comparing with the literal covers them all.
    std::ifstream in(file, std::ios::binary);
    std::string signature(8, '\0');
    in.read(signature.data(), 8);
    EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");
    EXPECT_GT(std::filesystem::file_size(file), 100u);
    std::filesystem::remove(file);
    // A folder that does not exist must make the call return false, which also shows that the
    // result reports the write and not just the render.
    EXPECT_FALSE(
        renderToPng(tree_, pictures_, 320, 180, file.parent_path() / "no-such-folder" / "frame.png"));
}

TEST_F(SceneRenderTest, ClippingParentCutsItsChildren) {
    // The parent is clear, so any white comes from the child. The child is 400 wide and spans x
    // 440 to 840, but only 590 to 690 may show; x 760 would be white without clipping.
    Node& view = rectangle({640, 360}, {100, 100}, Color::clear());
    view.setClipsChildren(true);
    Node& content = view.createChild("content");
    content.setSize({400, 50});
    content.setContent(RectangleContent{Color::white(), 0});
    const Image image = render();
    EXPECT_TRUE(near(at(image, 640, 360), Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(near(at(image, 760, 360), kBackground));
}

}  // namespace
}  // namespace gr
