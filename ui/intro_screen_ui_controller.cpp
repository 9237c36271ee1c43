#include "ui/intro_screen_ui_controller.h"

#include <string>

#include "app/game.h"
#include "platform/scheduler.h"
#include "ui/dialog_box.h"
#include "ui/ui_environment.h"
#include "ui/ui_page.h"

namespace gr::LumoUiFramework {

void IntroScreenUIController::HandleBack() {
    Game& game = env_.game;
    const bool dialogShown = dialogBox_ != nullptr && dialogBox_->showingDialog();
    game.Log(std::string("HandleBack ") + flagText(dialogShown));
    if (game.tweeningUI || (dialogBox_ != nullptr && dialogBox_->showingLoadingScreen())) return;
    if (dialogShown) {
        dialogBox_->CloseDialogWithCancelCallback();
        return;
    }
    const UIScreens screen = game.uiScreen();
    if (static_cast<int>(screen) > static_cast<int>(UIScreens::MainMenuScreen)) {
        if (IsAnyWindowOpen())
            HideAllWindows(false);
        else
            ShowScreen(static_cast<UIScreens>(static_cast<int>(screen) - 1), {}, false);
        return;
    }
    if (screen == UIScreens::LoginScreen || screen == UIScreens::MainMenuScreen) {
        if (IsAnyWindowOpen())
            HideAllWindows(false);
        else
            AskToQuit();
    }
}

void IntroScreenUIController::AskToQuit() {
    env_.game.Log("Quit Game ");
    if (env_.ads == nullptr || !env_.ads->isExitInterstitialReady() || dialogBox_ == nullptr) {
        ShowQuitQuestion();
        return;
    }
    dialogBox_->ShowLoadingScreen(kLoadingAdText, false);
    env_.scheduler.invoke(lifetime(), "ShowExitInterstitial", kExitAdDelay, [this] {
        if (env_.ads != nullptr) env_.ads->ShowExitInterstitial();
        dialogBox_->HideLoadingScreen();
        ShowQuitQuestion();
    });
}

void IntroScreenUIController::ShowQuitQuestion() {
    if (dialogBox_ == nullptr) return;
    const Game& game = env_.game;
    dialogBox_->Show(
        game.GetLocTxt(LKeys::QUIT), game.GetLocTxt(LKeys::QUITCONFIRMATION), game.GetLocTxt(LKeys::QUIT),
        game.GetLocTxt(LKeys::CANCEL),
        [&env = env_](bool quit, bool) {
            if (quit && env.quitApplication) env.quitApplication();
        },
        false, false, true);
}

}  // namespace gr::LumoUiFramework
