// The offline table as the game window shows it: the table controller with its own session, the gameplay
// HUD over it with the hand helpers, the result panel on the HUD's result screen with a quit button beside
// it, and the dialog layer behind the table's dialog seam. It builds its layers on the client's scene tree,
// rebuilds the table when the HUD asks for a fresh one, and hands the way out of the table to its owner
// (the scene switcher goes back to the menu; the table-only program closes the window).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/context.h"
#include "apps/ginrummy/game/window_backend.h"
#include "table/hud/hud_dialogs.h"
#include "platform/lifetime.h"
#include "platform/room_service.h"
#include "session/photon_manager.h"
#include "platform/scene/scene_tree.h"
#include "table/game_scene.h"
#include "table/match_recorder.h"
#include "table/headless_ports.h"
#include "table/hud/game_scene_ui_controller.h"
#include "table/hud/room_code_share.h"
#include "table/hud/ui_chat_popup.h"
#include "session/social/social_panels.h"
#include "table/hud/hud_layout.h"
#include "table/lobby/scene_loader.h"
#include "table/result_panel.h"
#include "ui/dialog_box.h"
#include "ui/ui_data.h"
#include "ui/ui_environment.h"

namespace gr {

class SoundManager;

// Layer names and orders on the client's tree; the ads' own layer (1000) stays above all of them.
inline constexpr const char* kTableLayer = "Scene";
inline constexpr const char* kHudLayer = "HUD";
inline constexpr const char* kDialogLayer = "Dialogs";
inline constexpr int kTableLayerOrder = 0;
inline constexpr int kHudLayerOrder = 10;
inline constexpr int kDialogLayerOrder = 100;

struct TableScreenServices {
    ClientContext& context;
    SceneTree& tree;
    TableAds* ads = nullptr;  // none: the table's offers find no video and nothing is shown
    LumoUiFramework::UIAds* uiAds = nullptr;
    SoundManager* sound = nullptr;
    // The run's game backend: the statistics after a win, the friends, the add-friend button; none offline.
    WindowBackend* backend = nullptr;
    // Leaving the table (the quit question answered, or the HUD's way to the menu).
    std::function<void()> onLeave;
    // Owner of the work that outlives the table (the interstitial asked for 0.3 s after a quit, when the
    // owner may have destroyed the table already); none: the screen's own, for an owner that never does.
    const Lifetime* persistentOwner = nullptr;
    // Makes the room service client of a table: with it, the lobby's online and friends modes play over the
    // room service (a client per table); without it every table is played offline.
    std::function<std::unique_ptr<RoomService>(Scheduler&)> makeRoomService = nullptr;
    PhotonSettings photonSettings = {};
    // The run's chat connection and push invitations: the invite panel's online marks and challenges.
    PhotonChat* chat = nullptr;
    OneSignalManager* push = nullptr;
    // The device's share sheet (the desktop build puts the text on the clipboard); none: no share button.
    std::function<void(const ShareText&)> share = nullptr;
};

class TableScreen final : private SceneLoader {
public:
    // Builds the layers and a table; start() deals.
    explicit TableScreen(const TableScreenServices& services);
    TableScreen(const TableScreen&) = delete;
    TableScreen& operator=(const TableScreen&) = delete;
    ~TableScreen() override;

    // The offline match begins: the first deal starts now.
    void start();
    // The window's back key (Escape): the dialog layer, then the HUD's own handling.
    void onBackKey();
    // The application goes to the background or comes back: the table's timers and the session.
    void OnApplicationPause(bool isPaused);
    // The online table's session controller; none at an offline table.
    PhotonManager* photon() const { return photon_.get(); }

    GameScene& table() const { return *table_; }
    GameSceneUIController& hud() const { return *hud_; }
    const HudLayout& hudLayout() const { return layout_; }
    UIGameOverPanel& resultPanel() const { return *panel_; }
    LumoUiFramework::DialogBox& dialogBox() const { return *dialogBox_; }
    // The result screen's way out: asks to quit, as the back key there does.
    Node& resultQuitButton() const { return *resultQuit_; }
    TableDialogs& dialogs() { return *dialogs_; }
    LumoUiFramework::UIEnvironment& environment() { return env_; }
    // The chat window of a friends table (none elsewhere).
    UIChatPopup* chat() const { return chat_.get(); }
    // Typed keys for the chat window's input line, while the window is open.
    bool wantsText() const;
    void typeText(const std::string& text);
    void backspace();
    void submit();
    // How many tables have been built (1 + the fresh tables the HUD asked for).
    int tablesBuilt() const { return tablesBuilt_; }

private:
    // Level with the result panel's new-game button, at the bottom left, clear of the rows.
    static constexpr Vec2 kResultQuitPosition{180, 60};

    void LoadScene(const std::string& sceneName, LoadSceneMode mode) override;
    void buildTable();
    void addResultQuitButton();
    void tearDownTable();
    void leave();
    void buildChatWindow();
    // The private table's creator waits on the invite panel: code, seats and friends to challenge.
    void showInvitePanel();
    void drawInvitePanel();
    static constexpr Vec2 kInvitePanelCentre{640, 375};
    static constexpr Vec2 kInvitePanelSize{1040, 620};

    ClientContext& ctx_;
    SceneTree& tree_;
    NoTableAds noAds_;
    TableAds* ads_;
    TableAds* givenAds_;
    SoundManager* sound_;
    std::function<void()> onLeave_;
    WindowBackend* backend_ = nullptr;
    const Lifetime* persistentOwner_;
    LumoUiFramework::UIEnvironment env_;
    std::unique_ptr<LumoUiFramework::UIData> styles_;
    LumoUiFramework::DialogBox* dialogBox_ = nullptr;
    std::unique_ptr<HudDialogs> dialogs_;
    GameSceneUIController* hud_ = nullptr;
    HudLayout layout_;
    std::unique_ptr<GameScene> table_;
    std::function<std::unique_ptr<RoomService>(Scheduler&)> makeRoomService_;
    PhotonSettings photonSettings_;
    std::unique_ptr<RoomService> rooms_;
    std::unique_ptr<PhotonManager> photon_;
    std::unique_ptr<MatchRecorder> recorder_;  // with the table, when the client keeps a match history
    std::unique_ptr<UIGameOverPanel> panel_;
    Node* resultQuit_ = nullptr;
    std::unique_ptr<UIChatPopup> chat_;
    PhotonChat* socialChat_ = nullptr;
    OneSignalManager* push_ = nullptr;
    std::function<void(const ShareText&)> share_;
    std::unique_ptr<UIFriendsPanel> friendsPanel_;
    std::unique_ptr<InvitePanel> invitePanel_;
    Subscription roomCreated_, playerJoined_, friendsChanged_;
    LumoUiFramework::UIInputField* chatInput_ = nullptr;
    bool freshTableAsked_ = false;
    int tablesBuilt_ = 0;
    // Declared last: the deferred rebuild stops before anything else goes.
    Lifetime lifetime_;
};

}  // namespace gr
