// The text part of the scene renderer: a text content laid out, painted and uploaded once per look and
// scale, then placed in the node's box by its alignment.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/text_painter.h"

namespace gr {

namespace {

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
    drawQuad(item, texture->texture.get(), placeText(text, r, w, h), item.tint, false);
}

Rect SceneRenderer::placeText(const TextContent& text, const Rect& r, float w, float h) {
    float x = r.x;
    if (text.hAlign == HAlign::Center) x = r.x + (r.width - w) / 2;
    if (text.hAlign == HAlign::Right) x = r.x + r.width - w;
    float y = r.y + (r.height - h) / 2;
    if (text.vAlign == VAlign::Top) y = r.y + r.height - h;
    if (text.vAlign == VAlign::Bottom) y = r.y;
    return {x, y, w, h};
}

}  // namespace gr
