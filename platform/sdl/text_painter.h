// Draws a laid-out text into an SDL surface with SDL_ttf: each run in its own face, size and colour, with
// underlines, on a transparent background. The renderer uploads the surface once and reuses it.
#pragma once

#include <memory>

#include "platform/sdl/font_cache.h"
#include "platform/sdl/text_layout.h"

struct SDL_Surface;

namespace gr {

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Measures with the fonts of a cache; the face of every run is the base face with the run's bold and
// italic added.
class TtfMeasurer final : public TextMeasurer {
public:
    TtfMeasurer(FontCache& fonts, FontFace base) : fonts_(fonts), base_(base) {}
    int width(std::string_view text, const MarkupStyle& style) override;
    FontMetrics metrics(const MarkupStyle& style) override;
    TTF_Font* fontFor(const MarkupStyle& style);

private:
    FontCache& fonts_;
    FontFace base_;
};

// Texts larger than this on a side are cut to it (no texture can be wider).
inline constexpr int kMaxTextSurfaceSide = 8192;

// The layout drawn on a straight-alpha ARGB8888 surface of its size; nullptr for an empty layout or when
// the surface cannot be made.
SurfacePtr paintText(const TextLayout& layout, TtfMeasurer& fonts);

}  // namespace gr
