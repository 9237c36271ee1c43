// SDL input reaching the scene tree: window pixels to canvas units through the letterboxed fit, the mouse
// and only the first finger as the pointer, the back key, resizes and focus loss.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/sdl/input_router.h"

namespace gr {
namespace {

// Sends hand-made SDL events through an input router and checks what reaches a card in the middle
// of the canvas. The helpers fill in only the fields a test needs and leave the rest zero; the
// card's handlers record positions and counts in the fixture, which the tests then read. A
// position passes from window pixels or finger fractions through the current fit to canvas units,
// with y turned upwards. A press has to come before its motion and release, because the router
// remembers which mouse or finger holds the pointer.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}
// The event's button state stays zero, so a drag made with it works only because the router itself
// remembers the press.
SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// SDL gives finger positions as fractions of the window, from 0 to 1 and with y downwards, not as
// pixels: x 0.6 in a window 1280 wide is 768.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event keyUp(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
}
// For a size change the two numbers are the new width and height; focus loss uses neither.
SDL_Event windowEvent(Uint8 what, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

class InputRouterTest : public ::testing::Test {
protected:
    InputRouterTest() {
        Node& layer = tree_.addLayer("Scene", 0);
        Node& card = layer.createChild("card");
        card.setPosition({640, 360});
        // The card covers 590 to 690 across and 310 to 410 up; the tests choose their points to
        // fall inside or outside this box.
        card.setSize({100, 100});
        card.setRaycastTarget(true);
        card.pointer.onDown = [this](const PointerEvent& e) { downs_.push_back(e.position); };
        card.pointer.onTap = [this](const PointerEvent&) { ++taps_; };
        card.pointer.onDrag = [this](const PointerEvent& e) { drags_.push_back(e.position); };
        card.pointer.onDragEnd = [this](const PointerEvent& e) {
            cancelled_ = e.cancelled;
            ++dragEnds_;
        };
    }
    // The handlers on the card hold a pointer to this fixture, so the nodes go first, while the
    // fields they write to still exist.
    ~InputRouterTest() override { tree_.clear(); }

    SceneTree tree_;
    std::vector<Vec2> downs_, drags_;
    int taps_ = 0, dragEnds_ = 0;
    bool cancelled_ = false;
};

// The pixel is measured from the window's top-left corner and the canvas point from the canvas's
// bottom-left, so pixel {0, 0} at the reference size is canvas {0, 720}.
struct MappingCase {
    const char* name;
    Vec2 window;
    Vec2 pixel;
    Vec2 canvas;
};

class PointerMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(PointerMappingTest, WindowPixelsLandOnTheCanvas) {
    SceneTree tree;
    InputRouter router(tree, GetParam().window);
    const Vec2 got = router.fit().toCanvas(GetParam().pixel);
    EXPECT_NEAR(got.x, GetParam().canvas.x, 0.01f);
    EXPECT_NEAR(got.y, GetParam().canvas.y, 0.01f);
}

// Points on a bar are not clamped. For FourThreeOnTheBar, row 40 is 56 pixels above the canvas,
// which is 56 / 0.8 = 70 units, so y is 720 + 70 = 790. UltraWide has scale 1 and side bars of
// (2560 - 1280) / 2 = 640, so pixel 640 is canvas x 0.
INSTANTIATE_TEST_SUITE_P(
    Windows, PointerMappingTest,
    ::testing::Values(MappingCase{"Reference", {1280, 720}, {0, 0}, {0, 720}},
                      MappingCase{"FullHdCentre", {1920, 1080}, {960, 540}, {640, 360}},
                      MappingCase{"FullHdCorner", {1920, 1080}, {1920, 1080}, {1280, 0}},
                      // 4:3: scale 0.8, bars of 96 pixels above and below.
                      MappingCase{"FourThreeTopOfCanvas", {1024, 768}, {0, 96}, {0, 720}},
                      MappingCase{"FourThreeInside", {1024, 768}, {512, 384}, {640, 360}},
                      MappingCase{"FourThreeOnTheBar", {1024, 768}, {512, 40}, {640, 790}},
                      // Wider than 16:9: bars at the sides.
                      MappingCase{"UltraWideLeftEdge", {2560, 720}, {640, 360}, {0, 360}}),
    [](const ::testing::TestParamInfo<MappingCase>& param) { return std::string(param.param.name); });

TEST_F(InputRouterTest, MouseClickOnALetterboxedWindowTapsTheNode) {
    InputRouter router(tree_, {1024, 768});
    EXPECT_TRUE(router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 512, 384)));
    EXPECT_TRUE(router.handle(mouseButton(SDL_MOUSEBUTTONUP, 512, 384)));
    ASSERT_EQ(downs_.size(), 1u);
    // Row 384 is 288 pixels below the canvas's top edge at 96, and 288 / 0.8 = 360 units down from
    // 720 gives 360.
    EXPECT_NEAR(downs_[0].x, 640, 0.01f);
    EXPECT_NEAR(downs_[0].y, 360, 0.01f);
    EXPECT_EQ(taps_, 1);
    // On the bar above the canvas nothing is hit.
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 512, 40));
    router.handle(mouseButton(SDL_MOUSEBUTTONUP, 512, 40));
    EXPECT_EQ(taps_, 1);
}

TEST_F(InputRouterTest, OtherButtonsAndTouchMadeMouseEventsAreIgnored) {
    InputRouter router(tree_, {1280, 720});
    EXPECT_FALSE(router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, SDL_BUTTON_RIGHT)));
    // SDL can also send a mouse event for a touch, marked with this id. Taking it as well as the
    // finger event would press twice for one touch.
    EXPECT_FALSE(
        router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
    EXPECT_TRUE(downs_.empty());
    // Neither ignored press may leave the router believing a button is down, or this release would
    // be taken.
    EXPECT_FALSE(router.handle(mouseButton(SDL_MOUSEBUTTONUP, 640, 360))) << "a release without a press";
}

TEST_F(InputRouterTest, OnlyTheFirstFingerMovesTheCard) {
    InputRouter router(tree_, {1280, 720});
    EXPECT_TRUE(router.handle(finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f)));
    EXPECT_FALSE(router.handle(finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f)));
    EXPECT_FALSE(router.handle(finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f)));
    EXPECT_TRUE(router.handle(finger(SDL_FINGERMOTION, 7, 0.6f, 0.5f)));
    EXPECT_FALSE(router.handle(finger(SDL_FINGERUP, 8, 0.1f, 0.1f)));
    EXPECT_TRUE(router.fingerPressed()) << "the second finger's lift does not end the press";
    EXPECT_TRUE(router.handle(finger(SDL_FINGERUP, 7, 0.6f, 0.5f)));
    ASSERT_EQ(downs_.size(), 1u);
    ASSERT_FALSE(drags_.empty());
    // 0.6 * 1280 = 768 lies beyond the card's right edge at 690: once pressed, the card goes on
    // receiving the drag outside its own box. The refused finger's motion to 0.1 would have shown
    // as 128.
    EXPECT_NEAR(drags_.back().x, 768, 0.01f);
    EXPECT_EQ(dragEnds_, 1);
    // Once lifted, another finger is the pointer.
    EXPECT_TRUE(router.handle(finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f)));
}

TEST_F(InputRouterTest, MouseAndFingerDoNotPressAtOnce) {
    InputRouter router(tree_, {1280, 720});
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 640, 360));
    EXPECT_FALSE(router.handle(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)));
    // The single press is the mouse's; the finger arrived while the button was held and must not
    // reach the card.
    EXPECT_EQ(downs_.size(), 1u);
}

TEST_F(InputRouterTest, LostFocusCancelsTheDrag) {
    InputRouter router(tree_, {1280, 720});
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 640, 360));
    // Moves 60 units so that the press has become a drag; the focus loss then has a drag to end,
    // and the handler sees it marked as cancelled.
    router.handle(mouseMotion(700, 360));
    EXPECT_TRUE(router.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
    EXPECT_EQ(dragEnds_, 1);
    EXPECT_TRUE(cancelled_);
    EXPECT_FALSE(router.mousePressed());
    // The press was dropped with the focus, so the late release finds nothing to end and can't
    // make a second drag end or a tap.
    EXPECT_FALSE(router.handle(mouseButton(SDL_MOUSEBUTTONUP, 700, 360)));
}

TEST_F(InputRouterTest, EscapeAndTheBackGestureAreTheBackKey) {
    InputRouter router(tree_, {1280, 720});
    int backs = 0;
    // The subscription is held in a local so that the callback stays connected until the end of
    // the test.
    Subscription subscription = router.onBack.subscribe([&] { ++backs; });
    EXPECT_TRUE(router.handle(keyUp(SDLK_ESCAPE)));
    EXPECT_TRUE(router.handle(keyUp(SDLK_AC_BACK)));
    EXPECT_FALSE(router.handle(keyUp(SDLK_SPACE)));
    SDL_Event down = keyUp(SDLK_ESCAPE);
    down.type = SDL_KEYDOWN;
    EXPECT_FALSE(router.handle(down)) << "the back key acts on release";
    // Two releases count; the space key and the press of Escape do not. Acting on both press and
    // release would go back twice for one keystroke.
    EXPECT_EQ(backs, 2);
}

TEST_F(InputRouterTest, ResizeRefitsTheCanvas) {
    InputRouter router(tree_, {1280, 720});
    Vec2 announced;
    Subscription subscription = router.onResize.subscribe([&](Vec2 size) { announced = size; });
    router.handle(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768));
    EXPECT_EQ(announced, (Vec2{1024, 768}));
    EXPECT_FLOAT_EQ(router.fit().scale, 0.8f);
    // This pixel tells the two fits apart: under the old one it would be canvas {512, 336}, left
    // of the card's edge at 590, while under the new one it is {640, 360}, the card's centre.
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 512, 384));
    ASSERT_EQ(downs_.size(), 1u);
    EXPECT_NEAR(downs_[0].y, 360, 0.01f);
}

}  // namespace
}  // namespace gr
