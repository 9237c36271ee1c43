// Picture textures against a source that lets pixels go: the renderer releases a picture once its texture
// holds it, keeps one texture for the names of one picture, lets go of a picture no shown node names, and
// draws a picture made again exactly as before.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/software_renderer.h"
#include "render_helpers.h"

namespace gr {
namespace {

using testing::near;
using testing::pixel;
using testing::Rgba;

const Rgba kRed{220, 30, 30, 255}, kGreen{30, 200, 60, 255}, kBlue{40, 60, 230, 255},
    kYellow{240, 220, 40, 255}, kBackground{0, 0, 0, 255};

// Makes its pictures from their names and really drops the pixels on release, as the game's art does, so
// a renderer that kept reading them would draw garbage.
class RemakingPictures final : public PictureSource {
public:
    // `alias` names the same picture as `key`.
    void addAlias(const std::string& alias, const std::string& key) { keys_[alias] = key; }

    const Image* picture(std::string_view name) override {
        const std::string key = pictureKey(name);
        if (key != "quarters") return nullptr;
        auto it = made_.find(key);
        if (it == made_.end()) {
            ++makes_;
            testing::TestPictures maker;
            maker.addQuarters(key, 8, 8, kRed, kGreen, kBlue, kYellow);
            it = made_.emplace(key, *maker.picture(key)).first;
        }
        return &it->second;
    }
    std::string pictureKey(std::string_view name) override {
        auto it = keys_.find(std::string(name));
        return it == keys_.end() ? std::string(name) : it->second;
    }
    void release(std::string_view name) override {
        ++releases_;
        made_.erase(pictureKey(name));
    }

    int makes() const { return makes_; }
    int releases() const { return releases_; }
    std::size_t held() const { return made_.size(); }

private:
    std::map<std::string, std::string> keys_;
    std::map<std::string, Image> made_;
    int makes_ = 0, releases_ = 0;
};

class PictureTextureTest : public ::testing::Test {
protected:
    PictureTextureTest() {
        testing::useHeadlessDrivers();
        layer_ = &tree_.addLayer("Scene", 0);
    }
    ~PictureTextureTest() override { tree_.clear(); }

    Node& pictureNode(const std::string& name, Vec2 at) {
        Node& node = layer_->createChild(name);
        node.setPosition(at);
        node.setSize({200, 200});
        node.setContent(PictureContent{name, "", Color::white()});
        return node;
    }

    SceneTree tree_;
    Node* layer_ = nullptr;
    RemakingPictures pictures_;
};

// The four quarters of a 200-unit picture centred at canvas (x, y) on a 1280 x 720 target (y up from
// the bottom edge).
void expectQuarters(const Image& image, int x, int y) {
    const int px = x, py = 720 - y;
    EXPECT_TRUE(near(pixel(image, px - 50, py - 50), kRed)) << testing::describe(pixel(image, px - 50, py - 50));
    EXPECT_TRUE(near(pixel(image, px + 50, py - 50), kGreen));
    EXPECT_TRUE(near(pixel(image, px - 50, py + 50), kBlue));
    EXPECT_TRUE(near(pixel(image, px + 50, py + 50), kYellow));
}

TEST_F(PictureTextureTest, ReleasedPictureIsDrawnAgainTheSameWhenItsPageOpensAgain) {
    Node& node = pictureNode("quarters", {640, 360});
    SoftwareRenderer renderer(1280, 720, pictures_, FontLocator::fromEnvironment());
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.render(tree_);
    const Image first = renderer.image();
    expectQuarters(first, 640, 360);
    EXPECT_EQ(pictures_.releases(), 1);
    EXPECT_EQ(pictures_.held(), 0u) << "the texture holds the only copy";
    // Still shown: drawn from the texture, not made again.
    for (int i = 0; i < 5; ++i) renderer.render(tree_);
    EXPECT_EQ(pictures_.makes(), 1);

    node.setActive(false);  // the page closes
    for (std::uint64_t i = 0; i <= SceneRenderer::kPictureKeepFrames; ++i) renderer.render(tree_);
    EXPECT_EQ(renderer.scene()->pictureTextureCount(), 0u);
    EXPECT_TRUE(near(pixel(renderer.image(), 590, 310), kBackground));

    node.setActive(true);  // and opens again
    renderer.render(tree_);
    EXPECT_EQ(pictures_.makes(), 2);
    const Image again = renderer.image();
    EXPECT_TRUE(again.rgba == first.rgba) << "the frame differs from the first time";
}

TEST_F(PictureTextureTest, NamesOfOnePictureShareOneTextureAndOneMaking) {
    pictures_.addAlias("quarters_alias", "quarters");
    pictureNode("quarters", {340, 360});
    pictureNode("quarters_alias", {940, 360});
    SoftwareRenderer renderer(1280, 720, pictures_, FontLocator::fromEnvironment());
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    for (int i = 0; i < 3; ++i) renderer.render(tree_);
    const Image image = renderer.image();
    expectQuarters(image, 340, 360);
    expectQuarters(image, 940, 360);
    EXPECT_EQ(pictures_.makes(), 1);
    EXPECT_EQ(renderer.scene()->pictureTextureCount(), 1u);
}

// A window that redraws only what changed still shows the pictures outside the changed parts: they must
// not be let go and made again every few seconds.
TEST_F(PictureTextureTest, PictureOutsideTheRedrawnPartsStaysInUse) {
    pictureNode("quarters", {340, 360});
    Node& blinker = layer_->createChild("blinker");
    blinker.setPosition({940, 360});
    blinker.setSize({40, 40});
    blinker.setContent(RectangleContent{Color::white(), 0});
    SoftwareRenderer renderer(1280, 720, pictures_, FontLocator::fromEnvironment());
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.render(tree_);
    const int frames = 3 * static_cast<int>(SceneRenderer::kPictureKeepFrames);
    for (int i = 0; i < frames; ++i) {
        blinker.setColor(i % 2 == 0 ? Color::rgb(0xff0000) : Color::white());
        const auto drawn = renderer.renderChanges(tree_);
        ASSERT_TRUE(drawn.has_value()) << "frame " << i << " was drawn whole";
        ASSERT_GT(drawn->x, 340 + 100) << "the redrawn part reaches the picture";
    }
    EXPECT_EQ(renderer.scene()->pictureTextureCount(), 1u);
    EXPECT_EQ(pictures_.makes(), 1);
    renderer.render(tree_);
    expectQuarters(renderer.image(), 340, 360);
}

}  // namespace
}  // namespace gr
