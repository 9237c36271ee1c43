#include "table/arrange_action.h"

#include <algorithm>

#include "cards/arrange.h"
#include "cards/card_mask.h"
#include "table/game_scene.h"

namespace gr {

std::optional<int> bestDeadwood(const CardList& hand) {
    const auto mask = maskOf(hand);
    if (!mask) return std::nullopt;
    const auto best = bestMelds(*mask);
    if (!best) return std::nullopt;
    return best->deadwood;
}

Card* bestThrowable(const CardList& hand) {
    const auto mask = maskOf(hand);
    if (!mask || hand.size() != kMaxArrangeCards) return nullptr;
    Card* choice = nullptr;
    int choiceDeadwood = 0;
    int choiceBit = -1;
    for (Card* card : hand) {
        if (!card->mCanDiscard) continue;
        const auto bit = bitOf(*card);
        if (!bit) return nullptr;
        const auto kept = bestMelds(*mask & ~bitMask(*bit));
        if (!kept) return nullptr;
        // Equal deadwood: throw the higher card, it would cost more if the other seat knocks. The last tie
        // is broken by the card itself, never by its place in the hand, so a rearranged hand keeps its throw.
        const bool better = !choice || kept->deadwood < choiceDeadwood ||
                            (kept->deadwood == choiceDeadwood &&
                             (cardPoints(*card) > cardPoints(*choice) ||
                              (cardPoints(*card) == cardPoints(*choice) && *bit > choiceBit)));
        if (better) {
            choice = card;
            choiceDeadwood = kept->deadwood;
            choiceBit = *bit;
        }
    }
    return choice;
}

Hint getHint(const CardList& hand, const Card* pileTop) {
    Hint hint;
    if (hand.size() == kMaxArrangeCards) {
        hint.discard = bestThrowable(hand);
        if (hint.discard) {
            CardList kept = hand;
            std::erase(kept, hint.discard);
            hint.deadwood = bestDeadwood(kept).value_or(0);
        }
        return hint;
    }
    const auto now = bestDeadwood(hand);
    if (!now) return hint;
    hint.deadwood = *now;
    if (!pileTop || hand.size() + 1 != kMaxArrangeCards) return hint;
    if (std::find(hand.begin(), hand.end(), pileTop) != hand.end()) return hint;
    CardList taken = hand;
    taken.push_back(const_cast<Card*>(pileTop));
    const auto mask = maskOf(taken);
    const auto topBit = bitOf(*pileTop);
    if (!mask || !topBit) return hint;
    // The card taken may not be thrown back this turn: the best of the other throws.
    int bestAfter = -1;
    bool melded = false;
    for (Card* card : hand) {
        const auto bit = bitOf(*card);
        if (!bit) return hint;
        const auto kept = bestMelds(*mask & ~bitMask(*bit));
        if (!kept) return hint;
        if (bestAfter < 0 || kept->deadwood < bestAfter) {
            bestAfter = kept->deadwood;
            melded = (kept->deadwoodCards & bitMask(*topBit)) == 0;
        }
    }
    if (melded && bestAfter < *now) {
        hint.takeDiscard = true;
        hint.deadwood = bestAfter;
    }
    return hint;
}

Hint localHint(const GameScene& table) {
    const Player* me = table.seat(GameScene::YOU);
    if (!me) return {};
    const bool mayTake =
        table.isLocalTurn() && !me->mIsCardTaken && me->mCanTakeDiscard && table.mCanTakeDiscardCard;
    Hint hint = getHint(me->mCards, mayTake ? table.pileTop() : nullptr);
    if (!table.isLocalTurn()) hint.discard = nullptr;
    return hint;
}

int arrangeLocalHand(GameScene& table) {
    Player* me = table.seat(GameScene::YOU);
    if (!me || me->mCards.size() < 2) return 0;
    // With eleven cards the throw goes last and the other ten show their best melds; the card that may
    // not be thrown this turn is never the one put aside.
    Card* toThrow = me->mCards.size() == kMaxArrangeCards ? bestThrowable(me->mCards) : nullptr;
    CardList kept = me->mCards;
    if (toThrow) std::erase(kept, toThrow);
    auto order = arrangedCards(kept);
    if (!order) return 0;
    if (toThrow) order->push_back(toThrow);
    int drags = 0;
    for (std::size_t i = 0; i < order->size(); ++i) {
        Card* wanted = (*order)[i];
        if (me->mCards[i] == wanted) continue;
        if (!wanted->mIsPlayerCard) return drags;
        // A drop lands by the cards' places on screen, so the previous drag's glide is finished at once.
        table.reAlignCards();
        table.dragCardToIndex(wanted, static_cast<int>(i));
        // A refused drag (the round ended meanwhile) ends the arranging.
        if (i >= me->mCards.size() || me->mCards[i] != wanted) return drags;
        ++drags;
    }
    return drags;
}

}  // namespace gr
