/*
 * Counts down to the next deal at an offline table: each step announces the seconds left and books
 * the next step, and when the count is used up the table is told of the rematch and dealt anew
 * about a second later.
 */
#include "app/context.h"
#include "table/game_scene.h"
#include "table/table_session.h"

namespace gr {

void OfflineSession::startNewGameNotice() {
    context_.scheduler.cancelInvoke(lifetime_, "startNewGameNotice");
    countdownStep();
}

void OfflineSession::countdownStep() {
    // With mNewGameTimer at 3 the event carries 3, 2 and 1, and the fourth step asks for the
    // rematch.
    if (mNewGameTimer > 0) {
        context_.scheduler.invoke(lifetime_, "startNewGameNotice", 1.0 - 1e-4, [this] { countdownStep(); });
        newGameEvent_.raise(mNewGameTimer);
        --mNewGameTimer;
        return;
    }
    mIsWaitingforNewMatch = true;
    table_.onRematchRequested();
    context_.scheduler.cancelInvoke(lifetime_, "startNewGameNotice");
    context_.scheduler.invoke(lifetime_, "startNewMatch", 1.0 - 1e-4, [this] { startNewMatch(); });
}

void OfflineSession::startNewMatch() {
    mIsWaitingforNewMatch = false;
    table_.resetForNewRound();
    table_.showGamePlayScreen();
    mNewGameTimer = NEW_MATCH_INTERVAL;
    table_.updateProfiles();
    table_.onDeal(true);
    table_.resetResultScreen();
}

void OfflineSession::onNewMatch() {
    table_.onNewGame();
}

void OfflineSession::disconnectFormPhoton() {
    ++mDisconnects;
}

}  // namespace gr
