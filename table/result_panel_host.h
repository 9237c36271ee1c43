// The seam between the table and the hand-result panel. The table (GameScene) implements ResultPanelHost:
// the seats of the finished hand, the card pictures, the scoring calls and the buttons' actions. The panel
// (UIGameOverPanel) implements ResultPanel, which the table opens after each hand and clears before the next.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cards/player.h"
#include "cards/scoring.h"
#include "platform/event.h"
#include "platform/lifetime.h"

namespace gr {

class ClientContext;
class Node;

// What the table offers the result panel. Every call is valid while the host's lifetime() lives; a panel that
// schedules work against the table watches that lifetime and drops the work once the table is gone.
class ResultPanelHost {
public:
    virtual ~ResultPanelHost() = default;

    virtual ClientContext& context() = 0;
    // Ends with the table; the panel's routines check it before touching seats or cards.
    virtual const Lifetime& hostLifetime() const = 0;

    // The seats of the hand just ended, in row order (also in GameManager.mPlayers): two seats as they sit,
    // three as seat 1, seat 0, seat 2.
    virtual std::span<Player* const> resultSeats() const = 0;
    // The round number the panel shows.
    virtual int resultRound() const = 0;

    // The display node of a card object, or nullptr when the card has no picture (already destroyed).
    virtual Node* cardNode(const Card& card) = 0;
    // Destroys one card object and its picture (the panel's rows clear their cards this way). Cards of the
    // current hand only; a card already destroyed is ignored.
    virtual void destroyCard(Card* card) = 0;
    // The avatar picture name of a seat, as its profile widget shows it.
    virtual std::string avatarPicture(const Player& seat) const = 0;

    // Lays the defender's deadwood off on the knocker's melds (the rules core's makeLayOffs) and moves the
    // laid-off cards' pictures under meldTarget (when given). Nothing without layoffs.
    virtual std::optional<LayOffs> makeLayOffs(Node* meldTarget) = 0;
    virtual void calculatePoints() = 0;
    // A seat reached the match points; also records the answer as the table's game-over flag.
    virtual bool isGameOver() = 0;
    virtual Player* getWinner() = 0;
    // Pays the pot to the local player when meWin, and counts the win.
    virtual void updatePlayerStats(bool meWin) = 0;
    // The local balance and the minimum the current play mode needs for another game.
    virtual int totalCoins() const = 0;
    virtual int minimumCoinsToPlay() = 0;

    // The countdown to the next hand (once per second, seconds left), run by the session after
    // startNewGameNotice. The panel subscribes while it is shown.
    virtual Event<int>& newGameCountdownEvent() = 0;
    virtual void startNewGameNotice() = 0;
    // Leaves the room service (the panel's invokeDisconnected).
    virtual void leaveRoom() = 0;
    // The new-game (or rematch) button and the home button of the panel.
    virtual void onNewGameButton() = 0;
    virtual void onHomeButton() = 0;
};

// What the table calls on the panel.
class ResultPanel {
public:
    virtual ~ResultPanel() = default;
    // When the game-over screen has appeared: reset the rows and fill them from the host's seats.
    virtual void Init(bool won, bool showNewGame, int round) = 0;
    // Clears both rows (destroying the cards shown in them) before the next hand, a rematch or a reload.
    virtual void resetResItems() = 0;
    // Ends with the panel; the table stops calling it once it is gone.
    virtual const Lifetime& panelLifetime() const = 0;
};

}  // namespace gr
