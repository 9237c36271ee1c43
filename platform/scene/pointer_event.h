// What a node's pointer handlers receive. Node pointers in an event are valid only during the call: a
// handler that keeps one must keep the node's LifetimeWatch with it.
#pragma once

#include <functional>

#include "platform/geometry.h"

namespace gr {

class Node;

struct PointerEvent {
    Vec2 position;            // canvas units, now
    Vec2 pressPosition;       // where the current press began
    Vec2 delta;               // movement since the previous pointer event of this press
    Node* hit = nullptr;      // topmost raycast target under the pointer now, or none
    Node* dragged = nullptr;  // the node taking the current drag, or none
    bool dragging = false;    // a drag has begun in this press
    bool blocked = false;     // the tree's input was blocked when this event was delivered
    bool cancelled = false;   // the press was cut short (cancelPointer), not released
};

using PointerHandler = std::function<void(const PointerEvent&)>;

// Handlers of one node. Each kind goes to the nearest node, from the raycast target under the pointer up
// through its ancestors, that has a handler of that kind (a label on a button lets the button take the tap).
struct PointerHandlers {
    PointerHandler onDown;
    // Goes to the node chosen for onUp at the press, wherever the pointer is now. It closes every press,
    // also one released while input is blocked (event.blocked): act on onTap, not on onUp, for clicks.
    PointerHandler onUp;
    PointerHandler onEnter;  // every node of the hovered chain (target and ancestors) gets enter and exit
    PointerHandler onExit;
    PointerHandler onTap;        // down and up under the same tap handler with no drag between
    PointerHandler onDragBegin;  // the pointer moved past the drag threshold since the press
    PointerHandler onDrag;
    PointerHandler onDragEnd;  // event.hit is the node under the pointer at release (none when cancelled)
    PointerHandler onDrop;     // the node under the pointer at the end of another node's drag

    bool handlesDrag() const { return onDragBegin || onDrag || onDragEnd; }
};

}  // namespace gr
