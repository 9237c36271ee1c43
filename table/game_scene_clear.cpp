// Clearing the table: between rounds (every card object and picture of the hand destroyed, the round's
// pending work cancelled), between matches, and before the result screen.
#include <set>

#include "table/game_scene.h"

namespace gr {

void GameScene::destroyCards(const CardList& cards) {
    for (Card* card : cards) destroyCard(card);
}

void GameScene::destroyCard(Card* card) {
    if (!card) return;
    if (mDraggingCard == card) mDraggingCard = nullptr;
    std::erase(arriving_, card);
    mCardsDeck.destroyCard(card);
}

void GameScene::resetForNewRound() {
    ++handSerial_;
    // Work of the hand being cleared must not reach the next one.
    for (const char* name :
         {"invokeDeal", "broadcastDealComplete", "invokeSetTurn", "onTurnOver", "invokeDiscardOnKnock",
          "invokeGameover", "showResultScreen", "delayedUpdateKncokSum", "reAlignPlayerCards",
          "handleDraggingCard", "invokePostKnock"})
        cancelLater(name);
    // The panel shows these hands' cards; it lets go of them before they are destroyed.
    resetResultScreen();
    for (int i = 0; i < numSeats(); ++i) {
        Player& p = *mPlayers[static_cast<size_t>(i)];
        std::set<Card*> cards(p.mCards.begin(), p.mCards.end());
        for (Meld& meld : p.mMelds) {
            cards.insert(meld.mCards.begin(), meld.mCards.end());
            meld.clear();
        }
        cards.insert(p.mDeadWoodList.begin(), p.mDeadWoodList.end());
        for (Card* card : cards) destroyCard(card);
        Profile& widget = profile(i);
        widget.hidePlayerStatus();
        widget.stopWinAnim();
        widget.hidePassState();
        p.setDefaluts(false);
        p.mMelds.clear();
        p.mSelectedCards.clear();
        p.mGroupedCards.clear();
        p.mLastAddedCard = nullptr;
        widget.showBetAmount(false);
    }
    mPlayerIndex = -1;
    mPassCount = -1;
    destroyCards(mDiscardPile);
    mDiscardPile.clear();
    // Anything still made (a card in flight) goes too: every card of the old pack is gone.
    mCardsDeck.clearCards();
    arriving_.clear();
    mDraggingCard = nullptr;
    view_.mEmptyCard->setActive(false);
    isDragHandled = false;
    mWasPaused = false;
    mDealing = false;
    mIsMyTurn = false;
    roundOver_ = false;
    turnsStarted_ = false;
    view_.mDeckStack->setActive(true);
    TableView::setText(view_.mCounterText, "0");
    TableView::setText(view_.mKnockSumCounterText, "0");
    // The result screen hid it; every hand shows it again.
    view_.mOppntDeadWoodSumObj->setActive(true);
    hideTurnIndicators();
    view_.mSpreadHereText->setActive(true);
    view_.mKnockButton->setActive(false);
    view_.mPassButton->setActive(false);
    showDeckGlowAnimation(false);
    showDiscardPileGlowAnimation(false);
    mCardsDeck.destroyDeck();
    mCardsDeck.createDeck();
}

void GameScene::resetForReMatch() {
    hud_.updateRound(1);
    hud_.updatePoints(0, 0);
    for (auto& p : mPlayers) p->setDefaluts(true);
    mRound = 0;
    isDragHandled = false;
    mStakeTaken = false;
    mIsGameOver = false;
    resetResultScreen();
}

void GameScene::resetResultScreen() {
    if (resultPanel_ && resultPanelWatch_.alive()) resultPanel_->resetResItems();
}

void GameScene::hideTurnIndicators() {
    for (int i = 0; i < kMaxSeats; ++i) profile(i).showTurnIndicator(false);
}

void GameScene::hideGameSceneElements() {
    for (int i = 0; i < numSeats(); ++i) {
        Profile& widget = profile(i);
        widget.hidePlayerStatus();
        widget.stopWinAnim();
        widget.hidePassState();
        widget.show(false);
        // Melds laid out on the table; the hand's own melds move into the result rows instead.
        for (const Meld& meld : mPlayers[static_cast<size_t>(i)]->mSpreads)
            for (Card* card : meld.mCards)
                if (Node* n = gr::cardNode(*card)) n->setActive(false);
    }
    for (Card* card : mDiscardPile)
        if (Node* n = gr::cardNode(*card)) n->setActive(false);
    TableView::setText(view_.mCounterText, "52");
    showProgressOverlay("Loading...");
    view_.mOppntDeadWoodSumObj->setActive(false);
}

}  // namespace gr
