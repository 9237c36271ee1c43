/*
 * Maps a face and pixel size to an open font, asking the locator for a file only on the first
 * request and answering later ones from the map, which owns the fonts.
 */
#include "platform/sdl/font_cache.h"

#include <SDL_ttf.h>

#include <algorithm>

namespace gr {

void FontCache::Close::operator()(TTF_Font* font) const {
    if (font != nullptr) TTF_CloseFont(font);
}

FontCache::FontCache(FontLocator locator) : locator_(std::move(locator)) {}

FontCache::~FontCache() = default;

bool FontCache::available() {
    return locator_.find(FontFace{}).has_value();
}

TTF_Font* FontCache::font(const FontFace& face, int pixelSize) {
    // Clamping comes before the key is built, so sizes 600 and 900 share the entry for 512.
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const auto key = std::make_pair(face, pixelSize);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();

    TTF_Font* opened = nullptr;
    if (const auto file = locator_.find(face)) opened = TTF_OpenFont(file->c_str(), pixelSize);
    if (opened == nullptr) {
        // Falls back to the family's regular file, then to the default face if that file is not
        // found. The style bits imitate whatever the face asked for.
        const FontFace regular{face.family, false, false};
        auto file = locator_.find(regular);
        if (!file && face.family != FontFamily::Sans) file = locator_.find(FontFace{});
        if (file) opened = TTF_OpenFont(file->c_str(), pixelSize);
        if (opened != nullptr)
            TTF_SetFontStyle(opened, (face.bold ? TTF_STYLE_BOLD : 0) | (face.italic ? TTF_STYLE_ITALIC : 0));
    }
    // A failure is kept too, so a broken file is not opened again on every frame.
    fonts_.emplace(key, std::unique_ptr<TTF_Font, Close>(opened));
    return opened;
}

}  // namespace gr
