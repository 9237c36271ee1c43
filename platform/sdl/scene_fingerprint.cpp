// The frame fingerprint: a hash of everything the draw walk hands the renderer, so the window can tell an
// unchanged frame without drawing it.
#include <cstdint>
#include <string>

#include "platform/sdl/scene_renderer.h"

namespace gr {

namespace {

// FNV-1a over the bytes of what a frame is made of.
class Hasher {
public:
    Hasher() = default;
    // Picks up where an earlier hash stopped, so a chain of hashes needs no more state than one
    // 64-bit number.
    explicit Hasher(std::uint64_t from) : value_(from) {}
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            // The xor comes before the multiply, as FNV-1a requires. The unsigned product wraps
            // modulo 2^64, which is well defined.
            value_ ^= p[i];
            value_ *= 1099511628211ull;
        }
    }
    // Hashes the bits, not the numeric value: 0.0f and -0.0f compare equal but hash differently,
    // which costs at most a needless redraw.
    void add(float f) { bytes(&f, sizeof f); }
    void add(int i) { bytes(&i, sizeof i); }
    void add(bool b) { add(b ? 1 : 0); }
    void add(std::uint64_t u) { bytes(&u, sizeof u); }
    void add(Vec2 v) {
        add(v.x);
        add(v.y);
    }
    void add(Color c) {
        add(c.r);
        add(c.g);
        add(c.b);
        add(c.a);
    }
    void add(const std::string& s) {
        // The length goes first to keep neighbouring strings apart: "ab" then "c" would otherwise
        // feed the same bytes as "a" then "bc".
        add(static_cast<std::uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 1469598103934665603ull;
};

void hashContent(Hasher& h, const NodeContent& content) {
    // The kind of content goes in first, so two kinds whose fields have the same bytes still
    // differ. Content of no listed kind adds just this index.
    h.add(static_cast<int>(content.index()));
    if (const auto* r = std::get_if<RectangleContent>(&content)) {
        h.add(r->fill);
        h.add(r->cornerRadius);
    } else if (const auto* p = std::get_if<PictureContent>(&content)) {
        // Names are hashed, not pixels: a picture that arrives later under the same name leaves
        // the fingerprint unchanged.
        h.add(p->picture);
        h.add(p->backPicture);
        h.add(p->tint);
    } else if (const auto* t = std::get_if<TextContent>(&content)) {
        h.add(t->text);
        h.add(t->font);
        h.add(t->fontSize);
        h.add(t->color);
        h.add(static_cast<int>(t->hAlign));
        h.add(static_cast<int>(t->vAlign));
        h.add(t->underline);
        h.add(static_cast<int>(t->overflow));
        h.add(t->wrapWidth);
    }
}

}  // namespace

namespace {
void hashItem(Hasher& h, const DrawItem& item) {
    const float m[] = {item.world.a, item.world.b, item.world.c, item.world.d, item.world.tx, item.world.ty};
    for (float f : m) h.add(f);
    h.add(item.tint);
    h.add(item.showsBack);
    // The flag separates an item without a clip from one with a clip before the optional four
    // numbers follow.
    h.add(item.clip.has_value());
    if (item.clip) {
        h.add(item.clip->x);
        h.add(item.clip->y);
        h.add(item.clip->width);
        h.add(item.clip->height);
    }
    h.add(item.node.size());
    h.add(item.node.pivot());
    hashContent(h, item.node.content());
}
}  // namespace

std::uint64_t itemFingerprint(const DrawItem& item) {
    Hasher h;
    hashItem(h, item);
    return h.value();
}

std::uint64_t sceneFingerprintSeed(Vec2 targetSize) {
    Hasher h;
    h.add(targetSize);
    return h.value();
}

std::uint64_t sceneFingerprintStep(std::uint64_t fingerprint, const Node& node, std::uint64_t itemHash) {
    Hasher h(fingerprint);
    // The node's address stands for its identity, so values compare only within one run of the
    // program. Hashing on from the previous value makes the order of items count.
    h.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&node)));
    h.add(itemHash);
    return h.value();
}

std::uint64_t sceneFingerprint(const SceneTree& tree, Vec2 targetSize) {
    std::uint64_t fingerprint = sceneFingerprintSeed(targetSize);
    tree.visit([&](const DrawItem& item) {
        fingerprint = sceneFingerprintStep(fingerprint, item.node, itemFingerprint(item));
    });
    return fingerprint;
}

}  // namespace gr
