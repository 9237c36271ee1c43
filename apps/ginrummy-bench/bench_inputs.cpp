/*
 * Builds repeatable card inputs from a seed. Hands are first drawn as bit masks; where card
 * objects are needed, Pack::shuffled turns a mask into a list of pointers to the cards the Pack
 * owns. The Pack must therefore outlive the seats and finished hands made from it.
 */
#include "bench_inputs.h"

#include <algorithm>
#include <string>

namespace gr::bench {

Pack::Pack() {
    for (int suit = 0; suit < kSuitCount; ++suit) {
        for (int rank = 1; rank <= kRankCount; ++rank) {
            // Suit letters by suit number (Diamond, Club, Heart, Spade); face tokens ace first.
            static constexpr const char* kLetters[] = {"d", "c", "h", "s"};
            static constexpr const char* kFaces[] = {"a", "2", "3",  "4", "5", "6", "7",
                                                     "8", "9", "10", "j", "q", "k"};
            // Ranks start at 1, hence the - 1. The parse result is used unchecked, so the tokens
            // must be ones parseCardCode accepts.
            std::string code = makeCardCode(kFaces[rank - 1], kLetters[suit]);
            mCards[static_cast<size_t>(cardBit(suit, rank))] =
                std::make_unique<Card>(*parseCardCode(code), code);
        }
    }
}

CardList Pack::shuffled(CardMask hand, std::mt19937_64& rng) const {
    CardList cards;
    // Each pass takes the lowest set bit and clears it: mask 10110 in binary yields bits 1, 2 and
    // 4. An empty mask gives an empty list.
    for (; hand; hand &= hand - 1) cards.push_back(card(std::countr_zero(hand)));
    std::shuffle(cards.begin(), cards.end(), rng);
    return cards;
}

// Shuffling all the bits and taking the first few makes the cards distinct; count must not exceed
// kPackCards.
CardMask randomHand(std::mt19937_64& rng, int count) {
    std::array<int, kPackCards> bits;
    for (int i = 0; i < kPackCards; ++i) bits[static_cast<size_t>(i)] = i;
    std::shuffle(bits.begin(), bits.end(), rng);
    CardMask hand = 0;
    for (int i = 0; i < count; ++i) hand |= bitMask(bits[static_cast<size_t>(i)]);
    return hand;
}

CardMask denseHand(std::mt19937_64& rng, int count) {
    std::array<int, kRankCount> ranks;
    if (rng() % 2) {
        // The lowest rank is 1 to 10, so the run ends at 13 at most and never wraps past the king.
        int low = static_cast<int>(rng() % 10) + 1;
        for (int i = 0; i < 4; ++i) ranks[static_cast<size_t>(i)] = low + i;
    } else {
        for (int i = 0; i < kRankCount; ++i) ranks[static_cast<size_t>(i)] = i + 1;
        std::shuffle(ranks.begin(), ranks.end(), rng);
    }
    std::vector<int> bits;
    for (int i = 0; i < 4; ++i)
        for (int suit = 0; suit < kSuitCount; ++suit)
            bits.push_back(cardBit(suit, ranks[static_cast<size_t>(i)]));
    std::shuffle(bits.begin(), bits.end(), rng);
    CardMask hand = 0;
    // Four ranks in four suits offer 16 cards, which is the upper limit for count.
    for (int i = 0; i < count; ++i) hand |= bitMask(bits[static_cast<size_t>(i)]);
    return hand;
}

std::vector<CardMask> randomHands(std::uint64_t seed, int hands, int count) {
    std::mt19937_64 rng(seed);
    std::vector<CardMask> out;
    for (int i = 0; i < hands; ++i) out.push_back(randomHand(rng, count));
    return out;
}

std::vector<CardMask> denseHands(std::uint64_t seed, int hands, int count) {
    std::mt19937_64 rng(seed);
    std::vector<CardMask> out;
    for (int i = 0; i < hands; ++i) out.push_back(denseHand(rng, count));
    return out;
}

std::vector<Player> displayedSeats(const Pack& pack, std::uint64_t seed, int seats, int count) {
    std::mt19937_64 rng(seed);
    std::vector<Player> out(static_cast<size_t>(seats));
    // Each seat draws from a full pack, so two seats can hold the same card.
    for (Player& seat : out) seat.mCards = pack.shuffled(randomHand(rng, count), rng);
    return out;
}

std::vector<FinishedHand> finishedHands(const Pack& pack, std::uint64_t seed, int hands) {
    std::mt19937_64 rng(seed);
    std::vector<FinishedHand> out(static_cast<size_t>(hands));
    for (FinishedHand& hand : out) {
        // One draw of 20 distinct cards, split ten and ten below, ensures that the two seats share
        // no card.
        CardMask dealt = randomHand(rng, 20);
        CardList cards = pack.shuffled(dealt, rng);
        hand.knocker.mCards.assign(cards.begin(), cards.begin() + 10);
        hand.defender.mCards.assign(cards.begin() + 10, cards.end());
        hand.knocker.mID = 0;
        hand.defender.mID = 1;
        hand.knocker.groupCards(false);
        hand.defender.groupCards(false);
        hand.knocker.setKnocked();
    }
    return out;
}

}  // namespace gr::bench
