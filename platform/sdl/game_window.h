// The game's window: an SDL window with a vsynced renderer (software when no accelerated one exists), the
// scene renderer over it, and the input router feeding the tree. High-DPI aware: the canvas is drawn in
// drawable pixels while input arrives in window units, both through the same fit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/picture.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/font_locator.h"
#include "platform/sdl/input_router.h"
#include "platform/sdl/scene_renderer.h"

namespace gr {

struct WindowSettings {
    std::string title = "Gin Rummy";
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool hidden = false;  // for runs without a visible window (tests, scripted runs)
    RenderOptions render;
};

class GameWindow {
public:
    static constexpr int kMissingPictureRetry = 30;

    // Needs SDL video started (SdlLibraries with Video). Check ok() afterwards.
    GameWindow(SceneTree& tree, PictureSource& pictures, FontLocator fonts, WindowSettings settings = {});
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;
    // Textures go first, then the renderer, then the window.
    ~GameWindow();

    bool ok() const;
    const std::string& error() const;

    // Takes every pending event: input goes to the tree, back to onBack, size changes refit. False once
    // the window was asked to close.
    bool pollEvents();
    // Sleeps until an event comes or the time runs out (a frame with nothing to draw).
    void waitForEvent(double seconds);
    // Draws and presents when the frame would differ from the last one shown (or after a resize or an
    // expose, or every kMissingPictureRetry calls while a picture is still missing); true when it drew.
    // With vsync the present waits for the display.
    bool renderIfChanged();
    // Draws and presents now.
    void render();

    // Pixels of the drawable area (larger than the window size on high-DPI screens).
    Vec2 drawableSize() const;
    Vec2 windowSize() const;
    bool vsync() const;
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    // Events taken from the system so far (input, window changes).
    std::uint64_t eventsHandled() const { return eventsHandled_; }
    // Frames drawn whole; the others redrew only the pixels that changed.
    std::uint64_t wholeDraws() const { return wholeDraws_; }
    InputRouter& input();

    // Back key released; the UI framework's back handling subscribes here.
    Event<>& onBack() { return input().onBack; }
    // The game going to the background (true) or coming back (false): minimised, or the system's app
    // events on devices that send them.
    Event<bool> onPause;

private:
    struct Parts;
    // The kept frame exists at the output's size; false when the renderer cannot keep one.
    bool keepCanvas();
    // The software renderer's window pixels: a new size forgets what they showed.
    void keepWindowPixels();
    // Draws the pixels of area again, or the whole frame without one (or when most of it changed), into
    // the kept canvas when there is one, and presents.
    void draw(bool canvas, std::optional<PixelBox> area);

    std::unique_ptr<Parts> parts_;
    SceneTree& tree_;
    std::optional<std::uint64_t> shownFingerprint_;
    int callsSinceDraw_ = 0;
    std::uint64_t framesDrawn_ = 0;
    std::uint64_t wholeDraws_ = 0;
    std::uint64_t eventsHandled_ = 0;
    bool paused_ = false;
};

}  // namespace gr
