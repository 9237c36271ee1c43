/*
 * Turns SDL events into pointer calls on the scene tree and into raised events for text, back and
 * resize. Mouse and finger share one pointer: whichever presses first holds it, and the other
 * source's presses are refused until it lets go or the window loses focus. Positions pass through
 * the current fit, which each size change recomputes. The text branches act only between
 * setTextInput(true) and setTextInput(false), while the back key works in either state.
 */
#include "platform/sdl/input_router.h"

#include <SDL.h>

#include <cstring>

namespace gr {

// The fit is computed from rule_, not from the parameter, which has been moved from by then; this
// relies on rule_ being declared before fit_.
InputRouter::InputRouter(SceneTree& tree, Vec2 windowSize, CanvasRule rule)
    : tree_(tree), rule_(std::move(rule)), fit_(applyCanvasRule(rule_, windowSize)) {
    // SDL may start with text input on; it stays off until a field has focus, so no input method or
    // on-screen keyboard shows over the table.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();
}

void InputRouter::setWindowSize(Vec2 windowSize) {
    fit_ = applyCanvasRule(rule_, windowSize);
}

void InputRouter::setTextInput(bool on) {
    if (on == textInput_) return;
    // Recorded before the video check, so handle() raises text events in headless runs too.
    textInput_ = on;
    // Without a video subsystem (tests, headless runs) there is no text input to switch.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

bool InputRouter::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_TEXTINPUT: {
            if (!textInput_) return false;
            // The text is NUL-terminated inside its fixed buffer; a missing terminator ends at the buffer.
            const char* typed = event.text.text;
            const std::size_t length = strnlen(typed, sizeof(event.text.text));
            if (length == 0) return false;
            onText.raise(std::string(typed, length));
            return true;
        }
        case SDL_KEYDOWN:
            if (!textInput_) return false;
            if (event.key.keysym.sym == SDLK_BACKSPACE) {
                onTextBackspace.raise();
                return true;
            }
            // The repeat test makes a held Enter submit once.
            if ((event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
                event.key.repeat == 0) {
                onTextSubmit.raise();
                return true;
            }
            return false;
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as mouse events; the finger events below handle them.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                return false;
            if (finger_) return false;
            mouseDown_ = true;
            tree_.pointerDown(
                toCanvas(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            // Moves pass without a button held, so the tree also sees a hovering mouse.
            if (event.motion.which == SDL_TOUCH_MOUSEID || finger_) return false;
            tree_.pointerMove(
                toCanvas(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                return false;
            // A release whose press was refused, or cancelled by a focus loss, has no press in the
            // tree to end.
            if (!mouseDown_) return false;
            mouseDown_ = false;
            tree_.pointerUp(toCanvas(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            return true;
        case SDL_FINGERDOWN:
            if (finger_ || mouseDown_) return false;
            finger_ = event.tfinger.fingerId;
            // Finger positions are fractions of the window: x 0.5 in a window 1280 wide becomes
            // 640 before the fit is applied.
            tree_.pointerDown(fingerToCanvas(event.tfinger.x, event.tfinger.y));
            return true;
        case SDL_FINGERMOTION:
            // If finger 7 holds the pointer and finger 9 lands, 9 is refused; after 7 lifts, 9
            // stays ignored until it touches down again.
            if (!finger_ || *finger_ != event.tfinger.fingerId) return false;
            tree_.pointerMove(fingerToCanvas(event.tfinger.x, event.tfinger.y));
            return true;
        case SDL_FINGERUP:
            if (!finger_ || *finger_ != event.tfinger.fingerId) return false;
            finger_.reset();
            tree_.pointerUp(fingerToCanvas(event.tfinger.x, event.tfinger.y));
            return true;
        case SDL_KEYUP:
            if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) {
                onBack.raise();
                return true;
            }
            return false;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    const Vec2 size{static_cast<float>(event.window.data1),
                                    static_cast<float>(event.window.data2)};
                    // Refitted before the event is raised, so a listener reading fit() gets the
                    // new one.
                    setWindowSize(size);
                    onResize.raise(size);
                    return false;
                }
                case SDL_WINDOWEVENT_LEAVE:
                    // During a press the pointer stays with the tree, so a drag can cross the
                    // window's edge.
                    if (!mouseDown_ && !finger_) tree_.pointerLeave();
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // A press that will never see its release must not leave a card stuck to the pointer.
                    if (mouseDown_ || finger_) {
                        // Cleared state makes a late release fail the checks above, so the tree
                        // gets no pointerUp after the cancel.
                        mouseDown_ = false;
                        finger_.reset();
                        tree_.cancelPointer();
                        return true;
                    }
                    return false;
                default:
                    return false;
            }
        default:
            return false;
    }
}

}  // namespace gr
