// Turn timers, time-outs, the application going to the background and coming back, a lost connection and a
// seat whose player left during the game.
#include "table/game_scene.h"

#include "platform/scene/text_markup.h"

namespace gr {

namespace {
// Runs the turn timers and decides what follows when a player runs out of time, leaves or loses
// the connection. A time-out of the local seat ends in a dialog that disconnects and quits to the
// menu; another seat's is passed to the session after a short wait. A player who disconnects
// becomes a computer seat, which plays on immediately if it was that seat's turn. mWasPaused links
// the background handling to the timers: once set, startTimer asks for the remaining time instead
// of starting a full turn.
constexpr double kSlack = 1e-4;
}

void GameScene::startTimer(int position) {
    // Offline play has no turn clock unless the session reports a room game continued against the
    // computer.
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::Offline && !mPhotonMgr->isPlayingWithAi()) return;
    if (!hasSeat(position)) return;
    if (mWasPaused) {
        mPhotonMgr->askRemTimeFromMaster(local().mID);
        return;
    }
    timer(position).startTimer();
    mIsTimeout = false;
}

void GameScene::startTimer(int position, double time) {
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::Offline || !hasSeat(position)) return;
    timer(position).startTimer();
    // Written after startTimer so that the given remaining time stands, whatever value starting
    // the timer sets.
    timer(position).onlineTimer = time;
    mIsTimeout = false;
}

void GameScene::stopTimerForOthers(int position) {
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::Offline && !mPhotonMgr->isPlayingWithAi()) return;
    for (int i = 0; i < numSeats(); ++i)
        if (i != position) timer(i).stopTimer();
}

void GameScene::stopTimers() {
    for (int i = 0; i < numSeats(); ++i) timer(i).stopTimer();
}

void GameScene::onPlayTimeOut(int position) {
    Player* p = seat(position);
    if (!p) return;
    LifetimeWatch watch = lifetime_.watch();
    auto showLocalTimeout = [this, watch](bool markAgain) {
        dialogs_.showOneButtonDialog(text(LKeys::TIMEOUT), text(LKeys::TIMEOUTMSG), text(LKeys::OK),
                                     [this, watch, markAgain](bool, bool) {
                                         if (!watch.alive()) return;
                                         // The seat could have been marked connected again while
                                         // the dialog was open, as updateJoinedPlayers does, so
                                         // the flag is cleared once more. The seats may also be
                                         // gone by then.
                                         if (markAgain && !mPlayers.empty()) local().mIsConnected = false;
                                         mPhotonMgr->disconnectFormPhoton();
                                         hud_.QuitToMainMenu();
                                     });
    };
    // Against the computer the timer is not stopped here, and another seat's time-out is forwarded
    // without asking for a connection.
    if (mPhotonMgr->isPlayingWithAi()) {
        if (position == YOU) {
            mIsTimeout = true;
            hideTurnIndicators();
            showLocalTimeout(false);
            p->mIsConnected = false;
        } else {
            delayedTimeout(*p);
        }
        return;
    }
    timer(position).stopTimer();
    p->mIsConnected = false;
    if (position == YOU) {
        mIsTimeout = true;
        showLocalTimeout(true);
    } else if (mPhotonMgr->isConnected()) {
        delayedTimeout(*p);
    }
}

void GameScene::delayedTimeout(Player& p) {
    // Passes the id rather than the seat: initPlayers may destroy the Player during the wait, and
    // a reference would then dangle.
    scheduler_.start(lifetime_, delayedTimeoutRoutine(p.mID));
}

Routine GameScene::delayedTimeoutRoutine(int playerID) {
    co_await wait(1.0 - kSlack);
    mPhotonMgr->onTimeOut(playerID);
}

void GameScene::onTimeoutByOtherPlayer(int playerID) {
    if (Player* p = seatById(playerID)) {
        p->mIsActive = false;
        p->mIsConnected = false;
        p->mIsAI = true;
    }
}

void GameScene::onMyTimeout() {
    mIsTimeout = true;
    LifetimeWatch watch = lifetime_.watch();
    dialogs_.showOneButtonDialog(text(LKeys::TIMEOUT), text(LKeys::TIMEOUTMSG), text(LKeys::OK),
                                 [this, watch](bool, bool) {
                                     if (!watch.alive()) return;
                                     mPhotonMgr->disconnectFormPhoton();
                                     hud_.QuitToMainMenu();
                                 });
}

void GameScene::OnApplicationPause(bool isPaused) {
    for (auto& t : mTimers) t->OnApplicationPause(isPaused);
    // Returns after the timers are told but before mWasPaused is set, so a pause in a game against
    // the computer does not make startTimer ask a master for the time.
    if (mPhotonMgr->isPlayingWithAi()) return;
    // Coming back does not clear the mark here, so startTimer and showTooMuchBackgroundTime can
    // still see that there was a pause.
    if (isPaused) mWasPaused = true;
    if (mPhotonMgr->isConnected() && !mPlayers.empty()) mPhotonMgr->onPlayerPause(local().mID, isPaused);
}

void GameScene::showTooMuchBackgroundTime() {
    if (mIsGameOver || !mWasPaused) return;
    LifetimeWatch watch = lifetime_.watch();
    dialogs_.showOneButtonDialog("Time out", "Sorry! You went background for too long!", text(LKeys::OK),
                                 [this, watch](bool, bool) {
                                     if (watch.alive()) hud_.QuitToMainMenu();
                                 });
}

void GameScene::onConnectionLost() {
    LifetimeWatch watch = lifetime_.watch();
    dialogs_.showOneButtonDialog(text(LKeys::NONET), text(LKeys::CHECKCONNECTION), text(LKeys::OK),
                                 [this, watch](bool, bool) {
                                     if (!watch.alive()) return;
                                     mPhotonMgr->disconnectFormPhoton();
                                     hud_.QuitToMainMenu();
                                 });
}

void GameScene::onPlayerDisconnected(int playerID) {
    Player* p = seatById(playerID);
    // An unknown id is ignored, and the local seat is not handed to the computer.
    if (!p || p->mSeatID == YOU) return;
    p->mIsActive = false;
    p->mIsConnected = false;
    p->mIsAI = true;
    mPhotonMgr->setPlayingWithAi(true);
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::PlayWithFriends)
        ctx_.Game.onGameNotificationEvent.raise(escapeMarkup(p->mName) + " left the game. Computer takes over!");
    // Out of turn, marking the seat as a computer player is enough; the computer must act now only
    // if the table is waiting for this seat.
    if (mIsGameOver || roundOver_ || p->mSeatID != mPlayerIndex) return;
    mExtraDelay = 0.5;
    // If the player had already taken a card, the computer only owes the discard; starting a whole
    // turn would draw a second one.
    if (p->mIsCardTaken)
        startPlayAIToDiscardCard();
    else
        startPlayAI();
}

}  // namespace gr
