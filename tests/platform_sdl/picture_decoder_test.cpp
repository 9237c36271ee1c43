/*
 * Builds small PNGs in memory and puts them through the SDL picture decoder, checking what it
 * accepts and what it refuses. One test peeks at the header first and then decodes the same bytes,
 * comparing size and pixels. The other feeds cut, foreign, oversized and empty input and expects a
 * failed result that carries an error text. A fresh decoder serves each call, so no state passes
 * from case to case.
 */
#include "platform/sdl/sdl_picture_decoder.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <vector>

namespace gr {
namespace {

// A w x h PNG made with SDL_image, its top left pixel red and the rest blue.
std::vector<std::uint8_t> pngOf(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    SDL_Rect corner{0, 0, 1, 1};
    SDL_FillRect(s, &corner, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    // The memory stream cannot grow, so the buffer takes the raw pixel bytes plus 1024 for the PNG
    // framing: 128 + 1024 = 1152 for 8 x 4.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4 + 1024));
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    IMG_SavePNG_RW(s, rw, 0);
    // The write position after saving is the length of the file; it has to be read before the
    // stream is closed.
    bytes.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return bytes;
}

TEST(SdlPictureDecoder, DecodesPngToStraightRgba) {
    const auto png = pngOf(8, 4);
    const auto header = peekPictureHeader(png);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, PictureHeader::Format::Png);
    EXPECT_EQ(header->size.width, 8);
    const DecodedPicture d = SdlPictureDecoder().decode(png, {});
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.image->width, 8);
    EXPECT_EQ(d.image->height, 4);
    EXPECT_EQ((std::vector<std::uint8_t>(d.image->rgba.begin(), d.image->rgba.begin() + 8)),
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(SdlPictureDecoder, RefusesBrokenOversizedAndUnknownPictures) {
    auto png = pngOf(8, 4);
    auto truncated = png;
    truncated.resize(40);
    auto huge = png;
    // The header announces 60000 x 60000: refused before anything is decoded.
    for (int i : {16, 20}) {
        // A PNG keeps its width in bytes 16 to 19 and its height in bytes 20 to 23, high byte
        // first: 0x0000ea60 is 60000.
        huge[i] = 0;
        huge[i + 1] = 0;
        huge[i + 2] = 0xea;
        huge[i + 3] = 0x60;
    }
    const std::vector<std::uint8_t> html = {'<', 'h', 't', 'm', 'l', '>'};
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    PictureLimits small;
    small.maxWidth = 4;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        PictureLimits limits;
    };
    const Case cases[] = {
        {"truncated", truncated, {}},       {"huge", huge, {}}, {"html", html, {}}, {"gif", gif, {}},
        {"wider than allowed", png, small}, {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        const DecodedPicture d = SdlPictureDecoder().decode(c.bytes, c.limits);
        EXPECT_FALSE(d.ok()) << c.name;
        EXPECT_FALSE(d.error.empty()) << c.name;
    }
    PictureLimits shortFile;
    // One byte below the real length, so a picture that decodes under the default limits fails on
    // its file size alone.
    shortFile.maxBytes = png.size() - 1;
    EXPECT_FALSE(SdlPictureDecoder().decode(png, shortFile).ok());
}

}  // namespace
}  // namespace gr
