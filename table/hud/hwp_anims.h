// The how-to-play window's demonstration: a row of cards in which a pointing hand draws the three of
// clubs into a run and then the five of hearts into a set, the meld markers light up, and the row returns
// to its starting order, in a cycle that repeats while the window stays open. HWPAnims2 is the static
// row of the second page, realigned whenever it is shown.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/geometry.h"
#include "platform/scene/component.h"
#include "platform/scheduler.h"

namespace gr {
class Node;

class HWPAnims : public Component {
public:
    // Timeline of one cycle, in seconds from its start.
    static constexpr double kFirstHand = 2.0;
    static constexpr double kFirstSlide = 2.6;
    static constexpr double kSecondHand = 4.5;
    static constexpr double kSecondSlide = 5.0;
    static constexpr double kReset = 7.0;
    static constexpr double kNextCycle = 2.0;  // after the reset
    static constexpr double kSlidePause = 0.2;
    static constexpr double kSlideTime = 0.8;
    static constexpr double kAlignTime = 0.3;
    static constexpr float kDrawnAbove = 110;

    explicit HWPAnims(Scheduler& scheduler) : scheduler_(scheduler) {}

    // The row's x of card i.
    static float slotX(int index) { return 50.0f * static_cast<float>(index) + 10.0f; }

    Node* cardsRoot = nullptr;
    std::vector<Node*> mCards;  // the row, in its current order
    std::array<Node*, 2> hands{};
    Node* Club3 = nullptr;
    Node* Heart5 = nullptr;
    Node* colorSet1 = nullptr;
    Node* colorSet2 = nullptr;
    bool stopAnimation = false;

    // Takes the row's starting order (the layout calls it once the row is built).
    void setRow(std::vector<Node*> cards);
    // Moves every card of the row to its slot in kAlignTime.
    void realign();
    // Starts a cycle now (its first step comes kFirstHand later).
    void startCycle();
    void resetRow();
    // Drops the steps and moves of the running cycle.
    void stop();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void later(double delay, std::function<void()> fn);
    void drawAbove(Node* card, Node* hand);
    void slideInto(Node* card, Node* hand, int targetSlot, int rowIndex, Node* markers);
    void moveTo(Node* card, Vec2 to, double time, std::function<void()> done = {});

    Scheduler& scheduler_;
    std::vector<Node*> startOrder_;
};

class HWPAnims2 : public Component {
public:
    explicit HWPAnims2(Scheduler& scheduler) : scheduler_(scheduler) {}
    std::vector<Node*> mCards;

protected:
    void onEnable() override;

private:
    Scheduler& scheduler_;
};

}  // namespace gr
