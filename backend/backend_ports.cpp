/*
 * Reshapes PlayFabManager's answers into the callback forms its callers expect, and passes dialog
 * requests on to a DialogBox. Each backend request moves the caller's onDone into a lambda that
 * the manager receives, so the callback lives as long as that lambda. A failed request reaches the
 * caller as nullopt, an empty list, false or no call at all, depending on the method.
 */
#include "backend/backend_ports.h"

#include <utility>

#include "app/ui_states.h"
#include "platform/scene/node.h"
#include "ui/dialog_box.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/ui_environment.h"

namespace gr {

void DialogBoxDialogs::showOneButton(const std::string& title, const std::string& body, const std::string& button,
                                     Callback callback, bool keepDialog) {
    box_.Show(title, body, button, std::move(callback), false, false, 2.0f, keepDialog);
}

void DialogBoxDialogs::showTwoButton(const std::string& title, const std::string& body, const std::string& yes,
                                     const std::string& no, Callback callback) {
    box_.Show(title, body, yes, no, std::move(callback), false, false, false);
}

void DialogBoxDialogs::hideLoadingScreen() {
    box_.HideLoadingScreen();
}

PlayFabView menuPlayFabView(AppDialogs& dialogs, LumoUiFramework::IntroScreenUIController& menu,
                            LumoUiFramework::UIEnvironment& env) {
    PlayFabView view;
    view.dialogs = &dialogs;
    // Captures the menu by reference and reads the label on each call, so a status that arrives
    // while the label is null is dropped, not queued.
    view.setSplashStatus = [&menu](const std::string& status) {
        if (menu.splashScreenStatusLabel == nullptr) return;
        LumoUiFramework::IntroScreenUIController::setText(menu.splashScreenStatusLabel, status);
        menu.splashScreenStatusLabel->setActive(true);
    };
    view.showLoginScreen = [&menu] {
        menu.ShowScreen(UIScreens::LoginScreen, [&menu] { menu.ShowLoginScreenButtons(); }, false);
    };
    view.quitApplication = [&env] {
        // Tested when called, not when the view is built, so a handler set later still works;
        // calling an empty std::function would throw.
        if (env.quitApplication) env.quitApplication();
    };
    return view;
}

void PlayFabLobbyBackend::GetUserData(const std::string& key, std::function<void(std::optional<std::string>)> onDone) {
    manager_.GetUserData(key, [onDone = std::move(onDone)](bool ok, const std::string& value) {
        if (!onDone) return;
        // nullopt marks a failed request, which keeps it distinct from a successful one whose
        // value is empty.
        if (ok)
            onDone(value);
        else
            onDone(std::nullopt);
    });
}

void PlayFabLobbyBackend::GetLeaderboardAroundPlayer(const std::string& leaderboard, int maxResults,
                                                     std::function<void(std::vector<int>)> onDone) {
    manager_.GetLeaderboardAroundCurrentUser(
        leaderboard, maxResults,
        [onDone = std::move(onDone)](bool ok, const std::vector<BackendLeaderboardEntry>& rows) {
            // On failure onDone is not called, so a caller must not depend on an answer. On
            // success, rows at positions 4, 5 and 6 arrive as {4, 5, 6}, in the manager's order.
            if (!onDone || !ok) return;
            std::vector<int> positions;
            for (const auto& row : rows) positions.push_back(row.position);
            onDone(std::move(positions));
        });
}

void PlayFabTableBackend::getFriendList(std::function<void(std::vector<FriendRecord>)> onDone) {
    manager_.GetFriendsList([onDone = std::move(onDone)](bool ok, const std::vector<BackendFriend>& friends) {
        if (!onDone) return;
        std::vector<FriendRecord> records;
        // A failure leaves the list empty, so the caller cannot tell it from having no friends.
        if (ok)
            for (const auto& f : friends) records.push_back({f.playFabId, f.displayName});
        onDone(std::move(records));
    });
}

void PlayFabHudBackend::AddFriend(const std::string& playfabId, std::function<void(bool)> onDone) {
    manager_.AddFriend(playfabId, [onDone = std::move(onDone)](bool ok, const std::string&) {
        if (onDone) onDone(ok);
    });
}

}  // namespace gr
