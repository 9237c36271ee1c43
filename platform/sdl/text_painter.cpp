/*
 * Measures text for the layout code and then draws the finished layout, with both steps choosing
 * fonts through TtfMeasurer::fontFor so that the widths used for line breaking match the glyphs
 * painted. paintText goes run by run, using SDL_ttf's output as a coverage mask and blending the
 * run's colour into one ARGB surface, which the caller then owns.
 */
#include "platform/sdl/text_painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace gr {

namespace {

// Out-of-range values are clamped before scaling; 0.5 becomes 127.5 and rounds to 128.
std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The pitch is in bytes and may include padding, so the row is found on a byte pointer before the
// cast to pixels.
std::uint32_t* row(SDL_Surface& surface, int y) {
    return static_cast<std::uint32_t*>(static_cast<void*>(static_cast<std::uint8_t*>(surface.pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * surface.pitch));
}

// Lays colour at coverage (0..255) over the pixel, straight alpha on both sides.
void blend(std::uint32_t& pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b, unsigned coverage) {
    if (coverage == 0) return;
    const unsigned da = pixel >> 24;
    const unsigned sa = coverage;
    // Coverage 128 over an opaque pixel gives 128 + 127 = 255. Over an empty pixel the result is
    // the coverage itself, and mix returns the new colour unchanged.
    const unsigned outA = sa + da * (255 - sa) / 255;
    if (outA == 0) return;
    auto mix = [&](unsigned s, unsigned d) { return (s * sa + d * da * (255 - sa) / 255) / outA; };
    const unsigned dr = (pixel >> 16) & 0xff, dg = (pixel >> 8) & 0xff, db = pixel & 0xff;
    pixel = (outA << 24) | (mix(r, dr) << 16) | (mix(g, dg) << 8) | mix(b, db);
}

}  // namespace

void SurfaceFree::operator()(SDL_Surface* surface) const {
    if (surface != nullptr) SDL_FreeSurface(surface);
}

TTF_Font* TtfMeasurer::fontFor(const MarkupStyle& style) {
    // Bold and italic can only be added: a run cannot switch off what the base face has.
    const FontFace face{base_.family, base_.bold || style.bold, base_.italic || style.italic};
    return fonts_.font(face, static_cast<int>(std::lround(style.size)));
}

int TtfMeasurer::width(std::string_view text, const MarkupStyle& style) {
    if (text.empty()) return 0;
    TTF_Font* font = fontFor(style);
    if (font == nullptr) return 0;
    const std::string copy(text);  // SDL_ttf wants a terminated string
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) != 0) return 0;
    return w;
}

FontMetrics TtfMeasurer::metrics(const MarkupStyle& style) {
    TTF_Font* font = fontFor(style);
    if (font == nullptr) return {};
    // SDL_ttf gives the descent as a negative number, while FontMetrics wants it positive.
    return {TTF_FontAscent(font), -TTF_FontDescent(font), TTF_FontLineSkip(font)};
}

SurfacePtr paintText(const TextLayout& layout, TtfMeasurer& fonts) {
    // The cropped sizes also bound every pixel loop below, so parts of the layout beyond them are
    // skipped.
    const int width = std::min(layout.width, kMaxTextSurfaceSide);
    const int height = std::min(layout.height, kMaxTextSurfaceSide);
    if (width <= 0 || height <= 0) return nullptr;
    SurfacePtr canvas(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!canvas) return nullptr;
    SDL_FillRect(canvas.get(), nullptr, 0);

    for (const LaidOutLine& line : layout.lines) {
        for (const LaidOutRun& run : line.runs) {
            TTF_Font* font = fonts.fontFor(run.style);
            if (font == nullptr) continue;
            const std::uint8_t r = channel(run.style.color.r), g = channel(run.style.color.g),
                               b = channel(run.style.color.b);
            const unsigned alpha = channel(run.style.color.a);
            // The glyph surface begins one font ascent above the baseline. With the baseline at
            // 40, a run of ascent 30 starts at row 10 and one of ascent 12 at row 28, so mixed
            // sizes stand on one line.
            const int top = line.baseline - TTF_FontAscent(font);
            // Glyph coverage only; the run's colour is laid on here so any colour and alpha work alike.
            SurfacePtr glyphs(TTF_RenderUTF8_Blended(font, run.text.c_str(), SDL_Color{255, 255, 255, 255}));
            if (glyphs && SDL_LockSurface(glyphs.get()) == 0) {
                for (int y = 0; y < glyphs->h; ++y) {
                    const int ty = top + y;
                    if (ty < 0 || ty >= height) continue;
                    const std::uint32_t* src = row(*glyphs, y);
                    std::uint32_t* dst = row(*canvas, ty);
                    for (int x = 0; x < glyphs->w; ++x) {
                        const int tx = run.x + x;
                        if (tx < 0 || tx >= width) continue;
                        // Glyph coverage times run alpha: 128 * 128 / 255 gives 64.
                        blend(dst[tx], r, g, b, (src[x] >> 24) * alpha / 255);
                    }
                }
                SDL_UnlockSurface(glyphs.get());
            }
            if (run.style.underline) {
                // The underline scales with the font but never falls below one pixel. At size 28
                // it is 2 thick and starts 2 below the baseline.
                const int pixelSize = std::max(1, static_cast<int>(std::lround(run.style.size)));
                const int thickness = std::max(1, pixelSize / 14);
                const int y0 = line.baseline + std::max(1, pixelSize / 10);
                for (int y = y0; y < y0 + thickness && y < height; ++y) {
                    if (y < 0) continue;
                    std::uint32_t* dst = row(*canvas, y);
                    for (int x = std::max(0, run.x); x < std::min(width, run.x + run.width); ++x)
                        blend(dst[x], r, g, b, alpha);
                }
            }
        }
    }
    return canvas;
}

}  // namespace gr
