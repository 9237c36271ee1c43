// An ordered group of card objects forming a run or a set (or, for the computer, a half sequence), with the
// list helpers the hand model and the layoffs use. A meld refers to card objects; it never owns them.
#pragma once

#include <string>
#include <vector>

#include "cards/card.h"

namespace gr {

using CardList = std::vector<Card*>;

class Meld {
  public:
    Meld() = default;
    explicit Meld(CardList cards) : mCards(std::move(cards)) {}

    CardList mCards;

    void addCard(Card* card) { mCards.push_back(card); }
    // Inserts at `index`, clamped to the meld's size.
    void addCardAt(Card* card, int index);
    void addCards(const CardList& cards) { mCards.insert(mCards.end(), cards.begin(), cards.end()); }
    // Removes the first occurrence of this card object.
    void removeCard(const Card* card);
    // Removes the first card with the same face value and suit as `cardToRem`.
    void removeMatching(const Card& cardToRem);
    void clear() { mCards.clear(); }

    int getCardCount() const { return static_cast<int>(mCards.size()); }
    const CardList& getAllCards() const { return mCards; }
    // The last card, or nullptr for an empty meld.
    Card* getLastCard() const { return mCards.empty() ? nullptr : mCards.back(); }
    // Sort by suit / by ascending rank (stable: equal keys keep their order).
    void symSort();
    void rankSort();
    bool containsCard(const Card* card) const;

    // All card objects of the melds, meld after meld.
    static CardList getAllCards(const std::vector<Meld>& melds);
    static bool containsCard(const std::vector<Meld>& melds, const Card* card);
    // Every card of `set` is in `unionSet`.
    static bool containsMeld(const Meld& set, const Meld& unionSet);

    // The run extension of `srcMeld` by `cards`: the cards of the meld's first suit that continue it without
    // a gap at either end, in ascending rank. Empty for sets and for melds nothing extends.
    static CardList getUsefullDeadwoods(const Meld& srcMeld, const CardList& cards);
    // Where `inCard` would sit in the meld plus inCard when that group is a valid run (isSeq, ranked order)
    // or a valid set (meld order, so at the end); -1 when the group is not. The meld is left unchanged.
    static int isUseful(const Meld& meld, Card* inCard, bool isSeq);

    static std::string toString(const std::vector<Meld>& melds);
    static std::string toString(const CardList& cards);
};

}  // namespace gr
