/*
 * Draws a scene tree in one walk: the target is fitted and cleared, then drawItem sets the clip
 * and hands each item to the method for its content. Local coordinates pass through the item's
 * world transform to the canvas and through fit_ to pixels, so updateFit must run before anything
 * is measured or drawn. Textures live in caches stamped with the frame counter, and a sweep after
 * the walk drops those left unused too long. A partial draw follows the same path with area_ set,
 * which cuts the clips and skips items whose boxes lie outside it.
 */
#include "platform/sdl/scene_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "platform/sdl/text_painter.h"  // SurfacePtr

namespace gr {

namespace {

std::uint8_t channel(float value) {
    // Clamping first keeps the cast within a byte; rounding then maps 0.5 to 127.5 and on to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

SDL_Color toSdl(Color c) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

}  // namespace

void SceneRenderer::TextureFree::operator()(SDL_Texture* texture) const {
    if (texture != nullptr) SDL_DestroyTexture(texture);
}

// Renderer, picture source and font cache are held by reference, so they must outlive this object.
SceneRenderer::SceneRenderer(SDL_Renderer& renderer, PictureSource& pictures, FontCache& fonts,
                             RenderOptions options)
    : renderer_(renderer), source_(pictures), fonts_(fonts), options_(options) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::updateFit() {
    int width = 0, height = 0;
    // Asked anew for each draw, so a resized target gets its new fit without any notice from the
    // window.
    SDL_GetRendererOutputSize(&renderer_, &width, &height);
    fit_ = applyCanvasRule(options_.canvasRule, {static_cast<float>(width), static_cast<float>(height)});
}

void SceneRenderer::clearArea(const PixelBox* area) {
    if (area != nullptr) {
        const SDL_Rect r{area->x, area->y, area->width, area->height};
        SDL_RenderSetClipRect(&renderer_, &r);
    } else {
        SDL_RenderSetClipRect(&renderer_, nullptr);
    }
    // Mirrors whether SDL has a clip set, which lets applyClip leave out needless calls. Code that
    // changes the clip must keep this in step.
    clipping_ = area != nullptr;
    // Without blending, the fills replace the old pixels even when their colour has an alpha below
    // 1.
    SDL_SetRenderDrawBlendMode(&renderer_, SDL_BLENDMODE_NONE);
    const SDL_Color bars = toSdl(options_.bars);
    SDL_SetRenderDrawColor(&renderer_, bars.r, bars.g, bars.b, bars.a);
    // A clear ignores the clip: a part of the target is filled instead.
    if (area != nullptr) {
        const SDL_Rect r{area->x, area->y, area->width, area->height};
        SDL_RenderFillRect(&renderer_, &r);
    } else {
        SDL_RenderClear(&renderer_);
    }
    // Canvas y runs up, so the canvas's top-left corner is at its full height, not at 0.
    const Vec2 topLeft = fit_.toWindow({0, SceneTree::kCanvasSize.y});
    const SDL_FRect canvas{topLeft.x, topLeft.y, SceneTree::kCanvasSize.x * fit_.scale,
                           SceneTree::kCanvasSize.y * fit_.scale};
    const SDL_Color background = toSdl(options_.background);
    SDL_SetRenderDrawColor(&renderer_, background.r, background.g, background.b, background.a);
    // For a partial clear this fills the whole canvas box as well; the clip set above holds it
    // inside the area.
    SDL_RenderFillRectF(&renderer_, &canvas);
    // Plain fills and untextured triangles take the renderer's blend mode, so it must be back on
    // before translucent rectangles are drawn.
    SDL_SetRenderDrawBlendMode(&renderer_, SDL_BLENDMODE_BLEND);
}

void SceneRenderer::draw(const SceneTree& tree) {
    // Advances before the walk, so that textures used in it carry this frame's number when the
    // sweep at the end compares them.
    ++frame_;
    missing_ = 0;
    updateFit();
    area_.reset();
    clearArea(nullptr);

    tree.visit([this](const DrawItem& item) { drawItem(item); });

    SDL_RenderSetClipRect(&renderer_, nullptr);
    clipping_ = false;
    dropUnusedTextures();
}

void SceneRenderer::dropUnusedTextures() {
    // With a limit of 120, a shape last used in frame 10 survives frame 130 and goes in frame 131.
    // Stamps are copies of frame_, which only grows, so the unsigned subtraction does not wrap.
    std::erase_if(shapes_,
                  [this](const auto& entry) { return frame_ - entry.second.lastUsed > kTextKeepFrames; });
    std::erase_if(texts_,
                  [this](const auto& entry) { return frame_ - entry.second.lastUsed > kTextKeepFrames; });
    const auto dropped = std::erase_if(
        pictures_, [this](const auto& entry) { return frame_ - entry.second.lastUsed > kPictureKeepFrames; });
    // The names of pictures let go are forgotten too: downloaded pictures come under new names each time.
    if (dropped > 0)
        std::erase_if(pictureKeys_, [this](const auto& entry) { return !pictures_.contains(entry.second); });
}

// Refreshes the stamps of both sides of a picture, but only for textures that already exist:
// nothing is loaded here. A fully faded item does not count as shown.
void SceneRenderer::notePicturesShown(const DrawItem& item) {
    const auto* picture = std::get_if<PictureContent>(&item.node.content());
    if (picture == nullptr || !(item.tint.a > 0)) return;
    for (const std::string* name : {&picture->picture, &picture->backPicture}) {
        if (name->empty()) continue;
        if (auto it = pictures_.find(pictureKey(*name)); it != pictures_.end()) it->second.lastUsed = frame_;
    }
}

// The reference points into pictureKeys_. Map entries do not move when others are added, so it
// stays valid until dropUnusedTextures erases the name.
const std::string& SceneRenderer::pictureKey(const std::string& name) {
    auto it = pictureKeys_.find(name);
    if (it == pictureKeys_.end()) it = pictureKeys_.emplace(name, source_.pictureKey(name)).first;
    return it->second;
}

void SceneRenderer::drawArea(const SceneTree& tree, const PixelBox& area,
                             const std::vector<PixelBox>& boxes) {
    // Leaves before the frame counter moves, so an empty request neither ages the textures nor
    // resets the count of missing pictures.
    if (area.empty()) return;
    ++frame_;
    missing_ = 0;
    updateFit();
    area_ = area;
    clearArea(&area);
    std::size_t index = 0;
    tree.visit([&](const DrawItem& item) {
        // Boxes are matched by position in the walk, so they must come from the same tree in the
        // same order and at the same fit. The index advances for skipped items too, or the later
        // boxes would shift onto the wrong items.
        const PixelBox box = index < boxes.size() ? boxes[index] : itemBounds(item);
        ++index;
        // Items left out here do not add to missing_, so after a partial draw it covers just the
        // items that reach the area.
        if (!box.intersected(area).empty())
            drawItem(item);
        else
            notePicturesShown(item);
    });
    area_.reset();
    SDL_RenderSetClipRect(&renderer_, nullptr);
    clipping_ = false;
    // A window that mostly redraws parts would otherwise keep every text it ever showed (scores, coin
    // amounts, countdowns). A text still shown but outside the changed parts is made again when needed.
    dropUnusedTextures();
}

PixelBox SceneRenderer::clipBox(const Rect& canvasClip) const {
    // The upper edge of the clip in canvas units (y plus height) becomes the smaller y in the
    // window, so a is the top-left corner and b the bottom-right.
    const Vec2 a = fit_.toWindow({canvasClip.x, canvasClip.y + canvasClip.height});
    const Vec2 b = fit_.toWindow({canvasClip.x + canvasClip.width, canvasClip.y});
    // Rounds outwards so that partly covered pixels stay in: edges at 10.3 and 20.2 give 10 to 21,
    // a width of 11.
    const int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
    const int x1 = static_cast<int>(std::ceil(b.x)), y1 = static_cast<int>(std::ceil(b.y));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Relies on fit_ being current, so after a resize updateFit must come first. It is not const
// because measuring a text goes through textTexture, the texture drawing uses.
PixelBox SceneRenderer::itemBounds(const DrawItem& item) {
    const NodeContent& content = item.node.content();
    if (std::holds_alternative<std::monostate>(content) || !(item.tint.a > 0)) return {};
    Rect local = item.node.localRect();
    if (const auto* t = std::get_if<TextContent>(&content)) {
        // A text may reach past its node's box: its laid-out size decides.
        if (t->text.empty()) return {};
        TextTexture* texture = textTexture(*t, {local.width, local.height});
        if (texture == nullptr || !(fit_.scale > 0)) return {};
        // Texture sizes are in pixels and the placement works in canvas units: 300 pixels at a
        // scale of 1.5 are 200 units. The check above keeps the divisor positive.
        const float w = static_cast<float>(texture->width) / fit_.scale;
        const float h = static_cast<float>(texture->height) / fit_.scale;
        local = placeText(*t, local, w, h);
    } else if (!(local.width > 0 && local.height > 0)) {
        return {};
    }
    // Starts inside out, so the first corner replaces all four limits. Under a rotation any corner
    // can be the outermost, hence all four are transformed.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vec2 corner :
         {Vec2{local.x, local.y}, Vec2{local.x + local.width, local.y}, Vec2{local.x, local.y + local.height},
          Vec2{local.x + local.width, local.y + local.height}}) {
        const Vec2 p = toPixel(item, corner);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // A pixel of room for smoothing at the edges.
    const int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
    // Together with the line above, a span from 10.4 to 20.6 becomes 9 to 22, a width of 13.
    const int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
    PixelBox box{ix0, iy0, ix1 - ix0, iy1 - iy0};
    // Cut after the extra pixel is added, so that pixel does not reach past the clip.
    if (item.clip) box = box.intersected(clipBox(*item.clip));
    return box;
}

PixelBox PixelBox::united(const PixelBox& other) const {
    // An empty box must add nothing: a default one sits at 0, 0 and would stretch the union to the
    // target's corner.
    if (empty()) return other;
    if (other.empty()) return *this;
    const int x0 = std::min(x, other.x), y0 = std::min(y, other.y);
    const int x1 = std::max(x + width, other.x + other.width),
              y1 = std::max(y + height, other.y + other.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelBox PixelBox::intersected(const PixelBox& other) const {
    const int x0 = std::max(x, other.x), y0 = std::max(y, other.y);
    const int x1 = std::min(x + width, other.x + other.width),
              y1 = std::min(y + height, other.y + other.height);
    // Boxes that merely touch do not intersect: 0 to 10 and 10 to 15 give x0 = x1 = 10. The result
    // is then the default box, so negative sizes do not get out.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 SceneRenderer::toPixel(const DrawItem& item, Vec2 local) const {
    return fit_.toWindow(item.world.apply(local));
}

// Sets the clip anew for each drawn item, since the one before may have left its own. During a
// partial draw area_ applies even to items without a clip; otherwise they would paint over pixels
// that were not cleared.
void SceneRenderer::applyClip(const DrawItem& item) {
    if (!item.clip && !area_) {
        // A run of unclipped items makes no SDL call after the first.
        if (clipping_) SDL_RenderSetClipRect(&renderer_, nullptr);
        clipping_ = false;
        return;
    }
    PixelBox box = item.clip ? clipBox(*item.clip) : *area_;
    if (area_) box = box.intersected(*area_);
    const SDL_Rect rect{box.x, box.y, box.width, box.height};
    SDL_RenderSetClipRect(&renderer_, &rect);
    clipping_ = true;
}

void SceneRenderer::drawItem(const DrawItem& item) {
    const NodeContent& content = item.node.content();
    if (std::holds_alternative<std::monostate>(content)) return;
    if (item.clip && !(item.clip->width > 0 && item.clip->height > 0)) return;
    // Written as a negated test so that a NaN alpha is refused as well as zero or less. These
    // checks stand before applyClip to spare invisible items the clip change.
    if (!(item.tint.a > 0)) return;
    applyClip(item);
    if (const auto* r = std::get_if<RectangleContent>(&content))
        drawRectangle(item, *r);
    else if (const auto* p = std::get_if<PictureContent>(&content))
        drawPicture(item, *p);
    else if (const auto* t = std::get_if<TextContent>(&content))
        drawText(item, *t);
}

void SceneRenderer::drawRectangle(const DrawItem& item, const RectangleContent& rect) {
    const Color color = drawColor(item);
    if (!(color.a > 0)) return;
    const Rect r = item.node.localRect();
    if (!(r.width > 0 && r.height > 0)) return;
    const SDL_Color c = toSdl(color);
    // Limits the radius to half the shorter side so that corners cannot overlap: a 100 x 40 box
    // asking for 30 gets 20, which makes its short ends half circles.
    const float radius = std::min({std::max(0.0f, rect.cornerRadius), r.width / 2, r.height / 2});
    if (radius <= 0 && item.world.b == 0 && item.world.c == 0) {
        // Unrotated and square-cornered (panels, bars, overlays): a plain fill.
        const Vec2 p0 = toPixel(item, {r.x, r.y + r.height}), p1 = toPixel(item, {r.x + r.width, r.y});
        // A negative scale swaps the two corners; the minimum and the absolute difference still
        // give a box of positive size.
        const SDL_FRect box{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                            std::fabs(p1.y - p0.y)};
        SDL_SetRenderDrawColor(&renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(&renderer_, &box);
        return;
    }
    const Affine2& m = item.world;
    // Lengths of the transformed local axes in pixels per unit. They can differ, so width and
    // height, and the two corner radii, are scaled separately.
    const float lengthX = std::hypot(m.a, m.b) * fit_.scale, lengthY = std::hypot(m.c, m.d) * fit_.scale;
    // The dot product of the two axes, compared with the product of their lengths, is the cosine
    // of the angle between them. Up to 0.0001 counts as a right angle, which leaves room for float
    // rounding.
    const bool staysRectangle =
        std::fabs(m.a * m.c + m.b * m.d) <= 1e-4f * std::hypot(m.a, m.b) * std::hypot(m.c, m.d);
    if (radius > 0 && staysRectangle) {
        // Round corners drawn once per pixel size with smooth edges, then copied like a picture.
        const int w = static_cast<int>(std::ceil(r.width * lengthX));
        const int h = static_cast<int>(std::ceil(r.height * lengthY));
        // With a radius of 10 units and axis lengths of 1.5 and 2, the corner is 15 x 20 pixels:
        // an ellipse, as the stretched rectangle needs.
        if (SDL_Texture* shape = roundedTexture(w, h, static_cast<int>(std::lround(radius * lengthX)),
                                                static_cast<int>(std::lround(radius * lengthY)))) {
            // The texture is white, so the colour modulation set in drawQuad gives it the fill
            // colour and one shape serves many colours.
            drawQuad(item, shape, r, color, false);
            return;
        }
    }
    // Reached by shapes that need triangles: square-cornered ones that are turned or sheared, and
    // rounded ones that are sheared or got no texture.
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    auto add = [&](Vec2 local) {
        const Vec2 p = toPixel(item, local);
        vertices.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, c, SDL_FPoint{0, 0}});
    };
    if (radius <= 0) {
        add({r.x, r.y});
        add({r.x + r.width, r.y});
        add({r.x + r.width, r.y + r.height});
        add({r.x, r.y + r.height});
        // Two triangles that share the diagonal from corner 0 to corner 2.
        indices = {0, 1, 2, 0, 2, 3};
    } else {
        // A fan around the centre through the four rounded corners, finer for corners that show larger.
        const float pixelsPerUnit = std::sqrt(std::fabs(item.world.determinant())) * fit_.scale;
        // About one step per 3 pixels of radius: 20 pixels give ceil(6.67) = 7 steps. The limits
        // keep tiny corners round and large ones affordable.
        const int steps = std::clamp(static_cast<int>(std::ceil(radius * pixelsPerUnit / 3)), 2, 16);
        add({r.x + r.width / 2, r.y + r.height / 2});
        const std::array<Vec2, 4> centres{
            Vec2{r.x + r.width - radius, r.y + radius}, Vec2{r.x + r.width - radius, r.y + r.height - radius},
            Vec2{r.x + radius, r.y + r.height - radius}, Vec2{r.x + radius, r.y + radius}};
        constexpr float kQuarter = 3.14159265358979323846f / 2;
        for (int corner = 0; corner < 4; ++corner) {
            const float start = (static_cast<float>(corner) - 1) * kQuarter;  // -90 degrees for bottom-right
            // Both ends of the arc are included. The straight sides come from joining the last
            // point of one corner to the first of the next.
            for (int s = 0; s <= steps; ++s) {
                const float angle = start + kQuarter * static_cast<float>(s) / static_cast<float>(steps);
                add({centres[static_cast<std::size_t>(corner)].x + radius * std::cos(angle),
                     centres[static_cast<std::size_t>(corner)].y + radius * std::sin(angle)});
            }
        }
        // Leaves out the centre at index 0. With 7 steps there are 4 x 8 = 32 rim points at
        // indices 1 to 32.
        const int rim = static_cast<int>(vertices.size()) - 1;
        for (int i = 0; i < rim; ++i) {
            indices.push_back(0);
            indices.push_back(1 + i);
            // The remainder closes the fan: for i = 31 of 32 the triangle is 0, 32, 1.
            indices.push_back(1 + (i + 1) % rim);
        }
    }
    SDL_RenderGeometry(&renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

// Each nullptr returned here sends drawRectangle on to its triangle fan, so a refusal costs smooth
// edges, not the rectangle.
SDL_Texture* SceneRenderer::roundedTexture(int width, int height, int cornerX, int cornerY) {
    constexpr int kMaxSide = 4096;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
    // The caller rounds size and radius separately, so the corner is limited again in whole
    // pixels: a width of 5 allows at most 2.
    cornerX = std::clamp(cornerX, 0, width / 2);
    cornerY = std::clamp(cornerY, 0, height / 2);
    if (cornerX < 1 || cornerY < 1) return nullptr;
    const auto key = std::make_tuple(width, height, cornerX, cornerY);
    if (auto it = shapes_.find(key); it != shapes_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture.get();
    }
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return nullptr;
    const float rx = static_cast<float>(cornerX), ry = static_cast<float>(cornerY);
    const float soft = std::min(rx, ry);
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by the surface's pitch, which may be larger than width times 4.
        std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        const float py = static_cast<float>(y) + 0.5f;
        // How far the pixel's centre lies into the top or bottom corner band, or 0 between them.
        // With height 20 and ry 5, row 0 gives 4.5, row 10 gives 0 and row 19 gives 4.5.
        const float dy = std::max({0.0f, ry - py, py - (static_cast<float>(height) - ry)});
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float dx = std::max({0.0f, rx - px, px - (static_cast<float>(width) - rx)});
            float coverage = 1;
            // Just pixels inside both bands can be cut by a corner; the rest stay fully covered.
            if (dx > 0 && dy > 0) {
                // Distance outside the corner's ellipse, in pixels, blended over one pixel.
                const float d = (std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry)) - 1) * soft;
                // On the curve d is 0 and coverage one half; half a pixel inside gives 1, half a
                // pixel outside gives 0.
                coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            }
            std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
            // Transparent pixels are white too, so scaling the texture does not blend dark colour
            // into the edges.
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(coverage * 255));
        }
    }
    TexturePtr texture(SDL_CreateTextureFromSurface(&renderer_, surface.get()));
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    // The entry is created after the texture exists, so a failure leaves nothing in the cache and
    // the next draw tries again.
    TextTexture& entry = shapes_[key];
    entry.texture = std::move(texture);
    entry.width = width;
    entry.height = height;
    entry.lastUsed = frame_;
    return entry.texture.get();
}

void SceneRenderer::drawQuad(const DrawItem& item, SDL_Texture* texture, const Rect& local, Color color,
                             bool flipU, bool opaque) {
    const SDL_Color c = toSdl(color);
    const Affine2& m = item.world;
    const float lengthX = std::hypot(m.a, m.b), lengthY = std::hypot(m.c, m.d);
    if (!(lengthX > 0 && lengthY > 0)) return;  // seen edge-on or scaled to nothing
    int textureWidth = 0, textureHeight = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &textureWidth, &textureHeight);

    // A rectangle that stays a rectangle (moved, scaled, rotated, mirrored) is one copy: the fast path of
    // every renderer. Only a turn combined with a rotation makes it a general parallelogram.
    if (std::fabs(m.a * m.c + m.b * m.d) <= 1e-4f * lengthX * lengthY) {
        const bool mirrored = m.determinant() < 0;
        // A mirrored transform is split into a horizontal flip and a pure rotation, so the x axis
        // is turned back before its angle is taken. For a = -1, d = 1 this gives angle 0 plus a
        // flip; for a = 1, d = -1 it gives 180 degrees plus a flip, which is a vertical mirror.
        const float ax = mirrored ? -m.a : m.a, ay = mirrored ? -m.b : m.b;
        // Canvas y runs up, window y down: a counter-clockwise canvas angle is a clockwise one on screen
        // negated.
        const double angle =
            std::atan2(-static_cast<double>(ay), static_cast<double>(ax)) * 180.0 / 3.14159265358979323846;
        const Vec2 centre = toPixel(item, {local.x + local.width / 2, local.y + local.height / 2});
        const float w = local.width * lengthX * fit_.scale, h = local.height * lengthY * fit_.scale;
        // The box is placed as if unrotated around the transformed centre. SDL turns it about its
        // middle because no other centre is passed below.
        const SDL_FRect destination{centre.x - w / 2, centre.y - h / 2, w, h};
        // Two flips cancel: a mirrored node whose u axis is also flipped is drawn without one.
        const bool flip = mirrored != flipU;
        // Modulation and blend mode stay on the texture, which several items may share, so each
        // draw sets them afresh.
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        // A software renderer blends a scaled copy slowly; an opaque background needs no blending.
        SDL_SetTextureBlendMode(
            texture, opaque && c.a == 255 && angle == 0.0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderCopyExF(&renderer_, texture, nullptr, &destination, angle, nullptr,
                          flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        return;
    }

    // A grid of small cells: SDL's software triangle filler fails on large textured triangles, and the
    // cells cost an accelerated renderer nothing.
    const Vec2 p0 = toPixel(item, {local.x, local.y});
    const Vec2 p1 = toPixel(item, {local.x + local.width, local.y + local.height});
    const float extent = std::max(std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y));
    // Cells are at most about 128 pixels on the target or 256 in the texture, up to the limit of
    // 32. An extent of 500 asks for 4 and a texture side of 1100 for 5, so 5 are used.
    const int cells = std::clamp(std::max(static_cast<int>(std::ceil(extent / 128.0f)),
                                          (std::max(textureWidth, textureHeight) + 255) / 256),
                                 1, 32);
    // The vertices carry the colour on this path, so modulation left by an earlier copy goes back
    // to neutral.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(static_cast<std::size_t>((cells + 1) * (cells + 1)));
    for (int j = 0; j <= cells; ++j) {
        const float fy = static_cast<float>(j) / static_cast<float>(cells);
        for (int i = 0; i <= cells; ++i) {
            const float fx = static_cast<float>(i) / static_cast<float>(cells);
            const Vec2 px = toPixel(item, {local.x + local.width * fx, local.y + local.height * fy});
            // Local y runs up while texture rows run down, hence v is 1 - fy.
            vertices.push_back(
                SDL_Vertex{SDL_FPoint{px.x, px.y}, c, SDL_FPoint{flipU ? 1 - fx : fx, 1 - fy}});
        }
    }
    std::vector<int> indices;
    indices.reserve(static_cast<std::size_t>(cells * cells * 6));
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // Each row holds cells + 1 vertices. With 2 cells, the cell at j = 1, i = 0 has a = 3,
            // b = 4, d = 6 and e = 7, and is split along a to e.
            const int a = j * (cells + 1) + i, b = a + 1, d = a + cells + 1, e = d + 1;
            for (int index : {a, b, e, a, e, d}) indices.push_back(index);
        }
    SDL_RenderGeometry(&renderer_, texture, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

// The pointer returned leads into pictures_ and holds until dropUnusedTextures erases the entry. A
// nullptr means there is nothing to draw yet, and no failure is remembered.
SceneRenderer::PictureTexture* SceneRenderer::pictureTexture(const std::string& name) {
    const std::string& key = pictureKey(name);
    if (auto it = pictures_.find(key); it != pictures_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    // The size check that follows matters because SDL is given a bare pointer and would read past
    // the end of a shorter buffer.
    const Image* image = source_.picture(name);
    // An unknown name is asked again next time: a loaded picture (an avatar) may arrive later.
    if (image == nullptr || image->empty() ||
        image->rgba.size() <
            static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4)
        return nullptr;
    // This surface borrows the image's pixels instead of copying them. The cast drops const for
    // SDL's signature; the pixels are just read here.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image->rgba.data()),
                                                          image->width, image->height, 32, image->width * 4,
                                                          SDL_PIXELFORMAT_RGBA32));
    if (!surface) return nullptr;
    TexturePtr texture(SDL_CreateTextureFromSurface(&renderer_, surface.get()));
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    bool opaque = true;
    // Looks at the alpha byte of each pixel and stops at the first that is not 255. It has to run
    // while the source still holds the pixels.
    for (std::size_t i = 3; i < image->rgba.size() && opaque; i += 4) opaque = image->rgba[i] == 255;
    // The surface points into the source's memory, so it goes before that memory is released.
    surface.reset();
    // The texture holds the pixels now; the source need not keep a second copy.
    source_.release(name);
    return &pictures_.emplace(key, PictureTexture{std::move(texture), opaque, frame_}).first->second;
}

void SceneRenderer::drawPicture(const DrawItem& item, const PictureContent& picture) {
    const Color color = drawColor(item);
    if (!(color.a > 0)) return;
    const Rect r = item.node.localRect();
    if (!(r.width > 0 && r.height > 0)) return;
    notePicturesShown(item);  // the side not shown now stays too: a card turns
    // Without a back picture, a node seen from behind shows its front picture, mirrored by the
    // transform.
    const bool useBack = item.showsBack && !picture.backPicture.empty();
    const std::string& name = useBack ? picture.backPicture : picture.picture;
    PictureTexture* texture = name.empty() ? nullptr : pictureTexture(name);
    if (texture == nullptr) {
        // An empty name is a node with nothing to show; counting it would keep the window
        // redrawing for a picture that is not coming.
        if (!name.empty()) ++missing_;
        return;
    }
    // The turn mirrors the node; the back picture is the face seen from behind, so it is shown unmirrored.
    drawQuad(item, texture->texture.get(), r, color, useBack && item.world.determinant() < 0,
             texture->opaque);
}

}  // namespace gr
