// Pictures by name. The game's art is made by our own code (vector shapes rasterised at start-up), so a
// renderer asks a PictureSource for "card_D12" or "avatar_3" and uploads what it gets; it never loads files.
// Pictures that come from outside (the promotion's banner and icons) are decoded behind PictureDecoder and
// handed to the renderer under names of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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
    // The pointer stays valid as long as the source lives, or until release() of that picture.
    virtual const Image* picture(std::string_view name) = 0;
    // The one name under which the picture of `name` is kept: every name of one picture gives the same key
    // (a card by its code and by its face name), so a renderer keeps one texture for them all. Costs no
    // drawing; for an unknown name, any key (the name itself).
    virtual std::string pictureKey(std::string_view name) { return std::string(name); }
    // The caller has its own copy of the picture of `name` (a texture): a source that can make it again
    // may let its pixels go, and a later picture() makes them anew. Pointers given for it become invalid.
    virtual void release(std::string_view name) { (void)name; }
};

// Bounds for a picture from outside: longer files are refused unread, larger pictures undecoded.
struct PictureLimits {
    std::size_t maxBytes = std::size_t{4} << 20;
    int maxWidth = 2048;
    int maxHeight = 2048;
};

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The format and size a PNG or JPEG file announces in its header, read without decoding it; nullopt for
// other bytes. Decoders check it against their limits before they allocate the picture.
struct PictureHeader {
    enum class Format { Png, Jpeg } format = Format::Png;
    PictureSize size;
};
std::optional<PictureHeader> peekPictureHeader(std::span<const std::uint8_t> bytes);

struct DecodedPicture {
    std::optional<Image> image;
    std::string error;  // why there is no image

    bool ok() const { return image.has_value(); }
};

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // A PNG or JPEG file as straight RGBA; an error for other or broken bytes and for files or pictures
    // over the limits.
    virtual DecodedPicture decode(std::span<const std::uint8_t> bytes, const PictureLimits& limits) const = 0;
};

}  // namespace gr
