// Pointer input of one scene tree (one pointer: a mouse or a single finger). Turns down, move and up in
// canvas units into node events: down, up, enter and exit, tap, drag begin, drag, drag end and drop.
// Handlers may change or destroy any node, their own included; the dispatcher checks liveness after each.
// Pointer calls made from inside a handler are ignored, except cancel(). While a node is dragged, it and
// its subtree are transparent to the pointer: hover, drop and event.hit see what lies below it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geometry.h"
#include "platform/lifetime.h"
#include "platform/scene/pointer_event.h"

namespace gr {

class Node;
class SceneTree;

// Keeps the tree's input blocked while held; safe to outlive the tree.
class InputBlock {
  public:
    InputBlock() = default;
    explicit InputBlock(const std::shared_ptr<int>& count) : count_(count) { ++*count; }
    InputBlock(InputBlock&& other) noexcept : count_(std::move(other.count_)) { other.count_.reset(); }
    InputBlock& operator=(InputBlock&& other) noexcept {
        if (this != &other) {
            release();
            count_ = std::move(other.count_);
            other.count_.reset();
        }
        return *this;
    }
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;
    ~InputBlock() { release(); }

    void release() {
        if (auto count = count_.lock()) --*count;
        count_.reset();
    }
    bool held() const { return !count_.expired(); }

  private:
    std::weak_ptr<int> count_;
};

class PointerInput {
  public:
    static constexpr float kDefaultDragThreshold = 8;

    explicit PointerInput(const SceneTree& tree) : tree_(tree) {}
    PointerInput(const PointerInput&) = delete;
    PointerInput& operator=(const PointerInput&) = delete;

    // Starts a press at the node under the point: onDown goes to the nearest handler from there up; the
    // nodes that will take onUp, onTap and the drag are chosen now. A press still open is cancelled first.
    void down(Vec2 position);
    // Updates enter/exit; during a press, starts the drag once the pointer has moved dragThreshold() from
    // the press point (onDragBegin, then onDrag for the same move) and then sends onDrag on every move.
    void move(Vec2 position);
    // Ends the press: onUp, then onTap when no drag began and the release lies under the same tap
    // handler, then (after a drag) onDrop on the node under the pointer and onDragEnd on the dragged node.
    void up(Vec2 position);
    void cancel();
    void leave();

    float dragThreshold() const { return dragThreshold_; }
    void setDragThreshold(float units) { dragThreshold_ = units; }

    bool pressed() const { return pressed_; }
    bool dragging() const { return pressed_ && dragging_; }
    // The node taking the current drag, while it lives.
    Node* dragTarget() const { return dragging() ? dragTarget_.get() : nullptr; }

    void setBlocked(bool blocked) { blockedFlag_ = blocked; }
    InputBlock block() { return InputBlock(blockCount_); }
    bool blocked() const { return blockedFlag_ || *blockCount_ > 0; }

  private:
    struct Watched {
        Node* node = nullptr;
        LifetimeWatch watch;
        Node* get() const { return watch.alive() ? node : nullptr; }
    };
    static Watched watch(Node* node);

    // What one pointer call tells its handlers; the nodes are re-checked before every handler.
    struct Dispatch {
        Vec2 position, pressPosition, delta;
        Watched hit, dragged;
        bool dragging = false;
        bool cancelled = false;
    };
    Dispatch dispatchAt(Vec2 position, const Watched& hit) const;
    Node* hitAt(Vec2 position) const;
    void updateHover(const Dispatch& at);
    // Calls one handler of target if target still lives and has it.
    void deliver(const Watched& target, PointerHandler PointerHandlers::*kind, const Dispatch& at);
    void endPress();

    const SceneTree& tree_;
    float dragThreshold_ = kDefaultDragThreshold;
    bool blockedFlag_ = false;
    std::shared_ptr<int> blockCount_ = std::make_shared<int>(0);

    std::vector<Watched> hover_;  // hovered chain, deepest first
    bool pressed_ = false;
    bool dragging_ = false;
    std::uint64_t press_ = 0;  // which press the state belongs to; a handler may end it (cancel)
    Vec2 pressPosition_;
    Vec2 lastPosition_;
    Watched upTarget_;
    Watched tapTarget_;
    Watched dragTarget_;
    int dispatching_ = 0;
};

}  // namespace gr
