// The mode window's content: the seat-count, knock-type and stake toggles, the normal panel and the join
// panel, and the action button whose label follows the private-table mode. The values it writes into
// GameConsts are provisional: opening a table sets the stake again from the stored stakes, and an online
// table takes its seat count from its room.
#pragma once

#include "app/context.h"
#include "platform/scene/component.h"
#include "table/lobby/lobby_controls.h"
#include "ui/ui_environment.h"

namespace gr {
class Node;

class GameModeScreen : public Component {
public:
    static constexpr double kDefaultsDelay = 0.1;
    static constexpr int kDefaultSeats = 3;
    static constexpr int kDefaultBet = 100;

    GameModeScreen(ClientContext& context, LumoUiFramework::UIEnvironment& environment);

    Node* mButtonText = nullptr;
    Node* mNormalPanel = nullptr;
    Node* mJoinRoomUI = nullptr;
    Node* mButtonArea = nullptr;
    LobbyToggle* mDefaultPlayers = nullptr;
    LobbyToggle* mDefaultKnock = nullptr;
    LobbyToggle* mDefaultBet = nullptr;
    ToggleGroup mDefaultPlayersGrp;
    ToggleGroup mDefaultKnockGrp;
    ToggleGroup mDefaultBetGrp;
    PvtTableMode mPVTmode = PvtTableMode::None;

    // Label and panels for mode, the provisional settings, and the default toggles 0.1 s later.
    void init(PvtTableMode mode);
    void setDefaluts();
    void onNumberOfPlayersChanged(const LobbyToggle& toggle);
    void onBidChanged(const LobbyToggle& toggle);
    void onJoinPvtRoom();
    void onCreatePvtRoom();

private:
    ClientContext& ctx_;
    LumoUiFramework::UIEnvironment& env_;
};

}  // namespace gr
