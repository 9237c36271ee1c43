// Pictures by name. The game's art is made by our own code (vector shapes rasterised at start-up), so a
// renderer asks a PictureSource for "card_D12" or "avatar_3" and uploads what it gets; it never loads files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace gr {

// Straight (not premultiplied) RGBA, 8 bits a channel, bytes in the order R, G, B, A, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }
};

class PictureSource {
public:
    virtual ~PictureSource() = default;
    // The picture of that name, made on first request and kept; nullptr when the name is unknown.
    // The pointer stays valid as long as the source lives.
    virtual const Image* picture(std::string_view name) = 0;
};

}  // namespace gr
