// The next hand of a match (the countdown, the master asking the others, the next deal) and the rematch at
// a private table (the request, the answers counted on the master, the start).
#include "session/photon_manager.h"

namespace gr {

namespace {
constexpr double kSlack = 1e-4;
}

void PhotonManager::startNewGameNotice() {
    countdownStep();
}

void PhotonManager::countdownStep() {
    if (mNewGameTimer > 0) {
        ctx_.scheduler.invoke(lifetime_, "startNewGameNotice", 1.0 - kSlack, [this] { countdownStep(); });
        newGameEvent_.raise(mNewGameTimer);
        --mNewGameTimer;
        return;
    }
    ctx_.scheduler.cancelInvoke(lifetime_, "startNewGameNotice");
    if (mIsPlayingWithAi && !mIsConnected) {
        mGameComp.onRematchRequested();
        mGameComp.resetForNewRound();
        mGameComp.showGamePlayScreen();
        mIsWaitingforNewMatch = false;
        mTimer = 15;
        mNewGameTimer = settings_.NEW_MATCH_INTERVAL;
        ctx_.GameConsts.PLAY_MODE = PlayMode::Online;
        mGameComp.updateProfiles();
        mGameComp.onDeal(true);
        mGameComp.resetResultScreen();
        return;
    }
    mIsWaitingforNewMatch = true;
    // A new hand's answers are counted from here (a seat made master meanwhile deals this hand, not one
    // it remembers from its own earlier turn as master).
    nextRoundStarted_ = false;
    mGameComp.onRematchRequested();
    ctx_.scheduler.invoke(lifetime_, "startNewMatch", 1.0 - kSlack, [this] { startNewMatch(); });
}

void PhotonManager::stopOwnCountdown() {
    // The master has moved on to the next hand. This screen's own countdown, late after a trip to the
    // background, would otherwise clear the hand that has just been dealt.
    ctx_.scheduler.cancelInvoke(lifetime_, "startNewGameNotice");
    ctx_.scheduler.cancelInvoke(lifetime_, "startNewMatch");
}

void PhotonManager::dealIfNobodyToAsk() {
    // The master waits for another seat's word before the next hand; a seat that left, or whose connection
    // broke, gives none, and a master that left deals none: with nobody left to ask, this seat deals.
    if (!mIsWaitingforNewMatch || nextRoundStarted_ || !link_.inRoom() || !link_.isMasterClient()) return;
    if (ctx_.scheduler.isInvoking(lifetime_, "startNewGameNotice") ||
        ctx_.scheduler.isInvoking(lifetime_, "startNewMatch"))
        return;  // this seat's own countdown deals when it ends
    if (roomSeatCount() <= 1 || othersAllAbsent()) startNewMatch();
}

void PhotonManager::startNewMatch() {
    mGameComp.resetForNewRound();
    mGameComp.showGamePlayScreen();
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::Offline) {
        mNewGameTimer = settings_.NEW_MATCH_INTERVAL;
        mGameComp.updateProfiles();
        mGameComp.onDeal(true);
        mGameComp.resetResultScreen();
        return;
    }
    if (!link_.isMasterClient()) return;
    nextRoundStarted_ = false;
    if (roomSeatCount() > 1) {
        ctx_.GameConsts.NUM_OF_PLAYERS = roomSeatCount();
        rpc("isOpponentActive", {}, Target::Others);
        // Seats the computer plays for absent players answer through the master.
        if (othersAllAbsent()) onOpponentActive();
        return;
    }
    if (const Player* left = mGameComp.seat(GameScene::LEFT)) {
        const int id = left->mID;
        mGameComp.onPlayerDisconnected(id);
    }
    // Alone at the table: the computer's seat is dealt at once.
    onOpponentActive();
}

void PhotonManager::isOpponentActive() {
    stopOwnCountdown();
    mIsWaitingforNewMatch = true;
    mGameComp.resetForNewRound();
    mGameComp.showGamePlayScreen();
    rpc("onOpponentActive", {}, Target::Master);
}

void PhotonManager::onOpponentActive() {
    // The next hand is dealt once, on the first answer: a later answer of a three-seat table would deal
    // a second time over the first.
    if (nextRoundStarted_) return;
    nextRoundStarted_ = true;
    ctx_.scheduler.invoke(lifetime_, "onStartNextRound", 1.0 - kSlack, [this] { onStartNextRound(); });
}

void PhotonManager::onStartNextRound() {
    // A seat that handed the role on while its deal was a second away deals nothing: the new master does.
    if (link_.inRoom() && !link_.isMasterClient()) return;
    mDealAck = mCardCreatedAck = 0;
    mIsWaitingForDealACK = mIsWaitingforNewMatch = mIsWaitingForACK = mIsPlayAgainSentToAll =
        mIsRematchRequested = false;
    mPausedIDs.clear();
    mIsConnected = true;
    mNewGameTimer = settings_.NEW_MATCH_INTERVAL;
    rpc("setDeckForNextRound", {mGameComp.getShuffledDeck()}, Target::All);
    mGameComp.resetResultScreen();
}

void PhotonManager::onNewMatch() {
    mGameComp.onNewGame();
}

void PhotonManager::onRematch(const std::string& playerName) {
    mIsRematchRequested = true;
    mGameComp.resetForReMatch();
    mGameComp.mIsGameOver = false;
    if (roomSeatCount() <= 1) {
        mGameComp.onAllFriendsDeclinedChallenge();
        return;
    }
    mGameComp.onRematchRequested();
    rpc("onRequestOthersForRematch", {link_.localActorNumber(), playerName}, Target::Master);
    mGameComp.showGamePlayScreen();
}

void PhotonManager::onRequestOthersForRematch(int fromPlayerId, const std::string& playerName) {
    if (mIsPlayAgainSentToAll) return;
    rpc("onAcceptRematchReq", {}, Target::Master);
    mIsPlayAgainSentToAll = true;
    for (const RoomSeat& s : link_.seats())
        if (s.actorNumber != fromPlayerId) rpc("onPlayAgain", {fromPlayerId, playerName}, Target::Seat, s.actorNumber);
}

void PhotonManager::acceptRematchReq() {
    mIsRematchRequested = true;
    if (roomSeatCount() <= 1) {
        mGameComp.onAllFriendsDeclinedChallenge();
        return;
    }
    mGameComp.mIsGameOver = false;
    mGameComp.onRematchRequested();
    rpc("onAcceptRematchReq", {}, Target::Master);
}

void PhotonManager::declineRematchReq(const std::string& /*playerName*/, int /*toPlayerID*/) {
    rpc("onDeclineRematchReq", {}, Target::Others);
    mGameComp.showProgressOverlay(text(LKeys::PLEASEWAIT));
    // The decline leaves before the connection closes.
    ctx_.scheduler.invoke(lifetime_, "quitAfterDecline", 1.5 - kSlack, [this] {
        disconnectFormPhoton();
        link_.flush();
        mGameComp.quitToMainMenu();
    });
}

void PhotonManager::onAcceptRematchReq() {
    ++mRematchReqAccCount;
    rpc("updateAccDecCount", {mRematchReqAccCount, mRematchReqDecCount}, Target::Others);
    ctx_.scheduler.invokeDelayed(lifetime_, 2.0 - kSlack, [this] { tryStartingReMatch(); });
    mGameComp.TriggerPlayGameAchievements();
}

void PhotonManager::onDeclineRematchReq() {
    mIsRematchRequested = true;
    mGameComp.mIsGameOver = true;
}

void PhotonManager::tryStartingReMatch() {
    log("tryStartingReMatch: acc: " + std::to_string(mRematchReqAccCount) +
        " dec: " + std::to_string(mRematchReqDecCount) + " Paused: " + std::to_string(mPausedIDs.size()));
    // The master decides: a copy of the counts elsewhere would start a local game on that seat.
    if (!mPausedIDs.empty() || (link_.inRoom() && !link_.isMasterClient())) return;
    GameConsts& consts = ctx_.GameConsts;
    const int seats = roomSeatCount();
    const int table = mGameComp.numSeats();
    bool start = false;
    if (table == 2 && mRematchReqAccCount >= 2) {
        consts.NUM_OF_PLAYERS = 2;
        start = true;
    } else if (table == 3 && mRematchReqAccCount == 3) {
        consts.NUM_OF_PLAYERS = seats;
        start = true;
    } else if (table == 3 && mRematchReqAccCount == 2 && seats == 2) {
        consts.NUM_OF_PLAYERS = 2;
        start = true;
    }
    if (!start) return;
    consts.PVT_TABLE_MODE = PvtTableMode::Join;
    mGameComp.mIsGameOver = false;
    rpc("updateRoomPlayers", {consts.NUM_OF_PLAYERS}, Target::Others);
    onWaitTimeOut();
}

}  // namespace gr
