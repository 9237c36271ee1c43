/*
 * Turns raw pointer positions into handler calls on scene nodes. down() fixes the nodes that will
 * receive the release, tap and drag; move() updates hover and starts or continues a drag; up() or
 * cancel() closes the press. Nodes are held as watched references and resolved again at each
 * delivery, because an earlier handler may have destroyed them. The dispatching_ depth makes
 * nested calls return at once, except cancel(), and press_ changes whenever a press begins or
 * ends, so move() can tell that a handler ended it.
 */
#include "platform/scene/pointer.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"

namespace gr {

namespace {

// The node from `from` up through its ancestors that has a handler of this kind.
Node* nearestWith(Node* from, bool (*has)(const PointerHandlers&)) {
    for (Node* n = from; n != nullptr; n = n->parent())
        if (has(n->pointer)) return n;
    return nullptr;
}

bool hasDown(const PointerHandlers& h) {
    return static_cast<bool>(h.onDown);
}
bool hasUp(const PointerHandlers& h) {
    return static_cast<bool>(h.onUp);
}
bool hasTap(const PointerHandlers& h) {
    return static_cast<bool>(h.onTap);
}
bool hasDrop(const PointerHandlers& h) {
    return static_cast<bool>(h.onDrop);
}
bool hasDrag(const PointerHandlers& h) {
    return h.handlesDrag();
}

float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Marks a dispatch in progress; pointer calls that handlers make meanwhile are ignored (cancel excepted).
class Dispatching {
  public:
    explicit Dispatching(int& depth) : depth_(depth) { ++depth_; }
    ~Dispatching() { --depth_; }
    Dispatching(const Dispatching&) = delete;
    Dispatching& operator=(const Dispatching&) = delete;

  private:
    int& depth_;
};

}  // namespace

PointerInput::Watched PointerInput::watch(Node* node) {
    if (node == nullptr) return {};
    return {node, node->lifetime().watch()};
}

Node* PointerInput::hitAt(Vec2 position) const {
    // The dragged node follows the pointer; it must not hide what it is being dropped on.
    return tree_.hitTest(position, dragging() ? dragTarget_.get() : nullptr);
}

PointerInput::Dispatch PointerInput::dispatchAt(Vec2 position, const Watched& hit) const {
    Dispatch at;
    at.position = position;
    at.pressPosition = pressed_ ? pressPosition_ : position;
    // lastPosition_ must still hold the previous point here. down() moves it on before building
    // the onDown event, whose delta is therefore zero.
    at.delta = position - lastPosition_;
    at.hit = hit;
    at.dragging = pressed_ && dragging_;
    if (at.dragging) at.dragged = dragTarget_;
    return at;
}

void PointerInput::deliver(const Watched& target, PointerHandler PointerHandlers::*kind, const Dispatch& at) {
    Node* node = target.get();
    if (node == nullptr || !(node->pointer.*kind)) return;
    PointerEvent event;
    event.position = at.position;
    event.pressPosition = at.pressPosition;
    event.delta = at.delta;
    event.hit = at.hit.get();
    event.dragged = at.dragged.get();
    event.dragging = at.dragging;
    event.blocked = blocked();
    event.cancelled = at.cancelled;
    PointerHandler handler = node->pointer.*kind;  // the handler may destroy its node, and itself with it
    handler(event);
}

// Exits go deepest first to the nodes no longer under the pointer, then enters outermost first to the new.
void PointerInput::updateHover(const Dispatch& at) {
    std::vector<Watched> chain;
    for (Node* n = at.hit.get(); n != nullptr; n = n->parent()) chain.push_back(watch(n));
    auto contains = [](const std::vector<Watched>& list, const Watched& w) {
        return std::any_of(list.begin(), list.end(), [&](const Watched& x) {
            // Address and watch key are compared together, since a new node may be allocated where
            // a destroyed one was.
            return x.node == w.node && x.watch.key() == w.watch.key();
        });
    };
    // Going from button A to button B in the same panel gives A an exit and B an enter; the panel
    // is in both chains and hears nothing.
    const std::vector<Watched> old = std::exchange(hover_, chain);
    for (const Watched& w : old)
        if (!contains(chain, w)) deliver(w, &PointerHandlers::onExit, at);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!contains(old, *it)) deliver(*it, &PointerHandlers::onEnter, at);
}

void PointerInput::endPress() {
    pressed_ = false;
    dragging_ = false;
    // Tells a move() still on the stack that its press is over.
    ++press_;
    upTarget_ = {};
    tapTarget_ = {};
    dragTarget_ = {};
}

void PointerInput::down(Vec2 position) {
    if (dispatching_ > 0) return;
    // A second down without an up first closes the old press, so its onUp arrives marked as
    // cancelled. This comes before the guard and before any new target is set.
    if (pressed_) cancel();
    Dispatching guard(dispatching_);
    if (blocked()) {
        lastPosition_ = position;
        return;
    }
    Node* hit = hitAt(position);
    const Watched hitWatch = watch(hit);
    updateHover(dispatchAt(position, hitWatch));

    pressed_ = true;
    dragging_ = false;
    ++press_;
    pressPosition_ = position;
    lastPosition_ = position;
    // The hover handlers may have removed the node under the pointer; then nothing takes the press.
    hit = hitWatch.get();
    // The targets are looked up separately and may be different ancestors: a button can take the
    // tap while the scroll view around it takes the drag.
    upTarget_ = watch(nearestWith(hit, hasUp));
    tapTarget_ = watch(nearestWith(hit, hasTap));
    dragTarget_ = watch(nearestWith(hit, hasDrag));
    deliver(watch(nearestWith(hit, hasDown)), &PointerHandlers::onDown, dispatchAt(position, hitWatch));
}

void PointerInput::move(Vec2 position) {
    if (dispatching_ > 0) return;
    Dispatching guard(dispatching_);
    const Watched hit = watch(hitAt(position));
    if (!blocked()) updateHover(dispatchAt(position, hit));
    if (!pressed_) {
        lastPosition_ = position;
        return;
    }
    const std::uint64_t press = press_;
    if (!dragging_) {
        // With a threshold of 10, a pointer 6 and then 12 units from the press starts dragging at
        // 12. lastPosition_ followed it meanwhile, so the first delta is 6, not 12.
        if (blocked() || dragTarget_.get() == nullptr ||
            distance(position, pressPosition_) < dragThreshold_) {
            lastPosition_ = position;
            return;
        }
        dragging_ = true;
        // From here the dragged node no longer hides what lies below it.
        const Dispatch begin = dispatchAt(position, watch(hitAt(position)));
        deliver(dragTarget_, &PointerHandlers::onDragBegin, begin);
        if (press != press_) return;  // a handler ended the press
        // Uses the same event data as onDragBegin, so both report the same delta.
        deliver(dragTarget_, &PointerHandlers::onDrag, begin);
    } else {
        deliver(dragTarget_, &PointerHandlers::onDrag, dispatchAt(position, hit));
    }
    // If a handler ended the press, lastPosition_ stays at the point before this move.
    if (press == press_) lastPosition_ = position;
}

void PointerInput::up(Vec2 position) {
    if (dispatching_ > 0) return;
    Dispatching guard(dispatching_);
    const Watched hit = watch(hitAt(position));
    const Dispatch at = dispatchAt(position, hit);
    if (!blocked()) updateHover(at);
    if (!pressed_) {
        lastPosition_ = position;
        return;
    }
    // Copied before endPress clears them. The press is closed before the handlers run, so a
    // cancel() from one of them finds nothing pressed and cannot deliver a second onUp.
    const bool wasDragging = dragging_;
    const bool wasBlocked = blocked();
    const Watched upTarget = upTarget_, tapTarget = tapTarget_, dragTarget = dragTarget_;
    endPress();
    lastPosition_ = position;

    deliver(upTarget, &PointerHandlers::onUp, at);
    if (!wasDragging) {
        // A tap needs the release to resolve to the same tap node as the press, so pressing a
        // button's label and releasing on its icon still counts. A press that became a drag does
        // not tap.
        if (!wasBlocked && tapTarget.get() != nullptr && hit.get() != nullptr &&
            nearestWith(hit.get(), hasTap) == tapTarget.get())
            deliver(tapTarget, &PointerHandlers::onTap, at);
        return;
    }
    if (dragTarget.get() != nullptr && hit.get() != nullptr) {
        Node* dropOn = nearestWith(hit.get(), hasDrop);
        // A node that takes both drags and drops is not dropped on itself. onDrop comes before
        // onDragEnd, so the drag's owner hears last.
        if (dropOn != dragTarget.get()) deliver(watch(dropOn), &PointerHandlers::onDrop, at);
    }
    deliver(dragTarget, &PointerHandlers::onDragEnd, at);
}

void PointerInput::cancel() {
    if (!pressed_) return;
    // The empty hit means the release lies over no node; neither onTap nor onDrop is sent, and
    // hover_ is left alone.
    Dispatch at = dispatchAt(lastPosition_, {});
    at.cancelled = true;
    const bool wasDragging = dragging_;
    const Watched upTarget = upTarget_, dragTarget = dragTarget_;
    endPress();
    deliver(upTarget, &PointerHandlers::onUp, at);
    if (wasDragging) deliver(dragTarget, &PointerHandlers::onDragEnd, at);
}

void PointerInput::leave() {
    if (dispatching_ > 0) return;
    Dispatching guard(dispatching_);
    // An empty hit gives an empty chain, so the nodes in hover_ that are still alive get onExit.
    // The press is kept, and a drag can go on when the pointer returns.
    updateHover(dispatchAt(lastPosition_, {}));
}

}  // namespace gr
