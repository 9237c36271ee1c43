// Whole-image operations beside the rasteriser: blank images, blur and drawing one image onto another.
#include <algorithm>
#include <vector>

#include "ui/art/raster.h"

namespace gr {

// Zero in all four channels means fully clear. The sizes are widened before they are multiplied,
// so a large product does not overflow int; neither size may be negative.
Image makeImage(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return image;
}

void blur(Image& image, int radius) {
    if (radius <= 0 || image.empty()) return;
    const int W = image.width, H = image.height;
    // Premultiplied, so colour does not bleed in from transparent pixels.
    std::vector<float> buf(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 4);
    for (std::size_t i = 0; i < buf.size(); i += 4) {
        const float a = image.rgba[i + 3] / 255.0f;
        for (std::size_t k = 0; k < 3; ++k) buf[i + k] = image.rgba[i + k] / 255.0f * a;
        buf[i + 3] = a;
    }
    // One box pass along a line of `len` pixels `stride` floats apart; outside the image counts as clear.
    std::vector<float> line;
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    // Reads from a copy in `line`, because buf is overwritten as the pass advances while the
    // window still needs the unblurred values behind it.
    auto pass = [&](std::size_t first, std::size_t stride, int len) {
        line.assign(static_cast<std::size_t>(len) * 4, 0.0f);
        for (int i = 0; i < len; ++i)
            for (std::size_t k = 0; k < 4; ++k)
                line[static_cast<std::size_t>(i) * 4 + k] =
                    buf[first + static_cast<std::size_t>(i) * stride + k];
        float sum[4] = {0, 0, 0, 0};
        // Primes the window with pixels 0 to radius - 1; the first step below adds pixel `radius`,
        // which completes the window around pixel 0.
        for (int i = 0; i < std::min(radius, len); ++i)
            for (std::size_t k = 0; k < 4; ++k) sum[k] += line[static_cast<std::size_t>(i) * 4 + k];
        for (int i = 0; i < len; ++i) {
            // Sliding the window costs the same for any radius. With radius 2, step i = 3 adds
            // pixel 5 and drops pixel 0, leaving pixels 1 to 5.
            const int add = i + radius, sub = i - radius - 1;
            for (std::size_t k = 0; k < 4; ++k) {
                if (add < len) sum[k] += line[static_cast<std::size_t>(add) * 4 + k];
                if (sub >= 0) sum[k] -= line[static_cast<std::size_t>(sub) * 4 + k];
                // Repeated adding and subtracting can round to just below zero, hence the floor.
                buf[first + static_cast<std::size_t>(i) * stride + k] = std::max(0.0f, sum[k] * norm);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < H; ++y) pass(static_cast<std::size_t>(y) * static_cast<std::size_t>(W) * 4, 4, W);
        for (int x = 0; x < W; ++x) pass(static_cast<std::size_t>(x) * 4, static_cast<std::size_t>(W) * 4, H);
    }
    for (std::size_t i = 0; i < buf.size(); i += 4) {
        const float a = std::min(1.0f, buf[i + 3]);
        for (std::size_t k = 0; k < 3; ++k) {
            // Back to straight colour. Where alpha is next to nothing the division would only
            // magnify rounding noise, so the colour becomes black.
            const float v = a > 1e-6f ? buf[i + k] / a : 0.0f;
            image.rgba[i + k] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
        }
        image.rgba[i + 3] = static_cast<std::uint8_t>(a * 255 + 0.5f);
    }
}

void drawImage(Image& target, const Image& source, int x, int y) {
    for (int sy = 0; sy < source.height; ++sy) {
        const int ty = y + sy;
        if (ty < 0 || ty >= target.height) continue;
        for (int sx = 0; sx < source.width; ++sx) {
            const int tx = x + sx;
            if (tx < 0 || tx >= target.width) continue;
            const std::uint8_t* s = &source.rgba[static_cast<std::size_t>((sy * source.width + sx) * 4)];
            std::uint8_t* d = &target.rgba[static_cast<std::size_t>((ty * target.width + tx) * 4)];
            const float sa = s[3] / 255.0f;
            // A clear source pixel changes nothing, and skipping it keeps oa above zero for the
            // division below.
            if (sa <= 0) continue;
            // Source alpha 0.5 over target alpha 0.5 keeps 0.25 of the target, so oa is 0.75 and
            // the colours mix two to one.
            const float da = d[3] / 255.0f, keep = da * (1 - sa), oa = sa + keep;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<std::uint8_t>((s[k] * sa + d[k] * keep) / oa + 0.5f);
            d[3] = static_cast<std::uint8_t>(oa * 255 + 0.5f);
        }
    }
}

}  // namespace gr
