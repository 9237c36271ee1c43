/*
 * Keeps the HUD's labels and marks in step with events from the client and calls from the table.
 * InitApp registers the controller, binds the counters to their labels and schedules the
 * played-game achievements; onEnable then subscribes to balance, ping, chat and XP events, and
 * onDisable drops those subscriptions. Work that runs later checks a lifetime watch or is owned by
 * the HUD's lifetime, because table, scene and HUD can go away at different moments. The sound and
 * achievement services may be null, and their work then falls back to the preferences or the
 * player record's backend.
 */
#include "table/hud/game_scene_ui_controller.h"

#include "app/sound/sound_manager.h"
#include "platform/scene/node.h"
#include "table/game_scene.h"
#include "table/hud/layout_nodes.h"
#include "ui/ui_environment.h"
#include "ui/ui_flash_animation.h"

namespace gr {

GameSceneUIController::GameSceneUIController(const HudServices& services)
    : UIController(services.environment, services.dialogBox),
      ctx_(services.context),
      scenes_(services.scenes),
      ads_(services.ads),
      session_(services.session),
      backend_(services.backend),
      achievements_(services.achievements),
      share_(services.share),
      sound_(services.sound),
      chat_(services.chat),
      persistentOwner_(services.persistentOwner),
      coins_(services.context.scheduler),
      pot_(services.context.scheduler) {}

GameSceneUIController::~GameSceneUIController() {
    // Clears the registration only if it is still this HUD's own. When a new HUD has registered
    // before the old one is destroyed, its pointer must survive. The context is read here, so it
    // has to outlive the HUD.
    if (ctx_.GameManager.gameSceneUIController == this) ctx_.GameManager.gameSceneUIController = nullptr;
    ctx_.scheduler.cancelAll(lifetime());
}

void GameSceneUIController::setTable(GameScene* table) {
    table_ = table;
    tableAlive_ = table != nullptr ? table->lifetime().watch() : LifetimeWatch();
    // Forgetting the old button makes the new table's button get wired even if it happens to sit
    // at the same address.
    wiredFriendButton_ = nullptr;
    wireAddFriend();
}

// Runs from setTable and again on each round update and showScreen, since the seat widgets may not
// exist at first. Until they do it returns without effect, and a button that is already wired is
// left alone.
void GameSceneUIController::wireAddFriend() {
    GameScene* t = table();
    // Only the opponent's widget asks: the request names the seat at position 1.
    if (t == nullptr || t->numSeats() <= GameScene::LEFT ||
        static_cast<int>(t->mPlayerProfiles.size()) <= GameScene::LEFT)
        return;
    Node* button = t->profile(GameScene::LEFT).root().findDescendant("mAddFriendBtn");
    if (button == nullptr || button == wiredFriendButton_) return;
    wiredFriendButton_ = button;
    // The button belongs to the table's widget and may outlive the HUD, so the handler checks the
    // watch before it touches this.
    LifetimeWatch alive = lifetime().watch();
    button->pointer.onUp = [this, alive](const PointerEvent&) {
        if (alive.alive()) onAddFriend();
    };
}

GameScene* GameSceneUIController::table() const {
    // A destroyed table reads as nullptr here, so callers fetch the pointer for each use instead
    // of keeping it across a callback.
    return tableAlive_.alive() ? table_ : nullptr;
}

void GameSceneUIController::InitApp() {
    UIController::InitApp();
    ShowScreen(UIScreens::GameplayScreen);
    ctx_.GameManager.gameSceneUIController = this;
    coins_.setLabel(gamePlayScreenCoinsLabel);
    pot_.setLabel(mBetAmount);
    // The opening balance is set without a count, and after setLabel, since a counter with no
    // label drops what it is given.
    coins_.show(ctx_.PlayerProfile.totalCoins());
    ctx_.scheduler.invoke(lifetime(), "TiggerPlayGameAchievements", kAchievementsDelay,
                          [this] { TiggerPlayGameAchievements(); });
}

void GameSceneUIController::onEnable() {
    UIController::onEnable();
    coinsOffline_ = ctx_.PlayerPreference.OnPlayerOfflineCoinsUpdatedEvent.subscribe(
        [this](int oldBalance, int newBalance) { OnPlayerCoinsUpdated(oldBalance, newBalance); });
    // Both balance sources feed the same handler. The backend and the session are looked at only
    // at this point, so one attached later is not heard until the next enable.
    if (backend_ != nullptr)
        coinsBackend_ = backend_->OnPlayerCoinsUpdatedEvent().subscribe(
            [this](int oldBalance, int newBalance) { OnPlayerCoinsUpdated(oldBalance, newBalance); });
    if (session_ != nullptr)
        ping_ = session_->onPhotonPingBroadcastEvent().subscribe(
            [this](int ping) { OnPhotonPingBroadcast(ping); });
    chatMessages_ = ctx_.Game.onMessageRecievedEvent.subscribe(
        [this](const std::string& sender, const std::string& message, bool own) {
            OnMessageRecieved(sender, message, own);
        });
    xp_ = ctx_.PlayerProfile.onPlayerXPModifiedEvent.subscribe([this](int xp) { OnPlayerXPModified(xp); });
}

void GameSceneUIController::onDisable() {
    UIController::onDisable();
    coinsOffline_.reset();
    coinsBackend_.reset();
    ping_.reset();
    chatMessages_.reset();
    xp_.reset();
}

// Goes to one receiver, never both, so that a step is not counted twice. With neither present the
// step is dropped.
void GameSceneUIController::increment(std::string_view achievement) {
    if (achievements_ != nullptr)
        achievements_->IncrementAchievement(achievement, 1);
    else if (PlayerRecordBackend* backend = ctx_.PlayerProfile.backend())
        backend->IncrementAchievement(achievement, 1);
}

void GameSceneUIController::TiggerPlayGameAchievements() {
    ctx_.PlayerProfile.setGamesPlayed(ctx_.PlayerProfile.gamesPlayed() + 1);
    ctx_.PlayerProfile.UpdatePlayerXP(kPlayedGameXP, true);
    // The three achievements each advance by one step per game, whatever their goal.
    for (const char* id : {"play1game", "play25games", "play50games"}) increment(id);
}

void GameSceneUIController::OnPlayerXPModified(int) {
    // The level arrives through a callback that may run after the HUD is gone, hence the watch.
    // The XP value itself is not used: what counts is whether the level rose.
    LifetimeWatch alive = lifetime().watch();
    ctx_.Game.GetPlayerLevel([this, alive](int, float, bool didLevelup) {
        if (!alive.alive() || !didLevelup) return;
        for (const char* id : {"completelevel2", "completelevel5", "completelevel10"}) increment(id);
    });
}

void GameSceneUIController::OnPlayerCoinsUpdated(int oldBalance, int newBalance) {
    // The count starts from the reported old balance, not from the number on screen. For 500 to
    // 650 the label waits 0.1 s, then runs from 500 to 650 within 1 s, replacing a count still
    // under way.
    coins_.count(oldBalance, newBalance);
}

void GameSceneUIController::OnPhotonPingBroadcast(int ping) {
    layout::setText(pingLabel, text(LKeys::PING) + ": " + std::to_string(ping) + "ms");
}

void GameSceneUIController::OnMessageRecieved(const std::string& sender, const std::string& message, bool own) {
    if (ctx_.GameConsts.PLAY_MODE != PlayMode::PlayWithFriends) return;
    // An own message or an open window leaves the unread mark as it is; the message is handed to
    // the chat in either case.
    if (!own && mChatNotification != nullptr && !IsAnyWindowOpen()) mChatNotification->setActive(true);
    if (chat_ != nullptr) chat_->OnMessageRecieved(sender, message, own);
}

void GameSceneUIController::updateRound(int round) {
    wireAddFriend();
    layout::setText(mRound, "#" + std::to_string(round));
}

void GameSceneUIController::updatePoints(int pointsYou, int pointsOppnt) {
    layout::setText(mPointsYOU, std::to_string(pointsYou));
    layout::setText(mPointsOPPNT, std::to_string(pointsOppnt));
}

void GameSceneUIController::updateBetAmount(int totalBet, bool isAnimate) {
    // Binding again on each call picks up a pot label that the layout set or replaced after
    // InitApp.
    pot_.setLabel(mBetAmount);
    if (!isAnimate) {
        pot_.show(totalBet);
        return;
    }
    // The animated pot starts from zero, not from the previous pot: a total of 200 counts from 0
    // to 200.
    pot_.count(0, totalBet);
    if (chipsAnimation != nullptr) chipsAnimation->Play("collect", false);
    env_.sound(AudioClips::CoinJingle);
}

void GameSceneUIController::showChatButton() {
    if (mChatButton != nullptr) mChatButton->setActive(true);
}

// The marks are read from the preferences, so callers must make the switch first and refresh
// afterwards.
void GameSceneUIController::refreshTickMarks() {
    if (toggleMusicTickMark != nullptr)
        toggleMusicTickMark->setActive(ctx_.PlayerPreference.isMusicEnabled());
    if (toggleSFXTickMark != nullptr) toggleSFXTickMark->setActive(ctx_.PlayerPreference.isSFXEnabled());
}

// Without a sound manager the preference is flipped directly, so the switch on the pause screen
// still responds.
void GameSceneUIController::ToggleMusic() {
    if (sound_ != nullptr)
        sound_->ToggleMusic();
    else
        ctx_.PlayerPreference.setIsMusicEnabled(!ctx_.PlayerPreference.isMusicEnabled());
    refreshTickMarks();
}

void GameSceneUIController::ToggleSFX() {
    if (sound_ != nullptr)
        sound_->ToggleFX();
    else
        ctx_.PlayerPreference.setIsSFXEnabled(!ctx_.PlayerPreference.isSFXEnabled());
    refreshTickMarks();
}

}  // namespace gr
