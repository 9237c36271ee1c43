// The knock (the local seat's and another seat's), the knock button label, and the end of a hand: offline
// and online evaluation, the dead hand, the gin animations and the opening of the result panel; plus the
// scoring calls the panel makes on the table.
#include "table/game_scene.h"

namespace gr {

namespace {
// Borrowed pointers in seat order for the scoring functions. The list is built anew for each call
// because mPlayers owns the seats, and it holds only as long as they do.
std::vector<Player*> seatList(const std::vector<std::unique_ptr<Player>>& players) {
    std::vector<Player*> list;
    for (const auto& p : players) list.push_back(p.get());
    return list;
}
}  // namespace

// The label decides whether the button shows: no label hides it. A key name that parseLKeys does
// not know is shown as it stands.
void GameScene::showKnockSum(bool state) {
    if (mPlayers.empty()) return;
    const auto label = knockLabel(local(), state, [this](std::string_view keyName) {
        auto key = parseLKeys(keyName);
        return key ? text(*key) : std::string(keyName);
    });
    if (!label) {
        view_.mKnockButton->setActive(false);
        return;
    }
    TableView::setText(view_.mKnockForText, *label);
    view_.mKnockButton->setActive(true);
}

bool GameScene::isAnyoneKnocked() const {
    const auto seats = seatList(mPlayers);
    return gr::isAnyoneKnocked(seats);
}

void GameScene::playKnockEffects() {
    view_.mKnockAnim->setActive(true);
    later("hideKnockAnim", 1.0, [this] { view_.mKnockAnim->setActive(false); });
}

// The local knock runs in steps: the seat is marked and the timers stop at once, and the knock
// card is thrown 0.6 seconds later. Marking the seat here also makes a second tap return early
// through mIsKnocked.
void GameScene::onKnock() {
    if (!mIsMyTurn || mPlayers.empty()) return;
    Player& me = local();
    // A knock comes after the draw: the knock card is thrown from eleven cards.
    if (!me.mIsCardTaken || me.mIsKnocked || !me.canKnock()) return;
    view_.mKnockButton->setActive(false);
    for (int i = YOU; i <= LEFT; ++i)
        if (Player* p = seat(i)) p->disableDraggable();
    stopTimers();
    ctx_.playSound(AudioClips::Knock, 1);
    noteMove(TableMoveKind::Knock, YOU, nullptr);
    me.setKnocked();
    playKnockEffects();
    mPhotonMgr->resetNewGameTimer();
    if (mPhotonMgr->isConnected()) mPhotonMgr->onKnockByOtherPlayer(me.mID);
    // resetForNewRound cancels this by name, so keep the two names the same; otherwise a knock
    // could throw a card from the next hand.
    later("invokeDiscardOnKnock", 0.6, [this] { invokeDiscardOnKnock(); });
}

void GameScene::invokeDiscardOnKnock() {
    if (mPlayers.empty()) return;
    // Game over is scheduled here only when the knocker has no card to throw; otherwise the
    // discard goes through discardSelected.
    if (!discardCardOnKnock(local())) later("invokeGameover", 0.6, [this] { invokeGameover(); });
}

Card* GameScene::discardCardOnKnock(Player& knocker) {
    Card* card = knocker.getDiscardCardOnKnock();
    if (!card) return nullptr;
    card->mCanDiscard = true;
    // The whole hand is deselected first, so that the knock card is the only selected card in it
    // when discardSelected runs.
    for (Card* c : knocker.mCards) c->mSelected = false;
    card->mSelected = true;
    discardSelected();
    return card;
}

// A connected table hands the end of the hand to its session; a local one scores it right here.
void GameScene::invokeGameover() {
    if (mPhotonMgr->isConnected())
        mPhotonMgr->notifyGameOver();
    else
        onOfflineGameOver();
}

// Another seat's knock. The seat is marked at once, but if the local player is holding a card,
// that drag is dealt with first and the sound and animation wait 1.5 seconds.
void GameScene::onKnockByPlayer(int playerID) {
    Player* p = seatById(playerID);
    if (!p) return;
    p->setKnocked();
    noteMove(TableMoveKind::Knock, p->mSeatID, nullptr);
    if (!mDraggingCard) {
        invokePostKnock();
        return;
    }
    handleDraggingCard();
    later("invokePostKnock", 1.5, [this] { invokePostKnock(); });
}

void GameScene::invokePostKnock() {
    playKnockEffects();
    ctx_.playSound(AudioClips::Knock, 1);
}

// Shared last step of both evaluations. A dead hand adds a toast and then continues down the same
// path, so the result screen opens after 2 seconds either way.
void GameScene::endHand(const HandEnd& end) {
    if (end.deadHand) {
        dialogs_.showToast(deadHandToastText([this](std::string_view keyName) {
                               auto key = parseLKeys(keyName);
                               return key ? text(*key) : std::string(keyName);
                           }),
                           2);
        later("handleDraggingCard", 0.5, [this] { handleDraggingCard(); });
    }
    handleDraggingCard();
    // The knocker may be null, and its seat is checked because it indexes the profile widgets.
    if (end.knocker && hasSeat(end.knocker->mSeatID)) {
        if (end.anim == HandEndAnim::BigGin) profile(end.knocker->mSeatID).showBigGinAnim();
        if (end.anim == HandEndAnim::Gin) profile(end.knocker->mSeatID).showGinAnim();
    }
    later("showResultScreen", 2.0, [this] { showResultScreen(); });
}

void GameScene::onOfflineGameOver() {
    // roundOver_ lets a hand end only once: a repeated call would play the animations and schedule
    // the results again. resetForNewRound clears it.
    if (roundOver_ || mPlayers.empty()) return;
    roundOver_ = true;
    stopTimers();
    mIsMyTurn = false;
    showDeckGlowAnimation(false);
    showDiscardPileGlowAnimation(false);
    mPhotonMgr->setGameRunning(false);
    hideTurnIndicators();
    const auto seats = seatList(mPlayers);
    endHand(endHandOffline(seats, mCardsDeck.isEmpty(), brain(LEFT).exactMelds()));
}

void GameScene::onGameCompleted() {
    if (mPlayers.empty()) return;
    handleDraggingCard();
    Player& me = local();
    const std::string meld = me.getMeldstr();
    const bool gin = me.mDeadWoodList.empty();
    // Big gin is a hand without deadwood that still holds all eleven cards; ten cards without
    // deadwood are plain gin.
    const bool bigGin = gin && me.mCards.size() == 11;
    if (mPhotonMgr->isConnected()) mPhotonMgr->shareCardsOnGameOver(meld, gin, bigGin);
}

// The online counterpart of onOfflineGameOver, behind the same roundOver_ guard. The evaluation
// also gets the card text and the gin flag passed in.
void GameScene::onGameOver(const std::string& playerCards, bool isOppntGin, bool /*isOppntBigGin*/) {
    if (roundOver_ || mPlayers.empty()) return;
    roundOver_ = true;
    stopTimers();
    mIsMyTurn = false;
    showDeckGlowAnimation(false);
    showDiscardPileGlowAnimation(false);
    mPhotonMgr->setGameRunning(false);
    hideTurnIndicators();
    const auto seats = seatList(mPlayers);
    endHand(endHandOnline(seats, mCardsDeck.isEmpty(), playerCards, isOppntGin));
}

void GameScene::showResultScreen() {
    hideGameSceneElements();
    std::vector<Player*> order = seatList(mPlayers);
    // With three seats the local one goes in the middle: seats 0, 1, 2 become 1, 0, 2. Two seats
    // keep their order.
    if (order.size() == 3) order = {order[1], order[0], order[2]};
    // resultSeats() reads this list, so it must be set before the panel's Init runs.
    ctx_.GameManager.mPlayers = order;
    ctx_.GameManager.mGameComp = this;
    hud_.hideChatWindow();
    LifetimeWatch watch = lifetime_.watch();
    hud_.showScreen(UIScreens::GameOverScreen, [this, watch] {
        // The screen may open after the table is gone, so the watch is checked before any member
        // is touched. The panel has a watch of its own because it can go separately.
        if (!watch.alive()) return;
        if (resultPanel_ && resultPanelWatch_.alive()) resultPanel_->Init(false, false, mRound);
    });
    showProgressOverlay(text(LKeys::PLEASEWAIT));
}

std::optional<LayOffs> GameScene::makeLayOffs(Node* meldTarget) {
    const auto seats = seatList(mPlayers);
    auto result = gr::makeLayOffs(seats);
    // Without a target the lay-offs are still worked out and returned, but the card pictures stay
    // where they are.
    if (result && meldTarget)
        for (Card* card : result->laidOff)
            if (Node* n = gr::cardNode(*card)) n->setParent(*meldTarget, true);
    return result;
}

void GameScene::calculatePoints() {
    const auto seats = seatList(mPlayers);
    gr::calculatePoints(seats);
    // Raised after the scoring, so listeners read totals that already include this hand.
    roundScoredEvent_.raise();
}

bool GameScene::isGameOver() {
    const auto seats = seatList(mPlayers);
    // The answer is also kept in mIsGameOver, which stays set until a later call or
    // resetForReMatch.
    mIsGameOver = gr::isGameOver(seats, ctx_.GameConsts.MATCH_POINT);
    return mIsGameOver;
}

Player* GameScene::getWinner() {
    const auto seats = seatList(mPlayers);
    return gr::getWinner(seats, ctx_.GameConsts.MATCH_POINT);
}

void GameScene::updateWinAchievements() {
    if (PlayerRecordBackend* backend = ctx_.PlayerProfile.backend())
        for (const char* id : {"win1game", "win5games", "win10games", "win20games"})
            backend->IncrementAchievement(id, 1);
    // Each win moves the achievements by one step, while the leaderboards get the new total: after
    // four earlier wins, both are sent 5.
    const int won = ctx_.PlayerProfile.gamesWon() + 1;
    ctx_.PlayerProfile.setGamesWon(won);
    if (backend_) {
        backend_->submitStatistic(std::string(Game::HIGHSCORELEADERBOARD), won);
        backend_->submitStatistic(std::string(Game::WEEKLYLEADERBOARD), won);
    }
}

}  // namespace gr
