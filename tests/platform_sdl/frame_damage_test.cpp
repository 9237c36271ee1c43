// Drawing only what changed: after each kind of change, the frame drawn over the kept one must equal a
// whole draw of the changed tree, and a small change must redraw a small box, not the page.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/sdl/font_locator.h"
#include "platform/sdl/software_renderer.h"
#include "render_helpers.h"

namespace gr {
namespace {

using testing::describe;
using testing::near;
using testing::pixel;
using testing::Rgba;

// Checks that redrawing only the changed part of a frame gives the same picture as drawing all of
// it. The fixture builds one scene with a picture, a rounded glow, a text and a clipped child over
// a full background. For each kind of change, one renderer draws the old tree, then the change on
// top of its kept frame, while a second renderer draws the changed tree from nothing, and the two
// images are compared pixel by pixel. The cases share the tree, so each ends by undoing the
// changes before the next begins.
constexpr int kWidth = 640, kHeight = 360;

class FrameDamageTest : public ::testing::Test {
protected:
    FrameDamageTest() {
        testing::useHeadlessDrivers();
        layer_ = &tree_.addLayer("Scene", 0);
        pictures_.addHalves("card", 40, 60, {255, 0, 0, 255}, {0, 0, 255, 255});
        pictures_.addSolid("felt", 64, 36, {20, 120, 40, 255});
        // The order of creation is the draw order: Felt first, beneath the others, then Card at
        // index 1, which is the index the test puts it back to.
        Node& felt = layer_->createChild("Felt");
        felt.setPosition(SceneTree::kCanvasSize * 0.5f);
        felt.setSize(SceneTree::kCanvasSize);
        felt.setContent(PictureContent{"felt", "", Color::white()});
        card_ = &layer_->createChild("Card");
        card_->setPosition({300, 300});
        card_->setSize({80, 120});
        card_->setContent(PictureContent{"card", "", Color::white()});
        glow_ = &layer_->createChild("Glow");
        glow_->setPosition({900, 500});
        glow_->setSize({100, 100});
        glow_->setContent(RectangleContent{Color{1, 0.85f, 0.3f, 0.6f}, 50});
        label_ = &layer_->createChild("Label");
        label_->setPosition({640, 120});
        label_->setSize({300, 40});
        TextContent text;
        text.text = "Free Coins";
        text.hAlign = HAlign::Center;
        label_->setContent(text);
        // Clipped: only the part inside its parent's box may be drawn.
        Node& box = layer_->createChild("Box");
        box.setPosition({200, 600});
        box.setSize({120, 60});
        box.setClipsChildren(true);
        // At 200 units square the child is larger than its 120 x 60 parent, so part of it is cut
        // off wherever it moves, and the redraw has to respect the same clip as a whole draw.
        inner_ = &box.createChild("Inner");
        inner_->setSize({200, 200});
        inner_->setContent(RectangleContent{Color{0.9f, 0.9f, 0.9f, 1}, 0});
    }
    ~FrameDamageTest() override { tree_.clear(); }

    SceneTree tree_;
    Node* layer_ = nullptr;
    Node* card_ = nullptr;
    Node* glow_ = nullptr;
    Node* label_ = nullptr;
    Node* inner_ = nullptr;
    testing::TestPictures pictures_;
};

TEST_F(FrameDamageTest, RedrawingTheChangedBoxEqualsAWholeDraw) {
    struct Case {
        const char* what;
        std::function<void()> change;
        bool whole;  // the change moves items in the draw order: the frame is drawn whole
    };
    const Case cases[] = {
        {"a card moves",
         [this] {
             card_->setPosition({340, 280});
         },
         false},
        {"a glow pulses",
         [this] {
             glow_->setScale({1.15f, 1.15f});
             glow_->setContent(RectangleContent{Color{1, 0.85f, 0.3f, 0.9f}, 50});
         },
         false},
        {"a label changes", [this] { label_->text()->text = "Gratis-M\xC3\xBCnzen"; }, false},
        {"a label gets shorter", [this] { label_->text()->text = "Go"; }, false},
        {"a clipped child moves",
         [this] {
             inner_->setPosition({60, 0});
         },
         false},
        {"a card turns", [this] { card_->setRotation(30); }, false},
        {"a node goes", [this] { glow_->setActive(false); }, true},
        {"the order changes", [this] { card_->setAsLastSibling(); }, true},
    };
    // A new renderer for each case has no kept frame, so its first renderChanges has to draw
    // everything. The result has three forms: no value for a whole draw, an empty box for nothing
    // drawn, and otherwise the box that was redrawn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoftwareRenderer kept(kWidth, kHeight, pictures_, FontLocator::fromEnvironment());
        ASSERT_TRUE(kept.ok()) << kept.error();
        EXPECT_FALSE(kept.renderChanges(tree_).has_value()) << "the first frame is drawn whole";
        const std::optional<PixelBox> unchanged = kept.renderChanges(tree_);
        ASSERT_TRUE(unchanged.has_value());
        EXPECT_TRUE(unchanged->empty()) << "nothing changed, nothing drawn";

        c.change();
        const std::optional<PixelBox> box = kept.renderChanges(tree_);
        EXPECT_EQ(!box.has_value(), c.whole);
        if (box) {
            // The limit is 640 * 360 / 8 = 28800 pixels. The moved card is 40 x 60 pixels at scale
            // 0.5 and shifts 20 across and 10 down, so its old and new places together fit in 60 x
            // 70 = 4200.
            EXPECT_LT(box->area(), kWidth * kHeight / 8) << "a small change redraws a small box";
        }
        const Image partial = kept.image();

        // This renderer has never seen the old tree, so nothing left over from it can be in the
        // image used as the measure.
        SoftwareRenderer fresh(kWidth, kHeight, pictures_, FontLocator::fromEnvironment());
        fresh.render(tree_);
        const Image whole = fresh.image();
        // Counts the pixels that differ by more than the tolerance of 2, but describes just the
        // first: the count goes up inside the condition, after near has failed, so one bad box
        // doesn't print thousands of lines.
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (!near(pixel(partial, x, y), pixel(whole, x, y), 2) && differing++ == 0) {
                    ADD_FAILURE() << "first at " << x << "," << y << ": " << describe(pixel(partial, x, y))
                                  << " drawn, " << describe(pixel(whole, x, y)) << " whole";
                }
        EXPECT_EQ(differing, 0);

        // Put the tree back for the next case.
        card_->setPosition({300, 300});
        card_->setRotation(0);
        // Undoes the last case's move to the end. All the resets run whichever case was drawn, so
        // a new case that touches another property needs its reset added here, or the later cases
        // start from a different scene.
        card_->setSiblingIndex(1);
        glow_->setActive(true);
        glow_->setScale({1, 1});
        glow_->setContent(RectangleContent{Color{1, 0.85f, 0.3f, 0.6f}, 50});
        label_->text()->text = "Free Coins";
        inner_->setPosition({0, 0});
    }
}

}  // namespace
}  // namespace gr
