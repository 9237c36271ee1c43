// The HUD's paths between pages and out of the table: the back key, the pause screen, quitting, the way
// back to the menu, a new game, the windows, and the add-friend request.
#include <memory>

#include "app/sound/sound_manager.h"
#include "platform/scene/node.h"
#include "platform/scene/text_markup.h"
#include "table/game_scene.h"
#include "table/hud/game_scene_ui_controller.h"
#include "ui/dialog_box.h"
#include "ui/ui_environment.h"
#include "ui/ui_screen.h"

namespace gr {

// One press deals with one layer, from the top down: a loading screen swallows it, an open dialog
// is cancelled, then open windows are hidden. Only when none of these is showing does the current
// screen decide.
void GameSceneUIController::HandleBack() {
    if (dialogBox_ != nullptr && dialogBox_->showingLoadingScreen()) return;
    if (dialogBox_ != nullptr && dialogBox_->showingDialog()) {
        dialogBox_->CloseDialogWithCancelCallback();
        return;
    }
    if (IsAnyWindowOpen()) {
        HideAllWindows(false);
        return;
    }
    // The invite panel and the result screen ask before leaving, while pause and gameplay switch
    // between each other. The last comparison goes by enum order, so any other screen whose value
    // lies below GameOverScreen toggles the pause too, and the remaining ones leave without a
    // question. Reordering UIScreens therefore changes what the back key does.
    const UIScreens screen = currentScreen();
    if (screen == UIScreens::InvitePanel || screen == UIScreens::GameOverScreen) {
        QuitButtonTap();
    } else if (screen == UIScreens::PauseScreen || screen == UIScreens::GameplayScreen ||
               static_cast<int>(screen) < static_cast<int>(UIScreens::GameOverScreen)) {
        TogglePauseScreen();
    } else {
        ContinueToMenu();
    }
}

UIScreens GameSceneUIController::currentScreen() const {
    return ctx_.Game.uiScreen();
}

void GameSceneUIController::showScreen(UIScreens screen, std::function<void()> onShown) {
    // Keeps the flag in step when the table replaces the pause screen. If it stayed true, the next
    // toggle would go to gameplay instead of pausing.
    if (screen != UIScreens::PauseScreen) gamePaused = false;
    wireAddFriend();
    ShowScreen(screen, std::move(onShown), false);
}

void GameSceneUIController::TogglePauseScreen() {
    gamePaused = !gamePaused;
    // A page animation still running must not swallow the switch.
    ctx_.Game.tweeningUI = false;
    // The sound preferences may have changed since the marks were last drawn, so they are read
    // again before the page appears.
    if (gamePaused) refreshTickMarks();
    ShowScreen(gamePaused ? UIScreens::PauseScreen : UIScreens::GameplayScreen, {}, false);
}

// Without a dialog box nothing is asked and onQuit does not run. The answer can arrive after the
// HUD is destroyed, and the callbacks passed in capture this, so the watch is tested before onQuit
// is called.
void GameSceneUIController::askToQuit(LKeys title, std::function<void()> onQuit) {
    if (dialogBox_ == nullptr) return;
    LifetimeWatch alive = lifetime().watch();
    dialogBox_->Show(
        text(title), text(LKeys::QUITCONFIRMATION), text(LKeys::QUIT), text(LKeys::CANCEL),
        [alive, onQuit = std::move(onQuit)](bool response, bool didCancel) {
            if (alive.alive() && response && !didCancel) onQuit();
        },
        false, false, false);
}

void GameSceneUIController::loadMenuScene() {
    if (dialogBox_ != nullptr) dialogBox_->ShowLoadingScreen(text(LKeys::PLEASEWAIT));
    // Loading the menu scene may destroy this controller: nothing after it touches members.
    scenes_.LoadScene(std::string(Game::INTROSCENENAME), LoadSceneMode::Single);
}

// Shared exit of both quit questions. The interstitial is scheduled first, while the members are
// certain to exist; the rest waits until the pause screen is hidden.
void GameSceneUIController::quitTable(std::function<void()> leave) {
    if (ads_ != nullptr) {
        TableAds* ads = ads_;
        // The delay of 0.3 s can run past the end of this scene, so the call is tied to the
        // persistent owner if there is one. For the same reason the lambda holds the ads pointer
        // and not this.
        const Lifetime& owner = persistentOwner_ != nullptr ? *persistentOwner_ : lifetime();
        ctx_.scheduler.invoke(owner, "requestInterstitial", kQuitInterstitialDelay,
                              [ads] { ads->requestInterstitial(); });
    }
    LifetimeWatch alive = lifetime().watch();
    HideScreen(UIScreens::PauseScreen, false, [this, alive, leave = std::move(leave)] {
        if (!alive.alive()) return;
        gamePaused = false;
        // Leaving the room has to come before the scene load: leave uses this controller's
        // session, and the load may destroy the controller.
        leave();
        loadMenuScene();
    });
}

// Differs from QuitButtonTap in the dialog's title and in the session call that leaves the room;
// the path in between is the same.
void GameSceneUIController::QuitGame() {
    askToQuit(LKeys::QUIT, [this] {
        quitTable([this] {
            if (session_ != nullptr) session_->DisconnectFromPhoton();
        });
    });
}

void GameSceneUIController::QuitButtonTap() {
    askToQuit(LKeys::ALERT, [this] {
        quitTable([this] {
            if (session_ != nullptr) session_->disconnectFormPhoton();
        });
    });
}

// Leaves at once, with no question and no interstitial.
void GameSceneUIController::ContinueToMenu() {
    if (session_ != nullptr) session_->disconnectFormPhoton();
    loadMenuScene();
}

void GameSceneUIController::QuitToMainMenu() {
    // Copied to a local because ContinueToMenu loads the menu scene and may destroy this
    // controller, after which ads_ could no longer be read.
    TableAds* ads = ads_;
    if (session_ != nullptr) session_->disconnectFormPhoton();
    ContinueToMenu();
    if (ads != nullptr) ads->requestInterstitial();
}

void GameSceneUIController::reloadTable() {
    loadTableScenes(scenes_);
}

void GameSceneUIController::RetryGame() {
    // The table holds the coin checks and the offers of the new-game button.
    if (GameScene* t = table()) t->RetryGame();
}

void GameSceneUIController::ShareGame() {
    if (share_ != nullptr) share_->Share();
}

void GameSceneUIController::ShowGameRulesWindow() {
    ShowWindow(UIWindows::GameRulesWindow);
}

void GameSceneUIController::ShowHowToPlayWindow() {
    ShowWindow(UIWindows::HowToPlayWindow);
}

void GameSceneUIController::ShowChatWindow() {
    if (mChatNotification != nullptr) mChatNotification->setActive(false);
    ShowWindow(UIWindows::ChatWindow);
}

// Closing clears the unread mark as well. The table reaches this through hideChatWindow, so the
// mark goes even when the chat window was not open.
void GameSceneUIController::HideChatWindow() {
    if (mChatNotification != nullptr) mChatNotification->setActive(false);
    HideWindow(UIWindows::ChatWindow);
}

void GameSceneUIController::hideGameplayScene() {
    HideScreen(UIScreens::GameplayScreen, false);
}

void GameSceneUIController::hideInvitePanel() {
    // Without this check a call made while the panel is not up could bring the gameplay screen in
    // over whatever page is showing.
    if (GetScreen(UIScreens::InvitePanel) == nullptr || !GetScreen(UIScreens::InvitePanel)->IsActive()) return;
    // The panel took the gameplay screen's place; the deal brings the gameplay screen (its header, the
    // chat and pause buttons) back once the panel is gone.
    LifetimeWatch alive = lifetime().watch();
    HideScreen(UIScreens::InvitePanel, false, [this, alive] {
        if (alive.alive()) ShowScreen(UIScreens::GameplayScreen, {}, false);
    });
}

void GameSceneUIController::onAddFriend() {
    GameScene* t = table();
    if (t == nullptr || backend_ == nullptr || t->numSeats() <= GameScene::LEFT) return;
    Profile& seat = t->profile(GameScene::LEFT);
    // The toast label reads markup; the opponent's name is drawn as they typed it.
    const std::string name = escapeMarkup(seat.name());
    // Name and id are copied out of the seat, because the answer may come after the seat widget
    // has changed or gone.
    const std::string playfabId = seat.mPlayfabId;
    if (playfabId.empty() || friendRequestPending_) return;  // a computer seat has no record to follow
    // The actor number is taken now, since the opponent may have left by the time the answer
    // arrives. It stays empty when the seat has no network player, and then nobody is notified.
    std::optional<int> actor;
    if (static_cast<size_t>(GameScene::LEFT) < t->mPhotonPlayers.size() && t->mPhotonPlayers[GameScene::LEFT])
        actor = t->mPhotonPlayers[GameScene::LEFT]->actorNumber;
    LifetimeWatch alive = lifetime().watch();
    // Set before the request goes out: if the backend answered within the call, setting it
    // afterwards would leave it true and block later requests.
    friendRequestPending_ = true;
    backend_->AddFriend(playfabId, [this, alive, name, actor](bool success) {
        if (!alive.alive()) return;
        friendRequestPending_ = false;
        if (!success) {
            if (dialogBox_ != nullptr)
                dialogBox_->ShowToastMessage("Could not add " + name + " as friend", kToastTime);
            return;
        }
        // The table is fetched again instead of reusing t, which may have been destroyed or
        // replaced while the request was running.
        if (GameScene* now = table(); now != nullptr && now->numSeats() > GameScene::LEFT)
            now->profile(GameScene::LEFT).hideAddFriendBtn();
        if (session_ != nullptr && actor)
            session_->notifyFriendAdded(ctx_.PlayerProfile.playerName(), *actor);
        if (dialogBox_ != nullptr) dialogBox_->ShowToastMessage("You started following " + name, kToastTime);
    });
}

}  // namespace gr
