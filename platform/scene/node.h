// A retained 2-D display node: hierarchy, transform, colour, content, pointer handlers and components.
// Coordinates: y up. A node's position places its pivot point in the parent's space, whose origin is the
// parent's own pivot point; a layer root of the SceneTree covers the canvas with its origin at bottom-left.
#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "platform/lifetime.h"
#include "platform/scene/affine.h"
#include "platform/scene/component.h"
#include "platform/scene/node_content.h"
#include "platform/scene/pointer_event.h"

namespace gr {

class SceneTree;

// A turn about the vertical axis (degrees, any sign or size) lying past 90 shows the back side.
bool turnShowsBack(float degrees);

class Node {
  public:
    explicit Node(std::string name = {});
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Destroys the subtree and the components without calling onDisable; use destroy() for a node that
    // may be shown.
    ~Node();

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // A free label the game code can mark nodes with (for example children a button must not tint).
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    // Work scheduled against this node (delayed calls, tweens, handlers) dies with it.
    const Lifetime& lifetime() const { return lifetime_; }

    // ---- Hierarchy
    Node* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    Node& child(std::size_t index) const {
        assert(index < children_.size());
        return *children_[index];
    }
    // The tree this node is shown in, through its layer root; none for a detached subtree.
    SceneTree* tree() const;

    // Adds a child at index (clamped; -1 or past the end appends). Returns the new child.
    Node& createChild(std::string name, int index = -1);
    Node& addChild(std::unique_ptr<Node> child, int index = -1);
    // Moves this node under newParent at index (-1 appends). With keepWorld the node keeps its canvas
    // position, rotation and scale (exact when no ancestor is skewed by a non-uniform scale under a
    // rotation); its turn stays as set. Refused (false) for a detached node, a layer root or a target
    // inside this subtree.
    bool setParent(Node& newParent, bool keepWorld = false, int index = -1);
    // Takes this node and its subtree out of the tree (onDisable runs for what was shown). Nothing for a
    // node without a parent.
    std::unique_ptr<Node> detach();
    // Detaches and deletes this node and its subtree. Callers must not touch the node afterwards; a
    // handler may destroy its own node. Nothing happens for a layer root or a detached top node.
    void destroy();
    void destroyChildren();

    int siblingIndex() const;
    // Moves this node among its siblings; the index is clamped. Later siblings draw and hit above.
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();

    // A child path below this node ("Panel/Button/Label"); the first child with each name is taken.
    Node* find(std::string_view path) const;
    // The first node of the subtree (itself excluded, depth first) with this name.
    Node* findDescendant(std::string_view name) const;
    bool isDescendantOf(const Node& ancestor) const;
    // Calls fn for this node and every descendant, parents before children. fn must not change the tree.
    void forEachInSubtree(const std::function<void(Node&)>& fn);

    // ---- Activation
    bool isActive() const { return active_; }
    void setActive(bool active);
    // This node and every ancestor are active, and the top ancestor is a layer root of a SceneTree.
    bool activeInHierarchy() const { return shown_; }
    // Called when activeInHierarchy() turns true or false (after the components have been told). The
    // enable handler also runs at once when the node is shown already, so it sees every showing.
    void setOnEnable(std::function<void()> handler);
    void setOnDisable(std::function<void()> handler) { onDisable_ = std::move(handler); }

    // ---- Transform (local values)
    Vec2 position() const { return position_; }
    void setPosition(Vec2 position) { position_ = position; }
    Vec2 scale() const { return scale_; }
    void setScale(Vec2 scale) { scale_ = scale; }
    // Degrees about the screen axis, counter-clockwise.
    float rotation() const { return rotation_; }
    void setRotation(float degrees) { rotation_ = degrees; }
    // Degrees about the vertical axis (a card turning over); the width shrinks by cos(turn).
    float turn() const { return turn_; }
    void setTurn(float degrees) { turn_ = degrees; }
    Vec2 size() const { return size_; }
    void setSize(Vec2 size) { size_ = size; }
    // (0, 0) bottom-left of the node's rectangle, (1, 1) top-right.
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 pivot) { pivot_ = pivot; }
    // The node's rectangle in its own units, around the pivot point.
    Rect localRect() const;

    // Local units to the parent's units: translate, turn, rotate, scale (scale applied first).
    Affine2 localMatrix() const;
    // Local units to canvas units (through every ancestor).
    Affine2 worldMatrix() const;
    Vec2 worldPosition() const { return worldMatrix().apply({0, 0}); }
    // Sets the position so that the pivot lands on this canvas point; false when the parent collapses the
    // plane (then nothing changes).
    bool setWorldPosition(Vec2 canvasPoint);
    // Sums and products along the ancestors; what a reparenting with keepWorld preserves.
    float worldRotation() const;
    Vec2 worldScale() const;
    // The content faces away: an odd number of nodes on the chain to the root are turned past 90 degrees
    // (each such turn mirrors the picture, as the world matrix does).
    bool showsBack() const;
    Vec2 localToWorld(Vec2 local) const { return worldMatrix().apply(local); }
    std::optional<Vec2> worldToLocal(Vec2 canvasPoint) const;
    // The axis-aligned canvas box around the transformed rectangle.
    Rect worldBounds() const;

    // ---- Look
    // Tints this node's own content; not inherited.
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    // Multiplies down the tree: a faded panel fades everything in it.
    float alpha() const { return alpha_; }
    void setAlpha(float alpha) { alpha_ = alpha; }
    float effectiveAlpha() const;

    const NodeContent& content() const { return content_; }
    void setContent(NodeContent content) { content_ = std::move(content); }
    RectangleContent* rectangle() { return std::get_if<RectangleContent>(&content_); }
    PictureContent* picture() { return std::get_if<PictureContent>(&content_); }
    TextContent* text() { return std::get_if<TextContent>(&content_); }
    const RectangleContent* rectangle() const { return std::get_if<RectangleContent>(&content_); }
    const PictureContent* picture() const { return std::get_if<PictureContent>(&content_); }
    const TextContent* text() const { return std::get_if<TextContent>(&content_); }

    // ---- Input
    // Only raycast targets are hit by the pointer; anything hit hides what lies below it.
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }
    // False takes this node and its subtree out of hit testing (a page fading out).
    bool inputEnabled() const { return inputEnabled_; }
    void setInputEnabled(bool on) { inputEnabled_ = on; }
    // Children are hit (and drawn, by the renderer) only inside this node's rectangle (a scroll view).
    bool clipsChildren() const { return clipsChildren_; }
    void setClipsChildren(bool on) { clipsChildren_ = on; }
    PointerHandlers pointer;

    // ---- Components
    // Attaches a new component; it gets onAttach, then onEnable when the node is shown.
    template <typename T, typename... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& component = *owned;
        attachComponent(std::move(owned));
        return component;
    }
    // The first attached component of type T (or derived from it).
    template <typename T>
    T* getComponent() const {
        for (const auto& component : components_)
            if (auto* found = dynamic_cast<T*>(component.get())) return found;
        return nullptr;
    }
    // Calls onDisable on a shown node, then deletes the component. False when it is not on this node.
    bool removeComponent(Component& component);
    std::size_t componentCount() const { return components_.size(); }

  private:
    friend class SceneTree;

    void attachComponent(std::unique_ptr<Component> component);
    std::unique_ptr<Node> release(Node& child);
    void insertChild(std::unique_ptr<Node> child, int index);
    bool computeShown() const;
    void refreshShown();
    void notifyEnable();
    void notifyDisable();

    std::string name_;
    std::string tag_;
    Node* parent_ = nullptr;
    SceneTree* rootOf_ = nullptr;  // set on the layer roots of a tree
    std::vector<std::unique_ptr<Node>> children_;

    bool active_ = true;
    bool shown_ = false;
    Vec2 position_{0, 0};
    Vec2 scale_{1, 1};
    float rotation_ = 0;
    float turn_ = 0;
    Vec2 size_{0, 0};
    Vec2 pivot_{0.5f, 0.5f};
    Color color_ = Color::white();
    float alpha_ = 1;
    NodeContent content_;
    bool raycastTarget_ = false;
    bool inputEnabled_ = true;
    bool clipsChildren_ = false;
    std::function<void()> onEnable_;
    std::function<void()> onDisable_;

    // Declared after the children: components are destroyed first and may still see the subtree.
    std::vector<std::unique_ptr<Component>> components_;
    // Declared last: destroyed first, so watchers see the node gone before any part of it goes.
    Lifetime lifetime_;
};

}  // namespace gr
