// The scene tree of one client: named layers (scene, HUD, dialogs) drawn in order over the 1280 x 720
// reference canvas, lookup by path, hit testing, pointer input and the read-only walk a renderer draws from.
// Canvas units, y up: (0, 0) is the bottom-left corner and (1280, 720) the top-right one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/scene/affine.h"
#include "platform/scene/node.h"
#include "platform/scene/pointer.h"

namespace gr {

// One node as the renderer sees it, in draw order.
struct DrawItem {
    const Node& node;
    Affine2 world;             // local units to canvas units
    Color tint;                // the node's colour with the alpha of the whole chain folded in
    bool showsBack;            // turned past 90 degrees: draw the back picture (or the mirrored front)
    std::optional<Rect> clip;  // canvas box the node must be cut to (from clipping ancestors)
};

// The colour a renderer fills with for this item's content (content colour times the tint).
Color drawColor(const DrawItem& item);

class SceneTree {
  public:
    static constexpr Vec2 kCanvasSize{1280, 720};

    SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;
    // Deletes everything without calling onDisable: by then the objects those handlers would reach may be
    // gone. Call clear() first for an orderly end.
    ~SceneTree() = default;

    // Removes every layer, top first, each with onDisable for what it showed.
    void clear();

    // A new layer root covering the canvas (pivot bottom-left, so children are placed in canvas units).
    // Higher orders draw and hit above lower ones; equal orders keep the order they were added in. A name
    // already in use returns that layer unchanged.
    Node& addLayer(std::string name, int order);
    Node* layer(std::string_view name) const;
    void setLayerOrder(std::string_view name, int order);
    // Destroys the layer and its subtree (with onDisable). False when there is no such layer.
    bool removeLayer(std::string_view name);
    // Layer roots, bottom to top.
    std::vector<Node*> layers() const;

    // "Layer/Child/Grandchild"; a bare layer name gives the layer root.
    Node* find(std::string_view path) const;

    // The topmost shown raycast target whose rectangle holds the canvas point: later layers over earlier,
    // children over parents, later siblings over earlier ones; input-disabled subtrees and points outside
    // a clipping ancestor are skipped. Alpha plays no part. The excluded subtree (a dragged card) is
    // transparent.
    Node* hitTest(Vec2 canvasPoint, const Node* exclude = nullptr) const;

    // Every shown node, bottom to top (layers in order, then parents before children).
    void visit(const std::function<void(const DrawItem&)>& fn) const;

    // ---- Pointer input, in canvas units (see pointer.h for what each delivers).
    void pointerDown(Vec2 position) { pointer_.down(position); }
    void pointerMove(Vec2 position) { pointer_.move(position); }
    void pointerUp(Vec2 position) { pointer_.up(position); }
    // Ends a press without a release (the window lost focus); drags get onDragEnd with cancelled set.
    void cancelPointer() { pointer_.cancel(); }
    // The pointer left the canvas: every hovered node gets onExit.
    void pointerLeave() { pointer_.leave(); }
    PointerInput& pointer() { return pointer_; }
    const PointerInput& pointer() const { return pointer_; }

    // Blocks new presses, taps and hover changes (during page animations); a drag in progress still gets
    // its moves and its end. Blocked while the flag is set or any InputBlock is held.
    void setInputBlocked(bool blocked) { pointer_.setBlocked(blocked); }
    [[nodiscard]] InputBlock blockInput() { return pointer_.block(); }
    bool inputBlocked() const { return pointer_.blocked(); }

  private:
    struct Layer {
        std::unique_ptr<Node> root;
        int order;
        std::uint64_t sequence;
    };
    void sortLayers();

    std::vector<Layer> layers_;
    std::uint64_t nextSequence_ = 0;
    PointerInput pointer_;
};

}  // namespace gr
