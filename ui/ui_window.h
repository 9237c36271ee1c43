// A window: a panel over the current screen (the store, the leaderboard). It opens by sliding in and
// fading in, and closes the same way out; while any page animates, windows refuse to open or close (the
// request is dropped and its callback never runs).
#pragma once

#include <functional>

#include "app/ui_states.h"
#include "ui/ui_page.h"

namespace gr::LumoUiFramework {

class UIWindow : public UIPage {
public:
    static constexpr double WINDOWANIMATIONTIME = 0.5;
    // The fade of a closing window ends before its slide.
    static constexpr double kCloseFadeTime = 0.4;

    UIWindow(UIEnvironment& environment, UIWindows name) : UIPage(environment), windowName(name) {}
    ~UIWindow() override;

    UIWindows windowName;

    // Opens the window unless a page animation runs; callback runs once it is open.
    void ShowWindow(std::function<void()> callback);
    // Closes the window unless a page animation runs: animated when not forced and shown, else at once;
    // the banner follows the active screen. callback runs once it is hidden.
    void CloseWindow(bool forceClose, std::function<void()> callback = {});
    // Shows or hides the banner as this window wants.
    void InitWindow();
    // Gives the window, once, what every window stands on: a dimmed backdrop over the page behind (which
    // also takes the taps meant for that page) and an opaque panel. A panel drawn as the window node's own
    // picture moves onto a "Panel" child first, since a node's own picture is drawn under its children.
    // ShowWindow calls it; builders may call it early.
    void DressWindow();

    // The backdrop's tint: the page behind shows at 40 %.
    static constexpr float kBackdropAlpha = 0.6f;

private:
    bool dressed_ = false;
    void bannerOfActiveScreen() const;
};

}  // namespace gr::LumoUiFramework
