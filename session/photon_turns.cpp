// Turn authority on the master: deal and turn-over acknowledgements, the round opener by round parity, the
// walk to the next seat, time-out rulings, the running timer for a seat back from the background, and the
// pause reports with the master hand-over. The wait for acknowledgements is bounded: a seat silent past
// its turn time is ruled timed out, so one silent seat cannot hold the table for good.
#include <algorithm>

#include "session/photon_manager.h"

namespace gr {

namespace {
constexpr double kSlack = 1e-4;
}

void PhotonManager::onDealComplete() {
    ownDealAcked_ = true;
    if (!link_.inRoom()) {
        dealACK(link_.localActorNumber());
        return;
    }
    rpc("dealACK", {protocol::Seat{link_.localActorNumber()}}, Target::Master);
}

void PhotonManager::dealACK(int sender) {
    if (!dealAckFrom_.insert(sender).second) return;
    ++mDealAck;
    if (!mIsConnected) {
        setTurn();
        return;
    }
    mGameComp.hideOverlay();
    if (mDealAck + numOfFakePlayers >= mNumOfActivePlayers) {
        mIsWaitingForACK = false;
        setTurn();
    }
}

void PhotonManager::setTurn() {
    mTurnOverAck = 0;
    turnAckFrom_.clear();
    mIsWaitingForACK = mIsWaitingForDealACK = mIsDealing = false;
    ctx_.scheduler.cancelInvoke(lifetime_, "ackWatchdog");
    const bool connected = link_.inRoom() && mIsConnected;
    if (mGameComp.currentPosition() == -1 || !mGameComp.seat(mGameComp.currentPosition())) {
        if (!connected) {
            mGameComp.mPlayerIndex = 0;
            mGameComp.setTurn(1);
            return;
        }
        const Player* a = mGameComp.seat(GameScene::YOU);
        const Player* b = mGameComp.seat(GameScene::LEFT);
        if (!a || !b) return;
        const int low = std::min(a->mID, b->mID), high = std::max(a->mID, b->mID);
        nextPlayer = mGameComp.mRound % 2 == 1 ? low : high;
        ctx_.scheduler.invoke(lifetime_, "setNextPlayerTurn", 0.5 - kSlack, [this] {
            if (!link_.isMasterClient()) return;
            handBackReturnedSeats();
            rpc("setNextPlayerTurn", {nextPlayer}, Target::All);
        });
        return;
    }
    const Player* current = mGameComp.seat(mGameComp.currentPosition());
    const int next = getNextPlayer(current->mID);
    if (next < 0) {
        mGameComp.onAllFriendsDeclinedChallenge();
        return;
    }
    if (connected) {
        handBackReturnedSeats();
        rpc("setNextPlayerTurn", {next}, Target::All);
    } else
        setNextPlayerTurn(next);
}

int PhotonManager::getPlayersMaxID() const {
    const int n = mGameComp.numSeats();
    if (n != 2 && n != 3) return -1;
    int best = -1;
    for (int i = 0; i < n; ++i) best = std::max(best, mGameComp.seat(i)->mID);
    return best;
}

int PhotonManager::getNextPlayer(int id) const {
    const int maxID = getPlayersMaxID();
    if (maxID < 1) return -1;
    int candidate = id;
    for (int step = 0; step < maxID; ++step) {
        candidate = candidate + 1 > maxID ? 1 : candidate + 1;
        if (mGameComp.seatById(candidate)) return candidate;
    }
    return -1;
}

void PhotonManager::setNextPlayerTurn(int playerID) {
    mTurnOverAck = 0;
    turnAckFrom_.clear();
    mIsDealing = false;
    mGameComp.setTurn(playerID);
    armAckWatchdog();
}

void PhotonManager::ackTurnOver() {
    if (!link_.inRoom()) {
        onAckTurnOver(link_.localActorNumber());
        return;
    }
    rpc("onAckTurnOver", {link_.localActorNumber()}, Target::All);
}

void PhotonManager::onAckTurnOver(int sender) {
    mIsWaitingForACK = true;
    // Each seat's acknowledgement counts once.
    if (turnAckFrom_.insert(sender).second) ++mTurnOverAck;
    if (!link_.isMasterClient() && link_.inRoom()) return;
    ctx_.scheduler.invokeDelayed(lifetime_, 0.2 - kSlack, [this] { invokeTurnOver(); });
}

int PhotonManager::turnOverCount() const {
    // A seat that acknowledged and is inactive as well (it paused, left or timed out after its word)
    // counts once, not twice: a double count would give the turn before a screen has finished the last.
    int count = mTurnOverAck;
    for (int i = 0; i < mGameComp.numSeats(); ++i) {
        const Player* p = mGameComp.seat(i);
        if ((!p->mIsActive || !p->mIsConnected) && !turnAckFrom_.count(p->mID)) ++count;
    }
    return count;
}

void PhotonManager::invokeTurnOver() {
    if (!mIsWaitingForACK) return;
    // A seat that handed the master role on (it went to the background) no longer gives the turn; the
    // new master does.
    if (link_.inRoom() && !link_.isMasterClient()) return;
    if (turnOverCount() >= ctx_.GameConsts.NUM_OF_PLAYERS) setTurn();
}

int PhotonManager::getNumOfInActivePlayers() const {
    int count = 0;
    for (int i = 0; i < mGameComp.numSeats(); ++i) {
        const Player* p = mGameComp.seat(i);
        if (!p->mIsActive || !p->mIsConnected) ++count;
    }
    return count;
}

void PhotonManager::takeOverAsMaster() {
    // The role came to this seat mid-match (the master went to the background or left). The last turn's
    // acknowledgements reached every seat, so the turn is given here when they are all in, and the bounded
    // wait rules any seat that stays silent.
    if (!mIsConnected || !link_.inRoom() || mGameComp.mIsGameOver) return;
    if (mIsWaitingforNewMatch) {
        // The old master may have asked and been answered, and not dealt: this seat asks again, unless
        // its own countdown is still to end (which asks then).
        if (nextRoundStarted_ || ctx_.scheduler.isInvoking(lifetime_, "startNewGameNotice") ||
            ctx_.scheduler.isInvoking(lifetime_, "startNewMatch"))
            return;
        startNewMatch();
        return;
    }
    const TablePhase phase = mGameComp.phase();
    if (ownDealAcked_ && mGameComp.currentPosition() == -1 && phase != TablePhase::Cleared &&
        phase != TablePhase::RoundOver) {
        // This seat's deal is done and the hand's first turn never came: the old master had it a moment
        // away, or was still counting the others' acknowledgements, which went to it.
        setTurn();
        return;
    }
    if (mIsWaitingForDealACK || mIsWaitingForACK) armAckWatchdog();
    if (mIsWaitingForACK) ctx_.scheduler.invokeDelayed(lifetime_, 0.2 - kSlack, [this] { invokeTurnOver(); });
}

double PhotonManager::ackWaitLimit() const {
    if (settings_.ackWaitLimit) return *settings_.ackWaitLimit;
    return mGameComp.numSeats() > 0 ? mGameComp.timer(GameScene::YOU).time : Timer::kDefaultTurnTime;
}

void PhotonManager::armAckWatchdog() {
    if (!link_.isMasterClient() || !mIsConnected) return;
    ctx_.scheduler.cancelInvoke(lifetime_, "ackWatchdog");
    // The deal and each turn get the turn time plus the slowest screen's animations.
    ctx_.scheduler.invoke(lifetime_, "ackWatchdog", ackWaitLimit() + 10.0, [this] { onAckWatchdog(); });
}

void PhotonManager::onAckWatchdog() {
    if (!link_.isMasterClient() || !mIsConnected || !link_.inRoom()) return;
    // The deal wait holds from the deck until the first turn (the deal's own flag stays up as long), so a
    // seat whose deal never finished on its screen is ruled like a silent turn.
    const bool dealWait = mIsWaitingForDealACK;
    const bool turnWait = mIsWaitingForACK;
    if (!dealWait && !turnWait) return;
    const std::set<int>& heard = dealWait ? dealAckFrom_ : turnAckFrom_;
    const int self = link_.localActorNumber();
    std::vector<int> silent;
    for (int i = 0; i < mGameComp.numSeats(); ++i) {
        const Player* p = mGameComp.seat(i);
        if (p->mID == self || !p->mIsActive || !p->mIsConnected) continue;
        if (!heard.count(p->mID)) silent.push_back(p->mID);
    }
    for (int id : silent) {
        ++silentSeatsRuled_;
        ctx_.Game.Log("PhotonManager: seat " + std::to_string(id) +
                          " did not acknowledge within its turn time; ruled timed out",
                      LogType::Warning);
        onTimeOut(id);
    }
    if (dealWait) {
        // The first turn comes now whoever was silent: the acknowledgements may have gone to a master that
        // has since handed the role on, or come from no seat at all (a seat in the background).
        setTurn();
    } else {
        invokeTurnOver();
    }
}

void PhotonManager::onTimeOut(int playerID) {
    if (!linkConnected() || !link_.isMasterClient()) return;
    if (mIsPlayingWithAi)
        stopTimer(playerID);
    else
        rpc("stopTimer", {playerID}, Target::Others);
    mGameComp.onTimeoutByOtherPlayer(playerID);
    if (!mIsPlayingWithAi) rpc("onTimeOutForYou", {}, Target::Seat, playerID);
    // The seat whose turn it is now belongs to the computer on this screen.
    const Player* current = mGameComp.seat(mGameComp.currentPosition());
    if (current && current->mID == playerID && mGameComp.phase() != TablePhase::RoundOver) {
        if (current->mIsCardTaken)
            mGameComp.startPlayAIToDiscardCard();
        else
            mGameComp.startPlayAI();
    }
}

void PhotonManager::stopTimer(int playerID) {
    mGameComp.mIsTimeout = true;
    Player* p = mGameComp.seatById(playerID);
    if (!p) return;
    mGameComp.timer(p->mSeatID).stopTimer();
    mGameComp.profile(p->mSeatID).updatePlayerStatus("Time Out");
    p->mIsActive = false;
    p->mIsConnected = false;
}

void PhotonManager::askRemTimeFromMaster(int playerID) {
    rpc("getRemainingTime", {playerID}, Target::Master);
}

void PhotonManager::getRemainingTime(int playerID) {
    const Player* current = mGameComp.seat(mGameComp.currentPosition());
    const Player* asker = mGameComp.seatById(playerID);
    if (!current || !asker) return;
    rpc("onRecvRemaininTime",
        {static_cast<float>(mGameComp.mTimerShared.waitTime), current->mID, asker->mTimeOutCount}, Target::Seat,
        playerID);
}

void PhotonManager::onRecvRemaininTime(float time, int curPlayerId, int timeOutCount) {
    Player* p = mGameComp.seatById(curPlayerId);
    if (!p) return;
    p->mTimeOutCount = timeOutCount;
    mGameComp.mPlayerIndex = p->mSeatID;
    mGameComp.mIsMyTurn = p->mSeatID == GameScene::YOU;
    mGameComp.startTimer(p->mSeatID, time);
}

void PhotonManager::onPlayerPause(int playerID, bool isPaused) {
    if (!mIsConnected) return;
    rpc("onOtherPlayerPaused", {playerID, isPaused}, Target::Others);
    if (isPaused && link_.isMasterClient() && roomSeatCount() > 1) {
        // The role moves before this seat sleeps, so the others keep a master.
        const auto seats = link_.seats();
        const int self = link_.localActorNumber();
        int next = -1, lowest = -1;
        for (const RoomSeat& s : seats) {
            if (s.actorNumber == self) continue;
            if (lowest < 0 || s.actorNumber < lowest) lowest = s.actorNumber;
            if (s.actorNumber > self && (next < 0 || s.actorNumber < next)) next = s.actorNumber;
        }
        if (next < 0) next = lowest;
        if (next > 0) link_.setMasterClient(next);
        link_.flush();
    }
}

void PhotonManager::onOtherPlayerPaused(int playerID, bool isPaused) {
    Player* p = mGameComp.seatById(playerID);
    if (p) p->mIsActive = !isPaused;
    if (isPaused) {
        if (std::find(mPausedIDs.begin(), mPausedIDs.end(), playerID) == mPausedIDs.end())
            mPausedIDs.push_back(playerID);
        return;
    }
    std::erase(mPausedIDs, playerID);
    if (mIsRematchRequested) tryStartingReMatch();
}

}  // namespace gr
