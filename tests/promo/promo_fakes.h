// Test doubles of the promotion's outside: a picture decoder that reads a tiny text form instead of PNG,
// and the sample documents the readers are tried on.
#pragma once

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace gr::testing_promo {

// "PIC <w> <h>" decodes to a w x h picture filled with one grey; anything else is malformed. The limits are
// applied as the real decoder applies them.
class TextPictureDecoder final : public PictureDecoder {
public:
    DecodedPicture decode(std::span<const std::uint8_t> bytes, const PictureLimits& limits) const override {
        ++calls;
        DecodedPicture d;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (bytes.size() > limits.maxBytes) {
            d.error = "too long";
            return d;
        }
        int w = 0, h = 0;
        if (!text.starts_with("PIC ")) {
            d.error = "malformed";
            return d;
        }
        const char* p = text.data() + 4;
        const char* end = text.data() + text.size();
        auto r1 = std::from_chars(p, end, w);
        if (r1.ec != std::errc() || r1.ptr == end) {
            d.error = "malformed";
            return d;
        }
        auto r2 = std::from_chars(r1.ptr + 1, end, h);
        if (r2.ec != std::errc() || w <= 0 || h <= 0) {
            d.error = "malformed";
            return d;
        }
        if (w > limits.maxWidth || h > limits.maxHeight) {
            d.error = "too large";
            return d;
        }
        Image image;
        image.width = w;
        image.height = h;
        image.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 128);
        d.image = std::move(image);
        return d;
    }
    mutable int calls = 0;
};

// A new empty folder under the system's temporary folder, for one test's files.
inline std::filesystem::path makeScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

inline std::string picBytes(int w, int h) {
    return "PIC " + std::to_string(w) + " " + std::to_string(h);
}

}  // namespace gr::testing_promo
