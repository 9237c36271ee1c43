// The gameplay HUD: the screen layer over the table. It shows the coin balance, the ping, the round, both
// sides' match points and the pot, runs the pause screen with its sound switches and quit, the rules and
// how-to-play windows, the chat button, the back key at the table, the quit and retry paths, the
// add-friend request for the opponent, and the played-game and level-up achievements. It is the table's
// TableHud and registers itself as the client's gameplay controller while it lives.
#pragma once

#include <functional>
#include <string>

#include "app/context.h"
#include "platform/event.h"
#include "table/hud/counting_label.h"
#include "table/hud/hud_ports.h"
#include "table/lobby/scene_loader.h"
#include "table/table_ports.h"
#include "ui/ui_controller.h"

namespace gr {

class GameScene;
class ResultPanel;
class SoundManager;
namespace LumoUiFramework {
class FlashPlayer;
}

struct HudServices {
    ClientContext& context;
    LumoUiFramework::UIEnvironment& environment;
    LumoUiFramework::DialogBox* dialogBox = nullptr;  // the scene's dialog layer
    SceneLoader& scenes;
    TableAds* ads = nullptr;
    HudSession* session = nullptr;  // the session controller, when the table has one
    HudBackend* backend = nullptr;
    HudAchievements* achievements = nullptr;  // none: the player record's backend, when attached
    SocialShare* share = nullptr;
    SoundManager* sound = nullptr;
    HudChat* chat = nullptr;
    // Owner of work that must outlive the HUD scene (the interstitial asked for after quitting). None:
    // the HUD's own, and that work dies with the scene.
    const Lifetime* persistentOwner = nullptr;
};

class GameSceneUIController final : public LumoUiFramework::UIController, public TableHud {
public:
    static constexpr double kAchievementsDelay = 2.0;
    static constexpr double kQuitInterstitialDelay = 0.3;
    static constexpr double kToastTime = 2.0;
    static constexpr int kPlayedGameXP = 100;

    explicit GameSceneUIController(const HudServices& services);
    ~GameSceneUIController() override;
    // The table's session controller, made after the HUD (it needs the table, which needs the HUD); set
    // before the HUD is enabled.
    void setSession(HudSession* session) { session_ = session; }

    // The table the HUD sits over (nullptr: none); the HUD wires the opponent's add-friend button.
    void setTable(GameScene* table);
    GameScene* table() const;

    // Labels and marks (set by the layout; each may be missing).
    Node* gamePlayScreenCoinsLabel = nullptr;
    Node* pingLabel = nullptr;
    Node* toggleMusicTickMark = nullptr;
    Node* toggleSFXTickMark = nullptr;
    Node* mBetAmount = nullptr;
    LumoUiFramework::FlashPlayer* chipsAnimation = nullptr;
    Node* mPointsYOU = nullptr;
    Node* mPointsOPPNT = nullptr;
    Node* mRound = nullptr;
    Node* mChatButton = nullptr;
    Node* mChatPopup = nullptr;             // the chat window's content (the table chat fills it)
    Node* mInvitePanel = nullptr;           // the invite panel's content (the invite panel fills it)
    ResultPanel* mGameOverPanel = nullptr;  // the result panel, once the table scene has made it
    Node* mChatNotification = nullptr;      // the unread mark on the chat button
    bool gamePaused = false;

    // ---- UIController
    void InitApp() override;
    void HandleBack() override;

    // ---- Operations wired to buttons
    void TiggerPlayGameAchievements();
    void TogglePauseScreen();
    void ToggleMusic();
    void ToggleSFX();
    void QuitGame();
    void QuitButtonTap();
    void ContinueToMenu() override;
    void QuitToMainMenu() override;
    void RetryGame();
    void ShareGame();
    void ShowGameRulesWindow();
    void ShowHowToPlayWindow();
    void ShowChatWindow();
    void HideChatWindow();
    void hideGameplayScene();
    // The add-friend button of the opponent's seat widget.
    void onAddFriend();

    // ---- TableHud
    void updateRound(int round) override;
    void updatePoints(int pointsYou, int pointsOppnt) override;
    void updateBetAmount(int totalBet, bool isAnimate) override;
    void showScreen(UIScreens screen, std::function<void()> onShown) override;
    UIScreens currentScreen() const override;
    void showChatButton() override;
    void hideChatWindow() override { HideChatWindow(); }
    void hideInvitePanel() override;
    void reloadTable() override;

    // ---- Events heard while active
    void OnPlayerCoinsUpdated(int oldBalance, int newBalance);
    void OnPhotonPingBroadcast(int ping);
    void OnMessageRecieved(const std::string& sender, const std::string& message, bool own);
    void OnPlayerXPModified(int xp);

    const CountingLabel& coinCounter() const { return coins_; }
    const CountingLabel& potCounter() const { return pot_; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    std::string text(LKeys key) const { return ctx_.Game.GetLocTxt(key); }
    void increment(std::string_view achievement);
    void refreshTickMarks();
    // The quit question; onQuit leaves the table.
    void askToQuit(LKeys title, std::function<void()> onQuit);
    // Hides the pause screen, then leaves the room (leave), shows the wait and loads the menu scene.
    void quitTable(std::function<void()> leave);
    void loadMenuScene();
    // Wires the opponent's add-friend button once the table has made its seat widgets.
    void wireAddFriend();

    ClientContext& ctx_;
    SceneLoader& scenes_;
    TableAds* ads_;
    HudSession* session_;
    HudBackend* backend_;
    HudAchievements* achievements_;
    SocialShare* share_;
    SoundManager* sound_;
    HudChat* chat_;
    const Lifetime* persistentOwner_;
    GameScene* table_ = nullptr;
    bool friendRequestPending_ = false;  // one add-friend request at a time
    Node* wiredFriendButton_ = nullptr;
    LifetimeWatch tableAlive_;
    CountingLabel coins_;
    CountingLabel pot_;
    Subscription coinsOffline_, coinsBackend_, ping_, chatMessages_, xp_;
};

}  // namespace gr
