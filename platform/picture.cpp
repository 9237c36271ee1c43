/*
 * Reads the format and size of a PNG or JPEG from its leading bytes, without decoding pixels. Each
 * format has its own reader, which checks bounds before it indexes and gives nullopt on a
 * mismatch.
 */
#include "platform/picture.h"

namespace gr {

namespace {

// The caller must ensure that at + 3 is inside the span. Bytes 00 00 01 2c give 256 + 44 = 300.
std::uint32_t bigEndian32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}

std::optional<PictureHeader> peekPng(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes cover the signature (8), chunk length (4), chunk type (4), width (4) and height
    // (4), so the fixed indexes below stay in range.
    if (b.size() < 24) return std::nullopt;
    for (std::size_t i = 0; i < 8; ++i)
        if (b[i] != kSignature[i]) return std::nullopt;
    // The first chunk must be IHDR: width and height as 31-bit big-endian numbers.
    if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return std::nullopt;
    const std::uint32_t w = bigEndian32(b, 16), h = bigEndian32(b, 20);
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
    return PictureHeader{PictureHeader::Format::Png, {static_cast<int>(w), static_cast<int>(h)}};
}

std::optional<PictureHeader> peekJpeg(std::span<const std::uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xff || b[1] != 0xd8) return std::nullopt;
    std::size_t at = 2;
    // Walk the marker segments up to the first start-of-frame, which holds the size.
    while (at + 4 <= b.size()) {
        if (b[at] != 0xff) return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xff) {  // fill byte
            // Moves one byte only, since the second 0xff may itself begin the marker, as in ff ff
            // c0.
            ++at;
            continue;
        }
        // These markers stand alone with no length field, so only their two bytes are skipped.
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        const std::size_t length = (std::size_t{b[at + 2]} << 8) | b[at + 3];
        // The length counts its own two bytes, so a smaller value is malformed. With at = 2 and
        // length 16, the next marker is at 20.
        if (length < 2) return std::nullopt;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // The size fields end at at + 8, and height is stored before width.
            if (at + 9 > b.size() || length < 7) return std::nullopt;
            const int h = (b[at + 5] << 8) | b[at + 6];
            const int w = (b[at + 7] << 8) | b[at + 8];
            if (w == 0 || h == 0) return std::nullopt;
            return PictureHeader{PictureHeader::Format::Jpeg, {w, h}};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PictureHeader> peekPictureHeader(std::span<const std::uint8_t> bytes) {
    // The two formats differ in their first byte, so a malformed PNG is refused by the JPEG reader
    // too.
    if (auto png = peekPng(bytes)) return png;
    return peekJpeg(bytes);
}

}  // namespace gr
