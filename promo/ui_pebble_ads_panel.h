// The house ad's window content: the banner picture in a dialog, a visit button under it and a close
// button, with their entry animation (the dialog drops in, the visit button rises, the close button turns)
// and exit animation. A tap on the banner's check-out button sends the analytics event and opens the
// promoted game's address; the buttons are bound only while the window is shown.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/scene/component.h"
#include "platform/tween.h"

namespace gr {

class Node;
class Scheduler;

namespace LumoUiFramework {
class UIController;
class UrlOpener;
struct UIEnvironment;
}  // namespace LumoUiFramework

struct PebbleAdsPanelServices {
    Scheduler& scheduler;
    // (event name, body key, body value) to the analytics; empty: none.
    std::function<void(std::string_view, std::string_view, std::string_view)> sendEvent;
    LumoUiFramework::UrlOpener* urlOpener = nullptr;
    // Closes the window once the exit animation has run.
    std::function<void()> closeWindow;
};

class UIPebbleAdsPanel final : public Component {
public:
    static constexpr double TWEENINTIME = 0.5;
    static constexpr double kVisitButtonDelay = 0.2;
    static constexpr double kCloseTurnDelay = 0.5;
    static constexpr double kCloseTurnTime = 1.0;
    static constexpr Vec2 kDialogAway{0, 1000};
    static constexpr Vec2 kVisitAway{0, -1600};

    explicit UIPebbleAdsPanel(PebbleAdsPanelServices services) : services_(std::move(services)) {}

    // Set when the window is built.
    Node* panel = nullptr;  // the fade group
    Node* dialog = nullptr;
    Node* visitStoreButton = nullptr;
    Node* closeStoreButton = nullptr;
    Node* adBannerImage = nullptr;
    Node* checkOutButton = nullptr;
    Node* closeButton = nullptr;
    std::string downloadURL;
    // The layout's places, taken when the window is built.
    Vec2 dialogStartPos{};
    Vec2 visitButtonStartPos{};

    // Keeps the address, shows the picture and plays the entry animation.
    void InitWindow(const std::string& sprite, const std::string& url);
    void ShowEntryAnimation();
    void ShowExitAnimation();
    void OnCheckOutButtonTap();
    void OnCloseButtonTap();

    // Raised with the address when a tap opened it.
    Event<const std::string&> onVisit;
    bool animating() const { return dialogTween_.active() || fadeTween_.active() || visitTween_.active(); }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void killTweens();

    PebbleAdsPanelServices services_;
    Subscription checkOutTap_;
    Subscription closeTap_;
    Subscription visitTap_;
    TweenHandle fadeTween_;
    TweenHandle dialogTween_;
    TweenHandle visitTween_;
    TweenHandle closeTween_;
    bool closing_ = false;
};

// Builds the house-ad window (UIWindows::PebbleAdsWindow) under root for the menu's controller, its panel
// holding the banner, the check-out button and the close button.
UIPebbleAdsPanel& BuildPebbleAdsWindow(LumoUiFramework::UIController& controller, Node& root,
                                       LumoUiFramework::UIEnvironment& environment,
                                       PebbleAdsPanelServices services);

}  // namespace gr
