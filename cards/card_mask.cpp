/*
 * Converts card lists to bit masks and picks cards back out by mask; a mask made by maskOf has
 * exactly one bit for each card of its list.
 */
#include "cards/card_mask.h"

namespace gr {

std::optional<int> bitOf(const Card& card) {
    int suit = static_cast<int>(card.mSymbol);
    if (suit < 0 || suit >= kSuitCount || card.mFaceValue < 1 || card.mFaceValue > kRankCount)
        return std::nullopt;
    return cardBit(suit, card.mFaceValue);
}

std::optional<CardMask> maskOf(const CardList& cards) {
    CardMask mask = 0;
    for (const Card* card : cards) {
        if (!card) return std::nullopt;
        std::optional<int> bit = bitOf(*card);
        // A repeated card is refused because OR-ing its bit again would silently shorten the hand.
        if (!bit || (mask & bitMask(*bit))) return std::nullopt;
        mask |= bitMask(*bit);
    }
    return mask;
}

CardList cardsIn(const CardList& cards, CardMask mask) {
    CardList out;
    for (Card* card : cards) {
        std::optional<int> bit = card ? bitOf(*card) : std::nullopt;
        if (bit && (mask & bitMask(*bit))) out.push_back(card);
    }
    return out;
}

}  // namespace gr
