/*
 * Writes integers into one text node, either at once or stepwise through a tween. Both entry
 * points discard the running tween first, so an old step can't overwrite a newer value, and the
 * watch on the node stops writes after its destruction.
 */
#include "table/hud/counting_label.h"

#include <string>

#include "platform/scene/node.h"

namespace gr {

void CountingLabel::setLabel(Node* label) {
    label_ = label;
    labelAlive_ = label != nullptr ? label->lifetime().watch() : LifetimeWatch();
}

void CountingLabel::show(int value) {
    tween_.kill(TweenKill::Discard);
    write(value);
}

void CountingLabel::count(int from, int to) {
    tween_.kill(TweenKill::Discard);
    TweenOptions options;
    options.delay = kDelay;
    tween_ = scheduler_.tween<double>(
        lifetime_, from, to, kDuration, Ease::OutCubic, [this](double v) { write(static_cast<int>(v)); }, {},
        options);
}

void CountingLabel::write(int value) {
    if (label_ == nullptr || !labelAlive_.alive()) return;
    if (TextContent* t = label_->text()) t->text = std::to_string(value);
}

}  // namespace gr
