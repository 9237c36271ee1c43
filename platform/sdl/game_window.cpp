#include "platform/sdl/game_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/font_cache.h"
#include "platform/sdl/sdl_libraries.h"

namespace gr {

namespace {

struct WindowFree {
    void operator()(SDL_Window* window) const {
        if (window != nullptr) SDL_DestroyWindow(window);
    }
};
struct RendererFree {
    void operator()(SDL_Renderer* renderer) const {
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    }
};

}  // namespace

// Members are destroyed bottom up: the scene renderer's textures, then the renderer, then the window.
struct GameWindow::Parts {
    FontCache fonts;
    std::unique_ptr<SDL_Window, WindowFree> window;
    std::unique_ptr<SDL_Renderer, RendererFree> renderer;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<InputRouter> input;
    std::string error;
    bool vsync = false;

    explicit Parts(FontLocator locator) : fonts(std::move(locator)) {}
};

GameWindow::GameWindow(SceneTree& tree, PictureSource& pictures, FontLocator fonts, WindowSettings settings)
    : parts_(std::make_unique<Parts>(std::move(fonts))), tree_(tree) {
    Parts& p = *parts_;
    // Pictures are scaled smoothly; set before any texture exists.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Touches arrive as finger events; mouse events made from them would be a second pointer.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    p.window.reset(SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(1, settings.width), std::max(1, settings.height), flags));
    if (!p.window) {
        p.error = "window: " + sdlError();
        return;
    }
    const Uint32 vsyncFlag = settings.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    p.renderer.reset(SDL_CreateRenderer(p.window.get(), -1, SDL_RENDERER_ACCELERATED | vsyncFlag));
    if (!p.renderer) p.renderer.reset(SDL_CreateRenderer(p.window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!p.renderer) {
        p.error = "renderer: " + sdlError();
        return;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(p.renderer.get(), &info) == 0)
        p.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    p.scene = std::make_unique<SceneRenderer>(*p.renderer, pictures, p.fonts, settings.render);
    p.input = std::make_unique<InputRouter>(tree, windowSize(), settings.render.canvasRule);
}

GameWindow::~GameWindow() = default;

bool GameWindow::ok() const {
    return parts_->scene != nullptr;
}

const std::string& GameWindow::error() const {
    return parts_->error;
}

InputRouter& GameWindow::input() {
    return *parts_->input;
}

bool GameWindow::vsync() const {
    return parts_->vsync;
}

Vec2 GameWindow::windowSize() const {
    int w = 0, h = 0;
    if (parts_->window) SDL_GetWindowSize(parts_->window.get(), &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 GameWindow::drawableSize() const {
    int w = 0, h = 0;
    if (parts_->renderer) SDL_GetRendererOutputSize(parts_->renderer.get(), &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

bool GameWindow::pollEvents() {
    if (!ok()) return false;
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERFOREGROUND: {
                const bool pause = event.type == SDL_APP_WILLENTERBACKGROUND;
                if (pause != paused_) {
                    paused_ = pause;
                    onPause.raise(pause);
                }
                break;
            }
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                if (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                    event.window.event == SDL_WINDOWEVENT_RESTORED) {
                    const bool pause = event.window.event == SDL_WINDOWEVENT_MINIMIZED;
                    if (pause != paused_) {
                        paused_ = pause;
                        onPause.raise(pause);
                    }
                }
                // A resize or an uncovered window needs a fresh frame whatever the tree holds.
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_EXPOSED)
                    shownFingerprint_.reset();
                parts_->input->handle(event);
                break;
            default:
                parts_->input->handle(event);
                break;
        }
    }
    return open;
}

void GameWindow::waitForEvent(double seconds) {
    const int ms = static_cast<int>(std::lround(std::clamp(seconds, 0.0, 1.0) * 1000.0));
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

bool GameWindow::renderIfChanged() {
    if (!ok()) return false;
    const std::uint64_t fingerprint = sceneFingerprint(tree_, drawableSize());
    ++callsSinceDraw_;
    const bool retry = parts_->scene->missingPictures() > 0 && callsSinceDraw_ >= kMissingPictureRetry;
    if (shownFingerprint_ && *shownFingerprint_ == fingerprint && !retry) return false;
    render();
    shownFingerprint_ = fingerprint;
    return true;
}

void GameWindow::render() {
    if (!ok()) return;
    parts_->scene->draw(tree_);
    SDL_RenderPresent(parts_->renderer.get());
    ++framesDrawn_;
    callsSinceDraw_ = 0;
}

}  // namespace gr
