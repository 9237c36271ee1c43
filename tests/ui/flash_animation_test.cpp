// The vector-animation player: named sequences played once (ending on the last frame) or looped, frames
// timed by the scheduler, and the styled element that takes its clip from the skin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/ui_flash_animation.h"

namespace gr::LumoUiFramework {
namespace {

using testing::UiTest;

// Three frames at 10 frames a second moving one part right by 10 units a frame; "still" has one frame.
FlashClip threeStepClip() {
    FlashClip clip;
    clip.name = "Steps";
    clip.frameRate = 10;
    // A part gives the child node's name, its picture, its size and its colour. Poses refer to it
    // by that name.
    clip.parts = {{"dot", "coin", {10, 10}, Color::white()}};
    FlashSequence walk{"walk", {}};
    // A pose lists the part, its position, scale, rotation and alpha. The x values are 0, 10 and
    // 20, so a frame number can be read back from the position.
    for (int i = 0; i < 3; ++i) walk.frames.push_back({{{"dot", {10.0f * i, 0}, {1, 1}, 0, 1}}});
    // Values here differ from the usual defaults on purpose of the pose test, where a field that
    // was not applied would stand out.
    clip.sequences = {walk, {"still", {FlashFrame{{{"dot", {0, 50}, {2, 2}, 45, 0.5f}}}}}};
    return clip;
}

class FlashTest : public UiTest {
protected:
    // The member initialisers below have already run when this body starts, so host and clip
    // exist. Finished sequences are collected by name, and the subscription is bound to the
    // player's lifetime.
    FlashTest() {
        player = &host.addComponent<FlashPlayer>(client->scheduler);
        player->setClip(&clip);
        player->onSequenceComplete.subscribe(player->lifetime(),
                                             [this](const std::string& s) { completed.push_back(s); });
    }
    // Works only after setClip, which is what creates the dot node.
    float dotX() const { return host.find("dot")->position().x; }

    FlashClip clip = threeStepClip();
    Node& host = pageLayer.createChild("Animation");
    FlashPlayer* player = nullptr;
    std::vector<std::string> completed;
};

TEST_F(FlashTest, ClipPartsBecomeChildNodes) {
    const Node* dot = host.find("dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->picture()->picture, "coin");
    EXPECT_EQ(dot->size(), (Vec2{10, 10}));
    // The player may be given the same clip repeatedly; a second child here would mean the parts
    // pile up with each call.
    player->setClip(&clip);
    EXPECT_EQ(host.childCount(), 1u) << "setting the clip again reuses the parts";
}

// Times count from the start of playback, so the loops below subtract the previous row's time to
// get the step to advance.
struct FrameAt {
    double time;
    int frame;
};

// At 10 frames a second the frame is the whole part of time times ten: 0.12 s gives 1, 0.28 s
// gives 2. The last frame gets its full 0.1 s too, so the player still runs at 0.28 s and
// completes only after 0.3 s. The sample times avoid exact multiples of 0.1, where a frame more or
// less would change the result.
TEST_F(FlashTest, PlayedOnceStepsEveryFrameThenStopsOnTheLast) {
    ASSERT_TRUE(player->Play("walk", false));
    EXPECT_EQ(player->currentFrame(), 0);
    double at = 0;
    for (const FrameAt& row : std::vector<FrameAt>{{0.05, 0}, {0.12, 1}, {0.22, 2}, {0.28, 2}}) {
        advance(row.time - at);
        at = row.time;
        EXPECT_EQ(player->currentFrame(), row.frame) << row.time;
        EXPECT_FLOAT_EQ(dotX(), 10.0f * row.frame) << row.time;
        EXPECT_TRUE(player->isPlaying()) << row.time;
        EXPECT_TRUE(completed.empty());
    }
    advance(0.04);  // 0.32 s: three frames of 0.1 s shown
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentFrame(), 2);
    EXPECT_EQ(completed, std::vector<std::string>{"walk"});
    advance(1.0);
    EXPECT_EQ(completed.size(), 1u);
}

// The count wraps at three frames: 0.35 s is step 3, which is frame 0 again, and 3.05 s is step
// 30, also frame 0. Stop freezes the current frame and does not report completion.
TEST_F(FlashTest, LoopedSequenceWrapsAroundAndNeverCompletes) {
    ASSERT_TRUE(player->Play("walk", true));
    double at = 0;
    for (const FrameAt& row : std::vector<FrameAt>{{0.15, 1}, {0.25, 2}, {0.35, 0}, {0.45, 1}, {3.05, 0}}) {
        advance(row.time - at);
        at = row.time;
        EXPECT_EQ(player->currentFrame(), row.frame) << row.time;
    }
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(completed.empty());
    player->Stop();
    const int stopped = player->currentFrame();
    advance(0.5);
    EXPECT_EQ(player->currentFrame(), stopped);
}

TEST_F(FlashTest, FramePosesEveryNamedValue) {
    // Choosing a sequence poses its first frame right away without starting playback, so no time
    // has to pass before the node is checked.
    ASSERT_TRUE(player->setSequence("still"));
    EXPECT_FALSE(player->isPlaying());
    const Node& dot = *host.find("dot");
    EXPECT_EQ(dot.position(), (Vec2{0, 50}));
    EXPECT_EQ(dot.scale(), (Vec2{2, 2}));
    EXPECT_FLOAT_EQ(dot.rotation(), 45);
    EXPECT_FLOAT_EQ(dot.alpha(), 0.5f);
}

TEST_F(FlashTest, UnknownSequenceChangesNothing) {
    ASSERT_TRUE(player->Play("walk", true));
    // The failed call must be refused before any state changes; the running loop keeps its name
    // and goes on playing.
    EXPECT_FALSE(player->Play("run", false));
    EXPECT_EQ(player->sequenceName(), "walk");
    EXPECT_TRUE(player->isPlaying());
    player->setClip(nullptr);
    EXPECT_FALSE(player->Play(false));
}

TEST_F(FlashTest, PlayingAgainRestartsFromTheFirstFrame) {
    ASSERT_TRUE(player->Play("walk", false));
    advance(0.5);
    // This overload takes no name and replays the current sequence. The first run ended at 0.3 s
    // on frame 2, so frame 0 here proves a real restart.
    ASSERT_TRUE(player->Play(false));
    EXPECT_EQ(player->currentFrame(), 0);
    advance(0.15);
    EXPECT_EQ(player->currentFrame(), 1);
}

TEST_F(UiTest, StyledAnimationTakesItsClipAndJumpsToTheEndWhenHidden) {
    const UIFlashStyle* coins = styles->flashStyle(Styles::CoinAnimation);
    ASSERT_NE(coins, nullptr);
    Node& host = pageLayer.createChild("CoinCounter");
    auto& anim = host.addComponent<UIFlashAnimation>(env, coins, "com_coin_add");
    ASSERT_NE(anim.clip, nullptr);
    // The element takes the clip of the first entry in its style and stands on the first frame of
    // the named sequence until something plays it.
    EXPECT_EQ(anim.clip->clip(), coins->styles[0].clip);
    EXPECT_EQ(anim.clip->sequenceName(), "com_coin_add");
    EXPECT_EQ(anim.clip->currentFrame(), 0);

    ASSERT_TRUE(anim.clip->Play("com_coin_deduct", false));
    // Stops part of the way through, so the jump to the last frame is caused by hiding the node
    // and not by the sequence running out.
    advance(0.1);
    host.setActive(false);
    EXPECT_FALSE(anim.clip->isPlaying());
    EXPECT_EQ(anim.clip->currentFrame(), anim.clip->frameCount() - 1);

    Node& bare = pageLayer.createChild("Bare");
    // A missing style is tolerated: the element is still created and names its node in the log.
    bare.addComponent<UIFlashAnimation>(env, nullptr, "idle");
    EXPECT_TRUE(logged("Style asset is not assigned to Bare"));
}

TEST_F(UiTest, BuiltInClipsCarryTheSequencesTheMenuPlays) {
    const FlashClip* coins = styles->flashClip(Styles::CoinAnimation);
    ASSERT_NE(coins, nullptr);
    for (const char* name : {"com_coin_add", "com_coin_deduct", "idle"}) {
        // Sequences are looked up by plain strings, so a renamed one would not fail to compile. A
        // null or empty result here catches it.
        const FlashSequence* s = coins->sequence(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_FALSE(s->frames.empty()) << name;
    }
    // The free-coins button's two states, and the table's pot pulse.
    const FlashClip* chips = styles->flashClip(Styles::FreeChipsAnimation);
    ASSERT_NE(chips, nullptr);
    for (const char* name : {"FreeChips", "DisableFreeChips", "collect"}) {
        const FlashSequence* s = chips->sequence(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_FALSE(s->frames.empty()) << name;
    }
}

}  // namespace
}  // namespace gr::LumoUiFramework
