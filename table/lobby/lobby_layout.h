// The lobby's nodes: the mode buttons and statistics labels on the main menu screen, and the lobby's
// windows (stake choice, create or join, the mode window with the room-code keypad), added to the main
// menu controller. Plain named nodes drawn by the built-in styles.
#pragma once

#include <array>

#include "table/lobby/game_mode_screen.h"
#include "table/lobby/history_window.h"
#include "table/lobby/intro_scene_ex.h"
#include "ui/ui_controller.h"
#include "ui/ui_data.h"

namespace gr {

// The stakes the stake window offers, in coins.
inline constexpr std::array<int, 6> kStakeChoices = {100, 250, 500, 1000, 2500, 5000};

struct LobbyLayout {
    Node* lobbyPanel = nullptr;     // "Lobby", on the main menu screen
    Node* betWindow = nullptr;      // "BetSelectionWindow"
    Node* friendsWindow = nullptr;  // "PlayWithFrndsWindow"
    Node* modeWindow = nullptr;     // "GameModeSelWindow"
    GameModeScreen* modeScreen = nullptr;
    MatchHistoryWindow* historyWindow = nullptr;  // "MatchHistoryWindow"
};

// Builds the lobby under menuScreen and its windows under windowsParent, wires the buttons to lobby and
// fills lobby's label and field references. Every node it makes is named as in the list above and in
// the builder's sections (buttons "PlayOfflineButton", "PlayOnlineButton", "PlayWithFriendsButton",
// stake buttons "Bet<amount>", keypad keys "Key0".."Key9", "KeyBack").
LobbyLayout buildLobbyLayout(IntroSceneEx& lobby, Node& menuScreen, Node& windowsParent,
                             LumoUiFramework::UIController& menu, ClientContext& context,
                             LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles);

}  // namespace gr
