// The hand-result panel of the game-over screen: one row per seat with its melds and deadwood, then the
// end of the hand: the layoff step, the scoring, the bonus labels, and either the countdown to the next hand
// or the winner and the new-game (rematch) button. All its timing runs on the client's scheduler under the
// panel's Lifetime, and every step checks the table's lifetime first, so a table that goes away in the
// middle of an animation leaves nothing that touches it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/routine.h"
#include "platform/scene/node.h"
#include "table/card_node.h"
#include "table/result_item.h"
#include "table/result_panel_host.h"

namespace gr {

class UIGameOverPanel final : public ResultPanel {
public:
    static constexpr int kRows = 2;
    static constexpr double kLayoffWait = 1.0;        // before the layoffs are made
    static constexpr double kLayoffSettle = 0.7;      // after the laid-off cards started moving
    static constexpr double kDeadwoodAreaMove = 0.2;  // the knocker's deadwood area sliding into place
    static constexpr double kDisconnectDelay = 1.0;   // after "Not enough coins for new game!"
    static constexpr const char* kNotEnoughCoins = "Not enough coins for new game!";
    static constexpr const char* kCountdownMarkup = " <size=35><#FFFF00>";

    // Builds the panel's nodes under parent. The host may be destroyed before the panel.
    UIGameOverPanel(ResultPanelHost& host, Node& parent);
    UIGameOverPanel(const UIGameOverPanel&) = delete;
    UIGameOverPanel& operator=(const UIGameOverPanel&) = delete;
    ~UIGameOverPanel() override;

    // ---- ResultPanel
    void Init(bool won, bool showNewGame, int round) override;
    void resetResItems() override;
    const Lifetime& panelLifetime() const override { return lifetime_; }

    // The session's countdown to the next hand, seconds left.
    void onNewGameEventRecvd(int sec);
    // Leaves the room service, when the table is still there.
    void invokeDisconnected();

    Node& root() const { return *root_; }
    ResultItem& row(int index) const { return *mResItems[static_cast<std::size_t>(index)]; }
    // The fill, the layoff step and the scoring have run; the panel waits for the countdown or a button.
    bool settled() const { return settled_; }
    bool running() const { return routine_.running(); }

    std::array<std::unique_ptr<ResultItem>, kRows> mResItems;
    Node* mRoundText = nullptr;
    Node* mMatchPointsText = nullptr;
    Node* mNewGameBtn = nullptr;
    Node* mNewGameButtonText = nullptr;
    Node* mNewGameNoticeText = nullptr;
    Node* meldTarget = nullptr;

private:
    bool hostAlive() const { return hostWatch_.alive(); }
    // Both the table and the panel's own nodes are there: what every step of the routines needs.
    bool live() const { return hostWatch_.alive() && rootWatch_.alive(); }
    // The row showing seat, among the first kRows seats of the host's list; -1 when none does.
    int rowOf(const Player* seat) const;
    // Lays cards out in one row and makes the other rows forget them (a laid-off card changes rows).
    void layOut(int rowIndex, const CardList& cards, bool isMeld, bool animate);
    void fillRow(int rowIndex, Player& seat);
    Routine populateResultScreen();
    Routine checkLayoff();
    void updateScore();
    void finish();

    ResultPanelHost& host_;
    LifetimeWatch hostWatch_;
    Scheduler& scheduler_;
    ClientContext& ctx_;
    CardMotion motion_;
    Node* root_;
    LifetimeWatch rootWatch_;  // the screen layer may be torn down before the panel
    Subscription countdown_;
    RoutineHandle routine_;
    bool settled_ = false;
    // Declared last: destroyed first, so the panel's routines, tweens and calls stop before its parts go.
    Lifetime lifetime_;
};

}  // namespace gr
