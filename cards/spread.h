// The meld finder: runs (same suit, consecutive ranks, ace low), sets (three or four of a rank) and the
// computer's half sequences among a list of card objects, plus validation of a given group. Stateless;
// inputs are copied unless a function says it changes them.
#pragma once

#include <string>
#include <vector>

#include "cards/meld.h"

namespace gr {

struct Spread {
    // Neighbour tests; all false when either card is missing.
    static bool isSequence(const Card* nextCard, const Card* card, bool isRank);
    static bool isSet(const Card* card, const Card* other);
    static bool isHalfSequence(const Card* nextCard, const Card* card);
    static int getRankDifference(const Card& card, const Card& nextCard);
    static int getValueDifference(const Card& card, const Card& nextCard);
    static int getFaceValueDifference(const Card& card, const Card& nextCard);

    // The maximal same-suit stretches of at least minCardsInSeq consecutive ranks, each once, ascending,
    // listed by their lowest card.
    static std::vector<Meld> getSequence(const CardList& cards, int minCardsInSeq);
    static std::vector<Meld> checkSequence(const CardList& cards, bool isRank, int minCardsInSeq);

    // Every rank present three or four times, in order of the rank's first appearance, cards in input order.
    static std::vector<Meld> getAllSets(const CardList& cards);
    // The same groups for the take decision; sorts `cards` by suit then rank and removes each set's cards.
    static std::vector<Meld> getSets(CardList& cards);

    static bool isPureSequence(const Meld& meld);
    // More than cardCount cards, all of one rank, no suit twice.
    static bool isValidSet(const Meld& meld, int cardCount);

    // Same-suit chains of cards one or two ranks apart with at most one gap of two; removes their cards from
    // `cards` (expected in ascending rank order).
    static std::vector<Meld> getHalfSequences(CardList& cards);

    // The card codes of the cards, in order.
    static std::vector<std::string> getCardStr(const CardList& cards);
    // Display names, each followed by a blank; diagnostics only.
    static std::string log(const CardList& cards);
};

}  // namespace gr
