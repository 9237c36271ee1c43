/*
 * Walks the scene once per call, writing a fresh entry list, then compares it index by index with
 * the list of the previous call to collect the pixels to redraw. Swapping the lists at the end
 * makes this frame the next call's reference.
 */
#include "platform/sdl/frame_damage.h"

#include <utility>

namespace gr {

FrameDamage::Change FrameDamage::update(const SceneTree& tree, SceneRenderer& renderer, Vec2 targetSize) {
    renderer.updateFit();
    next_.clear();
    std::uint64_t fingerprint = sceneFingerprintSeed(targetSize);
    tree.visit([&](const DrawItem& item) {
        const std::size_t i = next_.size();
        const std::uint64_t hash = itemFingerprint(item);
        fingerprint = sceneFingerprintStep(fingerprint, item.node, hash);
        // An item unchanged in its place keeps its box (the target's size is the same between resets).
        const bool same = i < items_.size() && items_[i].node == &item.node && items_[i].hash == hash;
        next_.push_back({&item.node, hash, same ? items_[i].box : renderer.itemBounds(item)});
    });
    Change change{fingerprint, std::nullopt};
    if (!items_.empty() && items_.size() == next_.size()) {
        // Equal lists leave this box as it starts, which differs from no area at all: that asks
        // for a whole draw.
        change.area = PixelBox{};
        for (std::size_t i = 0; i < next_.size(); ++i) {
            const Entry& was = items_[i];
            const Entry& now = next_[i];
            // With A, B before and B, A now, index 0 already differs, so the area is dropped.
            if (was.node != now.node) {
                change.area.reset();
                break;
            }
            if (was.hash != now.hash || was.box != now.box)
                change.area = change.area->united(was.box).united(now.box);
        }
    }
    std::swap(items_, next_);
    boxes_.clear();
    for (const Entry& e : items_) boxes_.push_back(e.box);
    return change;
}

}  // namespace gr
