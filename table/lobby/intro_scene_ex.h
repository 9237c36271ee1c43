// The lobby of the main menu scene: offline play, online play against random opponents, play with friends
// (create a private table or join one by room code), the stake choice, the minimum-balance check with its
// free-coins offer, and the player's statistics. It works beside the main menu's page controller, whose
// windows and dialog layer it uses. Opening a table writes the table settings into GameConsts and loads
// the table scene with the HUD scene; the table starts itself from those settings.
#pragma once

#include <functional>
#include <string>

#include "app/context.h"
#include "platform/event.h"
#include "platform/scene/component.h"
#include "table/lobby/lobby_controls.h"
#include "table/lobby/lobby_ports.h"
#include "table/lobby/scene_loader.h"
#include "table/table_ports.h"
#include "ui/intro_screen_ui_controller.h"

namespace gr {
class Node;
namespace LumoUiFramework {
class UIController;
class FlashPlayer;
}  // namespace LumoUiFramework

struct LobbyServices {
    ClientContext& context;
    LumoUiFramework::UIController& mIntroSceneComp;  // the main menu controller (windows, dialogs)
    SceneLoader& scenes;
    TableAds* ads = nullptr;                            // the rewarded video of the free-coins offer
    LobbyBackend* backend = nullptr;                    // none while there is no backend client
    LobbySession* session = nullptr;                    // none while there is no session controller
    LumoUiFramework::FlashPlayer* freeChips = nullptr;  // the main menu's free-chips animation
};

class IntroSceneEx;

// The mode window's room-code field as the main menu controller fills it for an invitation.
class LobbyRoomCodeInput final : public LumoUiFramework::RoomCodeInput {
public:
    explicit LobbyRoomCodeInput(IntroSceneEx& lobby) : lobby_(lobby) {}
    std::string RoomCode() const override;
    void SetRoomCode(const std::string& code) override;
    void SetReadOnly(bool readOnly) override;
    bool IsReadOnly() const override;

private:
    IntroSceneEx& lobby_;
};

class IntroSceneEx : public Component {
public:
    explicit IntroSceneEx(const LobbyServices& services);

    // The room-code field for the main menu controller's mRoomCodeField.
    LumoUiFramework::RoomCodeInput& roomCodeInput() { return roomCodeInput_; }

    // Labels and the room-code input (set by the layout; each may be missing).
    Node* mGamePlayedText = nullptr;
    Node* mGameWonText = nullptr;
    Node* mWinPercentText = nullptr;
    Node* mLeaderboardRankText = nullptr;
    Node* mOnlineBetText = nullptr;
    Node* mPWFBetText = nullptr;
    RoomCodeField* mRoomcodeField = nullptr;
    // Turns the private-table window to its join page (the code pad and Join Room); set by the layout.
    // An invitation's code, locked in the field, opens the window on that page.
    std::function<void()> showJoinPage;

    void updateBetAmounts();
    void OnPlayfabSetupComplete(bool success);
    // Reads the backend's won count when the backend client exists, then refreshes the labels.
    void SetupGameSpecificStats();
    void updatePlayerStats();

    void onPlayOfflineTap() { loadGameSceneEx(PlayMode::Offline); }
    // Online and friends play ask for the stake first, when the session controller exists and the game
    // is up to date.
    void onPlayOnlineTap();
    void onPWFTap();
    void onChangeBetTap(PlayMode mode);
    // A stake button of the stake window.
    void onChooseBetAmount(int val);
    // Opens a table in mode after the connection check (online modes) and the balance check.
    void loadGameSceneEx(PlayMode mode);
    // Checks connection and balance, then opens the create-or-join window.
    void onPlayWithFriends();
    void onCreatePrivateRoom();
    void onJoinPrivateRoom();
    // Joins a private table with the code typed into field: four characters are needed; the balance is
    // not checked (the stake is taken at the deal).
    void LoadGameSceneEx(const RoomCodeField& field) { LoadGameSceneEx(field.text()); }
    // The same with the code as typed into any other text field.
    void LoadGameSceneEx(const std::string& code);

    // The ratio shown by the percent label: two decimals and "%" ("33.33%"); 0 games gives "0.00%".
    static std::string winPercentText(int gamesWon, int gamesPlayed);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    std::string text(LKeys key) const;
    bool checkConnection();
    void showDialog(LKeys title, const std::string& body);
    // The not-enough-coins offer for a balance below min.
    void showNotEnoughCoins(int min);
    void onRewardedVideoDone(bool completed, int reward);

    ClientContext& ctx_;
    LumoUiFramework::UIController& mIntroSceneComp;
    SceneLoader& scenes_;
    TableAds* ads_;
    LobbyBackend* backend_;
    LobbySession* session_;
    LumoUiFramework::FlashPlayer* freeChips_;
    LobbyRoomCodeInput roomCodeInput_{*this};
    Subscription setupComplete_;
};

}  // namespace gr
