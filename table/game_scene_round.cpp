// The round: the deal with its pacing, the upcard, the order of turns, the first pick and passes, the end of
// a turn and of a round, the moves received from other seats, and the next round, new game and rematch.
#include <algorithm>

#include "table/game_scene.h"

namespace gr {

namespace {
// Takes a hair off each wait: 0.05 s becomes 0.0499 s, so a clock that lands a rounding error
// short of 0.05 still ends it.
constexpr double kSlack = 1e-4;
WaitSeconds pause(double seconds) {
    return wait(seconds - kSlack);
}
}  // namespace

// Starts a round in one of two ways: a next match resets the seats and deals now, otherwise
// invokeDeal is queued. Both ways raise mRound, whose parity decides who begins in invokeSetTurn.
void GameScene::onDeal(bool isNextMatch) {
    hideOverlay();
    hud_.hideInvitePanel();
    ++mRound;
    if (!isNextMatch) {
        // A second call within the second replaces the waiting deal instead of adding another.
        cancelLater("invokeDeal");
        later("invokeDeal", 1.0, [this] { invokeDeal(); });
        return;
    }
    for (int i = YOU; i <= LEFT && i < numSeats(); ++i) {
        Player& p = *mPlayers[static_cast<size_t>(i)];
        p.mIsKnocked = false;
        p.mIsFirstPick = true;
        p.mCanTakeDiscard = true;
    }
    hud_.updateRound(mRound);
    hud_.updatePoints(seat(YOU) ? seat(YOU)->getTotalPoints() : 0,
                      seat(LEFT) ? seat(LEFT)->getTotalPoints() : 0);
    dealCards(0);
}

void GameScene::invokeDeal() {
    invokeUpdateBetAmount();
}

void GameScene::dealCards(double /*delay*/) {
    scheduler_.start(lifetime_, dealRoutine());
}

// Deals the hand card by card, sorts it and opens the upcard. The serial is kept from the start
// and compared after each wait: if the hand was replaced meanwhile, this routine stops and does
// not deal into the new one.
Routine GameScene::dealRoutine() {
    const int serial = handSerial_;
    co_await pause(paced(0.5));
    if (serial != handSerial_ || mPlayers.empty()) co_return;
    if (mPhotonMgr->isConnected()) mPhotonMgr->setDealing(true);
    // When a deal is already marked as made, no hand cards are given out again and only the upcard
    // is opened.
    if (mDealing) {
        co_await pause(paced(0.2));
        if (serial != handSerial_) co_return;
        openACard();
        co_return;
    }
    mDealing = true;
    noteMove(TableMoveKind::Deal, -1, nullptr);
    // The local player sits at YOU on each screen, so starting there would give a connected table
    // different hands from the same pack. Starting at the master's seat gives one common order.
    int p = YOU;
    if (mPhotonMgr->isConnected() && ctx_.GameConsts.PLAY_MODE != PlayMode::Offline) {
        if (auto master = mPhotonMgr->masterActorNumber())
            if (Player* m = seatById(*master)) p = m->mSeatID;
    }
    const int total = numSeats() * NUM_OF_CARDS;
    for (int i = 0; i < total; ++i) {
        dealCard(p, nullptr);
        // Cards go round one at a time; with two seats the second is followed by the first again.
        p = (p + 1) % numSeats();
        co_await pause(paced(0.05));
        if (serial != handSerial_) co_return;
    }
    co_await pause(paced(1.0));
    if (serial != handSerial_) co_return;
    // The lists are sorted first, since the layout that follows places the cards by their list
    // index.
    sort(YOU);
    if (numSeats() == 3) sort(RIGHT);
    sortAndSwapCardPositions();
    co_await pause(paced(0.2));
    if (serial != handSerial_) co_return;
    openACard();
}

// Reorders the list only. Nodes stay where they are until sortAndSwapCardPositions or another
// layout call.
void GameScene::sort(int position) {
    if (Player* p = seat(position)) sortHand(p->mCards);
}

void GameScene::updateStockCounter() {
    TableView::setText(view_.mCounterText, std::to_string(mCardsDeck.getCount()));
}

// Gives a card to a seat. With null it takes the next one from the stock; a card passed in must
// already have been removed from the stock or pile by the caller. An empty stock leaves the seat
// unchanged.
void GameScene::dealCard(int position, Card* card) {
    if (!hasSeat(position)) return;
    if (!card) {
        card = mCardsDeck.getCard();
        if (!card) return;
        Deck::turnFaceDown(*card);
        if (Node* n = gr::cardNode(*card)) {
            n->setScale({1, 1});
            n->setAsLastSibling();
        }
    }
    updateStockCounter();
    card->mPlayerID = position;
    card->mIsDeckCard = false;
    if (position != YOU) {
        dealToPlayer(position, card, 0.3, false, false);
        return;
    }
    local().addCard(card, YOU);
    // Counted after the card was added, so the target is the last slot: the eleventh card goes to
    // 10 steps of 60 plus 60, x = 660.
    const int n = static_cast<int>(local().mCards.size());
    if (Node* node = gr::cardNode(*card)) {
        node->setParent(holder(), true);
        node->setActive(true);
    }
    // The card is listed before its glide starts, so a layout call in the next 0.3 s can finish
    // the arrival. The search keeps it from being listed twice.
    if (std::find(arriving_.begin(), arriving_.end(), card) == arriving_.end()) arriving_.push_back(card);
    motion_.moveTo(*card, {CARD_DISTANCE * static_cast<float>(n - 1) + 60, 0}, 0.3,
                   [this, card] { onLocalDealArrived(card); });
}

// Taken off the list first, so that settleArrival no longer treats the card as on its way.
void GameScene::onLocalDealArrived(Card* card) {
    std::erase(arriving_, card);
    if (Node* node = gr::cardNode(*card)) {
        card->mCardCurPos = {node->position().x, node->position().y, 0};
    }
    motion_.flip(*card);
    ctx_.playSound(AudioClips::CardDeal, 1);
}

// Gives a card to another seat, face down. onAddNewCardToPlayer calls it directly, without
// dealCard, so ownership, flags and the stock counter are set here too.
void GameScene::dealToPlayer(int position, Card* card, double duration, bool showCard, bool wasPaused) {
    Player* p = seat(position);
    if (!p || !card) return;
    updateStockCounter();
    p->addCard(card, position);
    card->mIsDraggable = false;
    card->mIsPlayerCard = false;
    card->mIsDeckCard = false;
    card->mPlayerID = position;
    Deck::turnFaceDown(*card);
    Node* node = gr::cardNode(*card);
    Vec2 to{0, 0};
    Node* target = position == LEFT ? view_.mLeftPlayerTarget : view_.mRightPlayerTarget;
    if (node) {
        node->setParent(*target, true);
        node->setActive(true);
    }
    if (position == LEFT) {
        // At the left seat the card shrinks to nothing as it reaches the target, so that hand is
        // not seen; at the right seat it stays visible at three quarters of its size.
        motion_.scaleTo(*card, 0, wasPaused ? 0 : 0.5);
    } else {
        if (node) node->setScale({0.75f, 0.75f});
        // The size already includes this card: the first lies at 20 - 100 = -80, the tenth at 100.
        // discardCard uses the same spacing when it closes a gap.
        to = {20.0f * static_cast<float>(p->mCards.size()) - 100, 0};
    }
    auto arrived = [this, card, showCard] {
        if (showCard) motion_.flip(*card);
    };
    // After a pause the card is set down at once and the arrival step is called by hand, since no
    // glide will call it.
    if (wasPaused) {
        motion_.place(*card, to);
        arrived();
    } else {
        motion_.moveTo(*card, to, duration, arrived);
    }
}

// Turns up the first card of the pile. If the stock is empty nothing is queued, so no turn follows
// from here.
void GameScene::openACard() {
    Card* card = mCardsDeck.getCard();
    if (!card) return;
    card->mPlayerID = -1;
    Deck::turnFaceDown(*card);
    if (Node* node = gr::cardNode(*card)) {
        node->setParent(*view_.mDiscardTarget, true);
        node->setScale({1, 1});
        node->setAsLastSibling();
    }
    const int serial = handSerial_;
    motion_.moveTo(*card, {0, 0}, 0.3, [this, card, serial] {
        // The card joins the pile when it lands. If another hand has begun by then, it must not
        // get into the new pile.
        if (serial != handSerial_) return;
        card->mIsDeckCard = true;
        motion_.flip(*card);
        mDiscardPile.push_back(card);
        motion_.place(*card, {0, 0});
        updateStockCounter();
        noteMove(TableMoveKind::Upcard, -1, card);
    });
    mCanTakeDiscardCard = true;
    // 1.3 s leaves the 0.3 s glide time to end, so the upcard is on the pile before the first turn
    // can begin.
    later("broadcastDealComplete", 1.3, [this] { broadcastDealComplete(); });
}

void GameScene::broadcastDealComplete() {
    if (mPlayers.empty()) return;
    TableView::setText(view_.mKnockSumCounterText, std::to_string(local().updateMelds(true)));
    // Offline, or against the computer, this table starts the first turn itself. Otherwise it only
    // reports that its deal is complete.
    if (!mPhotonMgr->isConnected() || mPhotonMgr->isPlayingWithAi())
        later("invokeSetTurn", 0.5, [this] { invokeSetTurn(); });
    else
        mPhotonMgr->onDealComplete();
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::PlayWithFriends) hud_.showChatButton();
}

void GameScene::invokeSetTurn() {
    // Odd rounds begin with YOU, even ones with LEFT: round 1 is ours, round 2 the left seat's.
    // Without a left seat YOU begins each time.
    Player* first = seat(mRound % 2 == 1 ? YOU : LEFT);
    if (!first) first = seat(YOU);
    if (first) setTurn(first->mID);
}

// Opens a seat's turn: indicator, timer, then either the player's controls or the computer's play.
// The hand is made draggable and laid out before the seat is looked up, so that happens for an
// unknown id too.
void GameScene::setTurn(int playerID) {
    if (mPlayers.empty()) return;
    local().enableDraggable();
    // A card held in a drag stays with the finger; the hand is laid out when it is dropped.
    if (!mDraggingCard) reAlignCards();
    mPhotonMgr->setWaitingForDealACK(false);
    Player* p = seatById(playerID);
    if (!p) return;
    const int position = p->mSeatID;
    mPlayerIndex = position;
    turnsStarted_ = true;
    for (int i = 0; i < kMaxSeats; ++i) profile(i).showTurnIndicator(i == position);
    stopTimerForOthers(position);
    startTimer(position);
    const bool connected = mPhotonMgr->isConnected();
    if (connected) mWasPaused = false;
    // Input is closed for the local player during another seat's turn: onCardTap, onDeckTap and
    // discardSelected all ask for mIsMyTurn.
    if (position != YOU) {
        mIsMyTurn = false;
        if (connected) p->mIsCardTaken = false;
        view_.mKnockButton->setActive(false);
        showDeckGlowAnimation(false);
        showDiscardPileGlowAnimation(false);
        // The member entry can be empty, so it is tested before it is read; a seat that has lost
        // its connection also counts as a computer seat.
        const auto& member = mPhotonPlayers[static_cast<size_t>(position)];
        const bool computerSeat = (member && !member->isRealPlayer) || !p->mIsConnected;
        // At a room table only the master plays a computer seat; the others replay its moves, so that
        // no two screens make different moves for one seat.
        if (!connected || (computerSeat && mPhotonMgr->isMasterClient())) startPlayAI();
        return;
    }
    view_.mPassButton->setActive(local().mIsFirstPick);
    mIsMyTurn = true;
    // Offline this flag was already cleared in onTurnOver when the player's last turn ended.
    if (connected) local().mIsCardTaken = false;
    TableView::setText(view_.mKnockSumCounterText, std::to_string(local().updateMelds(true)));
    if (mCanTakeDiscardCard) showDiscardPileGlowAnimation(true);
    // The stock stays dark in the first pick, because onDeckTap refuses a draw then.
    if (!local().mIsFirstPick) showDeckGlowAnimation(true);
}

// Declines the upcard. It works only in the player's own first pick and before a card is drawn.
// Clearing mCanTakeDiscard keeps the pile closed until a later draw opens it again.
void GameScene::onPass() {
    if (!mIsMyTurn || mPlayers.empty() || !local().mIsFirstPick || local().mIsCardTaken) return;
    mCanTakeDiscardCard = false;
    const bool connected = mPhotonMgr->isConnected();
    if (connected) mPhotonMgr->onPassByPlayer(local().mID);
    local().mIsFirstPick = false;
    local().mCanTakeDiscard = false;
    view_.mPassButton->setActive(false);
    // Closed at once, since offline the turn moves on only after 0.8 s and a tap in between must
    // not count.
    mIsMyTurn = false;
    ++mPassCount;
    noteMove(TableMoveKind::Pass, YOU, pileTop());
    showDeckGlowAnimation(false);
    showDiscardPileGlowAnimation(false);
    if (connected)
        mPhotonMgr->ackTurnOver();
    else
        later("onTurnOver", 0.8, [this] { onTurnOver(); });
}

void GameScene::onPassByOppnt() {
    // The pass is the current seat's (at a three-seat table it may sit at the right).
    Player* p = mPlayerIndex > YOU ? seat(mPlayerIndex) : seat(LEFT);
    if (p) recordPass(*p);
}

// Runs when a discard has landed and decides what comes next. The card joins the pile even if the
// round is already over. A knock or an empty stock ends the round; otherwise the turn passes on.
void GameScene::onCardDiscardComplete(Card* card, int position) {
    if (card) mDiscardPile.push_back(card);
    if (roundOver_) return;
    const bool ends = isAnyoneKnocked() || mCardsDeck.isEmpty();
    if (!mPhotonMgr->isConnected()) {
        if (isAnyoneKnocked()) {
            onOfflineGameOver();
        } else if (mCardsDeck.isEmpty()) {
            // A card still held in a drag goes back into the hand before the round is closed.
            handleDraggingCard();
            onOfflineGameOver();
        } else {
            later("onTurnOver", 0.9, [this] { onTurnOver(); });
        }
        return;
    }
    if (ends) {
        handleDraggingCard();
        // Only the master ends a connected round, so it is not ended once by each screen. It
        // settles the result itself when a seat is without a connected player, and otherwise
        // notifies the session.
        if (mPhotonMgr->isMasterClient()) {
            if (isPlayingWitAI())
                onOfflineGameOver();
            else
                mPhotonMgr->notifyGameOver();
        }
        return;
    }
    mPhotonMgr->ackTurnOver();
    if (Player* p = seat(position)) p->onTurnOver();
}

// Closes the current turn and opens the next. It runs from a delayed call, so the round may have
// ended since it was queued; that is why the state is checked again.
void GameScene::onTurnOver() {
    if (roundOver_ || mPlayers.empty() || !hasSeat(mPlayerIndex)) return;
    TableView::setText(view_.mKnockSumCounterText, std::to_string(local().updateMelds(true)));
    Player& current = *mPlayers[static_cast<size_t>(mPlayerIndex)];
    current.onTurnOver();
    current.mIsCardTaken = false;
    // Turns go down through the seat indexes and wrap: with three seats 2, 1, 0, then 2 again.
    --mPlayerIndex;
    if (mPlayerIndex < 0) mPlayerIndex = numSeats() - 1;
    setTurn(mPlayers[static_cast<size_t>(mPlayerIndex)]->mID);
}

// Takes a card out of a seat's hand and throws it on the pile. Cards of the other seats lie face
// down, so theirs are flipped on the way.
void GameScene::discardCard(Player& p, Card* cardToDrop, bool wasPaused, bool isSort) {
    if (!cardToDrop) return;
    p.removeCard(cardToDrop, p.mSeatID);
    cardToDrop->mSelected = false;
    cardToDrop->mIsDraggable = false;
    cardToDrop->mIsPlayerCard = false;
    cardToDrop->mIsDeckCard = true;
    if (p.mSeatID != YOU) motion_.flip(*cardToDrop);
    discardACard(cardToDrop, wasPaused);
    if (isSort && p.mSeatID == RIGHT) {
        // Closes the gap at the right seat with the spacing of dealToPlayer: indexes 0, 1, 2 lie
        // at -80, -60, -40.
        for (size_t i = 0; i < p.mCards.size(); ++i)
            motion_.place(*p.mCards[i], {20.0f * static_cast<float>(i + 1) - 100, 0});
    }
}

// The common last step of a discard from any seat. The card must already be out of the hand's
// list; it gets the owner -1 here and joins the pile only in onCardDiscardComplete.
void GameScene::discardACard(Card* card, bool wasPaused) {
    settleArrival(*card);
    mCanTakeDiscardCard = true;
    card->setHighlighted(false);
    card->mPlayerID = -1;
    card->mSelected = false;
    card->mSelectLift = 0;
    for (auto& p : mPlayers) p->deHighlightMeldCards();
    // Kept by value for the landing callback, since mPlayerIndex can change during the 0.4 s
    // flight.
    const int position = mPlayerIndex;
    noteMove(TableMoveKind::Discard, position, card, hasSeat(position) && seat(position)->mIsKnocked);
    Node* node = gr::cardNode(*card);
    if (node) {
        node->setParent(*view_.mDiscardTarget, true);
        node->setAsLastSibling();
        node->setActive(true);
    }
    // Without a glide no callback would come, so the discard is completed directly; otherwise the
    // turn would never pass on.
    if (wasPaused || !node) {
        motion_.place(*card, {0, 0});
        if (node) node->setScale({1, 1});
        onCardDiscardComplete(card, position);
        return;
    }
    // Cards from the left seat were shrunk to nothing and those from the right to 0.75, so the
    // size is restored early in the flight.
    motion_.scaleTo(*card, 1, 0.1);
    motion_.spinTo(*card, -720, 0.4);
    // Spin and flight both last 0.4 s, so the two full turns end as the card lands.
    motion_.moveTo(*card, {0, 0}, 0.4, [this, card, position] { onCardDiscardComplete(card, position); });
}

}  // namespace gr
