/*
 * Finds runs, sets and half sequences in a list of card pointers and checks finished groups. The
 * four searches share one shape: a fast path from fast_hand.h is tried first, and the plain loops
 * below it handle the lists that path does not take. checkSequence and getAllSets leave the
 * caller's list unchanged, while getSets and getHalfSequences search a fixed array and write back
 * only the cards of no group, so a following search sees just the leftovers. No state is kept
 * between calls.
 */
#include "cards/spread.h"

#include <algorithm>
#include <cstdlib>

#include "cards/fast_hand.h"

namespace gr {

namespace {

// Runs of at least three in a list of distinct pack cards: the maximal stretches, as the general loop
// below finds them for such a list.
std::vector<Meld> runsOf(const CardList& cards, const fast::HandIndex& index, int minCardsInSeq) {
    // The index must have been built from this same list, because index.card(cards, bit) turns
    // each bit of a run back into a card of it. A run with low 4 and length 3 covers bits 4, 5 and
    // 6.
    fast::RunList runs;
    fast::findRuns(index, runs);
    std::vector<Meld> result;
    result.reserve(static_cast<size_t>(runs.count));
    for (int k = 0; k < runs.count; ++k) {
        int length = runs.length[static_cast<size_t>(k)];
        if (length < minCardsInSeq) continue;
        Meld& meld = result.emplace_back();
        meld.mCards.reserve(static_cast<size_t>(length));
        int low = runs.low[static_cast<size_t>(k)];
        for (int bit = low; bit < low + length; ++bit) meld.addCard(index.card(cards, bit));
    }
    return result;
}

// Copies a list into a fixed array for the in-place searches; false when it is too long for one.
bool toArray(const CardList& cards, std::array<Card*, fast::kMaxListCards>& out, int& count) {
    // The size test has to come before the copy, which would otherwise write past the fixed array.
    // On false, count and out are left as they were, so the caller must use its own loop.
    if (cards.size() > out.size()) return false;
    count = static_cast<int>(cards.size());
    std::copy(cards.begin(), cards.end(), out.begin());
    return true;
}

// The groups an in-place search found, as melds; the list keeps the cards of no group.
std::vector<Meld> takeGroups(CardList& cards, const std::array<Card*, fast::kMaxListCards>& rest, int count,
                             const std::array<Card*, fast::kMaxListCards>& found, const int* ends,
                             int groups) {
    std::vector<Meld> result;
    result.reserve(static_cast<size_t>(groups));
    // The entries of ends are running, exclusive positions in found: with ends 3 and 7 the first
    // meld takes found[0] to found[2] and the second found[3] to found[6].
    int from = 0;
    for (int g = 0; g < groups; ++g) {
        result.emplace_back(CardList(found.begin() + from, found.begin() + ends[g]));
        from = ends[g];
    }
    cards.assign(rest.begin(), rest.begin() + count);
    return result;
}

}  // namespace

// The difference is absolute, so either card may be the higher one and a chain can grow downwards
// as well as upwards. isRank selects whether mRank or mFaceValue is compared.
bool Spread::isSequence(const Card* nextCard, const Card* card, bool isRank) {
    if (!nextCard || !card || nextCard->mSymbol != card->mSymbol) return false;
    int diff = isRank ? getRankDifference(*nextCard, *card) : getFaceValueDifference(*nextCard, *card);
    return diff == 1;
}

bool Spread::isSet(const Card* card, const Card* other) {
    return card && other && card->mSymbol != other->mSymbol && card->mFaceValue == other->mFaceValue;
}

bool Spread::isHalfSequence(const Card* nextCard, const Card* card) {
    if (!nextCard || !card || nextCard->mSymbol != card->mSymbol) return false;
    int rankDiff = getRankDifference(*nextCard, *card);
    if (rankDiff == 1 || rankDiff == 2) return true;
    // Reached only when the ranks are not one or two apart; the face values may still make the
    // pair neighbours, unless the mValue difference is exactly 1.
    int faceDiff = getFaceValueDifference(*nextCard, *card);
    return (faceDiff == 1 || faceDiff == 2) && getValueDifference(*nextCard, *card) != 1;
}

int Spread::getRankDifference(const Card& card, const Card& nextCard) {
    return std::abs(card.mRank - nextCard.mRank);
}
int Spread::getValueDifference(const Card& card, const Card& nextCard) {
    return std::abs(card.mValue - nextCard.mValue);
}
int Spread::getFaceValueDifference(const Card& card, const Card& nextCard) {
    return std::abs(card.mFaceValue - nextCard.mFaceValue);
}

std::vector<Meld> Spread::getSequence(const CardList& cards, int minCardsInSeq) {
    return checkSequence(cards, true, minCardsInSeq);
}

std::vector<Meld> Spread::checkSequence(const CardList& cards, bool isRank, int minCardsInSeq) {
    std::vector<Meld> result;
    if (cards.empty()) return result;
    // runsOf only knows runs of three or more, measured by rank, so a shorter minimum or a face
    // value search has to take the loop.
    if (isRank && minCardsInSeq >= 3) {
        fast::HandIndex index;
        if (index.build(cards)) return runsOf(cards, index, minCardsInSeq);
    }
    CardList sorted = cards;
    // A face value search keeps the input order, so there the caller's order decides which cards
    // can be chained.
    if (isRank) std::stable_sort(sorted.begin(), sorted.end(), CardRankSort);
    // Starting at each card and collecting forwards and backwards in rank order: a start at the lowest card
    // of a stretch collects the whole stretch, any other start at most two cards.
    for (size_t i = 0; i < sorted.size(); ++i) {
        Meld meld;
        meld.addCard(sorted[i]);
        for (size_t j = 0; j < sorted.size(); ++j) {
            if (j == i) continue;
            // Only the last card added is compared. With 4, 5, 6 of one suit, the start at 4
            // collects all three; the start at 5 takes 4 first, then finds 6 two away and ends
            // with two cards, which a minimum of three drops.
            if (isSequence(meld.getLastCard(), sorted[j], isRank)) meld.addCard(sorted[j]);
        }
        if (meld.getCardCount() >= minCardsInSeq) result.push_back(std::move(meld));
    }
    return result;
}

std::vector<Meld> Spread::getAllSets(const CardList& cards) {
    std::vector<Meld> result;
    fast::HandIndex index;
    if (index.build(cards)) {
        // Distinct pack cards: a rank held three or four times is a set, cards in list order, the sets in
        // order of their rank's first card.
        CardMask inSets = fast::allSuits(fast::tripleRanks(index.mask)) & index.mask;
        // Maps rank - 1 to the position of that rank's meld in result, with -1 until its first
        // card turns up. For ranks 7, 2, 7, 2, 7 both 2s are skipped by the mask test and the 7s
        // share meld 0.
        std::array<int, kRankCount> slot;
        slot.fill(-1);
        for (int i = 0; i < index.count; ++i) {
            int bit = index.bitAt[static_cast<size_t>(i)];
            if (!(inSets & bitMask(bit))) continue;
            int& at = slot[static_cast<size_t>(rankOfBit(bit) - 1)];
            if (at < 0) {
                at = static_cast<int>(result.size());
                result.emplace_back().mCards.reserve(4);
            }
            result[static_cast<size_t>(at)].addCard(cards[static_cast<size_t>(i)]);
        }
        return result;
    }
    // Collecting the distinct face values first fixes the order of the sets: the value seen
    // earliest in the list comes first.
    std::vector<int> faceValues;
    for (const Card* card : cards) {
        if (std::find(faceValues.begin(), faceValues.end(), card->mFaceValue) == faceValues.end())
            faceValues.push_back(card->mFaceValue);
    }
    for (int faceValue : faceValues) {
        Meld meld;
        for (Card* card : cards) {
            if (card->mFaceValue == faceValue) meld.addCard(card);
        }
        if (meld.getCardCount() > 2) result.push_back(std::move(meld));
    }
    return result;
}

std::vector<Meld> Spread::getSets(CardList& cards) {
    std::array<Card*, fast::kMaxListCards> list, found;
    int count = 0;
    if (toArray(cards, list, count)) {
        // Sorting happens before the search, so the caller's list can come back reordered even
        // when it holds no set.
        fast::sortBySuitThenRank(list.data(), count);
        std::array<int, fast::kMaxListCards> ends;
        int groups = fast::setsInPlace(list.data(), count, found.data(), ends.data());
        return takeGroups(cards, list, count, found, ends.data(), groups);
    }
    std::vector<Meld> result;
    std::stable_sort(cards.begin(), cards.end(), [](const Card* a, const Card* b) {
        if (a->mSymbol != b->mSymbol) return SymbolSort(a, b);
        return CardRankSort(a, b);
    });
    for (size_t i = 0; i < cards.size(); ++i) {
        Meld meld;
        meld.addCard(cards[i]);
        for (size_t j = 0; j < cards.size(); ++j) {
            if (j == i) continue;
            const Card* last = meld.getLastCard();
            if (cards[j]->mFaceValue == last->mFaceValue && cards[j]->mSymbol != last->mSymbol)
                meld.addCard(cards[j]);
        }
        if (meld.getCardCount() >= 3) {
            for (const Card* card : meld.mCards) {
                // The search compares pointers, not ranks or suits, so exactly the card objects
                // placed in the meld leave the list.
                auto it = std::find(cards.begin(), cards.end(), card);
                if (it != cards.end()) cards.erase(it);
            }
            result.push_back(std::move(meld));
        }
    }
    return result;
}

bool Spread::isPureSequence(const Meld& meld) {
    if (meld.getCardCount() < 3) return false;
    // Works on a sorted copy, so the meld may be in any order and keeps it: 7, 5, 6 of one suit
    // passes, while 5, 5, 6 fails on a step of 0 and 5, 6, 8 on a step of 2.
    CardList sorted = meld.mCards;
    std::stable_sort(sorted.begin(), sorted.end(), CardRankSort);
    CardSymbols suit = sorted.front()->mSymbol;
    for (const Card* card : sorted) {
        if (card->mSymbol != suit) return false;
    }
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i]->mRank - sorted[i - 1]->mRank != 1) return false;
    }
    return true;
}

bool Spread::isValidSet(const Meld& meld, int cardCount) {
    // The bound is exclusive: a cardCount of 2 asks for at least three cards.
    if (meld.getCardCount() <= cardCount) return false;
    CardList sorted = meld.mCards;
    // Sorting by suit puts equal suits side by side, so comparing neighbours is enough to find a
    // suit held twice.
    std::stable_sort(sorted.begin(), sorted.end(), SymbolSort);
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i]->mRank != sorted[i - 1]->mRank || sorted[i]->mSymbol == sorted[i - 1]->mSymbol)
            return false;
    }
    return true;
}

std::vector<Meld> Spread::getHalfSequences(CardList& cards) {
    std::array<Card*, fast::kMaxListCards> list, found;
    int count = 0;
    if (toArray(cards, list, count)) {
        std::array<int, fast::kMaxListCards> ends;
        int groups = fast::halfSequencesInPlace(list.data(), count, found.data(), ends.data());
        return takeGroups(cards, list, count, found, ends.data(), groups);
    }
    std::vector<Meld> result;
    for (size_t i = 0; i < cards.size(); ++i) {
        Meld meld;
        meld.addCard(cards[i]);
        bool gapUsed = false;
        for (size_t j = 0; j < cards.size(); ++j) {
            if (j == i) continue;
            Card* last = meld.getLastCard();
            if (!isHalfSequence(last, cards[j])) continue;
            // Measured again by rank, because isHalfSequence also accepts pairs through their face
            // values; such a pair matches neither branch below and adds nothing.
            int diff = getRankDifference(*last, *cards[j]);
            if (diff == 2) {
                // Only the first gap is bridged. From ranks 4, 6, 7, 9 of one suit, 6 uses the
                // gap, 7 follows at distance 1 and 9 is refused, giving 4, 6, 7.
                if (!gapUsed) meld.addCard(cards[j]);
                gapUsed = true;
            } else if (diff == 1) {
                meld.addCard(cards[j]);
            }
        }
        if (meld.getCardCount() >= 2) {
            for (const Card* card : meld.mCards) {
                auto it = std::find(cards.begin(), cards.end(), card);
                if (it != cards.end()) cards.erase(it);
            }
            result.push_back(std::move(meld));
        }
    }
    return result;
}

std::vector<std::string> Spread::getCardStr(const CardList& cards) {
    std::vector<std::string> codes;
    codes.reserve(cards.size());
    // Codes and cards share their positions, and each entry is dereferenced, so the list must not
    // contain a null pointer.
    for (const Card* card : cards) codes.push_back(card->mCardStr);
    return codes;
}

std::string Spread::log(const CardList& cards) {
    std::string text;
    for (const Card* card : cards) text += card->toString() + " ";
    return text;
}

}  // namespace gr
