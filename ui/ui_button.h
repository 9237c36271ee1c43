// The styled button: two states, a pop-in when shown, a press animation (shrink and colour flash) with the
// style's tap sound, and a click fired a fixed time after a release inside the button. A disabled button
// neither animates nor clicks; a release outside clicks nothing.
#pragma once

#include <functional>
#include <vector>

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/scene/pointer_event.h"
#include "platform/tween.h"
#include "ui/ui_styles.h"

namespace gr {
class Node;
namespace LumoUiFramework {

enum class ButtonState : int { Enabled = 0, Disabled = 1 };

class UIButton : public UIFramework {
public:
    // The pop-in starts this long after the button is shown and lasts between these two times.
    static constexpr double kPopInDelay = 0.1;
    static constexpr float kPopInMin = 0.2f;
    static constexpr float kPopInMax = 0.4f;

    // style must outlive the button; null leaves the node's look as it is.
    UIButton(UIEnvironment& environment, const UIButtonStyle* buttonStyle);

    const UIButtonStyle* style;
    ButtonState state = ButtonState::Enabled;
    // Actions set when the page is built, then actions added by code; a click runs both lists in order.
    Event<> onButtonPress;
    std::vector<std::function<void()>> onButtonPressAction;
    Vec3 SCALETO{0.9f, 0.9f, 1.0f};
    Vec3 defaultScale{1, 1, 1};
    float duration = 0.2f;
    Node* buttonSprite = nullptr;
    Color defaultColor = Color::white();
    Color buttonPressedColor = Color::white();
    Color tweenColor = Color::white();
    bool pointerInsideTheButton = false;
    LayoutElement* layoutElement = nullptr;

    void ChangeButtonState(ButtonState buttonState);
    // Applies the current skin's entry: pivot, pressed colour, height, picture, state colours, layout hint.
    void UpdateGraphic();
    // Colours of the state: the image, the first text (alpha) and the second image (transparency).
    void UpdateButtonState();
    // Runs the actions now.
    void TriggerClick();
    void PlaySound();
    bool interactable() const { return state == ButtonState::Enabled; }

    void OnPointerEnter();
    void OnPointerExit();
    void OnPointerDown();
    // A release; `inside` says whether the pointer is over the button now.
    void OnPointerUp(bool inside);

    void UpdateUI() override;

protected:
    void onAttach() override;
    void onEnable() override;

private:
    const ButtonStyle* entry() const;
    void applyColor(Color color);

    TweenHandle scaleTween_;
    TweenHandle colorTween_;
    TweenHandle popTween_;
};

}  // namespace LumoUiFramework
}  // namespace gr
