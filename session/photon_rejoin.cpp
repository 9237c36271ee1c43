// Rejoin after a broken connection. This seat: when its connection breaks mid-match it connects again and
// takes its kept seat back within the survival time, holds every game message until the master's table
// state arrives, and plays on from it; a seat the room no longer keeps (too late) ends as a lost
// connection always did. The master: a seat whose connection broke is played by the computer meanwhile;
// when it is back, the master sends it the table at the start of the next turn (after the computer's turn
// for it has ended, when no move is on its way) and hands the seat back on every screen.
#include "session/photon_manager.h"
#include "session/table_state.h"

namespace gr {

namespace {
constexpr double kSurvivalSeconds = 60;
// Tries to come back a little past the survival time: the server's clock decides, and says so.
constexpr double kRejoinWindow = kSurvivalSeconds + 5;
constexpr double kRejoinRetry = 1.0;
// A seat back in the room waits this long for the master's table (it comes at the next turn's start).
constexpr double kStateWait = 75;
}  // namespace

void PhotonManager::subscribeToRejoin() {
    link_.onRejoinedRoom.subscribe(lifetime_, [this] { onRejoined(); });
    link_.onRejoinFailed.subscribe(lifetime_, [this](const RoomError& e) {
        log("PhotonManager: the seat was not kept: " + e.message);
        giveUpRejoin();
    });
    link_.onSeatAway.subscribe(lifetime_, [this](int actor) { onSeatAway(actor); });
    link_.onSeatReturned.subscribe(lifetime_, [this](int actor) { onSeatReturned(actor); });
    link_.setKeepSeat(true);
}

bool PhotonManager::tryRejoinAfter(RoomDisconnectCause cause) {
    if (rejoining_) return true;
    // Between hands (the result panel) counts too: the seat's stake and scores are at the table.
    const bool matchOn = mIsConnected && mNumOfActivePlayers >= 2 && !mIsPlayingWithAi && !mGameComp.mIsGameOver;
    if (cause != RoomDisconnectCause::ConnectionLost || !matchOn || !link_.canRejoin()) return false;
    log("PhotonManager: the connection broke mid-match; taking the seat back");
    rejoining_ = true;
    rejoinDeadline_ = ctx_.scheduler.now() + kRejoinWindow;
    ctx_.scheduler.invoke(lifetime_, "rejoinStep", kRejoinRetry, [this] { rejoinStep(); });
    return true;
}

void PhotonManager::rejoinStep() {
    if (!rejoining_) return;
    if (ctx_.scheduler.now() > rejoinDeadline_) {
        giveUpRejoin();
        return;
    }
    if (link_.state() != RoomClientState::Disconnected) return;
    if (!link_.rejoinRoom()) {
        giveUpRejoin();
        return;
    }
}

void PhotonManager::giveUpRejoin() {
    const bool was = rejoining_ || awaitingState_;
    rejoining_ = awaitingState_ = false;
    ctx_.scheduler.cancelInvoke(lifetime_, "rejoinStep");
    ctx_.scheduler.cancelInvoke(lifetime_, "stateWait");
    mIsConnected = false;
    if (linkConnected()) link_.disconnect();
    if (was) mGameComp.onConnectionLost();
}

void PhotonManager::onRejoined() {
    rejoining_ = false;
    awaitingState_ = true;
    ctx_.scheduler.cancelInvoke(lifetime_, "rejoinStep");
    log("PhotonManager: back in the seat; waiting for the table");
    // A master that never sends the table (its match ended meanwhile) leaves this seat as a lost one.
    ctx_.scheduler.invoke(lifetime_, "stateWait", kStateWait, [this] {
        if (awaitingState_) giveUpRejoin();
    });
}

bool PhotonManager::holdWhileRejoining(const RemoteCall& call) const {
    if (!awaitingState_) return false;
    return call.method != kTableStateMethod && call.method != "onPublishChatMessage";
}

void PhotonManager::onSeatAway(int actor) {
    Player* p = mGameComp.seatById(actor);
    if (!p || mNumOfActivePlayers < 2 || mIsPlayingWithAi || mGameComp.mIsGameOver) return;
    returnedSeats_.erase(actor);
    showAbsentSeatsHand(actor);
    // Every screen plays the seat as a computer seat now: its moves come from the master.
    mGameComp.onTimeoutByOtherPlayer(actor);
    if (!link_.isMasterClient()) return;
    if (mIsWaitingforNewMatch) {
        dealIfNobodyToAsk();
        return;
    }
    armAckWatchdog();
    if (mIsWaitingForDealACK) {
        // The absent seat's word counts as given, and so does this seat's if it went to the old master.
        dealACK(actor);
        if (ownDealAcked_) dealACK(link_.localActorNumber());
        return;
    }
    const Player* current = mGameComp.seat(mGameComp.currentPosition());
    if (current && current->mID == actor && mGameComp.phase() != TablePhase::RoundOver) {
        if (current->mIsCardTaken)
            mGameComp.startPlayAIToDiscardCard();
        else
            mGameComp.startPlayAI();
    }
    invokeTurnOver();
}

void PhotonManager::showAbsentSeatsHand(int actor) {
    // The round's end was announced and this seat's hand never came (it left, or its connection broke with
    // the hand on its way): its cards are on this screen too, so the round is shown from them.
    if (!roundEndAnnounced_ || mGameComp.phase() == TablePhase::RoundOver) return;
    Player* p = mGameComp.seatById(actor);
    if (!p || p->mSeatID == GameScene::YOU || !meldsReceived_.insert(actor).second) return;
    p->updateMelds(true);
    const bool gin = p->mDeadWoodList.empty();
    log("PhotonManager: seat " + std::to_string(actor) + " is gone before showing its hand; shown from this table");
    mGameComp.onGameOver(p->getMeldstr(), gin, gin && p->mCards.size() == 11);
}

void PhotonManager::countAbsentDealAcks() {
    if (!link_.isMasterClient() || !mIsConnected) return;
    for (int i = 0; i < mGameComp.numSeats(); ++i) {
        const Player* p = mGameComp.seat(i);
        if (p->mSeatID != GameScene::YOU && !p->mIsConnected && link_.seat(p->mID)) dealACK(p->mID);
    }
}

bool PhotonManager::othersAllAbsent() const {
    bool any = false;
    for (int i = 0; i < mGameComp.numSeats(); ++i) {
        const Player* p = mGameComp.seat(i);
        if (p->mSeatID == GameScene::YOU || !link_.seat(p->mID)) continue;
        if (p->mIsConnected && !returnedSeats_.count(p->mID)) return false;
        any = true;
    }
    return any;
}

void PhotonManager::onSeatReturned(int actor) {
    if (!mGameComp.seatById(actor)) return;
    if (link_.isMasterClient()) returnedSeats_.insert(actor);
}

void PhotonManager::handBackReturnedSeats() {
    for (int actor : returnedSeats_) {
        if (!link_.seat(actor)) continue;
        rpc(kTableStateMethod, tableStateArgs(captureTableState(mGameComp, actor)), Target::Seat, actor);
        rpc(kSeatHandedBackMethod, {actor}, Target::All);
    }
    returnedSeats_.clear();
}

void PhotonManager::onTableState(int sender, const RemoteCall& call) {
    std::string why;
    auto state = readTableState(call, why);
    if (!state) {
        drop(sender, call, why);
        return;
    }
    if (state->forActor != link_.localActorNumber()) {
        drop(sender, call, "a table state for another seat");
        return;
    }
    if (!awaitingState_) return;  // this seat never lost the table
    if (!applyTableState(mGameComp, *state)) {
        drop(sender, call, "the table state names seats this table does not have");
        return;
    }
    awaitingState_ = false;
    ctx_.scheduler.cancelInvoke(lifetime_, "stateWait");
    mIsConnected = true;
    mIsDealing = mIsWaitingForDealACK = mIsWaitingForACK = false;
    roundEndAnnounced_ = false;
    meldsReceived_.clear();
    mNewGameTimer = settings_.NEW_MATCH_INTERVAL;
    ctx_.scheduler.cancelInvoke(lifetime_, "startNewGameNotice");
    mGameComp.hideOverlay();
    log("PhotonManager: the table is restored from the master's state");
}

void PhotonManager::onSeatHandedBack(int actor) {
    Player* p = mGameComp.seatById(actor);
    if (!p) return;
    p->mIsActive = true;
    p->mIsConnected = true;
    p->mIsAI = false;
    mGameComp.profile(p->mSeatID).hidePlayerStatus();
}

}  // namespace gr
