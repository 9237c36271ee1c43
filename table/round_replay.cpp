/*
 * Drives a table through one recorded hand. The start stacks the deck and deals; after that each
 * step asks ready() whether the table's phase and turn suit the move at next_, and play() turns
 * that move into table calls. Success is read back from the table's state, such as a card now in a
 * hand, and only then does next_ advance. A failure sets failed_, which keeps ready() false from
 * then on.
 */
#include "table/round_replay.h"

#include <algorithm>

namespace gr {

RoundReplay::RoundReplay(GameScene& table, RoundRecord round)
    : table_(table), round_(std::move(round)), tableWatch_(table.lifetime().watch()) {}

bool RoundReplay::start() {
    table_.setReplay(true);
    if (!table_.mCardsDeck.setDeck(round_.order)) {
        failed_ = true;
        return false;
    }
    table_.mRound = round_.round - 1;  // the deal counts it up, and the hand's number decides who begins
    table_.start();
    return true;
}

Card* RoundReplay::inHand(int seat, const std::string& code) const {
    Player* p = table_.seat(seat);
    return p ? p->getCard(code) : nullptr;
}

bool RoundReplay::ready() const {
    // The order matters: the watch is tested before table_ is touched, and done() keeps next_
    // inside the moves for the index below.
    if (!tableWatch_.alive() || failed_ || done() || waitingTurnOver_) return false;
    const TablePhase phase = table_.phase();
    const RecordedMove& move = round_.moves[next_];
    using Kind = RecordedMove::Kind;
    if (move.kind == Kind::Upcard) return table_.pileTop() != nullptr;
    // The local seat's knock card is thrown by the table itself, a moment after the knock.
    if (move.seat == GameScene::YOU && move.kind == Kind::Discard && move.knocked)
        return table_.pileTop() && table_.pileTop()->mCardStr == move.card;
    if (phase != TablePhase::FirstPick && phase != TablePhase::Turns) return false;
    if (move.seat == GameScene::YOU) return table_.isLocalTurn();
    return table_.currentPosition() == move.seat && !table_.isLocalTurn();
}

void RoundReplay::arrangeLocal(const std::vector<std::string>& order) {
    // Works from left to right, leaving a card that already sits at its index. A code the hand
    // lacks is skipped.
    for (std::size_t i = 0; i < order.size(); ++i) {
        Player* me = table_.seat(GameScene::YOU);
        if (!me || i >= me->mCards.size()) return;
        Card* card = me->getCard(order[i]);
        if (card && me->mCards[i] != card) table_.dragCardToIndex(card, static_cast<int>(i));
    }
}

bool RoundReplay::play(const RecordedMove& move) {
    using Kind = RecordedMove::Kind;
    // A negative seat is looked up as seat 0, so a move that belongs to no seat passes the null
    // check.
    Player* seat = table_.seat(std::max(0, move.seat));
    if (!seat) return false;
    if (move.seat == GameScene::YOU) {
        switch (move.kind) {
            case Kind::Pass:
                table_.onPass();
                return !table_.isLocalTurn();
            case Kind::TakeDiscard: {
                Card* top = table_.pileTop();
                if (!top || top->mCardStr != move.card) return false;
                table_.onCardTap(top);
                return inHand(GameScene::YOU, move.card) != nullptr;
            }
            case Kind::DrawStock:
                table_.onDeckTap();
                // Also catches a deck that differs from the record: the tap draws whatever is on
                // top, and only the recorded code counts.
                return inHand(GameScene::YOU, move.card) != nullptr;
            case Kind::Knock:
                arrangeLocal(move.order);
                table_.onKnock();
                return seat->mIsKnocked;
            case Kind::Discard: {
                if (move.knocked) return true;  // thrown by the table after the knock
                Card* card = inHand(GameScene::YOU, move.card);
                if (!card) return false;
                // The first tap selects the card, the second throws the selected card on the pile.
                table_.onCardTap(card);
                table_.onDiscardPileTap();
                return inHand(GameScene::YOU, move.card) == nullptr;
            }
            case Kind::Upcard:
                return true;
        }
        return false;
    }
    switch (move.kind) {
        case Kind::Upcard:
            return true;
        case Kind::Pass: {
            table_.onPassByOppnt();
            // The turn moves on as after the computer's pass.
            waitingTurnOver_ = true;
            table_.context().scheduler.invoke(lifetime_, "replayTurnOver", 0.3 * table_.pace(), [this] {
                waitingTurnOver_ = false;
                if (tableWatch_.alive()) table_.onTurnOver();
            });
            return true;
        }
        case Kind::TakeDiscard:
        case Kind::DrawStock: {
            const bool fromStock = move.kind == Kind::DrawStock;
            // The call below is told which card to add, so a differing pile top has to be refused
            // first.
            if (!fromStock && (!table_.pileTop() || table_.pileTop()->mCardStr != move.card)) return false;
            table_.onAddNewCardToPlayer(
                seat->mID, move.card,
                fromStock ? GameConsts::CARD_FROM_DECK : GameConsts::CARD_FROM_DISCARD_PILE);
            return inHand(move.seat, move.card) != nullptr;
        }
        case Kind::Knock:
            // The local hand is laid out as it was when the other seat knocked: its melds count there.
            arrangeLocal(move.order);
            table_.onKnockByPlayer(seat->mID);
            // A big gin throws nothing: the hand ends with the knock, as the computer ends it.
            if (next_ + 1 == round_.moves.size()) table_.onOfflineGameOver();
            return seat->mIsKnocked;
        case Kind::Discard:
            // Without this check a card that was never in the hand would pass the test after the
            // throw.
            if (!inHand(move.seat, move.card)) return false;
            table_.dropACard(seat->mID, move.card, move.knocked);
            return inHand(move.seat, move.card) == nullptr;
    }
    return false;
}

bool RoundReplay::step() {
    if (!ready()) return false;
    const RecordedMove& move = round_.moves[next_];
    if (!play(move)) {
        failed_ = true;
        table_.context().Game.Log("Replay: move " + std::to_string(next_) + " cannot be played",
                                  LogType::Warning);
        return false;
    }
    ++next_;
    return true;
}

void RoundReplay::autoplay(double interval) {
    // Starting at the full interval lets the first move go as soon as the table is ready.
    sinceStep_ = interval;
    autoplay_ =
        table_.context().scheduler.onUpdate(lifetime_, UpdateOrder::Normal, [this, interval](double dt) {
            sinceStep_ += dt;
            // Time keeps adding up while the table is busy, so an overdue move is played on the
            // first ready frame.
            if (sinceStep_ < interval || !ready()) return;
            if (step()) sinceStep_ = 0;
            // Tested in the same frame as the step, because on later frames ready() is false and
            // the callback returns earlier.
            if (done() || failed_) autoplay_.reset();
        });
}

}  // namespace gr
