// The main menu's match history window: the newest finished matches (when, the opponent and the
// computer's level, the result and score, the stake), the hands of the chosen match, and the replay of a
// hand on a table inside the window, one move for each tap of "Next move".
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/context.h"
#include "app/match_history.h"
#include "platform/scene/component.h"
#include "table/game_scene.h"
#include "table/result_panel.h"
#include "table/round_replay.h"
#include "ui/ui_controller.h"
#include "ui/ui_data.h"
#include "ui/ui_environment.h"

namespace gr {

class MatchHistoryWindow final : public Component {
public:
    static constexpr int kRows = 5;   // matches listed at once, newest first
    static constexpr int kHands = 8;  // hand buttons of the chosen match

    MatchHistoryWindow(ClientContext& context, LumoUiFramework::UIEnvironment& env,
                       const LumoUiFramework::UIData& styles);
    ~MatchHistoryWindow() override;

    // Reads the history again and lists it; the first match is chosen.
    void Refresh();
    void SelectMatch(int row);
    // Opens the replay of hand `hand` (0-based) of the chosen match.
    void OpenReplay(int hand);
    // Plays the next move of the replay when the table is ready for it.
    void NextMove();
    void CloseReplay();

    const std::vector<MatchRecord>& shown() const { return matches_; }
    GameScene* replayTable() const { return replayTable_.get(); }
    RoundReplay* replay() const { return replay_.get(); }
    Node* rowNode(int row) const { return rows_[static_cast<size_t>(row)]; }
    Node* handNode(int hand) const { return hands_[static_cast<size_t>(hand)]; }

protected:
    void onAttach() override;
    void onEnable() override { Refresh(); }
    void onDisable() override { CloseReplay(); }

private:
    void build();
    void showHands();
    void updateStatus();
    std::string rowText(const MatchRecord& match) const;

    ClientContext& ctx_;
    LumoUiFramework::UIEnvironment& env_;
    const LumoUiFramework::UIData& styles_;
    std::vector<MatchRecord> matches_;
    int chosen_ = -1;
    int unreadable_ = 0;
    std::vector<Node*> rows_;
    std::vector<Node*> hands_;
    Node* emptyText_ = nullptr;
    Node* handsCaption_ = nullptr;
    Node* replayView_ = nullptr;
    Node* replayTableRoot_ = nullptr;
    Node* replayStatus_ = nullptr;
    // The replay table's dialog, HUD and ads seams: nothing to show around it.
    struct ReplayPorts;
    std::unique_ptr<ReplayPorts> ports_;
    Node* replayPanelRoot_ = nullptr;
    std::unique_ptr<GameScene> replayTable_;
    std::unique_ptr<UIGameOverPanel> replayPanel_;  // lays off and scores the replayed hand
    std::unique_ptr<RoundReplay> replay_;
    Subscription scored_;
    Subscription statusUpdates_;
};

// Builds the window under windowsParent on the menu controller, as UIWindows::MatchHistoryWindow.
MatchHistoryWindow& buildHistoryWindow(Node& windowsParent, LumoUiFramework::UIController& menu,
                                       ClientContext& context, LumoUiFramework::UIEnvironment& env,
                                       const LumoUiFramework::UIData& styles);

}  // namespace gr
