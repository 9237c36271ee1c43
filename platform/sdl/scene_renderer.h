// Draws a scene tree through an SDL_Renderer: the window's renderer and the software renderer of the
// screenshots run this same code, so a screenshot check sees what the window shows. Pictures become
// textures once per name; texts are laid out, painted and kept as textures per (text, look, scale) while
// they are in use. The renderer only reads the tree.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/geometry.h"
#include "platform/picture.h"
#include "platform/scene/canvas_fit.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/canvas_rule.h"
#include "platform/sdl/font_cache.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace gr {

struct RenderOptions {
    Color background = Color::black();  // the canvas area before any node draws
    Color bars = Color::black();        // the spare sides of a window of another shape
    CanvasRule canvasRule;              // empty: the canvas is fitted whole
};

// A number that changes when anything the renderer would draw differs: what is shown, where, how, in
// which look, and the target size. Equal fingerprints mean an equal frame, so the window skips the redraw.
std::uint64_t sceneFingerprint(const SceneTree& tree, Vec2 targetSize);
// The same for one drawn item: what it shows, where and how (its place in the draw order aside).
std::uint64_t itemFingerprint(const DrawItem& item);
// sceneFingerprint item by item: the seed for the target's size, then one step per drawn item in order.
std::uint64_t sceneFingerprintSeed(Vec2 targetSize);
std::uint64_t sceneFingerprintStep(std::uint64_t fingerprint, const Node& node, std::uint64_t itemHash);

// A pixel box of a target: x, y from the top-left corner.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    PixelBox united(const PixelBox& other) const;
    PixelBox intersected(const PixelBox& other) const;
    long long area() const { return empty() ? 0 : static_cast<long long>(width) * height; }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

class SceneRenderer {
public:
    // A text texture unused for this many drawn frames is let go (a countdown leaves one per second).
    static constexpr std::uint64_t kTextKeepFrames = 120;
    // A picture no shown node has named for this many drawn frames (its page closed) is let go; the
    // source makes it again when a page shows it anew.
    static constexpr std::uint64_t kPictureKeepFrames = 120;

    SceneRenderer(SDL_Renderer& renderer, PictureSource& pictures, FontCache& fonts,
                  RenderOptions options = {});
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    // Destroys its textures; the SDL_Renderer must still be alive.
    ~SceneRenderer();

    // Clears the target and draws every shown node with the canvas fitted to the target's pixel size by
    // the options' rule.
    // Does not present.
    void draw(const SceneTree& tree);
    // Draws again only the pixels of `area` (everything else of the target is left as it was): what an
    // earlier draw put there is covered by the background and every node that reaches into it.
    // boxes: each item's itemBounds in draw order, when known (the rest are worked out).
    void drawArea(const SceneTree& tree, const PixelBox& area, const std::vector<PixelBox>& boxes = {});
    // Where an item's drawing lands on the target, at the fit of the target's present size (cut to the
    // item's clip); empty for an item that draws nothing.
    PixelBox itemBounds(const DrawItem& item);
    // The fit for the target's present output size; draw() and drawArea() take it too.
    void updateFit();
    // The fit of the last draw (pixels of the target's output, so high-DPI windows draw sharp).
    const CanvasFit& fit() const { return fit_; }

    // Pictures the last draw asked for and did not get (an avatar still loading): the frame may change
    // without the tree changing, so the window draws again now and then while this is not zero.
    int missingPictures() const { return missing_; }

    std::size_t pictureTextureCount() const { return pictures_.size(); }
    std::size_t textTextureCount() const { return texts_.size(); }

private:
    struct TextureFree {
        void operator()(SDL_Texture* texture) const;
    };
    using TexturePtr = std::unique_ptr<SDL_Texture, TextureFree>;
    struct TextTexture {
        TexturePtr texture;
        int width = 0, height = 0;  // pixels
        std::uint64_t lastUsed = 0;
    };
    struct TextPlacement;

    void drawItem(const DrawItem& item);
    void drawRectangle(const DrawItem& item, const RectangleContent& rect);
    // A white rounded rectangle with smooth edges at this pixel size, or nullptr when it cannot be made.
    SDL_Texture* roundedTexture(int width, int height, int cornerX, int cornerY);
    void drawPicture(const DrawItem& item, const PictureContent& picture);
    void drawText(const DrawItem& item, const TextContent& text);
    // Where a laid-out text of w x h units sits in its node's local box r, by its alignment.
    static Rect placeText(const TextContent& text, const Rect& r, float w, float h);
    // A texture over the local rectangle, its u axis flipped when asked.
    // opaque: the texture has no transparent pixel, so an unrotated, unfaded copy may skip blending.
    void drawQuad(const DrawItem& item, SDL_Texture* texture, const Rect& local, Color color, bool flipU,
                  bool opaque = false);
    void applyClip(const DrawItem& item);
    // Lets go of the text and shape textures no draw has used for kTextKeepFrames frames, and of the
    // pictures no shown node named for kPictureKeepFrames.
    void dropUnusedTextures();
    // A picture node outside drawArea's box still shows its pictures: they stay in use.
    void notePicturesShown(const DrawItem& item);
    void clearArea(const PixelBox* area);
    PixelBox clipBox(const Rect& canvasClip) const;
    struct PictureTexture {
        TexturePtr texture;
        bool opaque = false;
        std::uint64_t lastUsed = 0;
    };
    PictureTexture* pictureTexture(const std::string& name);
    // The source's key for a picture name, asked once per name.
    const std::string& pictureKey(const std::string& name);
    TextTexture* textTexture(const TextContent& text, Vec2 box);
    Vec2 toPixel(const DrawItem& item, Vec2 local) const;

    SDL_Renderer& renderer_;
    PictureSource& source_;
    FontCache& fonts_;
    RenderOptions options_;
    CanvasFit fit_;
    std::uint64_t frame_ = 0;
    bool clipping_ = false;
    std::optional<PixelBox> area_;  // drawArea's box: every clip is cut to it
    int missing_ = 0;
    // Picture textures by the source's key, so the names of one picture share one texture; the pixels
    // are released to the source once the texture holds them.
    std::map<std::string, PictureTexture, std::less<>> pictures_;
    std::map<std::string, std::string, std::less<>> pictureKeys_;  // name -> key
    std::map<std::string, TextTexture, std::less<>> texts_;
    // Smooth-edged rounded rectangles by (width, height, corner width, corner height) in pixels.
    std::map<std::tuple<int, int, int, int>, TextTexture> shapes_;
};

}  // namespace gr
