// Allocation-free building blocks of the evaluations that run on every move (the seat's melds, the
// computer's discard and take tests): a hand indexed by pack bit, runs found with shifts, sets with per-rank
// masks, and the half-sequence and set searches on fixed arrays. Internal to the rules core.
#pragma once

#include <array>
#include <cstdint>

#include "cards/card_mask.h"

namespace gr::fast {

// Lists longer than this take the general list-based paths.
inline constexpr int kMaxListCards = 64;

// A hand of distinct pack cards by bit, with each card's place in the hand.
struct HandIndex {
    CardMask mask = 0;
    int count = 0;
    int points = 0;                        // point total of the hand
    std::array<std::int8_t, 64> position;  // hand index of each bit in `mask`
    std::array<std::uint8_t, 64> bitAt;    // bit of each hand index

    // False when the list is not distinct cards of one pack (a missing or blank card, a second copy of a
    // card, a rank that differs from the face value); the callers then take their general paths, which
    // give the same results for such hands.
    bool build(const CardList& cards) { return scan(cards) && (place(), true); }
    // The two halves of build: `scan` finds mask, count and points and says whether the list qualifies;
    // `place`, only after a scan that qualified, then fills position and bitAt without reading the cards
    // again. Hands that hold no meld never need the second half.
    bool scan(const CardList& cards);
    void place();
    Card* card(const CardList& cards, int bit) const { return cards[static_cast<size_t>(position[bit])]; }
};

// The maximal same-suit stretches of at least three consecutive ranks, as lowest bit and length, in the
// order the meld finder lists them: by the rank of the lowest card, then by that card's place in the hand.
struct RunList {
    int count = 0;
    std::array<std::uint8_t, 16> low;  // at most three stretches per suit
    std::array<std::uint8_t, 16> length;
};
void findRuns(const HandIndex& hand, RunList& runs);

// The population count in a few shifts and adds: the build targets no particular processor, and the library
// call that std::popcount becomes there costs more than the whole sum.
constexpr int bitCount(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((v * 0x0101010101010101ull) >> 56);
}
static_assert(bitCount(0) == 0 && bitCount(~std::uint64_t{0}) == 64 && bitCount(0x8000000000000101ull) == 3);

// Every card of the given ranks (a 13-bit lane) in all four suits.
constexpr CardMask allSuits(unsigned ranks) {
    CardMask lane = ranks;
    return lane | (lane << kRankCount) | (lane << (2 * kRankCount)) | (lane << (3 * kRankCount));
}

// The cards of the mask that lie in a stretch of at least three of their suit. A stretch starts at most at
// the jack, so the shifts never carry one suit into the next.
constexpr CardMask runCover(CardMask hand) {
    constexpr CardMask kStarts = allSuits((1u << (kRankCount - 2)) - 1);
    CardMask starts = hand & (hand >> 1) & (hand >> 2) & kStarts;
    return starts | (starts << 1) | (starts << 2);
}

// The ranks held three or four times, as a 13-bit lane (ace in bit 0).
constexpr unsigned tripleRanks(CardMask hand) {
    unsigned a = suitLane(hand, 0), b = suitLane(hand, 1), c = suitLane(hand, 2), d = suitLane(hand, 3);
    return (a & b & (c | d)) | (c & d & (a | b));
}
// Stable insertion sorts of a short array of cards (no buffer, unlike std::stable_sort).
void sortByRank(Card** cards, int count);
void sortBySuitThenRank(Card** cards, int count);

// The searches of Spread::getHalfSequences and Spread::getSets on an array of `count` cards: each found
// group's cards go to `found`, groups one after another, and `ends` gets the end offset of each; the array
// is left holding the cards of no group, and `count` their number. Returns the number of groups. `found`
// and `ends` need room for `count` entries.
int halfSequencesInPlace(Card** cards, int& count, Card** found, int* ends);
int setsInPlace(Card** cards, int& count, Card** found, int* ends);

// Whether setsInPlace, run on the cards of `cards` sorted by suit then rank (that is, in bit order), puts
// the card of `bit` in a set.
bool setSearchTakes(CardMask cards, int bit);

// The half-sequence search for distinct pack cards, on bits: `list` holds the cards in ascending rank
// order (`count` of them) and is left holding those of no half sequence; the half sequences' cards go to
// `found` one after another. Returns how many cards went to `found`. Gives what halfSequencesInPlace gives
// for the same cards.
int halfSequenceBits(std::uint8_t* list, int& count, std::uint8_t* found);

}  // namespace gr::fast
