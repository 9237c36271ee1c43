/*
 * Moves, fades and shows a page's node and marks the game as tweening while an animation runs.
 * Positions are offsets from the rest position recorded on attach. A derived page calls
 * stopAnimation, then beginAnimation, then animate, and the end of the slide gives input back
 * before the caller's callback runs.
 */
#include "ui/ui_page.h"

#include "app/game.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "platform/scheduler.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

UIPage::~UIPage() {
    // Only a page whose own animation is unfinished touches the flag, so destroying an idle page
    // does not end the mark set for another one.
    if (animating_) env_.game.tweeningUI = false;
}

void UIPage::onAttach() {
    // Wherever the node stands now becomes offset {0, 0}, so it must be at its rest position when
    // the page is attached.
    home_ = node().position();
}

bool UIPage::IsActive() const {
    return node().isActive();
}

Vec2 UIPage::anchoredPosition() const {
    return node().position() - home_;
}

void UIPage::setAnchoredPosition(Vec2 offset) {
    node().setPosition(home_ + offset);
}

float UIPage::opacity() const {
    return node().alpha();
}

void UIPage::setOpacity(float alpha) {
    node().setAlpha(alpha);
}

// Leaves Game.tweeningUI as it is; UIScreen clears it before calling this.
void UIPage::stopAnimation() {
    fade_.kill(TweenKill::Discard);
    slide_.kill(TweenKill::Discard);
    releaseInput();
    animating_ = false;
}

void UIPage::animate(float fromAlpha, float toAlpha, double fadeTime, Vec2 fromOffset, Vec2 toOffset,
                     double slideTime, bool easeOut, std::function<void()> onDone) {
    const Ease ease = easeOut ? Ease::OutCirc : Ease::InCirc;
    setOpacity(fromAlpha);
    setAnchoredPosition(fromOffset);
    fade_ = env_.scheduler.tween(lifetime(), fromAlpha, toAlpha, fadeTime, ease,
                                 [this](float a) { setOpacity(a); });
    // The slide alone decides when the animation is over; a longer fade would still be running
    // when onDone is called.
    slide_ = env_.scheduler.tween(
        lifetime(), fromOffset, toOffset, slideTime, ease, [this](Vec2 p) { setAnchoredPosition(p); },
        [this, done = std::move(onDone)] {
            // Input and flag are settled before done, because done may start a new animation whose
            // input block and flag would otherwise be undone here.
            releaseInput();
            animating_ = false;
            if (done) done();
        });
}

void UIPage::setBanner(bool wanted) const {
    if (env_.ads == nullptr) return;
    if (wanted)
        env_.ads->ShowBanner();
    else
        env_.ads->HideBanner();
}

void UIPage::beginAnimation() {
    env_.game.tweeningUI = true;
    animating_ = true;
    if (SceneTree* tree = node().tree()) inputBlock_ = tree->blockInput();
}

void UIPage::show(bool on) {
    node().setActive(on);
}

void UIPage::log(const std::string& line) const {
    env_.game.Log(line);
}

}  // namespace gr::LumoUiFramework
