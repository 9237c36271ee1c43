// What changed on the window since the frame drawn last: each drawn item's fingerprint and pixel box, in
// draw order, so a small looping animation costs the redraw of its own box, not of the whole page.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/scene/scene_tree.h"
#include "platform/sdl/scene_renderer.h"

namespace gr {

class FrameDamage {
public:
    struct Change {
        std::uint64_t fingerprint = 0;  // as sceneFingerprint: equal means an equal frame
        // The pixels to draw again: the old and new boxes of every item that changed. Nothing (draw it
        // all) after a reset or when items came, went or changed places in the draw order.
        std::optional<PixelBox> area;
    };
    // Compares the tree as it is now with the last update and records it.
    Change update(const SceneTree& tree, SceneRenderer& renderer, Vec2 targetSize);
    void reset() { items_.clear(); }
    // Each drawn item's box, in draw order, as of the last update.
    const std::vector<PixelBox>& boxes() const { return boxes_; }

private:
    struct Entry {
        const Node* node = nullptr;
        std::uint64_t hash = 0;
        PixelBox box;
    };
    std::vector<Entry> items_;
    std::vector<Entry> next_;
    std::vector<PixelBox> boxes_;
};

}  // namespace gr
