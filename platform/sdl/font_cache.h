// Open SDL_ttf fonts by face and pixel size, opened on first use and kept until the cache goes. A face
// whose own file is missing is drawn from the regular file with SDL_ttf's synthetic bold or italic.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "platform/sdl/font_locator.h"

typedef struct _TTF_Font TTF_Font;

namespace gr {

class FontCache {
public:
    // Pixel sizes are kept within this range: a size-0 run draws nothing, a huge one cannot eat memory.
    static constexpr int kMinPixelSize = 1;
    static constexpr int kMaxPixelSize = 512;

    explicit FontCache(FontLocator locator);
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache();

    // The font, or nullptr when neither the face nor the regular face of its family can be opened.
    // Needs SDL_ttf started (SdlLibraries). The pointer stays valid while the cache lives.
    TTF_Font* font(const FontFace& face, int pixelSize);
    // False when not even DejaVu Sans regular can be found: texts then draw nothing.
    bool available();

    std::size_t openCount() const { return fonts_.size(); }

private:
    struct Close {
        void operator()(TTF_Font* font) const;
    };
    FontLocator locator_;
    std::map<std::pair<FontFace, int>, std::unique_ptr<TTF_Font, Close>> fonts_;
};

}  // namespace gr
