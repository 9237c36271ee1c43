// Text input through the input router: typed text, Backspace (with its repeats) and Enter (once a press)
// are raised only while a field has focus, the fixed event buffer is read to its end even without a
// terminator, and the pointer and back key behave as before while text input is on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/input_router.h"

namespace gr {
namespace {

// Feeds hand-made SDL events straight to an input router and checks two things: whether handle
// took the event, and what was raised. The four signals write into one shared log, so a test sees
// their order as well as their number. Text input starts off, and a test that expects typing must
// turn it on first.
SDL_Event typed(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the buffer holds. The event starts zeroed, so the text
    // keeps its terminator; longer strings are cut short.
    text.copy(e.text.text, sizeof(e.text.text) - 1);
    return e;
}
// A repeat of 0 is the first press; 1 stands for the events a held key goes on sending.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

class InputRouterTextTest : public ::testing::Test {
protected:
    InputRouterTextTest() {
        text_ = router_.onText.subscribe([this](const std::string& t) { log_.push_back("text " + t); });
        back_ = router_.onTextBackspace.subscribe([this] { log_.emplace_back("backspace"); });
        submit_ = router_.onTextSubmit.subscribe([this] { log_.emplace_back("enter"); });
        backKey_ = router_.onBack.subscribe([this] { log_.emplace_back("back"); });
    }

    SceneTree tree_;
    InputRouter router_{tree_, {1280, 720}};
    std::vector<std::string> log_;
    // Declared last so that they are destroyed first, while the log and the router that the
    // callbacks use still exist.
    Subscription text_, back_, submit_, backKey_;
};

TEST_F(InputRouterTextTest, NothingIsRaisedWhileNoFieldHasFocus) {
    EXPECT_FALSE(router_.textInput());
    EXPECT_FALSE(router_.handle(typed("a")));
    EXPECT_FALSE(router_.handle(key(SDL_KEYDOWN, SDLK_BACKSPACE)));
    EXPECT_FALSE(router_.handle(key(SDL_KEYDOWN, SDLK_RETURN)));
    EXPECT_TRUE(log_.empty());
    // Turned on and off again: off means off.
    router_.setTextInput(true);
    router_.setTextInput(false);
    EXPECT_FALSE(router_.handle(typed("a")));
    EXPECT_TRUE(log_.empty());
}

TEST_F(InputRouterTextTest, TextBackspaceAndEnterWhileOn) {
    router_.setTextInput(true);
    // One letter of one byte and one of two: the UTF-8 bytes must reach the log unchanged.
    EXPECT_TRUE(router_.handle(typed("R\xC3\xA9")));
    EXPECT_TRUE(router_.handle(key(SDL_KEYDOWN, SDLK_BACKSPACE)));
    EXPECT_TRUE(router_.handle(key(SDL_KEYDOWN, SDLK_BACKSPACE, 1))) << "a held Backspace keeps deleting";
    EXPECT_TRUE(router_.handle(key(SDL_KEYDOWN, SDLK_RETURN)));
    EXPECT_FALSE(router_.handle(key(SDL_KEYDOWN, SDLK_RETURN, 1))) << "a held Enter submits once";
    EXPECT_TRUE(router_.handle(key(SDL_KEYDOWN, SDLK_KP_ENTER)));
    EXPECT_FALSE(router_.handle(typed(""))) << "an empty text event raises nothing";
    EXPECT_FALSE(router_.handle(key(SDL_KEYDOWN, SDLK_a))) << "other keys come as text";
    // Escape stays the back key while typing.
    EXPECT_TRUE(router_.handle(key(SDL_KEYUP, SDLK_ESCAPE)));
    // Six entries for the six events that were taken; the three refused ones, the repeated Enter,
    // the empty text and the plain letter, leave no trace.
    EXPECT_EQ(log_, (std::vector<std::string>{"text R\xC3\xA9", "backspace", "backspace", "enter", "enter",
                                              "back"}));
}

TEST_F(InputRouterTextTest, UnterminatedTextIsReadToTheEndOfItsBuffer) {
    router_.setTextInput(true);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Leaves no zero byte in the buffer, so a reader that looks for a terminator would run past
    // its end. The expected length comes from sizeof and follows the buffer's size.
    std::memset(e.text.text, 'x', sizeof(e.text.text));
    ASSERT_TRUE(router_.handle(e));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0], "text " + std::string(sizeof(e.text.text), 'x'));
}

TEST_F(InputRouterTextTest, PointerStillReachesTheTreeWhileTyping) {
    Node& layer = tree_.addLayer("Scene", 0);
    Node& field = layer.createChild("field");
    field.setPosition({640, 360});
    field.setSize({200, 60});
    field.setRaycastTarget(true);
    int taps = 0;
    field.pointer.onTap = [&taps](const PointerEvent&) { ++taps; };
    router_.setTextInput(true);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 640;
    down.button.y = 360;
    // A copy of the press, so the release falls on the same pixel and the pair makes a tap. At
    // 1280 x 720 the scale is 1, and pixel row 360 is canvas height 720 - 360 = 360, the field's
    // centre.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    EXPECT_TRUE(router_.handle(down));
    EXPECT_TRUE(router_.handle(up));
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace gr
