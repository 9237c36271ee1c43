// Texts drawn by the software renderer: ink inside the node's box, the markup's colours and sizes, bold
// and underline, alignment, and the texture cache.
#include <gtest/gtest.h>

#include "platform/scene/text_markup.h"
#include "platform/sdl/font_cache.h"
#include "platform/sdl/sdl_libraries.h"
#include "platform/sdl/software_renderer.h"
#include "render_helpers.h"

namespace gr {
namespace {

using testing::inkIn;
using testing::pixel;
using testing::Rgba;

// Builds labels in a small scene tree, renders them to a 1280 by 720 image and judges the result
// by counting pixels, so no reference picture is needed. The scene tests share one path: label()
// adds a node, content() may adjust it, render() draws the tree as it stands then, and ink() or
// countColour() measures a box. Boxes are given in canvas units with y up, and those two helpers
// turn them into image rows, which run downwards. The last test leaves the scene out and works on
// the font cache alone.
constexpr Rgba kBackground{0, 0, 0, 255};

class TextRenderTest : public ::testing::Test {
protected:
    TextRenderTest() {
        testing::useHeadlessDrivers();
        layer_ = &tree_.addLayer("Scene", 0);
    }
    // Clearing in the destructor's body removes the nodes while pictures_ is still alive; members
    // are destroyed in reverse order, so pictures_ would otherwise go before tree_.
    ~TextRenderTest() override { tree_.clear(); }

    // The position is the centre of the box: the defaults {640, 360} and {400, 100} cover x 440 to
    // 840 and y 310 to 410, and the measured boxes are worked out from that.
    Node& label(std::string text, Vec2 at = {640, 360}, Vec2 size = {400, 100}) {
        Node& node = layer_->createChild("label");
        node.setPosition(at);
        node.setSize(size);
        TextContent content;
        content.text = std::move(text);
        content.fontSize = 32;
        content.hAlign = HAlign::Center;
        node.setContent(content);
        return node;
    }
    // Dereferences the result of text(), so the node must already hold a TextContent, as those
    // from label() do.
    TextContent& content(Node& node) { return *node.text(); }
    Image render() {
        auto image = renderToImage(tree_, pictures_, 1280, 720);
        // EXPECT does not end the test, so a failed render is recorded and the caller goes on with
        // an empty Image.
        EXPECT_TRUE(image.has_value());
        return image ? *image : Image{};
    }
    // Pixels of the image close to a colour within a canvas box (y up).
    static int countColour(const Image& image, Rect box, Rgba colour) {
        int count = 0;
        // Flips the box into image rows: {340, 560, 600, 80} gives rows 80 to 159, from 720 - 560
        // - 80 up to but not including 720 - 560.
        for (int y = static_cast<int>(720 - box.y - box.height); y < static_cast<int>(720 - box.y); ++y)
            for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.width); ++x)
                if (testing::near(pixel(image, x, y), colour, 40)) ++count;
        return count;
    }
    static int ink(const Image& image, Rect box) {
        return inkIn(image, static_cast<int>(box.x), static_cast<int>(720 - box.y - box.height),
                     static_cast<int>(box.x + box.width), static_cast<int>(720 - box.y), kBackground);
    }

    SceneTree tree_;
    Node* layer_ = nullptr;
    testing::TestPictures pictures_;
};

TEST_F(TextRenderTest, TextInksInsideItsBoxOnly) {
    label("Gin Rummy");
    const Image image = render();
    EXPECT_GT(ink(image, {440, 310, 400, 100}), 200);
    // This strip and the next stay 10 units clear of the label's box, which spans y 310 to 410.
    EXPECT_EQ(ink(image, {0, 0, 1280, 300}), 0);
    EXPECT_EQ(ink(image, {0, 420, 1280, 300}), 0);
}

TEST_F(TextRenderTest, MarkupColoursTheirRuns) {
    // The forms the game writes: a short colour tag, a named colour in quotes and a colour tag after a
    // blank-padded alignment tag.
    label("Next game in <size=35><#FFFF00>15", {640, 600}, {600, 80});
    // label() asks for centred text, so the tag has to override the node's own alignment for the
    // checks on this line to hold.
    label("<align=\"right\" ><color=\"red\">Me", {640, 360}, {600, 80});
    label("Min <size=40> <color=#00FF00>500</color></size> coins", {640, 150}, {600, 80});
    const Image image = render();
    EXPECT_GT(countColour(image, {340, 560, 600, 80}, {255, 255, 0, 255}), 50) << "yellow number";
    EXPECT_GT(countColour(image, {340, 320, 600, 80}, {255, 0, 0, 255}), 50) << "red line";
    EXPECT_GT(countColour(image, {340, 110, 600, 80}, {0, 255, 0, 255}), 50) << "green amount";
    EXPECT_GT(countColour(image, {340, 110, 600, 80}, {255, 255, 255, 255}), 50) << "white rest";
    // The padded align tag was read, not shown: the red text sits at the right of its box.
    EXPECT_EQ(ink(image, {340, 320, 300, 80}), 0);
    EXPECT_GT(ink(image, {640, 320, 300, 80}), 50);
}

TEST_F(TextRenderTest, AlignmentPlacesTheLineInTheBox) {
    Node& left = label("Left", {640, 600}, {800, 60});
    content(left).hAlign = HAlign::Left;
    Node& right = label("Right", {640, 360}, {800, 60});
    content(right).hAlign = HAlign::Right;
    const Image image = render();
    EXPECT_GT(ink(image, {240, 570, 200, 60}), 50);
    // The box spans x 240 to 1040, so a left-aligned short word must leave its whole right half
    // empty.
    EXPECT_EQ(ink(image, {640, 570, 400, 60}), 0);
    EXPECT_EQ(ink(image, {240, 330, 400, 60}), 0);
    EXPECT_GT(ink(image, {840, 330, 200, 60}), 50);
}

TEST_F(TextRenderTest, BiggerBolderAndUnderlinedTextsInkMore) {
    label("Knock", {200, 600});
    label("<b>Knock</b>", {640, 600});
    label("<size=64>Knock", {1060, 600});
    label("<u>Knock</u>", {200, 300});
    const Image image = render();
    const int plain = ink(image, {0, 550, 400, 100});
    EXPECT_GT(plain, 100);
    // Integer arithmetic: a plain count of 200 asks for more than 220 from the bold word.
    EXPECT_GT(ink(image, {440, 550, 400, 100}), plain * 11 / 10) << "bold";
    // Doubling the size scales both width and height, so roughly four times the ink is expected
    // and a factor of three leaves room for rounding.
    EXPECT_GT(ink(image, {860, 550, 420, 100}), plain * 3) << "twice the size";
    EXPECT_GT(ink(image, {0, 250, 400, 100}), plain) << "underline";
}

TEST_F(TextRenderTest, WrapKeepsLinesInsideTheWidth) {
    Node& node = label("one two three four five six seven eight nine ten", {640, 360}, {200, 300});
    content(node).overflow = TextOverflow::Wrap;
    const Image image = render();
    EXPECT_GT(ink(image, {540, 210, 200, 300}), 300);
    // The wrapped box spans x 540 to 740; the side strips start 5 units beyond it and run the full
    // height of the image.
    EXPECT_EQ(ink(image, {0, 0, 535, 720}), 0);
    EXPECT_EQ(ink(image, {745, 0, 535, 720}), 0);
}

TEST_F(TextRenderTest, TextFadesWithItsNodeAndHidesAtZero) {
    Node& node = label("Gin");
    node.setAlpha(0);
    EXPECT_EQ(ink(render(), {0, 0, 1280, 720}), 0);
}

TEST_F(TextRenderTest, PlayerTypedTagsShowAsWritten) {
    // An escaped chat line keeps its '<#...>' as text: it draws more glyphs than the tag-free text and no
    // yellow.
    label(escapeMarkup("<#FFFF00>hi"), {640, 600});
    const Image image = render();
    EXPECT_EQ(countColour(image, {440, 550, 400, 100}, {255, 255, 0, 255}), 0);
    EXPECT_GT(ink(image, {440, 550, 400, 100}), 200);
}

TEST(FontCacheTest, FacesOpenOncePerSize) {
    testing::useHeadlessDrivers();
    // Declared before the cache so that it is destroyed after it, and the fonts are gone before
    // the libraries are.
    SdlLibraries libraries(SdlLibraries::Text);
    ASSERT_TRUE(libraries.ok()) << libraries.error();
    FontCache fonts(FontLocator::fromEnvironment());
    ASSERT_TRUE(fonts.available());
    TTF_Font* regular = fonts.font(FontFace{}, 20);
    EXPECT_NE(regular, nullptr);
    EXPECT_EQ(fonts.font(FontFace{}, 20), regular);
    EXPECT_NE(fonts.font(FontFace{FontFamily::Sans, true, false}, 20), regular);
    EXPECT_EQ(fonts.font(FontFace{}, 0), fonts.font(FontFace{}, FontCache::kMinPixelSize)) << "sizes clamp";
    // Five lookups leave three fonts: regular at 20, bold at 20 and regular at the minimum size.
    EXPECT_EQ(fonts.openCount(), 3u);
}

}  // namespace
}  // namespace gr
