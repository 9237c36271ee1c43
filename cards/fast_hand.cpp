#include "cards/fast_hand.h"

#include <bit>
#include <cstdlib>

namespace gr::fast {

bool HandIndex::build(const CardList& cards) {
    mask = 0;
    count = static_cast<int>(cards.size());
    if (count > kPackCards) return false;
    for (int i = 0; i < count; ++i) {
        const Card* c = cards[static_cast<size_t>(i)];
        if (!c) return false;
        int suit = static_cast<int>(c->mSymbol);
        if (suit < 0 || suit >= kSuitCount || c->mFaceValue < 1 || c->mFaceValue > kRankCount ||
            c->mRank != c->mFaceValue)
            return false;
        int bit = cardBit(suit, c->mFaceValue);
        if (mask & bitMask(bit)) return false;
        mask |= bitMask(bit);
        position[static_cast<size_t>(bit)] = static_cast<std::int8_t>(i);
        bitAt[static_cast<size_t>(i)] = static_cast<std::uint8_t>(bit);
    }
    return true;
}

void findRuns(const HandIndex& hand, RunList& runs) {
    runs.count = 0;
    std::array<int, 16> key;
    for (int suit = 0; suit < kSuitCount; ++suit) {
        unsigned lane = suitLane(hand.mask, suit);
        unsigned starts = lane & (lane >> 1) & (lane >> 2);
        unsigned cover = starts | (starts << 1) | (starts << 2);
        for (unsigned lows = cover & ~(cover << 1); lows; lows &= lows - 1) {
            int rankBit = std::countr_zero(lows);
            int low = suit * kRankCount + rankBit;
            int length = std::countr_one(cover >> rankBit);
            // Insert in order of the lowest card's rank, then its place in the hand.
            int k = hand.position[static_cast<size_t>(low)] + rankBit * 64;
            int at = runs.count++;
            while (at > 0 && key[static_cast<size_t>(at - 1)] > k) {
                key[static_cast<size_t>(at)] = key[static_cast<size_t>(at - 1)];
                runs.low[static_cast<size_t>(at)] = runs.low[static_cast<size_t>(at - 1)];
                runs.length[static_cast<size_t>(at)] = runs.length[static_cast<size_t>(at - 1)];
                --at;
            }
            key[static_cast<size_t>(at)] = k;
            runs.low[static_cast<size_t>(at)] = static_cast<std::uint8_t>(low);
            runs.length[static_cast<size_t>(at)] = static_cast<std::uint8_t>(length);
        }
    }
}

namespace {

template <typename Before>
void insertionSort(Card** cards, int count, Before before) {
    for (int i = 1; i < count; ++i) {
        Card* card = cards[i];
        int at = i;
        while (at > 0 && before(card, cards[at - 1])) {
            cards[at] = cards[at - 1];
            --at;
        }
        cards[at] = card;
    }
}

// Removes the first occurrence of each card of found[from, to) from the array.
void eraseFound(Card** cards, int& count, Card* const* found, int from, int to) {
    for (int f = from; f < to; ++f) {
        for (int i = 0; i < count; ++i) {
            if (cards[i] != found[f]) continue;
            for (int k = i + 1; k < count; ++k) cards[k - 1] = cards[k];
            --count;
            break;
        }
    }
}

// Spread::isHalfSequence.
bool halfNeighbours(const Card* a, const Card* b) {
    if (!a || !b || a->mSymbol != b->mSymbol) return false;
    int rankDiff = std::abs(a->mRank - b->mRank);
    if (rankDiff == 1 || rankDiff == 2) return true;
    int faceDiff = std::abs(a->mFaceValue - b->mFaceValue);
    return (faceDiff == 1 || faceDiff == 2) && std::abs(a->mValue - b->mValue) != 1;
}

}  // namespace

void sortByRank(Card** cards, int count) {
    insertionSort(cards, count, [](const Card* a, const Card* b) { return a->mRank < b->mRank; });
}

void sortBySuitThenRank(Card** cards, int count) {
    insertionSort(cards, count, [](const Card* a, const Card* b) {
        if (a->mSymbol != b->mSymbol) return a->mSymbol < b->mSymbol;
        return a->mRank < b->mRank;
    });
}

// Each card in turn starts a chain; the chain takes, in list order, every neighbour of its last card, at
// most one of them two ranks away. A chain of two or more leaves the array, which shortens under the loop.
int halfSequencesInPlace(Card** cards, int& count, Card** found, int* ends) {
    int groups = 0;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const int start = used;
        found[used++] = cards[i];
        bool gapUsed = false;
        for (int j = 0; j < count; ++j) {
            if (j == i) continue;
            Card* last = found[used - 1];
            if (!halfNeighbours(last, cards[j])) continue;
            int diff = std::abs(last->mRank - cards[j]->mRank);
            if (diff == 2) {
                if (!gapUsed) found[used++] = cards[j];
                gapUsed = true;
            } else if (diff == 1) {
                found[used++] = cards[j];
            }
        }
        if (used - start >= 2) {
            eraseFound(cards, count, found, start, used);
            ends[groups++] = used;
        } else {
            used = start;
        }
    }
    return groups;
}

// Each card in turn gathers the cards of its face value in other suits than the last one gathered; three or
// more leave the array, which shortens under the loop.
int setsInPlace(Card** cards, int& count, Card** found, int* ends) {
    int groups = 0;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const int start = used;
        found[used++] = cards[i];
        for (int j = 0; j < count; ++j) {
            if (j == i) continue;
            const Card* last = found[used - 1];
            if (cards[j]->mFaceValue == last->mFaceValue && cards[j]->mSymbol != last->mSymbol)
                found[used++] = cards[j];
        }
        if (used - start >= 3) {
            eraseFound(cards, count, found, start, used);
            ends[groups++] = used;
        } else {
            used = start;
        }
    }
    return groups;
}

}  // namespace gr::fast
