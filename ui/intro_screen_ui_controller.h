// The main menu scene's page controller. Here: its back key, which steps back through the menu's screens,
// closes an open window or dialog, and on the login page or the main menu asks whether to quit (after the
// exit interstitial when one is ready).
#pragma once

#include "ui/ui_controller.h"

namespace gr::LumoUiFramework {

class IntroScreenUIController : public UIController {
public:
    // How long the "Loading ad" overlay shows before the exit interstitial.
    static constexpr double kExitAdDelay = 1.5;
    static constexpr const char* kLoadingAdText = "Loading ad, please wait...";

    using UIController::UIController;

    // Ignored while a page animates or the loading overlay shows; closes a dialog through its cancel path;
    // above the main menu closes the windows or goes one screen back; on the login page or the main menu
    // closes the windows or asks to quit; nothing on the splash.
    void HandleBack() override;

    // The quit question (after the exit interstitial when it is ready); quit ends the application.
    void AskToQuit();
    void ShowQuitQuestion();
};

}  // namespace gr::LumoUiFramework
