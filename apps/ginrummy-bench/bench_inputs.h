// Seeded inputs for the bench, made before any timed loop: one pack of card objects, random and dense hands
// as masks, seats holding displayed or finished hands.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "cards/card_mask.h"
#include "cards/player.h"

namespace gr::bench {

// The 52 card objects, reachable by mask bit.
class Pack {
public:
    Pack();
    Card* card(int bit) const { return mCards[static_cast<size_t>(bit)].get(); }
    // The cards of a mask in a random order.
    CardList shuffled(CardMask hand, std::mt19937_64& rng) const;

private:
    std::array<std::unique_ptr<Card>, kPackCards> mCards;
};

CardMask randomHand(std::mt19937_64& rng, int count);
// Cards from four ranks only, consecutive ranks every other hand: runs and sets overlap most.
CardMask denseHand(std::mt19937_64& rng, int count);

std::vector<CardMask> randomHands(std::uint64_t seed, int hands, int count);
std::vector<CardMask> denseHands(std::uint64_t seed, int hands, int count);

// Seats holding `count` random cards in a random displayed order.
std::vector<Player> displayedSeats(const Pack& pack, std::uint64_t seed, int seats, int count);

// Two seats of a finished hand: ten cards each from one deal, seat 0 knocked, melds and deadwood found.
struct FinishedHand {
    Player knocker;
    Player defender;
};
std::vector<FinishedHand> finishedHands(const Pack& pack, std::uint64_t seed, int hands);

}  // namespace gr::bench
