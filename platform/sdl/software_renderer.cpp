/*
 * Draws scene trees into a surface in memory, without a window. The constructor builds the fonts,
 * the surface, an SDL renderer on that surface and the scene renderer; if a step fails, the scene
 * stays null, which is what ok reports, and the drawing calls do nothing. A frame is drawn whole
 * by render or only where it changed by renderChanges, and both go through the same damage record.
 * The pixels are then read straight from the surface, by image as a copy or by savePng as a file.
 */
#include "platform/sdl/software_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl/frame_damage.h"
#include "platform/sdl/sdl_libraries.h"
#include "platform/sdl/text_painter.h"

namespace gr {

namespace {

struct RendererFree {
    void operator()(SDL_Renderer* renderer) const {
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    }
};

}  // namespace

// Declared in the order they must be made; members are destroyed in reverse, so the textures go before
// the renderer, the renderer before its surface, and the fonts before SDL_ttf stops.
struct SoftwareRenderer::Parts {
    SdlLibraries libraries{SdlLibraries::Text};
    FontCache fonts;
    SurfacePtr surface;
    std::unique_ptr<SDL_Renderer, RendererFree> renderer;
    std::unique_ptr<SceneRenderer> scene;
    FrameDamage damage;
    std::string error;
    // What fit returns when there is no scene, so that it always has something to refer to.
    CanvasFit unfitted = fitCanvas({0, 0});

    explicit Parts(FontLocator locator) : fonts(std::move(locator)) {}
};

SoftwareRenderer::SoftwareRenderer(int width, int height, PictureSource& pictures, FontLocator fonts,
                                   RenderOptions options)
    : parts_(std::make_unique<Parts>(std::move(fonts))) {
    Parts& p = *parts_;
    if (!p.libraries.ok()) {
        p.error = p.libraries.error();
        return;
    }
    // At least one pixel each way, so a width or height of zero or less still gives a surface to
    // draw on.
    p.surface.reset(SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                   SDL_PIXELFORMAT_RGBA32));
    if (p.surface) p.renderer.reset(SDL_CreateSoftwareRenderer(p.surface.get()));
    // Also covers a surface that could not be made, since the renderer is then still null.
    if (!p.renderer) {
        p.error = "software renderer: " + sdlError();
        return;
    }
    p.scene = std::make_unique<SceneRenderer>(*p.renderer, pictures, p.fonts, options);
}

SoftwareRenderer::~SoftwareRenderer() = default;

bool SoftwareRenderer::ok() const {
    return parts_->scene != nullptr;
}

const std::string& SoftwareRenderer::error() const {
    return parts_->error;
}

const CanvasFit& SoftwareRenderer::fit() const {
    return parts_->scene ? parts_->scene->fit() : parts_->unfitted;
}

const SceneRenderer* SoftwareRenderer::scene() const {
    return parts_->scene.get();
}

void SoftwareRenderer::render(const SceneTree& tree) {
    if (!ok()) return;
    Parts& p = *parts_;
    // The damage is updated on a full draw too, although the change it returns is not needed here,
    // because renderChanges works from the same record.
    p.damage.update(tree, *p.scene, {static_cast<float>(p.surface->w), static_cast<float>(p.surface->h)});
    p.scene->draw(tree);
    // SDL may hold drawing commands back in a queue; presenting carries them out, so the surface
    // is complete when image or savePng reads it.
    SDL_RenderPresent(p.renderer.get());
}

// Nothing is returned after a full redraw, and also when the renderer is not ok. Otherwise the
// result is the changed area cut to the surface; it is an empty box when no change falls inside,
// and then nothing is drawn.
std::optional<PixelBox> SoftwareRenderer::renderChanges(const SceneTree& tree) {
    if (!ok()) return std::nullopt;
    Parts& p = *parts_;
    const FrameDamage::Change change =
        p.damage.update(tree, *p.scene, {static_cast<float>(p.surface->w), static_cast<float>(p.surface->h)});
    const PixelBox target{0, 0, p.surface->w, p.surface->h};
    if (!change.area) {
        p.scene->draw(tree);
    } else if (!change.area->intersected(target).empty()) {
        p.scene->drawArea(tree, change.area->intersected(target), p.damage.boxes());
    }
    SDL_RenderPresent(p.renderer.get());
    return change.area ? std::optional<PixelBox>(change.area->intersected(target)) : std::nullopt;
}

PixelBox SoftwareRenderer::drawnBox(const DrawItem& item) {
    return ok() ? parts_->scene->itemBounds(item) : PixelBox{};
}

Image SoftwareRenderer::image() const {
    Image image;
    if (!ok()) return image;
    SDL_Surface& surface = *parts_->surface;
    image.width = surface.w;
    image.height = surface.h;
    image.rgba.resize(static_cast<std::size_t>(surface.w) * static_cast<std::size_t>(surface.h) * 4);
    SDL_LockSurface(&surface);
    // The image has no padding between rows, while the surface steps by its pitch, so the two
    // offsets are computed separately.
    const std::size_t rowBytes = static_cast<std::size_t>(surface.w) * 4;
    for (int y = 0; y < surface.h; ++y)
        std::memcpy(
            image.rgba.data() + static_cast<std::size_t>(y) * rowBytes,
            static_cast<const std::uint8_t*>(surface.pixels) + static_cast<std::ptrdiff_t>(y) * surface.pitch,
            rowBytes);
    SDL_UnlockSurface(&surface);
    return image;
}

// A failed write sets the error text but leaves ok true, so the renderer can go on drawing and
// saving.
bool SoftwareRenderer::savePng(const std::filesystem::path& path) {
    if (!ok()) return false;
    if (IMG_SavePNG(parts_->surface.get(), path.c_str()) != 0) {
        parts_->error = "cannot write " + path.string() + ": " + sdlError();
        return false;
    }
    return true;
}

// Builds a renderer for this one picture and drops it again, so fonts and textures are prepared
// anew on each call; for many frames keep a SoftwareRenderer instead.
std::optional<Image> renderToImage(const SceneTree& tree, PictureSource& pictures, int width, int height,
                                   RenderOptions options) {
    SoftwareRenderer renderer(width, height, pictures, FontLocator::fromEnvironment(), options);
    if (!renderer.ok()) return std::nullopt;
    renderer.render(tree);
    return renderer.image();
}

bool renderToPng(const SceneTree& tree, PictureSource& pictures, int width, int height,
                 const std::filesystem::path& path, RenderOptions options) {
    SoftwareRenderer renderer(width, height, pictures, FontLocator::fromEnvironment(), options);
    if (!renderer.ok()) return false;
    renderer.render(tree);
    return renderer.savePng(path);
}

}  // namespace gr
