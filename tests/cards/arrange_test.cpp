// The exact arrangement against a slow search over every way to split a hand into melds, on named hands
// and seeded random and dense hands; its display order against the local seat's own evaluation.
#include "cards/arrange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cards/player.h"
#include "hand_text.h"

namespace gr {
namespace {

// ---- The slow, obviously correct search, on plain (suit, rank) pairs. ----

struct PlainCard {
    int suit;
    int rank;
};

int points(const PlainCard& c) {
    return c.rank > 10 ? 10 : c.rank;
}

bool isValidMeld(std::vector<PlainCard> group) {
    if (group.size() < 3) return false;
    bool sameRank =
        std::all_of(group.begin(), group.end(), [&](const PlainCard& c) { return c.rank == group[0].rank; });
    if (sameRank) {
        // Distinct suits, so at most four.
        for (size_t i = 0; i < group.size(); ++i)
            for (size_t j = i + 1; j < group.size(); ++j)
                if (group[i].suit == group[j].suit) return false;
        return true;
    }
    std::sort(group.begin(), group.end(),
              [](const PlainCard& a, const PlainCard& b) { return a.rank < b.rank; });
    for (size_t i = 1; i < group.size(); ++i) {
        if (group[i].suit != group[0].suit || group[i].rank != group[i - 1].rank + 1) return false;
    }
    return true;
}

// Least deadwood: the first card is deadwood, or in a meld with some choice of the cards that share its
// suit or rank (no other card can meld with it).
int slowDeadwood(const std::vector<PlainCard>& cards) {
    if (cards.empty()) return 0;
    std::vector<PlainCard> rest(cards.begin() + 1, cards.end());
    int best = points(cards[0]) + slowDeadwood(rest);
    std::vector<PlainCard> related, unrelated;
    for (const PlainCard& c : rest) {
        (c.suit == cards[0].suit || c.rank == cards[0].rank ? related : unrelated).push_back(c);
    }
    unsigned subsets = 1u << related.size();
    for (unsigned pick = 0; pick < subsets; ++pick) {
        if (std::popcount(pick) < 2) continue;
        std::vector<PlainCard> group{cards[0]};
        std::vector<PlainCard> left = unrelated;
        for (size_t i = 0; i < related.size(); ++i) ((pick >> i) & 1u ? group : left).push_back(related[i]);
        if (isValidMeld(group)) best = std::min(best, slowDeadwood(left));
    }
    return best;
}

// Least deadwood after throwing any card but the kept one.
int slowThrowDeadwood(const std::vector<PlainCard>& cards, int keptBit = -1) {
    int best = 1000;
    for (size_t t = 0; t < cards.size(); ++t) {
        if (cardBit(cards[t].suit, cards[t].rank) == keptBit) continue;
        std::vector<PlainCard> kept = cards;
        kept.erase(kept.begin() + static_cast<long>(t));
        best = std::min(best, slowDeadwood(kept));
    }
    return best;
}

std::vector<PlainCard> plain(CardMask hand) {
    std::vector<PlainCard> cards;
    for (; hand; hand &= hand - 1) {
        int bit = std::countr_zero(hand);
        cards.push_back({suitOfBit(bit), rankOfBit(bit)});
    }
    return cards;
}

// ---- Hands. ----

// Suit letters by suit number (Diamond 0, Club 1, Heart 2, Spade 3).
constexpr const char* kSuitByNumber = "dchs";

std::string nameOfBit(int bit) {
    static constexpr const char* kRanks[] = {"A", "2", "3",  "4", "5", "6", "7",
                                             "8", "9", "10", "J", "Q", "K"};
    return std::string(kRanks[rankOfBit(bit) - 1]) + kSuitByNumber[suitOfBit(bit)];
}

std::string names(CardMask hand) {
    std::string text;
    for (; hand; hand &= hand - 1) text += (text.empty() ? "" : " ") + nameOfBit(std::countr_zero(hand));
    return text;
}

CardMask maskOfText(test::CardBox& box, std::string_view text) {
    std::optional<CardMask> mask = maskOf(box.hand(text));
    EXPECT_TRUE(mask.has_value()) << text;
    return mask.value_or(0);
}

CardMask randomHand(std::mt19937_64& rng, int count) {
    std::vector<int> bits(kPackCards);
    for (int i = 0; i < kPackCards; ++i) bits[static_cast<size_t>(i)] = i;
    std::shuffle(bits.begin(), bits.end(), rng);
    CardMask hand = 0;
    for (int i = 0; i < count; ++i) hand |= bitMask(bits[static_cast<size_t>(i)]);
    return hand;
}

// Cards of four ranks only (consecutive ranks every other hand), where runs and sets cross most.
CardMask denseHand(std::mt19937_64& rng, int count) {
    std::vector<int> ranks;
    if (rng() % 2) {
        int low = static_cast<int>(rng() % 10) + 1;
        ranks = {low, low + 1, low + 2, low + 3};
    } else {
        std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        std::shuffle(all.begin(), all.end(), rng);
        ranks.assign(all.begin(), all.begin() + 4);
    }
    std::vector<int> bits;
    for (int rank : ranks)
        for (int suit = 0; suit < kSuitCount; ++suit) bits.push_back(cardBit(suit, rank));
    std::shuffle(bits.begin(), bits.end(), rng);
    CardMask hand = 0;
    for (int i = 0; i < count; ++i) hand |= bitMask(bits[static_cast<size_t>(i)]);
    return hand;
}

// The arrangement is well formed for its hand: valid disjoint melds inside the hand, deadwood the rest
// (less the throw), the total right.
void expectWellFormed(CardMask hand, const Arrangement& a) {
    CardMask seen = 0;
    for (CardMask meld : a.meldList()) {
        EXPECT_TRUE(isValidMeld(plain(meld))) << names(meld) << " in " << names(hand);
        EXPECT_EQ(meld & seen, 0u) << names(hand);
        EXPECT_EQ(meld & ~hand, 0u) << names(hand);
        seen |= meld;
    }
    CardMask thrown = a.throwCard >= 0 ? bitMask(a.throwCard) : 0;
    if (a.throwCard >= 0) {
        EXPECT_TRUE(hand & thrown) << names(hand);
    }
    EXPECT_EQ(seen & thrown, 0u);
    EXPECT_EQ(a.deadwoodCards, hand & ~seen & ~thrown) << names(hand);
    EXPECT_EQ(a.deadwood, maskPoints(a.deadwoodCards));
}

void expectExact(CardMask hand, int keptBit = -1) {
    CardMask keep = keptBit >= 0 ? bitMask(keptBit) : 0;
    std::optional<Arrangement> a = arrangeHand(hand, keep);
    ASSERT_TRUE(a.has_value()) << names(hand);
    expectWellFormed(hand, *a);
    if (cardCount(hand) == kMaxArrangeCards) {
        ASSERT_GE(a->throwCard, 0);
        EXPECT_NE(a->throwCard, keptBit) << names(hand);
        EXPECT_EQ(a->deadwood, slowThrowDeadwood(plain(hand), keptBit))
            << names(hand) << " keeping " << keptBit;
        EXPECT_EQ(a->bigGin, slowDeadwood(plain(hand)) == 0) << names(hand);
    } else {
        EXPECT_EQ(a->throwCard, -1);
        EXPECT_EQ(a->deadwood, slowDeadwood(plain(hand))) << names(hand);
    }
}

// One card of the hand at random, as the card just taken from the discard pile.
int anyCardOf(CardMask hand, std::mt19937_64& rng) {
    int skip = static_cast<int>(rng() % static_cast<unsigned>(cardCount(hand)));
    for (int k = 0; k < skip; ++k) hand &= hand - 1;
    return std::countr_zero(hand);
}

TEST(CardMask, BitsFollowTheSuitNumbersOfTheCards) {
    test::CardBox box;
    EXPECT_EQ(bitOf(*box.card("Ad")), cardBit(static_cast<int>(CardSymbols::Diamond), 1));
    EXPECT_EQ(bitOf(*box.card("Ad")), 0);
    EXPECT_EQ(bitOf(*box.card("Kd")), 12);
    EXPECT_EQ(bitOf(*box.card("Ac")), 13);
    EXPECT_EQ(bitOf(*box.card("10h")), 2 * 13 + 9);
    EXPECT_EQ(bitOf(*box.card("Ks")), 51);
    for (const char* name : {"Ad", "7c", "Qh", "10s", "Js"}) {
        std::optional<int> bit = bitOf(*box.card(name));
        ASSERT_TRUE(bit);
        EXPECT_EQ(nameOfBit(*bit), name);
        EXPECT_EQ(maskPoints(bitMask(*bit)), cardPoints(*box.card(name)));
    }
    // A list naming a card twice, or a blank card, has no mask.
    EXPECT_FALSE(maskOf(box.hand("Ad 2d Ad")));
    CardList withNull{box.card("Ad"), nullptr};
    EXPECT_FALSE(maskOf(withNull));
    Card blank(*parseCardCode("0,d,"), "0,d,");
    EXPECT_FALSE(bitOf(blank));
    EXPECT_EQ(maxCardPoints(maskOfText(box, "2c Jd 9h")), 10);
    EXPECT_EQ(maxCardPoints(0), 0);
}

struct NamedHand {
    const char* label;
    const char* cards;
    int deadwood;
    const char* throwCard;  // eleven cards only
    int meldCount;
    bool bigGin;
};

TEST(ArrangeHand, NamedHands) {
    const NamedHand hands[] = {
        // Throwing the highest leftover (a 4) is not the answer: the 3 of diamonds frees three sets.
        {"sets after the right throw", "As 2s 2c 4c Ad 2d 3d 4d Ah 2h 4h", 0, "3d", 3, false},
        {"all deadwood", "Kc Qd Jh 9s 7c 5d 3h As 10c 8d", 73, nullptr, 0, false},
        {"gin", "Ah 2h 3h 4h 7c 7d 7s Kd Qd Jd", 0, nullptr, 3, false},
        {"big gin keeps ten melded", "Ah 2h 3h 4h 7c 7d 7s 7h Jd Qd Kd", 0, "7s", 3, true},
        // Runs taken first would keep 4-7 of spades and leave two sevens (45); the set is worth more.
        {"run shortened for a set", "4s 5s 6s 7s 7c 7h 2d 9d Kc Qh", 31, nullptr, 2, false},
        {"long run beats the set", "5s 6s 7s 8s 7c 7h 2d 9d Kc Qh", 45, nullptr, 1, false},
        // Four fives against two runs through them.
        {"runs through a four", "5h 5c 5d 5s 4h 6h 4c 6c Kd Qs", 30, nullptr, 2, false},
        {"three sets over three runs", "3h 4h 5h 3c 4c 5c 3d 4d 5d 3s", 0, nullptr, 3, false},
        {"ace is low only", "Qc Kc Ac 2c 3c 9d 9h 5s 6s 8s", 57, nullptr, 1, false},
        {"throw the king not the run card", "Ah 2h 3h 4h 5h 6h 7h 8h 9h Kc Qd", 10, "Kc", 1, false},
        {"empty hand", "", 0, nullptr, 0, false},
    };
    for (const NamedHand& h : hands) {
        SCOPED_TRACE(h.label);
        test::CardBox box;
        CardMask hand = maskOfText(box, h.cards);
        std::optional<Arrangement> a = arrangeHand(hand);
        ASSERT_TRUE(a);
        expectWellFormed(hand, *a);
        EXPECT_EQ(a->deadwood, h.deadwood);
        EXPECT_EQ(a->meldCount, h.meldCount);
        EXPECT_EQ(a->bigGin, h.bigGin);
        if (h.throwCard) {
            ASSERT_GE(a->throwCard, 0);
            EXPECT_EQ(nameOfBit(a->throwCard), h.throwCard);
        } else {
            EXPECT_EQ(a->throwCard, -1);
        }
        expectExact(hand);
    }
}

TEST(ArrangeHand, RefusesHandsItCannotHold) {
    std::mt19937_64 rng(7);
    EXPECT_FALSE(arrangeHand(randomHand(rng, 12)));
    EXPECT_FALSE(bestMelds(randomHand(rng, 12)));
    EXPECT_TRUE(bestThrow(randomHand(rng, 12)));
    EXPECT_FALSE(bestThrow(0));
    EXPECT_FALSE(arrangeHand(bitMask(52)));
    // Nine cards that meld fully as three threes: a throw must break one of them.
    test::CardBox box;
    std::optional<Arrangement> nine = bestThrow(maskOfText(box, "Ah 2h 3h 7c 7d 7s Jd Qd Kd"));
    ASSERT_TRUE(nine);
    EXPECT_FALSE(nine->bigGin);
    EXPECT_EQ(nine->deadwood, 3);  // the 3 of hearts goes, ace and two stay
    expectWellFormed(maskOfText(box, "Ah 2h 3h 7c 7d 7s Jd Qd Kd"), *nine);
}

TEST(ArrangeHand, TheCardTakenFromThePileIsNeverTheThrow) {
    test::CardBox box;
    // Without the 3 of diamonds as throw, the aces give way: 3 joins a run, an ace goes and one stays.
    CardMask hand = maskOfText(box, "As 2s 2c 4c Ad 2d 3d 4d Ah 2h 4h");
    int three = *bitOf(*box.card("3d"));
    std::optional<Arrangement> a = arrangeHand(hand, bitMask(three));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->deadwood, 1);
    EXPECT_EQ(rankOfBit(std::countr_zero(a->deadwoodCards)), 1);
    EXPECT_EQ(rankOfBit(a->throwCard), 1);
    EXPECT_FALSE(a->bigGin);
    // A big gin keeping the 7 of spades spares another seven.
    CardMask big = maskOfText(box, "Ah 2h 3h 4h 7c 7d 7s 7h Jd Qd Kd");
    a = arrangeHand(big, bitMask(*bitOf(*box.card("7s"))));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->bigGin);
    EXPECT_EQ(a->deadwood, 0);
    EXPECT_EQ(nameOfBit(a->throwCard), "7h");
    // Keeping the run's top end spares its bottom.
    CardMask run = maskOfText(box, "Ah 2h 3h 4h 5h 7c 7d 7s Jd Qd Kd");
    a = arrangeHand(run, bitMask(*bitOf(*box.card("5h"))));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->bigGin);
    EXPECT_EQ(a->deadwood, 0);
    EXPECT_EQ(nameOfBit(a->throwCard), "Ah");
    // Nothing may be thrown at all.
    EXPECT_FALSE(bestThrow(hand, hand));

    // The card objects: the hint and the arranged order respect the card's flag.
    CardList cards = box.hand("As 2s 2c 4c Ad 2d 3d 4d Ah 2h 4h");
    box.card("3d")->mCanDiscard = false;
    Card* hint = suggestedThrow(cards);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->mFaceValue, 1);
    std::optional<CardList> arranged = arrangedCards(cards);
    ASSERT_TRUE(arranged);
    EXPECT_EQ(arranged->back(), hint);
    box.card("3d")->mCanDiscard = true;
    EXPECT_EQ(suggestedThrow(cards), box.card("3d"));
}

TEST(ArrangeHand, MatchesTheSlowSearchOnRandomHands) {
    std::mt19937_64 rng(20240611);
    for (int round = 0; round < 5000; ++round) {
        expectExact(randomHand(rng, 10));
        expectExact(randomHand(rng, 11));
        if (HasFailure()) return;
    }
    for (int round = 0; round < 2000; ++round) {
        expectExact(randomHand(rng, static_cast<int>(rng() % 10)));
    }
    for (int round = 0; round < 2000; ++round) {
        CardMask hand = randomHand(rng, 11);
        expectExact(hand, anyCardOf(hand, rng));
        if (HasFailure()) return;
    }
}

TEST(ArrangeHand, MatchesTheSlowSearchOnDenseHands) {
    std::mt19937_64 rng(99);
    for (int round = 0; round < 3000; ++round) {
        expectExact(denseHand(rng, 10));
        expectExact(denseHand(rng, 11));
        if (HasFailure()) return;
    }
    for (int round = 0; round < 1500; ++round) {
        CardMask hand = denseHand(rng, 11);
        expectExact(hand, anyCardOf(hand, rng));
        if (HasFailure()) return;
    }
}

// ---- Display order against the local seat's evaluation. ----

class DisplayOrder : public ::testing::Test {
protected:
    Card* card(int bit) { return mBox.card(nameOfBit(bit)); }

    CardList cardsOf(const std::vector<int>& order) {
        CardList cards;
        for (int bit : order) cards.push_back(card(bit));
        return cards;
    }

    // What Player::updateMelds finds for cards shown in this order, as masks.
    DisplayedMelds evaluateShown(const std::vector<int>& order) {
        Player seat;
        seat.mCards = cardsOf(order);
        int total = seat.updateMelds(true);
        DisplayedMelds found;
        for (const Meld& meld : seat.mMelds) {
            std::optional<CardMask> mask = maskOf(meld.mCards);
            EXPECT_TRUE(mask);
            if (found.meldCount < static_cast<int>(found.melds.size())) {
                found.melds[static_cast<size_t>(found.meldCount++)] = mask.value_or(0);
            }
        }
        found.deadwoodCards = maskOf(seat.mDeadWoodList).value_or(0);
        EXPECT_EQ(total, maskPoints(found.deadwoodCards));
        return found;
    }

    static std::vector<CardMask> sorted(const DisplayedMelds& d) {
        std::vector<CardMask> melds(d.melds.begin(), d.melds.begin() + d.meldCount);
        std::sort(melds.begin(), melds.end());
        return melds;
    }
    static std::vector<CardMask> sorted(const Arrangement& a) {
        std::vector<CardMask> melds(a.melds.begin(), a.melds.begin() + a.meldCount);
        std::sort(melds.begin(), melds.end());
        return melds;
    }

    static std::string shown(const std::vector<int>& order) {
        std::string text;
        for (int bit : order) text += (text.empty() ? "" : " ") + nameOfBit(bit);
        return text;
    }

    // The arranged order shows exactly the arrangement's melds; the throw card, last, stays deadwood or,
    // on a big gin, completes its meld.
    void expectArrangedOrderReads(CardMask hand, CardMask keep = 0) {
        std::optional<Arrangement> a = arrangeHand(hand, keep);
        ASSERT_TRUE(a);
        std::vector<int> order = arrangedOrder(hand, *a);
        ASSERT_EQ(static_cast<int>(order.size()), cardCount(hand));
        CardMask covered = 0;
        for (int bit : order) covered |= bitMask(bit);
        EXPECT_EQ(covered, hand);
        std::vector<int> kept = order;
        if (a->throwCard >= 0) {
            ASSERT_EQ(order.back(), a->throwCard);
            kept.pop_back();
        }
        DisplayedMelds found = evaluateShown(kept);
        EXPECT_EQ(sorted(found), sorted(*a)) << shown(order);
        EXPECT_EQ(found.deadwoodCards, a->deadwoodCards) << shown(order);
        if (a->throwCard >= 0) {
            DisplayedMelds all = evaluateShown(order);
            if (a->bigGin) {
                EXPECT_EQ(all.deadwoodCards, 0u) << shown(order);
            } else {
                EXPECT_EQ(sorted(all), sorted(*a)) << shown(order);
                EXPECT_EQ(all.deadwoodCards, a->deadwoodCards | bitMask(a->throwCard)) << shown(order);
            }
        }
    }

    test::CardBox mBox;
};

TEST_F(DisplayOrder, ModelAgreesWithTheSeatOnShuffledAndSortedOrders) {
    std::mt19937_64 rng(5);
    for (int round = 0; round < 4000; ++round) {
        CardMask hand = round % 2 ? denseHand(rng, 10 + round % 3 / 2) : randomHand(rng, 10 + round % 3 / 2);
        if (round % 50 == 0) hand = kFullPack;  // the whole pack: as many melds as any order can show
        std::vector<int> order;
        for (CardMask m = hand; m; m &= m - 1) order.push_back(std::countr_zero(m));
        // Sorted by suit and rank puts runs side by side; by rank, sets; shuffled, anything.
        if (round % 4 == 1) {
            std::sort(order.begin(), order.end(), [](int x, int y) { return rankOfBit(x) < rankOfBit(y); });
        } else if (round % 4 >= 2) {
            std::shuffle(order.begin(), order.end(), rng);
        }
        DisplayedMelds model = displayedMelds(order);
        DisplayedMelds seat = evaluateShown(order);
        ASSERT_EQ(sorted(model), sorted(seat)) << shown(order);
        ASSERT_EQ(model.deadwoodCards, seat.deadwoodCards) << shown(order);
    }
}

TEST_F(DisplayOrder, ArrangedOrderShowsTheArrangement) {
    const char* hands[] = {
        "As 2s 2c 4c Ad 2d 3d 4d Ah 2h 4h",   // throw 3d, three sets
        "4s 5s 6s 7s 7c 7h 2d 9d Kc Qh",      // the 7 of spades goes to the set, not the run
        "5h 5c 5d 5s 4h 6h 4c 6c Kd Qs",      // runs through a four
        "3h 4h 5h 6h 7h 8h 6c 6d 9c 10c",     // a set takes the middle of a long run
        "3h 4h 5h 6h 6c 6d 7h 8h 9h Kc",      // the six of hearts: a set or a run of seven
        "Ah 2h 3h 4h 7c 7d 7s 7h Jd Qd Kd",   // big gin
        "Ah 2h 3h 4h 5h 6h 7h 8h 9h 10h Jh",  // big gin, one long run
        "2c 3c 4c 5c 5d 5h 6h 7h 8h 2d 3d",   // runs and a set sharing neighbours
    };
    for (const char* text : hands) {
        SCOPED_TRACE(text);
        expectArrangedOrderReads(maskOfText(mBox, text));
    }
    // A big gin whose run top may not be thrown: the run's bottom goes, shown after the run laid downwards.
    expectArrangedOrderReads(maskOfText(mBox, "Ah 2h 3h 4h 5h 7c 7d 7s Jd Qd Kd"), maskOfText(mBox, "5h"));
}

TEST_F(DisplayOrder, ArrangedOrderShowsTheArrangementOnRandomAndDenseHands) {
    std::mt19937_64 rng(31337);
    for (int round = 0; round < 5000; ++round) {
        expectArrangedOrderReads(randomHand(rng, 10));
        expectArrangedOrderReads(randomHand(rng, 11));
        expectArrangedOrderReads(denseHand(rng, 10));
        expectArrangedOrderReads(denseHand(rng, 11));
        CardMask hand = round % 2 ? randomHand(rng, 11) : denseHand(rng, 11);
        expectArrangedOrderReads(hand, bitMask(anyCardOf(hand, rng)));
        if (HasFailure()) return;
    }
}

TEST_F(DisplayOrder, CardObjectsAreReorderedAndTheThrowNamed) {
    CardList hand = mBox.hand("4h As 2s 2c 4c Ad 2d 3d 4d Ah 2h");
    std::optional<CardList> arranged = arrangedCards(hand);
    ASSERT_TRUE(arranged);
    EXPECT_TRUE(std::is_permutation(arranged->begin(), arranged->end(), hand.begin(), hand.end()));
    EXPECT_EQ(arranged->back(), mBox.card("3d"));
    EXPECT_EQ(suggestedThrow(hand), mBox.card("3d"));
    Player seat;
    seat.mCards = *arranged;
    seat.mCards.pop_back();
    EXPECT_EQ(seat.updateMelds(true), 0);
    EXPECT_TRUE(seat.isGin());

    EXPECT_EQ(suggestedThrow(mBox.hand("Ah 2h 3h 4h 7c 7d 7s Kd Qd Jd")), nullptr);  // ten cards
    EXPECT_FALSE(arrangedCards(mBox.hand("Ah 2h Ah")));
    EXPECT_FALSE(arrangedCards(mBox.hand("Ah 2h 3h 4h 5h 6h 7h 8h 9h 10h Jh Qh")));
}

}  // namespace
}  // namespace gr
