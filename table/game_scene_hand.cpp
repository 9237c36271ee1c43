// The local player's input on the hand: selecting, drawing from the stock, taking the pile's top card,
// discarding, dragging a card to another place; the glows that show where to act and the hand's layout
// (card i at x = 60 + 60 i, a selected card lifted by 16.5).
#include <algorithm>

#include "cards/computer.h"
#include "table/game_scene.h"

namespace gr {

namespace {
// Gives the place of the card in the list, or -1 when it is not there. Callers test for -1 before
// they use the number as an iterator offset, so that value must stay outside the valid range.
int indexIn(const CardList& cards, const Card* card) {
    auto it = std::find(cards.begin(), cards.end(), card);
    return it == cards.end() ? -1 : static_cast<int>(it - cards.begin());
}
// Returns the first card whose mSelected flag is set, or null when none is. selectCard lowers the
// other cards before it raises one, so taking the first match is enough.
Card* selectedIn(const CardList& cards) {
    auto it = std::find_if(cards.begin(), cards.end(), [](const Card* c) { return c->mSelected; });
    return it == cards.end() ? nullptr : *it;
}
}  // namespace

// A dealt card is on arriving_ from dealCard until onLocalDealArrived, the end callback of its
// glide, takes it off and flips it. That glide is brought to its end here before a caller puts the
// card somewhere else, so the two movements do not compete for one card.
void GameScene::settleArrival(Card& card) {
    if (std::find(arriving_.begin(), arriving_.end(), &card) != arriving_.end()) motion_.finishMove(card);
}

// Puts each child of the holder at the slot of its sibling index at once, with no glide. The index
// comes from the scene and not from mCards, because during a drag the placeholder fills one of the
// places.
void GameScene::settleHand() {
    Node& h = holder();
    for (std::size_t i = 0; i < h.childCount(); ++i) {
        Node& child = h.child(i);
        const Vec2 slot{handSlotX(static_cast<int>(i)), 0};
        auto it = std::find_if(local().mCards.begin(), local().mCards.end(),
                               [&child](const Card* c) { return gr::cardNode(*c) == &child; });
        // A child that is no card's node is taken to be the placeholder, so nothing else may be
        // parented to the holder without changing this loop and the one in reAlignPlayerCards.
        if (it == local().mCards.end()) {
            placePlaceholder(slot, false);
            continue;
        }
        settleArrival(**it);
        // Selection survives this layout: a selected card keeps its lift, whereas reAlignCards and
        // reAlignPlayerCards clear it.
        motion_.place(**it, {slot.x, (*it)->mSelected ? kSelectLift : 0.0f});
    }
}

void GameScene::placePlaceholder(Vec2 slot, bool glide) {
    // An earlier glide is dropped first, on both paths. Left running, it would go on writing its
    // own positions over the one set here.
    placeholderMove_.kill(TweenKill::Discard);
    Node* placeholder = view_.mEmptyCard;
    if (!glide) {
        placeholder->setPosition(slot);
        return;
    }
    // The glide starts from the current position, so a placeholder caught halfway between two
    // slots turns round without a jump. It is bound to the node's lifetime because the lambda
    // holds a raw pointer to it.
    placeholderMove_ =
        scheduler_.tween<Vec2>(placeholder->lifetime(), placeholder->position(), slot, 0.3, Ease::OutCubic,
                               [placeholder](Vec2 p) { placeholder->setPosition(p); });
}

// Places a card by its index in the hand and its selected flag, so the flag must be set before the
// call. The index is not checked: -1 would give x = 0, one step left of the first slot.
void GameScene::placeInHand(Card& card, int index, bool animate) {
    settleArrival(card);
    const Vec2 slot{handSlotX(index), card.mSelected ? kSelectLift : 0.0f};
    if (animate)
        motion_.moveTo(card, slot, 0.3);
    else
        motion_.place(card, slot);
}

// Toggles the card and returns its new state. Other selected cards are lowered first, which keeps
// at most one card raised. The card must be non-null and in the local hand; onCardTap checks both
// before calling.
bool GameScene::selectCard(Card* card) {
    Player& me = local();
    for (Card* other : me.mCards) {
        if (other == card || !other->mSelected) continue;
        other->mSelected = false;
        other->mSelectLift = 0;
        placeInHand(*other, indexIn(me.mCards, other), false);
    }
    card->mSelected = !card->mSelected;
    card->mSelectLift = card->mSelected ? kSelectLift : 0;
    placeInHand(*card, indexIn(me.mCards, card), false);
    return card->mSelected;
}

// Handles taps on cards of the hand and of the pile. A hand card is toggled; a pile card means a
// discard once the player has drawn, and taking the upcard or last discard before that. Outside
// the player's own turn a tap does nothing.
void GameScene::onCardTap(Card* card) {
    if (!card || mPlayers.empty() || !mIsMyTurn) return;
    Player& me = local();
    if (card->mPlayerID == YOU && card->mIsPlayerCard && indexIn(me.mCards, card) >= 0) {
        if (selectCard(card)) {
            // The pile lights up as a target only if this card may go there and a card has been
            // drawn. A card that may not be discarded turns the glow off, even if another selected
            // card had lit it.
            if (card->mCanDiscard) {
                if (me.mIsCardTaken) showDiscardPileGlowAnimation(true);
            } else {
                showDiscardPileGlowAnimation(false);
            }
            me.mSelectedCards.push_back(card);
        } else {
            // With nothing selected the glow changes meaning: before a draw it marks the pile as a
            // source to take from, after a draw there is nothing to throw and it goes out.
            if (!me.mIsCardTaken && me.mCanTakeDiscard) showDiscardPileGlowAnimation(true);
            me.mSelectedCards.clear();
            if (me.mIsCardTaken) showDiscardPileGlowAnimation(false);
        }
        return;
    }
    // Cards on the pile carry the owner -1 and mIsDeckCard, set by openACard and discardACard.
    // Anything else that is not in the local hand is ignored here.
    if (card->mPlayerID != -1 || !card->mIsDeckCard) return;
    if (me.mIsCardTaken) {
        onDiscardPileTap();
        return;
    }
    // Only the top card of the pile can be taken; the cards under it are out of play.
    if (!me.mCanTakeDiscard || card != pileTop()) return;
    card->mIsPlayerCard = true;
    // The old selection is lowered before the new card joins, so the card that discardSelected
    // later finds is one picked after the draw.
    deselectSelectedCard();
    mPassCount = -1;
    view_.mPassButton->setActive(false);
    showDeckGlowAnimation(false);
    showDiscardPileGlowAnimation(false);
    me.mIsCardTaken = true;
    me.mIsFirstPick = false;
    if (Player* left = seat(LEFT)) {
        left->mIsFirstPick = false;
        left->mCanTakeDiscard = true;
    }
    // The card leaves the pile before dealCard gives it to the hand, so it is never in both lists.
    // The check against pileTop above makes pop_back remove exactly this card.
    mDiscardPile.pop_back();
    noteMove(TableMoveKind::TakeDiscard, YOU, card);
    // A card just taken from the pile may not be thrown straight back: discardSelected refuses a
    // card with this flag down.
    card->mCanDiscard = false;
    card->mIsDeckCard = false;
    // dealCard gets the card itself, so it draws nothing from the stock and just adds the card as
    // the last of the hand.
    dealCard(YOU, card);
    if (mPhotonMgr->isConnected())
        mPhotonMgr->onAddNewCard(me.mID, card->mCardStr, GameConsts::CARD_FROM_DISCARD_PILE);
    // The glide started by dealCard takes 0.3 s, so at 0.7 s the card has landed when the hand is
    // realigned and its sum is shown.
    later("reAlignPlayerCards", 0.7, [this] {
        reAlignPlayerCards();
        delayedUpdateKncokSum();
    });
}

// Draws the top card of the stock for the local player. It is refused during the first pick, when
// the choice is the upcard or a pass, and after a card has been drawn this turn. An empty stock
// returns before any state has changed.
void GameScene::onDeckTap() {
    if (mPlayers.empty() || !mIsMyTurn) return;
    Player& me = local();
    if (me.mIsFirstPick || me.mIsCardTaken) return;
    Card* card = mCardsDeck.getCard();
    if (!card) return;
    // onPass closes the pile to the player by clearing mCanTakeDiscard. A draw from the stock
    // opens it again, for the left seat too.
    me.mCanTakeDiscard = true;
    if (Player* left = seat(LEFT)) left->mCanTakeDiscard = true;
    mPassCount = 0;
    view_.mPassButton->setActive(false);
    ctx_.playSound(AudioClips::CardDraw, 1);
    me.mSelectedCards.clear();
    me.mIsCardTaken = true;
    // dealCard turns face down only the cards it draws itself, so a card handed to it must be
    // turned here. The flip then comes when it lands in the hand.
    Deck::turnFaceDown(*card);
    if (Node* n = gr::cardNode(*card)) n->setAsLastSibling();
    card->mIsPlayerCard = true;
    noteMove(TableMoveKind::DrawStock, YOU, card);
    dealCard(YOU, card);
    if (mPhotonMgr->isConnected())
        mPhotonMgr->onAddNewCard(me.mID, card->mCardStr, GameConsts::CARD_FROM_DECK);
    showDeckGlowAnimation(false);
    showDiscardPileGlowAnimation(false);
    // 0.4 s is just past the 0.3 s glide, so the sum changes after the new card has reached its
    // slot.
    later("delayedUpdateKncokSum", 0.4, [this] { delayedUpdateKncokSum(); });
}

void GameScene::onDiscardPileTap() {
    // After a knock only the knock card goes, and the table throws it itself.
    if (mPlayers.empty() || local().mIsKnocked) return;
    discardSelected();
}

// Throws the selected card. It needs the player's turn, a card already drawn, and a selected card
// that may be discarded; when one of these is lacking nothing changes.
void GameScene::discardSelected() {
    if (!mIsMyTurn) return;
    Player& me = local();
    if (!me.mIsCardTaken) return;
    Card* card = selectedIn(me.mCards);
    if (!card || !card->mCanDiscard) return;
    // The turn is closed before the throw begins. The card flies for 0.4 s, and a second tap in
    // that time is turned away by the check at the top.
    mIsMyTurn = false;
    me.mIsCardTaken = false;
    timer(YOU).stopTimer();
    me.removeCard(card, YOU);
    card->mIsDeckCard = true;
    card->mIsPlayerCard = false;
    card->mSelected = false;
    ctx_.playSound(AudioClips::CardDraw, 1);
    discardACard(card, false);
    // Counted after removeCard, so the sum shown is that of the hand without the thrown card.
    TableView::setText(view_.mKnockSumCounterText, std::to_string(me.updateMelds(true)));
    showDiscardPileGlowAnimation(false);
    if (mPhotonMgr->isConnected()) mPhotonMgr->onCardDiscardedByPlayer(me.mID, card->mCardStr, me.mIsKnocked);
    me.mSelectedCards.clear();
    restoreDiscardable(me);
    // The hand closes the gap now, without waiting for the thrown card to land; the turn itself
    // passes on from onCardDiscardComplete.
    sortAndSwapCardPositions();
    view_.mKnockButton->setActive(false);
}

// Lowers the selected card, if there is one, without a glide. Unlike deselectAllCards it puts the
// card back at the x of its list index as well.
void GameScene::deselectSelectedCard() {
    Player& me = local();
    if (Card* card = selectedIn(me.mCards)) {
        card->mSelected = false;
        card->mSelectLift = 0;
        placeInHand(*card, indexIn(me.mCards, card), false);
    }
}

// Clears the selection on the whole hand but lowers only y and leaves x alone. onCardDragComplete
// calls it right after starting the glides, when the cards are still on their way to their slots.
// A dragged card loses its flags but is not moved.
void GameScene::deselectAllCards() {
    Player& me = local();
    for (size_t i = 0; i < me.mCards.size(); ++i) {
        Card* card = me.mCards[i];
        card->mSelected = false;
        card->mSelectLift = 0;
        if (card == mDraggingCard) continue;
        if (Node* n = gr::cardNode(*card)) n->setPosition({n->position().x, 0});
    }
}

// Turning the glow off is unconditional; turning it on is ignored when the stock is empty, so
// callers need not check the stock.
void GameScene::showDeckGlowAnimation(bool val) {
    if (!val)
        view_.mDeckGlowAnim->setActive(false);
    else if (!mCardsDeck.isEmpty())
        view_.mDeckGlowAnim->setActive(true);
}

void GameScene::showDiscardPileGlowAnimation(bool val) {
    if (!val) {
        view_.mDiscardPileGlowAnim->setActive(false);
        return;
    }
    // An empty pile may still glow after a draw. Taking the upcard empties the pile, and it is
    // then the place to discard to, not a source.
    if ((!mPlayers.empty() && local().mIsCardTaken) || !mDiscardPile.empty())
        view_.mDiscardPileGlowAnim->setActive(true);
}

// Runs from delayed calls, and the seats may have been cleared in the meantime, so it checks for
// them before asking for the local player.
void GameScene::delayedUpdateKncokSum() {
    if (mPlayers.empty()) return;
    TableView::setText(view_.mKnockSumCounterText, std::to_string(local().updateMelds(true)));
    showKnockSum(true);
}

// Brings the scene into the order of mCards: each node gets the sibling index of its card and its
// slot at once. reAlignPlayerCards works the other way and follows the node order. With fewer than
// two cards it returns without touching anything.
void GameScene::reAlignCards() {
    Player& me = local();
    if (me.mCards.size() < 2) return;
    for (size_t i = 0; i < me.mCards.size(); ++i) {
        Card* card = me.mCards[i];
        card->mSelected = false;
        card->mSelectLift = 0;
        if (Node* n = gr::cardNode(*card)) {
            n->setParent(holder(), false, static_cast<int>(i));
            n->setScale({1, 1});
        }
        placeInHand(*card, static_cast<int>(i), false);
    }
}

// Starts the layout as a routine bound to the scene's lifetime. The order of mCards is used as it
// stands, so a caller who wants a sorted hand sorts the list first, as dealRoutine does with
// sort(YOU).
void GameScene::sortAndSwapCardPositions() {
    scheduler_.start(lifetime_, sortAndSwapRoutine());
}

// Glides the cards to the slots of their list indexes and clears the selection. There is no wait
// inside, so the whole hand is handled in one go and the list cannot change halfway.
Routine GameScene::sortAndSwapRoutine() {
    Player& me = local();
    if (me.mCards.size() >= 2) {
        for (size_t i = 0; i < me.mCards.size(); ++i) {
            Card* card = me.mCards[i];
            // A card held in a drag is skipped but still counts in the index, so the others leave
            // its slot free.
            if (card == mDraggingCard) continue;
            Node* n = gr::cardNode(*card);
            if (!n) continue;
            settleArrival(*card);
            if (n->parent() != &holder()) n->setParent(holder(), true);
            n->setScale({1, 1});
            n->setRotation(0);
            n->setSiblingIndex(static_cast<int>(i));
            card->mSelected = false;
            card->mSelectLift = 0;
            // The resting place is recorded when the glide ends. The node is looked up again then,
            // since the card may have lost it during the 0.3 s.
            motion_.moveTo(*card, {handSlotX(static_cast<int>(i)), 0}, 0.3, [card] {
                if (Node* moved = gr::cardNode(*card))
                    card->mCardCurPos = {moved->position().x, moved->position().y, 0};
            });
        }
    }
    co_return;
}

// Glides each child of the holder to the slot of its sibling index, whatever the order of mCards.
// During a drag this parts the cards around the placeholder; the dragged card is outside the
// holder and is not touched.
void GameScene::reAlignPlayerCards() {
    Node& h = holder();
    for (std::size_t i = 0; i < h.childCount(); ++i) {
        Node& child = h.child(i);
        const Vec2 slot{handSlotX(static_cast<int>(i)), 0};
        bool isCard = false;
        for (Card* card : local().mCards) {
            if (gr::cardNode(*card) != &child) continue;
            card->mSelected = false;
            card->mSelectLift = 0;
            settleArrival(*card);
            motion_.moveTo(*card, slot, 0.3);
            isCard = true;
            break;
        }
        if (!isCard) placePlaceholder(slot, true);
    }
}

// ---- Dragging

void GameScene::dragCardToIndex(Card* card, int index) {
    // beginDrag reports no result, so a refused drag shows in mDraggingCard not being this card.
    beginDrag(card);
    if (mDraggingCard != card) return;
    // The drop is read from the cards' places on screen; glides of an earlier drag in the same frame
    // would put it one slot off, so the hand stands still first.
    settleHand();
    // The list still has its old order here; it changes only in endDrag.
    const int from = indexIn(local().mCards, card);
    // Just left of the card now at the wanted slot; one slot further when moving right, since the
    // placeholder leaves its old place.
    const int slot = index > from ? index + 1 : index;
    // Half a step left of the slot makes that slot's child the first one to the right. Moving card
    // 2 to place 5 gives slot 6, x = 420 - 30 = 390; the child at 420 is found at index 6, and the
    // placeholder leaving place 2 brings it to 5.
    dragTo(card, handSlotX(slot) - CARD_DISTANCE / 2);
    endDrag(card);
}

// Allows one drag at a time, and only of a card that is in the local hand. It does not ask whose
// turn it is, so the hand can be rearranged while another seat plays.
void GameScene::beginDrag(Card* card) {
    if (!card || mPlayers.empty() || mDraggingCard || !card->mIsPlayerCard || card->mPlayerID != YOU) return;
    if (indexIn(local().mCards, card) < 0) return;
    onBeginDrag(card);
}

// Moves the card sideways only and lets the placeholder follow. Once handleDraggingCard has ended
// the drag, further moves are ignored although mDraggingCard is still set.
void GameScene::dragTo(Card* card, float x) {
    if (!card || mDraggingCard != card || isDragHandled) return;
    Node* n = gr::cardNode(*card);
    if (!n) return;
    n->setPosition({x, n->position().y});
    onCardBeingDragged(card);
}

// Must be called even after the end of the round took the card away, since this is what clears
// mDraggingCard and lets a new drag begin.
void GameScene::endDrag(Card* card) {
    if (!card || mDraggingCard != card) return;
    onCardDragComplete(card);
}

void GameScene::onBeginDrag(Card* card) {
    mDraggingCard = card;
    isDragHandled = false;
    Node* n = gr::cardNode(*card);
    if (!n) return;
    settleArrival(*card);
    motion_.scaleTo(*card, 1.1f, 0.3);
    // The sibling index is read while the node is still in the holder. The placeholder goes in at
    // that index and the card then leaves, so the other cards keep their places.
    const int index = n->parent() == &holder() ? n->siblingIndex() : indexIn(local().mCards, card);
    view_.mEmptyCard->setParent(holder(), false, index);
    placePlaceholder({handSlotX(index), 0}, false);
    // onCardBeingDragged compares the card's x with that of the holder's children, though they
    // have different parents. Setting the drag target at the holder's position makes the two
    // scales agree.
    view_.mDragCardTarget->setPosition(holder().position());
    n->setParent(*view_.mDragCardTarget, true);
    motion_.place(*card, {n->position().x, 0});
    view_.mEmptyCard->setActive(true);
    deselectSelectedCard();
    if (local().mIsCardTaken) showDiscardPileGlowAnimation(false);
}

void GameScene::onCardBeingDragged(Card* card) {
    Node* n = gr::cardNode(*card);
    if (!n) return;
    Node& h = holder();
    Node& placeholder = *view_.mEmptyCard;
    childCount = static_cast<int>(h.childCount());
    // The child count stands for a drop to the right of everything; it stays when no child lies
    // further right than the card.
    newSiblingIndex = childCount;
    const int placeholderIndex = placeholder.parent() == &h ? placeholder.siblingIndex() : childCount;
    for (int i = 0; i < childCount; ++i) {
        if (h.child(static_cast<std::size_t>(i)).position().x > n->position().x) {
            newSiblingIndex = i;
            // The placeholder will leave its place on the left, which moves the found child down
            // by one. Placeholder at 2 and child found at 6 give 5; with the placeholder at 5 and
            // the child at 2 the index stays 2.
            if (placeholderIndex < newSiblingIndex) --newSiblingIndex;
            break;
        }
    }
    const int handSize = static_cast<int>(local().mCards.size());
    if (newSiblingIndex <= 0) {
        placeholder.setAsFirstSibling();
    } else if (newSiblingIndex <= 10) {
        placeholder.setSiblingIndex(newSiblingIndex);
    } else if (newSiblingIndex >= handSize) {
        newSiblingIndex = handSize;
        placeholder.setAsLastSibling();
    }
    // Called after the placeholder has moved, because the slots come from the sibling order.
    reAlignPlayerCards();
}

void GameScene::onCardDragComplete(Card* card) {
    // Cleared before anything else, so the layout calls below treat this card like the others;
    // deselectAllCards would otherwise skip it.
    mDraggingCard = nullptr;
    Node& placeholder = *view_.mEmptyCard;
    Player& me = local();
    if (isDragHandled) {
        // The end of the round already put the card back in the hand.
        if (placeholder.parent() != view_.mPlayerTarget) placeholder.setParent(*view_.mPlayerTarget);
        placeholder.setActive(false);
        return;
    }
    // Read before the placeholder goes back to its own parent. While it stands in for the dragged
    // card, its sibling index is the wanted place in the list.
    newSiblingIndex = placeholder.parent() == &holder() ? placeholder.siblingIndex() : -1;
    placeholder.setParent(*view_.mPlayerTarget);
    placeholder.setActive(false);
    const int handSize = static_cast<int>(me.mCards.size());
    const int from = indexIn(me.mCards, card);
    if (newSiblingIndex < 0 || newSiblingIndex >= handSize || from < 0) {
        // A drop that names no place puts the card back where it was.
        if (from >= 0) reAlignCards();
        return;
    }
    // The index counts places with the card itself taken out, so erasing comes first. Moving c
    // from 2 to 5 in a b c d e f gives a b d e f, then a b d e f c.
    me.mCards.erase(me.mCards.begin() + from);
    me.mCards.insert(me.mCards.begin() + newSiblingIndex, card);
    // The node takes the same index as the list entry, since reAlignPlayerCards reads the sibling
    // order next.
    if (Node* n = gr::cardNode(*card)) n->setParent(holder(), true, newSiblingIndex);
    motion_.scaleTo(*card, 1, 0.3);
    reAlignPlayerCards();
    deselectAllCards();
    if (me.mIsCardTaken) showDiscardPileGlowAnimation(false);
    TableView::setText(view_.mKnockSumCounterText, std::to_string(me.updateMelds(true)));
    if (me.mIsCardTaken) showKnockSum(true);
}

// Ends a drag from outside, when the round ends with a card still held. The card goes into the
// list at the placeholder's place and the hand is laid out, so the scoring finds it complete.
void GameScene::handleDraggingCard() {
    for (int i = YOU; i <= LEFT; ++i)
        if (Player* p = seat(i)) p->disableDraggable();
    if (!mDraggingCard || isDragHandled) return;
    Card* card = mDraggingCard;
    Player& me = local();
    // With this flag down beginDrag no longer accepts the card.
    card->mIsPlayerCard = false;
    Node& placeholder = *view_.mEmptyCard;
    const int to = placeholder.parent() == &holder() ? placeholder.siblingIndex() : -1;
    const int from = indexIn(me.mCards, card);
    // Without a valid place the list keeps its order, and reAlignCards below puts the card back at
    // its old index.
    if (from >= 0 && to >= 0 && to < static_cast<int>(me.mCards.size())) {
        me.mCards.erase(me.mCards.begin() + from);
        me.mCards.insert(me.mCards.begin() + to, card);
    }
    // The placeholder leaves the holder so that the cards take their list places.
    placeholder.setParent(*view_.mPlayerTarget);
    placeholder.setActive(false);
    motion_.scaleTo(*card, 1, 0.3);
    reAlignCards();
    // mDraggingCard stays set until the finger lets go. This flag makes dragTo ignore later moves
    // and onCardDragComplete leave the list alone.
    isDragHandled = true;
}

}  // namespace gr

namespace gr {

namespace {
constexpr float kMeldBarGap = 5;  // clear space at each end of a bar, so touching melds show two bars
constexpr float kMeldBarHeight = 7;
constexpr float kMeldBarDrop = 10;  // below the cards' lower edge
}  // namespace

// Draws a coloured bar under each meld that lies lit in the hand. The children of mMeldBars serve
// as a pool: bars are filled from the front, created when they run out, and the unused rest is
// switched off.
void GameScene::layMeldBars() {
    Node* bars = view_.mMeldBars;
    if (bars == nullptr) return;
    std::size_t used = 0;
    const auto bar = [&](float left, float right, Color colour) {
        Node* n = used < bars->childCount() ? &bars->child(used) : &bars->createChild("MeldBar");
        ++used;
        const Vec2 at{(left + right) / 2, -kCardSize.y / 2 - kMeldBarDrop};
        const Vec2 size{right - left, kMeldBarHeight};
        // Each property is written only if it differs, so laying out an unchanged hand again
        // leaves the nodes untouched.
        if (n->position() != at) n->setPosition(at);
        if (n->size() != size) n->setSize(size);
        const RectangleContent* now = n->rectangle();
        if (now == nullptr || now->fill != colour)
            n->setContent(RectangleContent{colour, kMeldBarHeight / 2});
        if (!n->isActive()) n->setActive(true);
    };
    // Between hands the seat's lists may still name cards already destroyed: bars only over a hand whose
    // every card is one the deck holds.
    const auto& made = mCardsDeck.madeCards();
    // Compares addresses only and never looks into the card, since the pointer may name one that
    // has been destroyed.
    const auto alive = [&made](const Card* card) {
        return std::any_of(made.begin(), made.end(), [card](const auto& m) { return m.get() == card; });
    };
    if (hasSeat(YOU) && holder().activeInHierarchy() && phase() != TablePhase::Cleared &&
        std::all_of(local().mCards.begin(), local().mCards.end(), alive)) {
        const CardList& hand = local().mCards;
        for (const Meld& meld : local().mMelds) {
            // The meld's run of places in the hand; a bar only while every card of it lies there, lit.
            std::size_t first = hand.size(), last = 0;
            // An empty meld gets no bar, which also makes the front() call for the colour valid
            // further down.
            bool shown = !meld.mCards.empty();
            for (Card* card : meld.mCards) {
                // Only cards of the hand are looked at: a meld may still name cards that are gone.
                const auto at = std::find(hand.begin(), hand.end(), card);
                const Node* n = at != hand.end() ? gr::cardNode(*card) : nullptr;
                // The null check must stay first: it is also the case of a card that is not in the
                // hand, which may not be dereferenced.
                if (n == nullptr || !card->mTintVisible || n->parent() != &holder() || !n->isActive()) {
                    shown = false;
                    break;
                }
                const auto index = static_cast<std::size_t>(at - hand.begin());
                first = std::min(first, index);
                last = std::max(last, index);
            }
            if (!shown) continue;
            const Node* head = gr::cardNode(*hand[first]);
            const Node* tail = gr::cardNode(*hand[last]);
            // A meld at places 2 to 4 has its last card at x = 300 and the next one at 360. If
            // cards are wider than the 60 step, the bar's span is 180, and 170 after the gap at
            // both ends.
            float right = tail->position().x + kCardSize.x / 2;
            // The last card's visible strip ends where the next card covers it.
            if (last + 1 < hand.size())
                if (const Node* next = gr::cardNode(*hand[last + 1]))
                    right = std::min(right, next->position().x - kCardSize.x / 2);
            const float left = head->position().x - kCardSize.x / 2;
            // At a span of 10 or less the two gaps would leave a width of zero or below.
            if (right - left <= 2 * kMeldBarGap) continue;
            const CardRgba c = meld.mCards.front()->mTintColor;
            bar(left + kMeldBarGap, right - kMeldBarGap, Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1});
        }
    }
    // Bars left over from an earlier layout are hidden but kept for reuse.
    for (std::size_t i = used; i < bars->childCount(); ++i)
        if (bars->child(i).isActive()) bars->child(i).setActive(false);
}

}  // namespace gr
