// A hand as a set of bits, one per card of the pack, for evaluations that must be fast and allocation-free
// (the exact arrangement, the bench). Bit = suit * 13 + rank - 1, suits numbered as CardSymbols: Diamond 0,
// Club 1, Heart 2, Spade 3; so each suit is a 13-bit lane with the ace at its low end.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "cards/meld.h"

namespace gr {

using CardMask = std::uint64_t;

inline constexpr int kSuitCount = 4;
inline constexpr int kRankCount = 13;
inline constexpr int kPackCards = kSuitCount * kRankCount;
inline constexpr CardMask kSuitLane = (CardMask{1} << kRankCount) - 1;
inline constexpr CardMask kFullPack = (CardMask{1} << kPackCards) - 1;

// rank 1 (ace) to 13 (king); suit as the CardSymbols value 0-3.
constexpr int cardBit(int suit, int rank) {
    return suit * kRankCount + rank - 1;
}
constexpr int suitOfBit(int bit) {
    return bit / kRankCount;
}
constexpr int rankOfBit(int bit) {
    return bit % kRankCount + 1;
}
constexpr CardMask bitMask(int bit) {
    return CardMask{1} << bit;
}
// The 13-bit lane of one suit, ace in bit 0.
constexpr unsigned suitLane(CardMask hand, int suit) {
    return static_cast<unsigned>((hand >> (suit * kRankCount)) & kSuitLane);
}
// Every card of one rank, in all four suits.
constexpr CardMask rankMask(int rank) {
    return bitMask(rank - 1) | bitMask(kRankCount + rank - 1) | bitMask(2 * kRankCount + rank - 1) |
           bitMask(3 * kRankCount + rank - 1);
}
// Points of a card: face value capped at 10.
constexpr int rankPoints(int rank) {
    return rank > 10 ? 10 : rank;
}

namespace detail {
// Points of every 13-bit suit lane, so a hand's total is four look-ups.
constexpr std::array<std::uint8_t, 1u << kRankCount> makeLanePoints() {
    std::array<std::uint8_t, 1u << kRankCount> table{};
    for (unsigned lane = 0; lane < table.size(); ++lane) {
        int sum = 0;
        for (int r = 1; r <= kRankCount; ++r) {
            if (lane & (1u << (r - 1))) sum += rankPoints(r);
        }
        table[lane] = static_cast<std::uint8_t>(sum);
    }
    return table;
}
inline constexpr std::array<std::uint8_t, 1u << kRankCount> kLanePoints = makeLanePoints();
}  // namespace detail

// Point total of the cards of a mask.
constexpr int maskPoints(CardMask hand) {
    return detail::kLanePoints[suitLane(hand, 0)] + detail::kLanePoints[suitLane(hand, 1)] +
           detail::kLanePoints[suitLane(hand, 2)] + detail::kLanePoints[suitLane(hand, 3)];
}
constexpr int cardCount(CardMask hand) {
    return std::popcount(hand);
}
// Points of the highest-valued card of a non-empty mask (0 for an empty one).
constexpr int maxCardPoints(CardMask hand) {
    unsigned ranks = suitLane(hand, 0) | suitLane(hand, 1) | suitLane(hand, 2) | suitLane(hand, 3);
    return ranks ? rankPoints(std::bit_width(ranks)) : 0;
}

// The bit of a card object; nothing for a card outside the pack (the blank card).
std::optional<int> bitOf(const Card& card);
// The mask of a list of cards; nothing when a card is outside the pack or appears twice (by suit and face).
std::optional<CardMask> maskOf(const CardList& cards);
// The cards of `cards` whose bits are in `mask`, in the list's order.
CardList cardsIn(const CardList& cards, CardMask mask);

}  // namespace gr
