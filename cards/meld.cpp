/*
 * Edits card groups and answers which cards belong to or extend them. Members work on the pointer
 * list and never create or free a card. Some compare card objects and others face and suit, so the
 * choice of method matters when a card comes from another list. The extension tests build a trial
 * group and leave the run and set rules to `Spread`.
 */
#include "cards/meld.h"

#include <algorithm>

#include "cards/spread.h"

namespace gr {

void Meld::addCardAt(Card* card, int index) {
    // An index of -1 inserts at the front and one past the end appends, so the iterator stays
    // valid.
    int clamped = std::clamp(index, 0, getCardCount());
    mCards.insert(mCards.begin() + clamped, card);
}

void Meld::removeCard(const Card* card) {
    auto it = std::find(mCards.begin(), mCards.end(), card);
    if (it != mCards.end()) mCards.erase(it);
}

void Meld::removeMatching(const Card& cardToRem) {
    auto it = std::find_if(mCards.begin(), mCards.end(), [&](const Card* c) { return cardToRem.compare(c); });
    if (it != mCards.end()) mCards.erase(it);
}

void Meld::symSort() {
    std::stable_sort(mCards.begin(), mCards.end(), SymbolSort);
}
void Meld::rankSort() {
    std::stable_sort(mCards.begin(), mCards.end(), CardRankSort);
}

bool Meld::containsCard(const Card* card) const {
    return std::find(mCards.begin(), mCards.end(), card) != mCards.end();
}

CardList Meld::getAllCards(const std::vector<Meld>& melds) {
    CardList all;
    for (const Meld& meld : melds) all.insert(all.end(), meld.mCards.begin(), meld.mCards.end());
    return all;
}

bool Meld::containsCard(const std::vector<Meld>& melds, const Card* card) {
    return std::any_of(melds.begin(), melds.end(), [&](const Meld& m) { return m.containsCard(card); });
}

bool Meld::containsMeld(const Meld& set, const Meld& unionSet) {
    // An empty `set` counts as contained in any meld.
    return std::all_of(set.mCards.begin(), set.mCards.end(),
                       [&](const Card* c) { return unionSet.containsCard(c); });
}

CardList Meld::getUsefullDeadwoods(const Meld& srcMeld, const CardList& cards) {
    CardList extension;
    const Card* first = srcMeld.mCards.empty() ? nullptr : srcMeld.mCards.front();
    if (!first) return extension;
    CardList sameSuit;
    for (Card* card : cards) {
        if (card->mSymbol == first->mSymbol && !srcMeld.containsCard(card)) sameSuit.push_back(card);
    }
    if (sameSuit.empty()) return extension;
    CardList group = srcMeld.mCards;
    group.insert(group.end(), sameSuit.begin(), sameSuit.end());
    // Hearts 5-6-7 with loose hearts 4, 8 and 10 give the run 4-5-6-7-8, so 4 and 8 are returned
    // and 10 is not. A set spans several suits and cannot lie within one run, so it gets nothing.
    for (const Meld& run : Spread::getSequence(group, 3)) {
        if (!containsMeld(srcMeld, run)) continue;
        for (Card* card : run.mCards) {
            if (!srcMeld.containsCard(card)) extension.push_back(card);
        }
        break;
    }
    return extension;
}

int Meld::isUseful(const Meld& meld, Card* inCard, bool isSeq) {
    if (!inCard) return -1;
    Meld group(meld.mCards);
    group.addCard(inCard);
    if (isSeq) {
        if (!Spread::isPureSequence(group)) return -1;
        // Sorting turns the index into the place by rank: 4 added to 5-6-7 gives 0, and 8 gives 3.
        group.rankSort();
    } else if (!Spread::isValidSet(group, 2)) {
        return -1;
    }
    for (int i = 0; i < group.getCardCount(); ++i) {
        if (group.mCards[static_cast<size_t>(i)]->compare(inCard)) return i;
    }
    return -1;
}

std::string Meld::toString(const std::vector<Meld>& melds) {
    std::string text;
    for (const Meld& meld : melds) text += "[" + toString(meld.mCards) + "] ";
    return text;
}

std::string Meld::toString(const CardList& cards) {
    return Spread::log(cards);
}

}  // namespace gr
