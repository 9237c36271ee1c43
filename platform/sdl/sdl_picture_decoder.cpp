/*
 * Turns PNG or JPEG bytes into tightly packed RGBA pixels, or into an error text. The file's
 * length and the size in its header are checked against the limits before SDL_image decodes
 * anything, so a small file that announces a huge picture is refused before memory is spent on its
 * pixels.
 */
#include "platform/sdl/sdl_picture_decoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

namespace gr {

namespace {

DecodedPicture refused(std::string error) {
    DecodedPicture d;
    d.error = std::move(error);
    return d;
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

DecodedPicture SdlPictureDecoder::decode(std::span<const std::uint8_t> bytes,
                                         const PictureLimits& limits) const {
    if (bytes.size() > limits.maxBytes) return refused("the picture file is too long");
    const auto header = peekPictureHeader(bytes);
    if (!header) return refused("not a PNG or JPEG picture");
    if (header->size.width > limits.maxWidth || header->size.height > limits.maxHeight)
        return refused("the picture is " + std::to_string(header->size.width) + " x " +
                       std::to_string(header->size.height) + ", larger than allowed");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) return refused(SDL_GetError());
    // Decode as the announced type only, so SDL_image never guesses another format for these bytes.
    const char* type = header->format == PictureHeader::Format::Png ? "PNG" : "JPG";
    std::unique_ptr<SDL_Surface, SurfaceFree> loaded(IMG_LoadTyped_RW(rw, 1, type));
    if (!loaded) return refused(std::string("the picture does not decode: ") + IMG_GetError());
    // The limits were checked on the header's size only, so a decoded picture of another size is
    // refused.
    if (loaded->w != header->size.width || loaded->h != header->size.height)
        return refused("the picture's size does not match its header");
    // RGBA32 means the bytes lie in the order R, G, B, A on any machine, as the image expects.
    std::unique_ptr<SDL_Surface, SurfaceFree> rgba(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return refused(SDL_GetError());
    Image image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.rgba.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    SDL_LockSurface(rgba.get());
    const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
    // Copied row by row because the surface's pitch may be larger than width times 4; the padding
    // is left out.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(
            image.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4,
            pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch),
            static_cast<std::size_t>(image.width) * 4);
    SDL_UnlockSurface(rgba.get());
    DecodedPicture d;
    d.image = std::move(image);
    return d;
}

}  // namespace gr
