// The scene tree drawn without a window: SDL's software renderer over a memory surface, with the same
// drawing code as the window. For screenshot files (ginrummy --screenshot) and for tests that check pixels.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/picture.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/font_locator.h"
#include "platform/sdl/scene_renderer.h"

namespace gr {

class SoftwareRenderer {
public:
    // A target of width x height pixels (at least 1 x 1). Check ok() before drawing.
    SoftwareRenderer(int width, int height, PictureSource& pictures, FontLocator fonts,
                     RenderOptions options = {});
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;
    ~SoftwareRenderer();

    bool ok() const;
    // What failed while setting up, for the caller's log.
    const std::string& error() const;

    void render(const SceneTree& tree);
    // Draws again only what changed since the last render (everything the first time, or when items came,
    // went or changed places), as the window does. Returns the box drawn, nothing after a whole draw.
    std::optional<PixelBox> renderChanges(const SceneTree& tree);
    // Where an item of the tree lands on the target with the real fonts (texts as laid out), at the fit of
    // the last render.
    PixelBox drawnBox(const DrawItem& item);
    // The last frame as straight RGBA, rows top to bottom.
    Image image() const;
    // Writes the last frame as a PNG file; false (with error()) when it cannot be written.
    bool savePng(const std::filesystem::path& path);
    const CanvasFit& fit() const;
    // The drawing code with its texture caches; nullptr when not ok().
    const SceneRenderer* scene() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// One frame of the tree at width x height; nothing when the software renderer cannot start. Fonts come
// from GR_FONT_DIR, fontconfig or the Debian folder.
std::optional<Image> renderToImage(const SceneTree& tree, PictureSource& pictures, int width, int height,
                                   RenderOptions options = {});
// One frame written to a PNG file; false when the file cannot be written.
bool renderToPng(const SceneTree& tree, PictureSource& pictures, int width, int height,
                 const std::filesystem::path& path, RenderOptions options = {});

}  // namespace gr
