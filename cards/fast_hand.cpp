#include "cards/fast_hand.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace gr::fast {

bool HandIndex::scan(const CardList& cards) {
    const size_t n = cards.size();
    if (n > kPackCards) return false;
    Card* const* list = cards.data();  // held apart: the byte stores below could alias the vector
    // Gathered in 16-bit suit lanes (lane bit = suit * 16 + face - 1), so a card's bit costs a shift and an
    // add. The checks are folded into three ORs and read once at the end: a face outside 1-16 (negative ones
    // included) shows in `faces`, a suit above 3 in `lanes`, a rank that differs from the face in `ranks`;
    // faces 14-16 land in the lanes' top bits, and a second copy of a card leaves fewer bits than cards.
    std::uint64_t wide = 0;
    unsigned faces = 0;
    unsigned lanes = 0;
    unsigned ranks = 0;
    for (size_t i = 0; i < n; ++i) {
        const Card* c = list[i];
        if (!c) return false;
        const unsigned faceValue = static_cast<unsigned>(c->mFaceValue);
        const unsigned face = faceValue - 1;
        const unsigned at = (static_cast<unsigned>(c->mSymbol) << 4) + face;
        faces |= face;
        lanes |= at;
        ranks |= static_cast<unsigned>(c->mRank) ^ faceValue;
        bitAt[i] = static_cast<std::uint8_t>(at);  // `place` turns it into the pack bit
        wide |= std::uint64_t{1} << (at & 63);
    }
    constexpr std::uint64_t kLaneTops = 0xE000E000E000E000ull;
    constexpr std::uint64_t kLane = kSuitLane;
    mask = (wide & kLane) | (((wide >> 16) & kLane) << kRankCount) |
           (((wide >> 32) & kLane) << (2 * kRankCount)) | (((wide >> 48) & kLane) << (3 * kRankCount));
    count = static_cast<int>(n);
    points = maskPoints(mask);
    const bool fits = faces < 16 && lanes < 64 && !ranks;
    return fits && !(wide & kLaneTops) && static_cast<size_t>(bitCount(wide)) == n;
}

void HandIndex::place() {
    // The lane bits scan left behind: suit * 16 + rank - 1 becomes suit * 13 + rank - 1.
    for (int i = 0; i < count; ++i) {
        const unsigned at = bitAt[static_cast<size_t>(i)];
        const unsigned bit = at - 3 * (at >> 4);
        position[bit] = static_cast<std::int8_t>(i);
        bitAt[static_cast<size_t>(i)] = static_cast<std::uint8_t>(bit);
    }
}

void findRuns(const HandIndex& hand, RunList& runs) {
    runs.count = 0;
    const CardMask cover = runCover(hand.mask);
    if (!cover) return;
    std::array<int, 16> key;
    // The lowest card of each stretch: in the cover, with no covered card of its suit just below.
    constexpr CardMask kAces = allSuits(1);
    for (CardMask lows = cover & ~((cover << 1) & ~kAces); lows; lows &= lows - 1) {
        int low = std::countr_zero(lows);
        int rankBit = low % kRankCount;
        int length = std::min(std::countr_one(cover >> low), kRankCount - rankBit);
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

// For distinct cards a card's group is every card of its rank still in the array (the suits all differ).
// Erasing a group shifts the next card under the loop's index, which then skips it; a rank whose first card
// is skipped is gathered from its next one, and a rank all of whose cards are skipped is never taken; so
// the walk is simulated as it stands rather than asking only whether the rank is held three times.
bool setSearchTakes(CardMask cards, int bit) {
    const CardMask ofRank = allSuits(1u << (bit % kRankCount));
    if (fast::bitCount(cards & ofRank) < 3) return false;
    std::array<std::uint8_t, kPackCards> list;
    int count = 0;
    for (CardMask left = cards; left; left &= left - 1)
        list[static_cast<size_t>(count++)] = static_cast<std::uint8_t>(std::countr_zero(left));
    for (int i = 0; i < count; ++i) {
        const CardMask group = cards & allSuits(1u << (list[static_cast<size_t>(i)] % kRankCount));
        if (bitCount(group) < 3) continue;
        if (group & bitMask(bit)) return true;
        cards &= ~group;
        int kept = 0;
        for (int k = 0; k < count; ++k) {
            if (cards & bitMask(list[static_cast<size_t>(k)])) list[static_cast<size_t>(kept++)] = list[static_cast<size_t>(k)];
        }
        count = kept;
    }
    return false;
}

// For distinct cards the neighbours of a chain's last card are the cards of its suit one or two ranks
// away, and the list meets a suit's cards in ascending rank; so a chain walks its suit's lane upwards.
int halfSequenceBits(std::uint8_t* list, int& count, std::uint8_t* found) {
    CardMask present = 0;
    for (int i = 0; i < count; ++i) present |= bitMask(list[i]);
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const int start = list[i];
        const int suit = suitOfBit(start);
        int last = start % kRankCount;
        unsigned lane = suitLane(present, suit) & ~(1u << last);
        // No card of its suit within two ranks: nothing can join this card's chain.
        if (!(lane & ((0x1Bu << last) >> 2))) continue;
        const int from = used;
        found[used++] = static_cast<std::uint8_t>(start);
        bool gapUsed = false;
        for (; lane; lane &= lane - 1) {
            int rank = std::countr_zero(lane);
            int diff = rank > last ? rank - last : last - rank;
            if (diff == 1 || (diff == 2 && !gapUsed)) {
                found[used++] = static_cast<std::uint8_t>(suit * kRankCount + rank);
                last = rank;
            }
            if (diff == 2) gapUsed = true;
        }
        if (used - from < 2) {
            used = from;
            continue;
        }
        for (int f = from; f < used; ++f) present &= ~bitMask(found[f]);
        int kept = 0;
        for (int k = 0; k < count; ++k) {
            if (present & bitMask(list[k])) list[kept++] = list[k];
        }
        count = kept;
    }
    return used;
}

}  // namespace gr::fast
