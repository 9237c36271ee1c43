/*
 * Turns the node's pointer callbacks into the table's drag events. An accepted begin sets
 * dragging_, and the later steps and the end check it, so a refused begin raises nothing
 * afterwards.
 */
#include "table/draggable.h"

#include "platform/scene/node.h"

namespace gr {

void Draggable::onAttach() {
    Node& n = node();
    n.pointer.onDragBegin = [this](const PointerEvent& e) {
        if (!CardComp->mIsPlayerCard || !node().parent()) return;
        dragging_ = true;
        if (auto touch = node().parent()->worldToLocal(e.position)) {
            const Vec2 at = node().position();
            node().setPosition(at + (*touch - at) * kBeginPull);
        }
        events_.onDragBegin.raise(CardComp);
    };
    n.pointer.onDrag = [this](const PointerEvent& e) {
        if (!dragging_ || !node().parent()) return;
        if (auto touch = node().parent()->worldToLocal(e.position)) {
            const Vec2 at = node().position();
            // With the touch at x 100 and the card at 0, the begin puts it at 10 and the next step
            // at 82. Here y keeps its value.
            node().setPosition({at.x + kFollow * (touch->x - at.x), at.y});
        }
        events_.onCardDrag.raise(CardComp);
    };
    n.pointer.onDragEnd = [this](const PointerEvent&) {
        if (!dragging_) return;
        dragging_ = false;
        events_.onDragComplete.raise(CardComp);
    };
}

}  // namespace gr
