/*
 * Turns pointer events on a node into a press animation, a tap sound and a delayed click, with the
 * look taken from the current skin's style entry. onAttach records the node's scale and colour and
 * wires the pointer handlers, and onEnable starts the pop-in. A press shrinks and recolours the
 * node and then brings it back; a release inside schedules TriggerClick. Delays and tweens run on
 * the environment's scheduler under the button's lifetime, and they share the node's scale and
 * colour, so older tweens are ended before new ones start.
 */
#include "ui/ui_button.h"

#include "app/game.h"
#include "platform/random.h"
#include "platform/scene/node.h"
#include "platform/scheduler.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

namespace {
constexpr std::string_view kClickCall = "TriggerClick";
constexpr std::string_view kPopInCall = "PopIn";

Vec2 xy(Vec3 v) {
    return {v.x, v.y};
}

bool within(const Node* hit, const Node& button) {
    // The hit may be a child such as the label; that still counts as the button.
    return hit != nullptr && (hit == &button || hit->isDescendantOf(button));
}
}  // namespace

UIButton::UIButton(UIEnvironment& environment, const UIButtonStyle* buttonStyle)
    : UIFramework(&environment), style(buttonStyle) {}

const ButtonStyle* UIButton::entry() const {
    return style != nullptr ? style->currentStyle(skinIndex()) : nullptr;
}

void UIButton::onAttach() {
    Node& self = node();
    layoutElement = self.getComponent<LayoutElement>();
    buttonSprite = &self;
    // A press starts from this scale and returns to it.
    defaultScale = {self.scale().x, self.scale().y, 1.0f};
    defaultColor = self.color();
    tweenColor = defaultColor;
    self.setRaycastTarget(true);
    self.pointer.onEnter = [this](const PointerEvent&) { OnPointerEnter(); };
    self.pointer.onExit = [this](const PointerEvent&) { OnPointerExit(); };
    self.pointer.onDown = [this](const PointerEvent& e) {
        if (!e.blocked) OnPointerDown();
    };
    // A press cut short or closed while the interface was blocked is not a click.
    self.pointer.onUp = [this](const PointerEvent& e) {
        OnPointerUp(!e.cancelled && !e.blocked && within(e.hit, node()));
    };
    UIFramework::onAttach();
}

void UIButton::onEnable() {
    Node& self = node();
    Scheduler& scheduler = env_->scheduler;
    // Showing the button again before the earlier pop-in has run or finished would leave two of
    // them writing the scale, so both the pending call and the running tween are dropped.
    scheduler.cancelInvoke(lifetime(), kPopInCall);
    popTween_.kill(TweenKill::Discard);
    // Zero height hides the button through the delay; the tween then grows only y, from 0 to 1.
    self.setScale({1.0f, 0.0f});
    // Drawn anew at each showing, so buttons shown together need not finish growing together.
    const double growTime = env_->random.range(kPopInMin, kPopInMax);
    scheduler.invoke(lifetime(), std::string(kPopInCall), kPopInDelay, [this, growTime] {
        Node* target = &node();
        popTween_ = env_->scheduler.tween(lifetime(), Vec2{1, 0}, Vec2{1, 1}, growTime, Ease::OutCirc,
                                          [target](Vec2 s) { target->setScale(s); });
    });
    UpdateGraphic();
}

void UIButton::UpdateUI() {
    if (modifyWhilePlaying()) UpdateGraphic();
}

void UIButton::UpdateGraphic() {
    Node& self = node();
    if (buttonSprite == nullptr) buttonSprite = &self;
    if (layoutElement == nullptr) layoutElement = self.getComponent<LayoutElement>();
    const ButtonStyle* look = entry();
    if (look == nullptr) return;
    self.setPivot({0.5f, look->verticalPivot});
    buttonPressedColor = look->pressedColor;
    defaultColor = buttonSprite->color();
    self.setSize({self.size().x, static_cast<float>(look->buttonHeight)});
    // An existing picture only swaps its sprite. A node without one gets a new white picture, so
    // UpdateButtonState has to follow to give it the state's colour.
    if (PictureContent* picture = buttonSprite->picture())
        picture->picture = look->sprite;
    else
        buttonSprite->setContent(PictureContent{look->sprite, {}, Color::white()});
    UpdateButtonState();
    if (layoutElement != nullptr) {
        layoutElement->minWidth = self.size().x;
        layoutElement->minHeight = static_cast<float>(look->buttonHeight);
    }
}

void UIButton::UpdateButtonState() {
    const ButtonStyle* look = entry();
    if (look == nullptr) return;
    const bool disabled = state == ButtonState::Disabled;
    if (buttonSprite != nullptr) buttonSprite->setColor(disabled ? look->disabledColor : look->normalColor);
    const float fade = disabled ? 0.5f : 1.0f;
    TextContent* firstText = nullptr;
    Node* secondImage = nullptr;
    int images = 0;
    // Finds the first text and the second picture in visiting order. The counter rises only on
    // nodes that have a picture, so plain nodes between them do not shift it, and a third picture
    // is left alone.
    node().forEachInSubtree([&](Node& n) {
        if (firstText == nullptr && n.text() != nullptr) firstText = n.text();
        if (n.picture() != nullptr && ++images == 2) secondImage = &n;
    });
    if (firstText != nullptr) firstText->color.a = fade;
    // The tag exempts a second image from fading with the button.
    if (secondImage != nullptr && secondImage->tag() != Game::NONBUTTONCHILDTAG) {
        Color c = secondImage->color();
        c.a = fade;
        secondImage->setColor(c);
    }
}

void UIButton::ChangeButtonState(ButtonState buttonState) {
    state = buttonState;
    UpdateButtonState();
}

void UIButton::applyColor(Color color) {
    // Remembers the last colour drawn, which is where the second half of the press flash starts.
    tweenColor = color;
    if (buttonSprite != nullptr) buttonSprite->setColor(color);
}

void UIButton::OnPointerEnter() {
    pointerInsideTheButton = true;
}

void UIButton::OnPointerExit() {
    pointerInsideTheButton = false;
}

void UIButton::OnPointerDown() {
    if (!interactable()) return;
    Scheduler& scheduler = env_->scheduler;
    Node* target = &node();
    // The pop-in and an earlier press write the same scale and colour as the tweens below, so they
    // are ended first.
    popTween_.kill(TweenKill::Discard);
    scaleTween_.kill(TweenKill::Discard);
    colorTween_.kill(TweenKill::Discard);
    const Vec2 rest = xy(defaultScale);
    const Vec2 pressed = xy(SCALETO);
    const double time = duration;
    // The press has two halves of `duration` each: with the default values the scale goes from 1
    // to 0.9 in 0.2 seconds and back in another 0.2. The second half is started by the first one's
    // completion.
    scaleTween_ = scheduler.tween(
        lifetime(), rest, pressed, time, Ease::InCirc, [target](Vec2 s) { target->setScale(s); },
        [this, target, rest, pressed, time] {
            scaleTween_ = env_->scheduler.tween(lifetime(), pressed, rest, time, Ease::InCirc,
                                                [target](Vec2 s) { target->setScale(s); });
        });
    const Color from = buttonSprite != nullptr ? buttonSprite->color() : tweenColor;
    colorTween_ = scheduler.tween(
        lifetime(), from, buttonPressedColor, time, Ease::InCirc, [this](Color c) { applyColor(c); },
        [this, time] {
            // The closing UpdateGraphic puts the state's own colour back, which matters if the
            // button was disabled while the flash was still writing colours.
            colorTween_ = env_->scheduler.tween(
                lifetime(), tweenColor, defaultColor, time, Ease::InCirc, [this](Color c) { applyColor(c); },
                [this] { UpdateGraphic(); });
        });
    PlaySound();
}

void UIButton::OnPointerUp(bool inside) {
    // Two sources must agree: the hit test at release and the enter and exit events seen so far.
    if (!inside || !pointerInsideTheButton || !interactable()) return;
    env_->scheduler.invoke(lifetime(), std::string(kClickCall), duration, [this] { TriggerClick(); });
}

void UIButton::TriggerClick() {
    // Copied first: an action may change the lists or destroy the button.
    const auto actions = onButtonPressAction;
    // Taken before raising, because a handler may destroy the button and members cannot be read
    // afterwards. If one does, the added actions are skipped; once their loop has begun it uses
    // only the local copy.
    const LifetimeWatch alive = lifetime().watch();
    onButtonPress.raise();
    if (!alive.alive()) return;
    for (const auto& action : actions)
        if (action) action();
}

void UIButton::PlaySound() {
    const ButtonStyle* look = entry();
    // Without a style entry the general tap sound is played.
    env_->sound(look != nullptr ? look->buttonTapAudioClip : AudioClips::ButtonTap, 1.0f);
}

}  // namespace gr::LumoUiFramework
