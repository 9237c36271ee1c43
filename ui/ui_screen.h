// A screen: a full page (the main menu, the table). It opens by sliding in from panelEntryPos while fading
// in, and closes by sliding out to panelExitPos while fading out; the current screen is recorded in the
// game's state once it has opened.
#pragma once

#include <functional>

#include "app/ui_states.h"
#include "ui/ui_page.h"

namespace gr::LumoUiFramework {

class UIScreen : public UIPage {
public:
    static constexpr double SCREENANIMATIONTIME = 0.5;
    // Closing runs at half the opening time.
    static constexpr double kCloseTime = 0.25;

    UIScreen(UIEnvironment& environment, UIScreens name) : UIPage(environment), screenName(name) {}
    ~UIScreen() override;

    UIScreens screenName;
    bool hasEntryAnimation = true;
    bool hasExitAnimation = true;

    // Opens the page (never refused: a running animation does not block a screen); callback runs once it
    // is open. Game.activeScreen is this page from the call on; Game.uiScreen once it has opened.
    void ShowScreen(std::function<void()> callback);
    // Closes the page, animated unless forced, without exit animation or already hidden; callback runs
    // once it is hidden.
    void CloseScreen(bool forceClose, std::function<void()> callback);
    // Shows or hides the banner as this screen wants.
    void InitScreen();
    // Fully transparent.
    void ResetScreen() { setOpacity(0); }
};

}  // namespace gr::LumoUiFramework
