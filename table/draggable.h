// The drag handling of one card picture: it follows the finger (10 % of the way at the start, then 80 % of
// the remaining horizontal distance at every step) and raises the table's three drag events. Only a card
// the player may touch (`mIsPlayerCard`) starts a drag.
#pragma once

#include "cards/card.h"
#include "platform/event.h"
#include "platform/scene/component.h"

namespace gr {

// The drag events shared by the cards of one table.
struct DragEvents {
    Event<Card*> onDragBegin;
    Event<Card*> onCardDrag;
    Event<Card*> onDragComplete;
};

class Draggable final : public Component {
public:
    static constexpr float kBeginPull = 0.1f;
    static constexpr float kFollow = 0.8f;

    Draggable(Card& card, DragEvents& events) : CardComp(&card), events_(events) {}

    Card* CardComp;
    bool dragging() const { return dragging_; }

protected:
    void onAttach() override;

private:
    DragEvents& events_;
    bool dragging_ = false;
};

}  // namespace gr
