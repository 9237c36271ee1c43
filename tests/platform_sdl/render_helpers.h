// Helpers of the renderer tests: headless SDL drivers, pictures made in the test, pixel lookups.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/picture.h"
#include "platform/sdl/software_renderer.h"

namespace gr::testing {

// No display and no sound card in a test run: SDL must pick its offscreen and dummy drivers.
inline void useHeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline Rgba pixel(const Image& image, int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) *
        4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

inline bool near(const Rgba& p, const Rgba& q, int tolerance = 3) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance;
}

inline std::string describe(const Rgba& p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

// Pixels in a box that differ from the background colour.
inline int inkIn(const Image& image, int x0, int y0, int x1, int y1, Rgba background) {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
            if (!near(pixel(image, x, y), background, 8)) ++count;
    return count;
}

class TestPictures final : public PictureSource {
public:
    // A picture whose left half is one colour and right half another, to see mirroring.
    void addHalves(const std::string& name, int width, int height, Rgba left, Rgba right) {
        Image image{width, height, {}};
        image.rgba.reserve(static_cast<std::size_t>(width * height * 4));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgba& c = x < width / 2 ? left : right;
                for (int v : {c.r, c.g, c.b, c.a}) image.rgba.push_back(static_cast<std::uint8_t>(v));
            }
        images_[name] = std::move(image);
    }
    // Four colours, one a quarter: to see mirroring and upside-down drawing alike.
    void addQuarters(const std::string& name, int width, int height, Rgba topLeft, Rgba topRight,
                     Rgba bottomLeft, Rgba bottomRight) {
        Image image{width, height, {}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool left = x < width / 2, top = y < height / 2;
                const Rgba& c = top ? (left ? topLeft : topRight) : (left ? bottomLeft : bottomRight);
                for (int v : {c.r, c.g, c.b, c.a}) image.rgba.push_back(static_cast<std::uint8_t>(v));
            }
        images_[name] = std::move(image);
    }
    void addSolid(const std::string& name, int width, int height, Rgba color) {
        addHalves(name, width, height, color, color);
    }
    const Image* picture(std::string_view name) override {
        ++requests_;
        auto it = images_.find(std::string(name));
        return it == images_.end() ? nullptr : &it->second;
    }
    int requests() const { return requests_; }

private:
    std::map<std::string, Image> images_;
    int requests_ = 0;
};

}  // namespace gr::testing
