// A number label that counts: after a short wait the value runs from a start to an end value with a cubic
// ease-out (fast start, slow end), and every step shows the current value truncated to an integer. A new
// count replaces a running one.
#pragma once

#include "platform/lifetime.h"
#include "platform/scheduler.h"
#include "platform/tween.h"

namespace gr {
class Node;

class CountingLabel {
public:
    static constexpr double kDelay = 0.1;
    static constexpr double kDuration = 1.0;

    explicit CountingLabel(Scheduler& scheduler) : scheduler_(scheduler) {}
    CountingLabel(const CountingLabel&) = delete;
    CountingLabel& operator=(const CountingLabel&) = delete;

    void setLabel(Node* label);
    Node* label() const { return label_; }
    // Shows value at once, stopping any count.
    void show(int value);
    // Counts from `from` to `to`; the label keeps what it shows until the count starts.
    void count(int from, int to);
    bool counting() const { return tween_.active(); }

private:
    void write(int value);

    Scheduler& scheduler_;
    Node* label_ = nullptr;
    LifetimeWatch labelAlive_;
    TweenHandle tween_;
    Lifetime lifetime_;
};

}  // namespace gr
