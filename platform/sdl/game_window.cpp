#include "platform/sdl/game_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/sdl/font_cache.h"
#include "platform/sdl/frame_damage.h"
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
struct TextureFree {
    void operator()(SDL_Texture* texture) const {
        if (texture != nullptr) SDL_DestroyTexture(texture);
    }
};
// Above this share of the window changed, one whole draw is as cheap as the parts.
constexpr double kWholeDrawShare = 0.5;

// An OpenGL renderer whose driver rasterises on the processor (a display without a graphics card): every
// present there costs a whole frame of processor time, where the software renderer sends only the pixels
// that changed.
bool rasterisesOnTheProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (name == nullptr) return false;
    const std::string_view text(reinterpret_cast<const char*>(name));
    for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (text.find(soft) != std::string_view::npos) return true;
    return false;
}

}  // namespace

// Members are destroyed bottom up: the scene renderer's textures, then the renderer, then the window.
struct GameWindow::Parts {
    FontCache fonts;
    std::unique_ptr<SDL_Window, WindowFree> window;
    std::unique_ptr<SDL_Renderer, RendererFree> renderer;
    // The frame as last drawn, kept between presents (a window's back buffer is not), so a change
    // redraws only its own pixels; none when the renderer cannot draw into textures.
    std::unique_ptr<SDL_Texture, TextureFree> canvas;
    int canvasWidth = 0, canvasHeight = 0;
    bool targets = false;
    // The software renderer draws straight into the window's pixels, which stay between presents.
    bool windowPixels = false;
    FrameDamage damage;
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
    if (p.renderer && rasterisesOnTheProcessor(p.renderer.get())) p.renderer.reset();
    if (!p.renderer) {
        // The window's own pixels, not a texture drawn by OpenGL, so a present can send only a part.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        p.renderer.reset(SDL_CreateRenderer(p.window.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!p.renderer) {
        p.error = "renderer: " + sdlError();
        return;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(p.renderer.get(), &info) == 0) {
        p.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        p.targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        p.windowPixels = info.name != nullptr && std::strcmp(info.name, "software") == 0;
    }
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
        ++eventsHandled_;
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
    Parts& p = *parts_;
    const bool canvas = !p.windowPixels && keepCanvas();
    if (p.windowPixels) keepWindowPixels();
    // One walk of the tree tells whether the frame differs and, when it does, where.
    const FrameDamage::Change change = p.damage.update(tree_, *p.scene, drawableSize());
    ++callsSinceDraw_;
    const bool retry = p.scene->missingPictures() > 0 && callsSinceDraw_ >= kMissingPictureRetry;
    if (shownFingerprint_ && *shownFingerprint_ == change.fingerprint && !retry) return false;
    // The first frame, and one after a resize or an expose (the screen may have lost the window's
    // pixels), are drawn and sent whole.
    draw(canvas, retry || !shownFingerprint_ ? std::nullopt : change.area);
    shownFingerprint_ = change.fingerprint;
    return true;
}

void GameWindow::render() {
    if (!ok()) return;
    Parts& p = *parts_;
    const bool canvas = !p.windowPixels && keepCanvas();
    if (p.windowPixels) keepWindowPixels();
    p.damage.update(tree_, *p.scene, drawableSize());
    draw(canvas, std::nullopt);
}

bool GameWindow::keepCanvas() {
    Parts& p = *parts_;
    if (!p.targets) return false;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(p.renderer.get(), &w, &h);
    if (p.canvas && w == p.canvasWidth && h == p.canvasHeight) return true;
    p.canvas.reset(SDL_CreateTexture(p.renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     std::max(1, w), std::max(1, h)));
    p.damage.reset();
    if (!p.canvas) {
        p.targets = false;
        return false;
    }
    SDL_SetTextureBlendMode(p.canvas.get(), SDL_BLENDMODE_NONE);
    p.canvasWidth = w;
    p.canvasHeight = h;
    return true;
}

void GameWindow::keepWindowPixels() {
    Parts& p = *parts_;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(p.renderer.get(), &w, &h);
    if (w == p.canvasWidth && h == p.canvasHeight) return;
    // A new size brings new window pixels: the next frame is drawn whole.
    p.damage.reset();
    p.canvasWidth = w;
    p.canvasHeight = h;
}

void GameWindow::draw(bool canvas, std::optional<PixelBox> area) {
    Parts& p = *parts_;
    const PixelBox target{0, 0, p.canvasWidth, p.canvasHeight};
    const long long limit = static_cast<long long>(kWholeDrawShare * static_cast<double>(target.area()));
    if (area) area = area->intersected(target);
    if (area && area->area() > limit) area.reset();
    if (!p.windowPixels && !canvas) area.reset();
    if (canvas) SDL_SetRenderTarget(p.renderer.get(), p.canvas.get());
    if (!area) {
        p.scene->draw(tree_);
        ++wholeDraws_;
    } else {
        p.scene->drawArea(tree_, *area, p.damage.boxes());
    }
    if (canvas) {
        SDL_SetRenderTarget(p.renderer.get(), nullptr);
        SDL_RenderCopy(p.renderer.get(), p.canvas.get(), nullptr, nullptr);
    }
    if (p.windowPixels && area) {
        // Only the changed pixels go to the screen.
        SDL_RenderFlush(p.renderer.get());
        const SDL_Rect rect{area->x, area->y, area->width, area->height};
        if (!area->empty() && SDL_UpdateWindowSurfaceRects(p.window.get(), &rect, 1) != 0)
            SDL_RenderPresent(p.renderer.get());
    } else {
        SDL_RenderPresent(p.renderer.get());
    }
    ++framesDrawn_;
    callsSinceDraw_ = 0;
}

}  // namespace gr
