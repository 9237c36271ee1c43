/*
 * Plays the demonstration as delayed steps and tweens, all tied to the component's lifetime so
 * that stop() can drop them together. Enabling resets the row and starts a cycle; each drawn card
 * is shown above the row, slid sideways and inserted into mCards, after which realign() makes room
 * for it. The reset restores startOrder_ and schedules the next cycle.
 */
#include "table/hud/hwp_anims.h"

#include <algorithm>

#include "platform/scene/node.h"

namespace gr {

namespace {
void setShown(Node* node, bool shown) {
    if (node != nullptr) node->setActive(shown);
}
}  // namespace

void HWPAnims::setRow(std::vector<Node*> cards) {
    startOrder_ = cards;
    mCards = std::move(cards);
}

void HWPAnims::onEnable() {
    // Comes before resetRow(), whose realigning tweens it would otherwise cancel.
    stop();
    resetRow();
    stopAnimation = false;
    startCycle();
}

void HWPAnims::onDisable() {
    stopAnimation = true;
    stop();
}

void HWPAnims::stop() {
    scheduler_.cancelAll(lifetime());
    scheduler_.killTweens(lifetime(), TweenKill::Discard);
}

void HWPAnims::later(double delay, std::function<void()> fn) {
    scheduler_.invokeDelayed(lifetime(), delay, std::move(fn));
}

// Starts from the card's current position, so an interrupted card moves on from where it is. With
// a null card done is not called.
void HWPAnims::moveTo(Node* card, Vec2 to, double time, std::function<void()> done) {
    if (card == nullptr) return;
    scheduler_.tween<Vec2>(
        lifetime(), card->position(), to, time, Ease::OutCubic, [card](Vec2 p) { card->setPosition(p); },
        std::move(done));
}

void HWPAnims::realign() {
    for (size_t i = 0; i < mCards.size(); ++i) moveTo(mCards[i], {slotX(static_cast<int>(i)), 0}, kAlignTime);
}

void HWPAnims::resetRow() {
    // Drops the inserted cards from the row, so the realignment below closes the gaps they left.
    mCards = startOrder_;
    for (Node* card : {Club3, Heart5}) setShown(card, false);
    for (Node* hand : hands) setShown(hand, false);
    setShown(colorSet1, false);
    setShown(colorSet2, false);
    realign();
}

void HWPAnims::drawAbove(Node* card, Node* hand) {
    setShown(hand, true);
    if (card == nullptr) return;
    card->setActive(true);
    // One slot past the row's end: x is 360 for the first card with seven in the row, and 410 for
    // the second with eight.
    card->setPosition({slotX(static_cast<int>(mCards.size())), kDrawnAbove});
    card->setAsLastSibling();
}

void HWPAnims::slideInto(Node* card, Node* hand, int targetSlot, int rowIndex, Node* markers) {
    if (card == nullptr) return;
    later(kSlidePause, [this, card, hand, targetSlot, rowIndex, markers] {
        moveTo(card, {slotX(targetSlot), kDrawnAbove}, kSlideTime, [this, card, hand, rowIndex, markers] {
            setShown(hand, false);
            // The index is clamped to the row's end, since inserting beyond it would be undefined.
            const auto at = std::min(static_cast<size_t>(rowIndex), mCards.size());
            mCards.insert(mCards.begin() + static_cast<std::ptrdiff_t>(at), card);
            setShown(markers, true);
            realign();
        });
    });
}

void HWPAnims::startCycle() {
    later(kFirstHand, [this] { drawAbove(Club3, hands[0]); });
    later(kFirstSlide, [this] { slideInto(Club3, hands[0], 2, 2, colorSet1); });
    later(kSecondHand, [this] { drawAbove(Heart5, hands[1]); });
    // Starts at 5.0 s, pauses 0.2 and slides 0.8, so the insertion comes at 6.0 and the
    // realignment ends at 6.3, before the reset at 7.0. The card slides above slot 5, then settles
    // in slot 6, its index in the row.
    later(kSecondSlide, [this] { slideInto(Heart5, hands[1], 5, 6, colorSet2); });
    later(kReset, [this] {
        resetRow();
        // Setting stopAnimation during a cycle lets it run to its reset but schedules no other.
        // Otherwise the next one starts 9 s after this one did.
        if (stopAnimation) return;
        later(kNextCycle, [this] { startCycle(); });
    });
}

void HWPAnims2::onEnable() {
    for (size_t i = 0; i < mCards.size(); ++i) {
        Node* card = mCards[i];
        if (card == nullptr) continue;
        scheduler_.tween<Vec2>(lifetime(), card->position(), {HWPAnims::slotX(static_cast<int>(i)), 0},
                               HWPAnims::kAlignTime, Ease::OutCubic,
                               [card](Vec2 p) { card->setPosition(p); });
    }
}

}  // namespace gr
