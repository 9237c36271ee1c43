// The computer's turn as stepwise routines bound to the table: take the top discard, pass or draw, then knock
// or throw, with its waits between the steps. A routine belongs to the hand it started in: once the table
// is cleared for another hand (or destroyed) its remaining steps do nothing, so it never touches cards that
// are gone.
#include "cards/computer.h"
#include "table/game_scene.h"

namespace gr {

namespace {
constexpr double kSlack = 1e-4;
// Each wait is shortened by 0.1 ms: pause(0.5) waits 0.4999 s.
WaitSeconds pause(double seconds) {
    return wait(seconds - kSlack);
}
}  // namespace

double GameScene::getRandomDelay() {
    // The gr:: is needed to reach the free function, which the method of the same name hides here.
    return paced(gr::getRandomDelay(ctx_.GameConsts.PLAY_MODE, ctx_.random.uniformInt()));
}

// A position outside 0 to kMaxSeats - 1 is ignored here, and computerLevel answers Basic for it.
void GameScene::setComputerLevel(int position, ComputerLevel level) {
    if (position >= 0 && position < kMaxSeats) brains_[static_cast<size_t>(position)].setLevel(level);
}

ComputerLevel GameScene::computerLevel(int position) const {
    if (position < 0 || position >= kMaxSeats) return ComputerLevel::Basic;
    return brains_[static_cast<size_t>(position)].level();
}

// Reports one move twice: first to the computer brains, then to the listeners of tableMoveEvent_,
// who therefore find the brains already up to date.
void GameScene::noteMove(TableMoveKind kind, int position, const Card* card, bool knocked) {
    TableMove move{kind, position, card ? card->mCardStr : std::string(), knocked, mRound, {}};
    std::optional<SeenKind> seen;
    switch (kind) {
        case TableMoveKind::Deal:
            // A deal makes every brain start a new hand, and the move carries the order of the
            // whole pack.
            for (ComputerBrain& b : brains_) b.newHand();
            move.order = mCardsDeck.mDeck;
            break;
        case TableMoveKind::Knock:
            // A knock carries the local player's hand as it stands now, whichever seat knocked.
            if (!mPlayers.empty())
                for (const Card* c : local().mCards) move.order.push_back(c->mCardStr);
            break;
        case TableMoveKind::Upcard:
            seen = SeenKind::Upcard;
            break;
        case TableMoveKind::TakeDiscard:
            seen = SeenKind::TakeDiscard;
            break;
        case TableMoveKind::DrawStock:
            seen = SeenKind::DrawStock;
            break;
        case TableMoveKind::Pass:
            seen = SeenKind::Pass;
            break;
        case TableMoveKind::Discard:
            seen = SeenKind::Discard;
            break;
    }
    // Deal and Knock leave seen empty, so no brain observes them. For the other moves each brain
    // is also told whether the move was its own.
    if (seen)
        for (int i = 0; i < kMaxSeats; ++i) brains_[static_cast<size_t>(i)].observe(*seen, i == position, card);
    tableMoveEvent_.raise(move);
}

void GameScene::startPlayAI() {
    if (replay_) return;  // the recorded moves play every seat
    scheduler_.start(lifetime_, playAI());
}

void GameScene::startPlayAIToDiscardCard() {
    scheduler_.start(lifetime_, playAIToDiscardCard());
}

// Used when a seat declines the card on the pile. The count rises first: going from 0 to 1 leaves
// the local player's right to take alone, and the second pass in a row, making 2, ends it.
void GameScene::recordPass(Player& p) {
    p.mIsFirstPick = false;
    p.mCanTakeDiscard = false;
    ++mPassCount;
    if (mPassCount > 1 && !mPlayers.empty()) local().mCanTakeDiscard = false;
    if (hasSeat(p.mSeatID)) profile(p.mSeatID).updateWinType("PASS");
    noteMove(TableMoveKind::Pass, p.mSeatID, pileTop());
}

// One full computer turn: choose a source, take the card, then hand over to computerThrow. The
// hand's serial is kept from the start and compared after every wait, because the table may have
// been cleared for another hand meanwhile.
Routine GameScene::playAI() {
    const int serial = handSerial_;
    co_await pause(getRandomDelay());
    // The seat on turn is looked up only after the wait, so the checks and the player pointer
    // belong to the present state of the table.
    if (serial != handSerial_ || roundOver_ || !hasSeat(mPlayerIndex) || mPlayerIndex == YOU) co_return;
    Player* p = mPlayers[static_cast<size_t>(mPlayerIndex)].get();
    Card* top = pileTop();
    Card* take = nullptr;
    int source = GameConsts::CARD_FROM_DECK;
    switch (brain(p->mSeatID).chooseDraw(*p, top, mCardsDeck.getCount() - 2)) {
        case AiDraw::TakeDiscard:
            take = top;
            // A card taken from the pile may not be thrown in the same turn; bestThrowable skips
            // cards with this flag off.
            take->mCanDiscard = false;
            mPassCount = 0;
            p->mIsFirstPick = false;
            local().mIsFirstPick = false;
            for (auto& s : mPlayers) s->mCanTakeDiscard = true;
            // Starting from -1, the next pass only brings the count to 0, so it takes three passes
            // before recordPass ends the local player's right to take.
            mPassCount = -1;
            source = GameConsts::CARD_FROM_DISCARD_PILE;
            // The card leaves the pile but take still points to it, so it can be reported here and
            // dealt below.
            mDiscardPile.pop_back();
            noteMove(TableMoveKind::TakeDiscard, p->mSeatID, take);
            break;
        case AiDraw::Pass:
            co_await pause(getRandomDelay());
            if (serial != handSerial_ || roundOver_) co_return;
            recordPass(*p);
            // Online, the pass is sent to the other players and the end of the turn is
            // acknowledged through the room. Offline, the table ends the turn itself 0.3 s later.
            if (mPhotonMgr->isConnected()) {
                // The other screens replay the computer's pass as they replay its draws.
                mPhotonMgr->onPassByPlayer(p->mID);
                mPhotonMgr->ackTurnOver();
            }
            else
                later("onTurnOver", 0.3, [this] { onTurnOver(); });
            co_return;
        case AiDraw::DrawStock:
            p->mCanTakeDiscard = true;
            mPassCount = 0;
            // A drawn card is turned face down before it is dealt, so its face stays hidden on its
            // way to the computer's hand.
            take = mCardsDeck.getCard();
            if (take) Deck::turnFaceDown(*take);
            updateStockCounter();
            for (auto& s : mPlayers) s->mCanTakeDiscard = true;
            if (take) noteMove(TableMoveKind::DrawStock, p->mSeatID, take);
            break;
    }
    // With no card to deal there is nothing to throw either, so the routine ends here.
    if (!take) co_return;
    ctx_.playSound(AudioClips::CardDeal, 1);
    take->mIsDeckCard = false;
    dealToPlayer(p->mSeatID, take, 0.3, false, false);
    p->mIsCardTaken = true;
    if (mPhotonMgr->isConnected()) mPhotonMgr->onAddNewCard(p->mID, take->mCardStr, source);
    co_await pause(getRandomDelay());
    if (serial != handSerial_ || roundOver_) co_return;
    // The serial from the start of the turn is passed on, so the throw's own checks still compare
    // with the hand in which the turn began.
    co_await computerThrow(serial, p, std::nullopt);
}

// The turn of a computer seat that only has to throw. Its grouped total is worked out before the
// wait and handed to chooseThrow as the remembered one, while playAI passes none.
Routine GameScene::playAIToDiscardCard() {
    const int serial = handSerial_;
    if (!hasSeat(mPlayerIndex) || mPlayerIndex == YOU) co_return;
    Player* p = mPlayers[static_cast<size_t>(mPlayerIndex)].get();
    const int remembered = p->groupCards(false);
    co_await pause(paced(mExtraDelay));
    if (serial != handSerial_ || roundOver_) co_return;
    co_await computerThrow(serial, p, remembered);
}

// Ends the turn by a knock or a plain throw. p is used again after a wait only once the serial has
// been found unchanged.
Routine GameScene::computerThrow(int serial, Player* p, std::optional<int> rememberedTotal) {
    const AiThrow choice = brain(p->mSeatID).chooseThrow(*p, mCardsDeck.getCount() - 2, rememberedTotal);
    if (choice.knock) {
        // Dragging is switched off for every seat, and a drag in progress is dealt with before the
        // knock is marked.
        for (int i = YOU; i <= LEFT; ++i)
            if (Player* s = seat(i)) s->disableDraggable();
        if (mDraggingCard) handleDraggingCard();
        ctx_.playSound(AudioClips::Knock, 1);
        p->setKnocked();
        noteMove(TableMoveKind::Knock, p->mSeatID, nullptr);
        playKnockEffects();
        mPhotonMgr->resetNewGameTimer();
        // A knock with a card to throw ends in discardCard; one without a card goes straight to
        // the end of the round after the same kind of wait.
        if (choice.card) {
            ctx_.playSound(AudioClips::CardDraw, 1);
            co_await pause(getRandomDelay());
            if (serial != handSerial_ || roundOver_) co_return;
            // The hand may have changed in the wait; the knock card is taken again from what it holds now.
            Card* card = brain(p->mSeatID).exactMelds()
                             ? brain(p->mSeatID).chooseThrow(*p, mCardsDeck.getCount() - 2).card
                             : p->getDiscardCardOnKnock();
            if (card) discardCard(*p, card, false, true);
        } else {
            co_await pause(getRandomDelay());
            if (serial != handSerial_ || roundOver_) co_return;
            onOfflineGameOver();
        }
        co_return;
    }
    if (!choice.card) co_return;
    if (mPhotonMgr->isConnected()) mPhotonMgr->onCardDiscardedByPlayer(p->mID, choice.card->mCardStr, false);
    ctx_.playSound(AudioClips::CardDraw, 1);
    discardCard(*p, choice.card, false, true);
    co_await pause(getRandomDelay());
    // Only the serial is compared here, not roundOver_: while the same hand is on the table its
    // cards get their discardable state back, even if the round has ended during the wait.
    if (serial != handSerial_) co_return;
    restoreDiscardable(*p);
}

}  // namespace gr
