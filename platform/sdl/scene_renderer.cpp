#include "platform/sdl/scene_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/sdl/text_painter.h"

namespace gr {

namespace {

std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

SDL_Color toSdl(Color c) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// FNV-1a over the bytes of what a frame is made of.
class Hasher {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= p[i];
            value_ *= 1099511628211ull;
        }
    }
    void add(float f) { bytes(&f, sizeof f); }
    void add(int i) { bytes(&i, sizeof i); }
    void add(bool b) { add(b ? 1 : 0); }
    void add(std::uint64_t u) { bytes(&u, sizeof u); }
    void add(Vec2 v) {
        add(v.x);
        add(v.y);
    }
    void add(Color c) {
        add(c.r);
        add(c.g);
        add(c.b);
        add(c.a);
    }
    void add(const std::string& s) {
        add(static_cast<std::uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 1469598103934665603ull;
};

void hashContent(Hasher& h, const NodeContent& content) {
    h.add(static_cast<int>(content.index()));
    if (const auto* r = std::get_if<RectangleContent>(&content)) {
        h.add(r->fill);
        h.add(r->cornerRadius);
    } else if (const auto* p = std::get_if<PictureContent>(&content)) {
        h.add(p->picture);
        h.add(p->backPicture);
        h.add(p->tint);
    } else if (const auto* t = std::get_if<TextContent>(&content)) {
        h.add(t->text);
        h.add(t->font);
        h.add(t->fontSize);
        h.add(t->color);
        h.add(static_cast<int>(t->hAlign));
        h.add(static_cast<int>(t->vAlign));
        h.add(t->underline);
        h.add(static_cast<int>(t->overflow));
        h.add(t->wrapWidth);
    }
}

std::string textKey(const TextContent& text, int boxPixels, int breakPixels, float scale) {
    std::string key = text.text;
    key += '\x1f';
    key += text.font;
    key += '\x1f';
    const float numbers[] = {text.fontSize, text.color.r, text.color.g, text.color.b, text.color.a, scale};
    for (float f : numbers) key += std::to_string(f) + ',';
    const int flags[] = {static_cast<int>(text.hAlign), static_cast<int>(text.overflow),
                         text.underline ? 1 : 0, boxPixels, breakPixels};
    for (int i : flags) key += std::to_string(i) + ',';
    return key;
}

}  // namespace

std::uint64_t sceneFingerprint(const SceneTree& tree, Vec2 targetSize) {
    Hasher h;
    h.add(targetSize);
    tree.visit([&](const DrawItem& item) {
        h.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&item.node)));
        const float m[] = {item.world.a, item.world.b,  item.world.c,
                           item.world.d, item.world.tx, item.world.ty};
        for (float f : m) h.add(f);
        h.add(item.tint);
        h.add(item.showsBack);
        h.add(item.clip.has_value());
        if (item.clip) {
            h.add(item.clip->x);
            h.add(item.clip->y);
            h.add(item.clip->width);
            h.add(item.clip->height);
        }
        h.add(item.node.size());
        h.add(item.node.pivot());
        hashContent(h, item.node.content());
    });
    return h.value();
}

void SceneRenderer::TextureFree::operator()(SDL_Texture* texture) const {
    if (texture != nullptr) SDL_DestroyTexture(texture);
}

SceneRenderer::SceneRenderer(SDL_Renderer& renderer, PictureSource& pictures, FontCache& fonts,
                             RenderOptions options)
    : renderer_(renderer), source_(pictures), fonts_(fonts), options_(options) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::draw(const SceneTree& tree) {
    ++frame_;
    missing_ = 0;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(&renderer_, &width, &height);
    fit_ = applyCanvasRule(options_.canvasRule, {static_cast<float>(width), static_cast<float>(height)});

    SDL_RenderSetClipRect(&renderer_, nullptr);
    clipping_ = false;
    SDL_SetRenderDrawBlendMode(&renderer_, SDL_BLENDMODE_NONE);
    const SDL_Color bars = toSdl(options_.bars);
    SDL_SetRenderDrawColor(&renderer_, bars.r, bars.g, bars.b, bars.a);
    SDL_RenderClear(&renderer_);
    const Vec2 topLeft = fit_.toWindow({0, SceneTree::kCanvasSize.y});
    const SDL_FRect canvas{topLeft.x, topLeft.y, SceneTree::kCanvasSize.x * fit_.scale,
                           SceneTree::kCanvasSize.y * fit_.scale};
    const SDL_Color background = toSdl(options_.background);
    SDL_SetRenderDrawColor(&renderer_, background.r, background.g, background.b, background.a);
    SDL_RenderFillRectF(&renderer_, &canvas);
    SDL_SetRenderDrawBlendMode(&renderer_, SDL_BLENDMODE_BLEND);

    tree.visit([this](const DrawItem& item) { drawItem(item); });

    SDL_RenderSetClipRect(&renderer_, nullptr);
    clipping_ = false;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > kTextKeepFrames)
            it = texts_.erase(it);
        else
            ++it;
    }
}

Vec2 SceneRenderer::toPixel(const DrawItem& item, Vec2 local) const {
    return fit_.toWindow(item.world.apply(local));
}

void SceneRenderer::applyClip(const DrawItem& item) {
    if (!item.clip) {
        if (clipping_) SDL_RenderSetClipRect(&renderer_, nullptr);
        clipping_ = false;
        return;
    }
    const Vec2 a = fit_.toWindow({item.clip->x, item.clip->y + item.clip->height});
    const Vec2 b = fit_.toWindow({item.clip->x + item.clip->width, item.clip->y});
    const int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
    const int x1 = static_cast<int>(std::ceil(b.x)), y1 = static_cast<int>(std::ceil(b.y));
    const SDL_Rect rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_RenderSetClipRect(&renderer_, &rect);
    clipping_ = true;
}

void SceneRenderer::drawItem(const DrawItem& item) {
    const NodeContent& content = item.node.content();
    if (std::holds_alternative<std::monostate>(content)) return;
    if (item.clip && !(item.clip->width > 0 && item.clip->height > 0)) return;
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
    const float radius = std::min({std::max(0.0f, rect.cornerRadius), r.width / 2, r.height / 2});
    if (radius <= 0 && item.world.b == 0 && item.world.c == 0) {
        // Unrotated and square-cornered (panels, bars, overlays): a plain fill.
        const Vec2 p0 = toPixel(item, {r.x, r.y + r.height}), p1 = toPixel(item, {r.x + r.width, r.y});
        const SDL_FRect box{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                            std::fabs(p1.y - p0.y)};
        SDL_SetRenderDrawColor(&renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(&renderer_, &box);
        return;
    }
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
        indices = {0, 1, 2, 0, 2, 3};
    } else {
        // A fan around the centre through the four rounded corners, finer for corners that show larger.
        const float pixelsPerUnit = std::sqrt(std::fabs(item.world.determinant())) * fit_.scale;
        const int steps = std::clamp(static_cast<int>(std::ceil(radius * pixelsPerUnit / 3)), 2, 16);
        add({r.x + r.width / 2, r.y + r.height / 2});
        const std::array<Vec2, 4> centres{
            Vec2{r.x + r.width - radius, r.y + radius}, Vec2{r.x + r.width - radius, r.y + r.height - radius},
            Vec2{r.x + radius, r.y + r.height - radius}, Vec2{r.x + radius, r.y + radius}};
        constexpr float kQuarter = 3.14159265358979323846f / 2;
        for (int corner = 0; corner < 4; ++corner) {
            const float start = (static_cast<float>(corner) - 1) * kQuarter;  // -90 degrees for bottom-right
            for (int s = 0; s <= steps; ++s) {
                const float angle = start + kQuarter * static_cast<float>(s) / static_cast<float>(steps);
                add({centres[static_cast<std::size_t>(corner)].x + radius * std::cos(angle),
                     centres[static_cast<std::size_t>(corner)].y + radius * std::sin(angle)});
            }
        }
        const int rim = static_cast<int>(vertices.size()) - 1;
        for (int i = 0; i < rim; ++i) {
            indices.push_back(0);
            indices.push_back(1 + i);
            indices.push_back(1 + (i + 1) % rim);
        }
    }
    SDL_RenderGeometry(&renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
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
        const float ax = mirrored ? -m.a : m.a, ay = mirrored ? -m.b : m.b;
        // Canvas y runs up, window y down: a counter-clockwise canvas angle is a clockwise one on screen
        // negated.
        const double angle =
            std::atan2(-static_cast<double>(ay), static_cast<double>(ax)) * 180.0 / 3.14159265358979323846;
        const Vec2 centre = toPixel(item, {local.x + local.width / 2, local.y + local.height / 2});
        const float w = local.width * lengthX * fit_.scale, h = local.height * lengthY * fit_.scale;
        const SDL_FRect destination{centre.x - w / 2, centre.y - h / 2, w, h};
        const bool flip = mirrored != flipU;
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
    const int cells = std::clamp(std::max(static_cast<int>(std::ceil(extent / 128.0f)),
                                          (std::max(textureWidth, textureHeight) + 255) / 256),
                                 1, 32);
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
            vertices.push_back(
                SDL_Vertex{SDL_FPoint{px.x, px.y}, c, SDL_FPoint{flipU ? 1 - fx : fx, 1 - fy}});
        }
    }
    std::vector<int> indices;
    indices.reserve(static_cast<std::size_t>(cells * cells * 6));
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int a = j * (cells + 1) + i, b = a + 1, d = a + cells + 1, e = d + 1;
            for (int index : {a, b, e, a, e, d}) indices.push_back(index);
        }
    SDL_RenderGeometry(&renderer_, texture, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

SceneRenderer::PictureTexture* SceneRenderer::pictureTexture(const std::string& name) {
    if (auto it = pictures_.find(name); it != pictures_.end()) return &it->second;
    const Image* image = source_.picture(name);
    // An unknown name is asked again next time: a loaded picture (an avatar) may arrive later.
    if (image == nullptr || image->empty() ||
        image->rgba.size() <
            static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4)
        return nullptr;
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image->rgba.data()),
                                                          image->width, image->height, 32, image->width * 4,
                                                          SDL_PIXELFORMAT_RGBA32));
    if (!surface) return nullptr;
    TexturePtr texture(SDL_CreateTextureFromSurface(&renderer_, surface.get()));
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    bool opaque = true;
    for (std::size_t i = 3; i < image->rgba.size() && opaque; i += 4) opaque = image->rgba[i] == 255;
    return &pictures_.emplace(name, PictureTexture{std::move(texture), opaque}).first->second;
}

void SceneRenderer::drawPicture(const DrawItem& item, const PictureContent& picture) {
    const Color color = drawColor(item);
    if (!(color.a > 0)) return;
    const Rect r = item.node.localRect();
    if (!(r.width > 0 && r.height > 0)) return;
    const bool useBack = item.showsBack && !picture.backPicture.empty();
    const std::string& name = useBack ? picture.backPicture : picture.picture;
    PictureTexture* texture = name.empty() ? nullptr : pictureTexture(name);
    if (texture == nullptr) {
        if (!name.empty()) ++missing_;
        return;
    }
    // The turn mirrors the node; the back picture is the face seen from behind, so it is shown unmirrored.
    drawQuad(item, texture->texture.get(), r, color, useBack && item.world.determinant() < 0,
             texture->opaque);
}

SceneRenderer::TextTexture* SceneRenderer::textTexture(const TextContent& text, Vec2 box) {
    const float scale = fit_.scale;
    const int boxPixels = static_cast<int>(std::lround(std::max(0.0f, box.x) * scale));
    const float breakUnits =
        text.overflow == TextOverflow::Wrap && text.wrapWidth > 0 ? text.wrapWidth : box.x;
    const int breakPixels = text.overflow == TextOverflow::Overflow
                                ? 0
                                : static_cast<int>(std::lround(std::max(0.0f, breakUnits) * scale));
    std::string key = textKey(text, boxPixels, breakPixels, scale);
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture ? &it->second : nullptr;
    }
    TextTexture entry;
    entry.lastUsed = frame_;
    TtfMeasurer measurer(fonts_, faceFromName(text.font));
    LayoutRequest request;
    request.markup = text.text;
    request.base = baseStyle(text);
    request.overflow = text.overflow;
    request.boxWidth = boxPixels;
    request.breakWidth = breakPixels;
    request.pixelsPerUnit = scale;
    const TextLayout layout = layoutText(request, measurer);
    if (SurfacePtr surface = paintText(layout, measurer)) {
        entry.texture.reset(SDL_CreateTextureFromSurface(&renderer_, surface.get()));
        if (entry.texture) SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
        entry.width = surface->w;
        entry.height = surface->h;
    }
    // An empty text is remembered as such, so it costs no layout on the next frames.
    auto inserted = texts_.emplace(std::move(key), std::move(entry)).first;
    return inserted->second.texture ? &inserted->second : nullptr;
}

void SceneRenderer::drawText(const DrawItem& item, const TextContent& text) {
    // The runs carry their own colours (markup included); the node's tint and alpha go over all of them.
    if (text.text.empty() || !(item.tint.a > 0)) return;
    const Rect r = item.node.localRect();
    TextTexture* texture = textTexture(text, {r.width, r.height});
    if (texture == nullptr || !(fit_.scale > 0)) return;
    const float w = static_cast<float>(texture->width) / fit_.scale;
    const float h = static_cast<float>(texture->height) / fit_.scale;
    float x = r.x;
    if (text.hAlign == HAlign::Center) x = r.x + (r.width - w) / 2;
    if (text.hAlign == HAlign::Right) x = r.x + r.width - w;
    float y = r.y + (r.height - h) / 2;
    if (text.vAlign == VAlign::Top) y = r.y + r.height - h;
    if (text.vAlign == VAlign::Bottom) y = r.y;
    drawQuad(item, texture->texture.get(), {x, y, w, h}, item.tint, false);
}

}  // namespace gr
