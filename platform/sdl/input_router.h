// SDL input to the scene tree: the mouse and the first finger on the screen become the tree's one pointer
// (in canvas units, through the same fit the window draws with), Escape and the back gesture become the
// back key, and size changes refit the canvas. Further fingers are ignored until the first one lifts, so
// a second finger never moves a card. While a text field has focus the router takes typed text, Backspace
// and Enter and raises them for the interface (the platform's text input is on only then).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/scene/canvas_fit.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/canvas_rule.h"

union SDL_Event;

namespace gr {

class InputRouter {
public:
    // windowSize: the window in SDL window units (what mouse positions are given in); rule: the one the
    // window draws with (empty: the canvas fitted whole).
    InputRouter(SceneTree& tree, Vec2 windowSize, CanvasRule rule = {});

    // Takes one event; true when it was input for the tree or the back key.
    bool handle(const SDL_Event& event);

    void setWindowSize(Vec2 windowSize);
    const CanvasFit& fit() const { return fit_; }
    // Which source holds the pointer now.
    bool mousePressed() const { return mouseDown_; }
    bool fingerPressed() const { return finger_.has_value(); }

    // Turns the platform's text input on (a field has focus) or off; typed text, Backspace and Enter are
    // raised only while it is on. Idempotent.
    void setTextInput(bool on);
    bool textInput() const { return textInput_; }

    // Raised when the back key is released (Escape, or the window system's back gesture).
    Event<> onBack;
    // Raised for a change of the window's size, with the new size in window units.
    Event<Vec2> onResize;
    // Typed text (UTF-8, one or more characters), Backspace (also its key repeats) and Enter, while text
    // input is on.
    Event<const std::string&> onText;
    Event<> onTextBackspace;
    Event<> onTextSubmit;

private:
    Vec2 toCanvas(float windowX, float windowY) const { return fit_.toCanvas({windowX, windowY}); }
    Vec2 fingerToCanvas(float normalizedX, float normalizedY) const {
        return toCanvas(normalizedX * fit_.window.x, normalizedY * fit_.window.y);
    }

    SceneTree& tree_;
    CanvasRule rule_;
    CanvasFit fit_;
    bool mouseDown_ = false;
    std::optional<std::int64_t> finger_;
    bool textInput_ = false;
};

}  // namespace gr
