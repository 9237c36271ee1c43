// The hand evaluations that run on every move are computed on card masks and fixed arrays. These tests hold
// them to the plain list-scanning versions they replaced (kept below as the reference): the same melds and
// deadwood, card object by card object and in the same order, the same totals and choices, the same tints
// and the same changes to the lists they are given, on many seeded hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cards/card_mask.h"
#include "cards/computer.h"
#include "cards/player.h"
#include "cards/spread.h"

namespace gr {
namespace reference {

// ---- The list-scanning evaluations, as they stood before the mask versions. ----

int rankDifference(const Card& card, const Card& nextCard) {
    // The three distances read three separate fields. Rank and face value can disagree, as in the
    // changed five of hearts below with face 5 and rank 6, so they are not interchangeable.
    return std::abs(card.mRank - nextCard.mRank);
}
int valueDifference(const Card& card, const Card& nextCard) {
    return std::abs(card.mValue - nextCard.mValue);
}
int faceValueDifference(const Card& card, const Card& nextCard) {
    return std::abs(card.mFaceValue - nextCard.mFaceValue);
}

// The distance is absolute, so a chain may grow downwards as well as upwards. There is no wrap: an
// ace of rank 1 and a king of rank 13 are 12 apart.
bool isSequence(const Card* nextCard, const Card* card, bool isRank) {
    if (!nextCard || !card || nextCard->mSymbol != card->mSymbol) return false;
    int diff = isRank ? rankDifference(*nextCard, *card) : faceValueDifference(*nextCard, *card);
    return diff == 1;
}

bool isHalfSequence(const Card* nextCard, const Card* card) {
    if (!nextCard || !card || nextCard->mSymbol != card->mSymbol) return false;
    int rankDiff = rankDifference(*nextCard, *card);
    if (rankDiff == 1 || rankDiff == 2) return true;
    // Reached when the ranks are equal or more than two apart, so it matters for cards whose face
    // value and rank disagree.
    int faceDiff = faceValueDifference(*nextCard, *card);
    return (faceDiff == 1 || faceDiff == 2) && valueDifference(*nextCard, *card) != 1;
}

// Tries each card as a start and sweeps the sorted list once, always comparing with the last card
// added. For 4h 5h 6h 7h the start 4h collects all four, but 5h first meets 4h and then cannot
// reach 6h, so the other starts end as 5h 4h, 6h 5h and 7h 6h. With a minimum of 3 a run is
// therefore reported once, from its low end.
std::vector<Meld> checkSequence(const CardList& cards, bool isRank, int minCardsInSeq) {
    std::vector<Meld> result;
    if (cards.empty()) return result;
    CardList sorted = cards;
    // Stable, so cards of equal rank stay in displayed order; that decides which of two copies
    // enters a run first.
    if (isRank) std::stable_sort(sorted.begin(), sorted.end(), CardRankSort);
    for (size_t i = 0; i < sorted.size(); ++i) {
        Meld meld;
        meld.addCard(sorted[i]);
        for (size_t j = 0; j < sorted.size(); ++j) {
            if (j == i) continue;
            if (isSequence(meld.getLastCard(), sorted[j], isRank)) meld.addCard(sorted[j]);
        }
        // A minimum of 2 also lets the short backward chains through: 4h 5h 6h 7h then gives four
        // melds. The mask version has to return those too, in this order.
        if (meld.getCardCount() >= minCardsInSeq) result.push_back(std::move(meld));
    }
    return result;
}

std::vector<Meld> getSequence(const CardList& cards, int minCardsInSeq) {
    return checkSequence(cards, true, minCardsInSeq);
}

// Groups by face value alone, without looking at suits, so two copies of one card both count
// towards the three needed. Sets come out in the order their face value first appears in the hand,
// and four of a rank form one set of four.
std::vector<Meld> getAllSets(const CardList& cards) {
    std::vector<Meld> result;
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

// Changes the caller's list: it is sorted by suit and then rank, and the cards of each set found
// are removed. Callers that need the hand as displayed must pass a copy, as evaluateTake does.
std::vector<Meld> getSets(CardList& cards) {
    std::vector<Meld> result;
    std::stable_sort(cards.begin(), cards.end(), [](const Card* a, const Card* b) {
        if (a->mSymbol != b->mSymbol) return SymbolSort(a, b);
        return CardRankSort(a, b);
    });
    // The index moves on even after a removal. With three twos and three sevens in the same three
    // suits, the twos go at i = 0, and i = 1 is then the second seven, so that set is listed as
    // second, first, third seven. The order is part of what the tests compare.
    for (size_t i = 0; i < cards.size(); ++i) {
        Meld meld;
        meld.addCard(cards[i]);
        for (size_t j = 0; j < cards.size(); ++j) {
            if (j == i) continue;
            const Card* last = meld.getLastCard();
            // The suit is compared with the last card added, not with the whole meld.
            if (cards[j]->mFaceValue == last->mFaceValue && cards[j]->mSymbol != last->mSymbol)
                meld.addCard(cards[j]);
        }
        if (meld.getCardCount() >= 3) {
            // The removal reads meld.mCards, so it has to finish before the meld is moved into the
            // result below.
            for (const Card* card : meld.mCards) {
                auto it = std::find(cards.begin(), cards.end(), card);
                if (it != cards.end()) cards.erase(it);
            }
            result.push_back(std::move(meld));
        }
    }
    return result;
}

// Sorts a copy first, so a run displayed as 7h 6h 5h passes as well. Two cards of equal rank
// differ by 0 and fail, so a run holding a duplicate is not pure.
bool isPureSequence(const Meld& meld) {
    if (meld.getCardCount() < 3) return false;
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

// Removes the cards it groups from the caller's list, leaving the truly loose ones behind. As in
// getSets, the index is not moved back: from Ah 2h 2s 3s 4c the pair Ah 2h goes at i = 0, then i =
// 1 is 3s, which picks up 2s, giving 3s 2s and leaving 4c.
std::vector<Meld> getHalfSequences(CardList& cards) {
    std::vector<Meld> result;
    for (size_t i = 0; i < cards.size(); ++i) {
        Meld meld;
        meld.addCard(cards[i]);
        bool gapUsed = false;
        for (size_t j = 0; j < cards.size(); ++j) {
            if (j == i) continue;
            Card* last = meld.getLastCard();
            if (!isHalfSequence(last, cards[j])) continue;
            int diff = rankDifference(*last, *cards[j]);
            // One gap of a missing rank is allowed per group. From 2h 4h 5h 7h the start 2h takes
            // 4h over the gap and then 5h, but 7h would need a second gap and stays loose.
            if (diff == 2) {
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

int getCardSum(const CardList& cards) {
    int sum = 0;
    for (const Card* card : cards) sum += cardPoints(*card);
    return sum;
}

// Gives the first place when the same object is held twice, and -1 when it is not in the hand.
int positionOf(const Player& p, const Card* card) {
    auto it = std::find(p.mCards.begin(), p.mCards.end(), card);
    return it == p.mCards.end() ? -1 : static_cast<int>(it - p.mCards.begin());
}

// Cuts the positions wherever neighbours are not exactly one apart, in either direction, and keeps
// stretches of at least three. For example 2 3 4 7 8 gives just 2 3 4, and 4 3 2 is kept whole.
std::vector<std::vector<int>> getConsecutiveSequences(const std::vector<int>& input) {
    std::vector<std::vector<int>> result;
    if (input.empty()) return result;
    std::vector<int> current{input.front()};
    auto close = [&]() {
        if (current.size() > 2) result.push_back(current);
        current.clear();
    };
    for (size_t i = 1; i < input.size(); ++i) {
        int diff = input[i] - input[i - 1];
        if (diff != 1 && diff != -1) close();
        current.push_back(input[i]);
    }
    // The last stretch has no following break to end it, so it is closed here.
    close();
    return result;
}

// Keeps the parts of each candidate whose cards lie side by side in the displayed hand. If 4h 5h
// 6h 7h sit at places 0, 1, 2 and 8, the meld kept is 4h 5h 6h. A run is checked again after the
// cut, while a set needs no such check.
std::vector<Meld> lookForConsecutiveMelds(const Player& p, const std::vector<Meld>& candidates, bool isSet) {
    std::vector<Meld> kept;
    for (const Meld& candidate : candidates) {
        std::vector<int> positions;
        for (const Card* card : candidate.mCards) positions.push_back(positionOf(p, card));
        for (const std::vector<int>& stretch : getConsecutiveSequences(positions)) {
            Meld meld;
            for (int position : stretch) {
                // A position of -1 would become a huge index when cast, and it also counts as a
                // neighbour of 0, so it is skipped here.
                if (position >= 0) meld.addCard(p.mCards[static_cast<size_t>(position)]);
            }
            if (isSet || isPureSequence(meld)) kept.push_back(std::move(meld));
        }
    }
    return kept;
}

// Sets share one marker colour whatever their suits; a run takes the colour of its suit.
void colorMelds(const std::vector<Meld>& allMelds, bool isSet) {
    for (const Meld& meld : allMelds) {
        for (Card* card : meld.mCards) {
            int symbol = isSet ? Player::kSetMarker : static_cast<int>(card->mSymbol);
            card->setHighlighted(Player::getColorForSymbol(symbol), true);
        }
    }
}

void collectDeadwood(Player& p) {
    p.mDeadWoodList.clear();
    for (Card* card : p.mCards) {
        if (!Meld::containsCard(p.mMelds, card)) p.mDeadWoodList.push_back(card);
    }
}

// Counts just melds whose cards lie together in the hand. Runs are settled first and sets are
// sought among the cards left over, so no card is in both a run and a set. mMelds lists runs
// before sets, and the points of the remaining deadwood are returned.
int updateMelds(Player& p, bool isColor) {
    for (Card* card : p.mCards) card->setHighlighted(kWhite, false);
    std::vector<Meld> runs = lookForConsecutiveMelds(p, getSequence(p.mCards, 3), false);
    // Runs are tinted whatever isColor says; the flag governs the sets alone. groupCards differs
    // here, applying it to both.
    colorMelds(runs, false);
    p.mMelds = runs;
    CardList rest;
    for (Card* card : p.mCards) {
        if (!Meld::containsCard(runs, card)) rest.push_back(card);
    }
    // Adjacency is still judged by places in the full hand, not in rest, so a card taken by a run
    // keeps its neighbours apart.
    std::vector<Meld> sets = lookForConsecutiveMelds(p, getAllSets(rest), true);
    if (isColor) colorMelds(sets, true);
    p.mMelds.insert(p.mMelds.end(), sets.begin(), sets.end());
    collectDeadwood(p);
    return getCardSum(p.mDeadWoodList);
}

// Finds melds wherever their cards sit: 4h 9c 5h 6h holds a run here but none in updateMelds. Old
// tints are not cleared first, so whatever the cards showed before stays on those not tinted now.
int groupCards(Player& p, bool isColor) {
    p.mMelds = getSequence(p.mCards, 3);
    if (isColor) colorMelds(p.mMelds, false);
    CardList rest;
    for (Card* card : p.mCards) {
        if (!Meld::containsCard(p.mMelds, card)) rest.push_back(card);
    }
    std::vector<Meld> sets = getAllSets(rest);
    if (isColor) colorMelds(sets, true);
    p.mMelds.insert(p.mMelds.end(), sets.begin(), sets.end());
    collectDeadwood(p);
    return getCardSum(p.mDeadWoodList);
}

// Reads the deadwood left by the last updateMelds or groupCards, so one of them must have run on
// the current hand. The highest-ranked card is taken as the one thrown: with 6d and 5s loose the
// count is 5.
int getCountForKnock(const Player& p) {
    CardList sorted = p.mDeadWoodList;
    if (sorted.empty()) return 0;
    std::stable_sort(sorted.begin(), sorted.end(), CardRankSort);
    sorted.pop_back();
    return getCardSum(sorted);
}

// Uses the same stable sort as getCountForKnock, so the card returned is the one that count leaves
// out. Among equal ranks it is the last in the deadwood order. With no deadwood there is nothing
// to throw and the result is null.
Card* getDiscardCardOnKnock(const Player& p) {
    if (p.mDeadWoodList.empty()) return nullptr;
    CardList sorted = p.mDeadWoodList;
    std::stable_sort(sorted.begin(), sorted.end(), CardRankSort);
    return sorted.back();
}

// Tries loose cards from the lowest rank, then half sequences, then the whole hand. From 5h 7h 9c
// 2d 3d 4d it throws 9c, or 5h if 9c may not go. It works on a copy of the deadwood because
// getHalfSequences removes cards, but groupCards does replace the seat's melds and deadwood.
Card* getCardToDiscard(Player& p) {
    groupCards(p, false);
    CardList deadwood = p.mDeadWoodList;
    std::stable_sort(deadwood.begin(), deadwood.end(), CardRankSort);
    std::vector<Meld> halfSequences = getHalfSequences(deadwood);
    for (Card* card : deadwood) {
        if (card->mCanDiscard) return card;
    }
    for (const Meld& half : halfSequences) {
        for (Card* card : half.mCards) {
            if (card->mCanDiscard) return card;
        }
    }
    // Reached when no deadwood card may be thrown. The search now runs from the highest rank: in
    // Ah 2h 3h 4h Kd with the king barred, 4h goes.
    CardList hand = p.mCards;
    std::stable_sort(hand.begin(), hand.end(), CardRankSort);
    for (auto it = hand.rbegin(); it != hand.rend(); ++it) {
        if ((*it)->mCanDiscard) return *it;
    }
    return nullptr;
}

// Runs are tried before sets, so 5h 6h 7c 7d with 7h offered gives TakeForSeq. A meld counts only
// if it holds the offered card; one already complete in the hand is no reason to take. The seat's
// own list is untouched, since the search sorts a copy.
TakeDecision evaluateTake(Card* inCard, const Player& p) {
    if (!inCard) return TakeDecision::NotUseful;
    CardList group = p.mCards;
    group.push_back(inCard);
    for (const Meld& run : getSequence(group, 3)) {
        if (run.containsCard(inCard)) return TakeDecision::TakeForSeq;
    }
    for (const Meld& set : getSets(group)) {
        if (set.containsCard(inCard)) return TakeDecision::TakeForSet;
    }
    return TakeDecision::NotUseful;
}

}  // namespace reference

namespace {

using MeldCards = std::vector<CardList>;

// Keeps the card pointers, so comparing two results checks object identity and order, not merely
// equal faces.
MeldCards cardsOf(const std::vector<Meld>& melds) {
    MeldCards out;
    for (const Meld& m : melds) out.push_back(m.mCards);
    return out;
}

std::string describe(const CardList& cards) {
    std::string text;
    for (const Card* c : cards) text += (c ? c->mCardStr : std::string("null")) + " ";
    return text;
}

// Every card object a hand can be made of: one full pack, a second copy of every card (as from a second
// deck) and a blank card, so that hands outside one pack are compared too.
class Cards {
public:
    // The fill order is relied on by the accessors below: a card's index in the first pack must
    // equal its cardBit, so the suits follow d, c, h, s and the ranks run from 1 to 13 within
    // each.
    Cards() {
        static constexpr const char* kLetters[] = {"d", "c", "h", "s"};
        static constexpr const char* kFaces[] = {"a", "2", "3",  "4", "5", "6", "7",
                                                 "8", "9", "10", "j", "q", "k"};
        for (int copy = 0; copy < 2; ++copy) {
            for (int suit = 0; suit < kSuitCount; ++suit) {
                for (int rank = 1; rank <= kRankCount; ++rank) {
                    std::string code = makeCardCode(kFaces[rank - 1], kLetters[suit]);
                    if (copy == 1) code += "1";
                    mAll.push_back(std::make_unique<Card>(*parseCardCode(code), code));
                }
            }
        }
        // Must come straight after the two packs, because blank() reads index 2 * kPackCards.
        mAll.push_back(std::make_unique<Card>(*parseCardCode("0,d,"), "0,d,"));
        // Cards whose fields were changed after parsing: a rank apart from the face value, and faces no
        // code gives (one of them where the next suit's ace would sit in a wider lane).
        for (auto [code, face, rank] : {std::tuple{"5,h,", 5, 6}, std::tuple{"k,d,", 17, 17},
                                        std::tuple{"q,s,", 14, 14}, std::tuple{"2,c,", 0, 0}}) {
            // The reference is used only within this pass, as the next growth of mAll may move the
            // pointers. The raw pointer kept in mOdd stays valid, since the card itself does not
            // move.
            auto& odd = mAll.emplace_back(std::make_unique<Card>(*parseCardCode(code), code));
            odd->mFaceValue = face;
            odd->mRank = rank;
            mOdd.push_back(odd.get());
        }
    }
    Card* odd(size_t i) const { return mOdd[i % mOdd.size()]; }
    Card* pack(int bit) const { return mAll[static_cast<size_t>(bit)].get(); }
    Card* second(int bit) const { return mAll[static_cast<size_t>(kPackCards + bit)].get(); }
    Card* blank() const { return mAll[2 * kPackCards].get(); }
    const std::vector<std::unique_ptr<Card>>& all() const { return mAll; }

    struct Look {
        CardRgba color;
        bool visible;
        bool operator==(const Look&) const = default;
    };
    // Records every card, not just those in the hand, so a tint given to a card outside it is
    // noticed as well.
    std::vector<Look> looks() const {
        std::vector<Look> out;
        for (const auto& c : mAll) out.push_back({c->mTintColor, c->mTintVisible});
        return out;
    }
    void restore(const std::vector<Look>& looks) {
        for (size_t i = 0; i < mAll.size(); ++i) mAll[i]->setHighlighted(looks[i].color, looks[i].visible);
    }
    // Left-over tints and pile marks, as a hand carries them between evaluations.
    void scramble(std::mt19937_64& rng) {
        for (const auto& c : mAll) {
            c->setHighlighted(Player::kMeldColors[rng() % 4], rng() % 3 == 0);
            c->mCanDiscard = rng() % 5 != 0;
        }
    }

private:
    std::vector<std::unique_ptr<Card>> mAll;
    std::vector<Card*> mOdd;
};

enum class Kind { Random, Dense, Sorted, RunRich, Duplicates, Blank, Changed };

// A seeded hand of `count` cards of the given kind, in a random displayed order unless sorted.
CardList makeHand(const Cards& cards, std::mt19937_64& rng, Kind kind, int count) {
    // Collects candidate bits for the kind, cuts them to size, and adds special cards only
    // afterwards, so some hands end up larger than count.
    std::vector<int> bits;
    switch (kind) {
        case Kind::Dense: {
            // Four ranks (consecutive half the time): runs and sets compete for the same cards.
            int low = static_cast<int>(rng() % 10) + 1;
            bool consecutive = rng() % 2;
            std::array<int, kRankCount> ranks{};
            for (int i = 0; i < kRankCount; ++i) ranks[static_cast<size_t>(i)] = i + 1;
            std::shuffle(ranks.begin(), ranks.end(), rng);
            for (int i = 0; i < 5; ++i) {
                // Five ranks are drawn, capped at the king: low = 10 gives 10 11 12 13 13. The
                // search below drops the repeated bits, leaving 16 cards there instead of 20.
                int rank = consecutive ? std::min(low + i, kRankCount) : ranks[static_cast<size_t>(i)];
                for (int suit = 0; suit < kSuitCount; ++suit) {
                    int bit = cardBit(suit, rank);
                    if (std::find(bits.begin(), bits.end(), bit) == bits.end()) bits.push_back(bit);
                }
            }
            break;
        }
        case Kind::RunRich: {
            // Long stretches in one or two suits, plus a few of their ranks in other suits.
            int suit = static_cast<int>(rng() % 4);
            int low = static_cast<int>(rng() % 6) + 1;
            for (int r = low; r < low + 8 && r <= kRankCount; ++r) bits.push_back(cardBit(suit, r));
            for (int i = 0; i < 8; ++i) {
                int rank = std::min(low + static_cast<int>(rng() % 8), kRankCount);
                bits.push_back(cardBit(static_cast<int>(rng() % 4), rank));
            }
            // Sorted first because std::unique removes only equal neighbours.
            std::sort(bits.begin(), bits.end());
            bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
            break;
        }
        default:
            for (int i = 0; i < kPackCards; ++i) bits.push_back(i);
            break;
    }
    std::shuffle(bits.begin(), bits.end(), rng);
    // Cutting after the shuffle picks a random subset. Dense offers at most 20 cards and RunRich
    // 16, so a count of 21 yields a shorter hand for those kinds.
    if (static_cast<int>(bits.size()) > count) bits.resize(static_cast<size_t>(count));
    CardList hand;
    for (int bit : bits) hand.push_back(cards.pack(bit));
    if (kind == Kind::Duplicates && !hand.empty()) {
        // The same card from a second deck, and now and then the very same object twice.
        hand.push_back(cards.second(bitOf(*hand[rng() % hand.size()]).value()));
        if (rng() % 3 == 0) hand.push_back(hand[rng() % hand.size()]);
    }
    if (kind == Kind::Blank) hand.push_back(cards.blank());
    if (kind == Kind::Changed) hand.push_back(cards.odd(rng()));
    std::shuffle(hand.begin(), hand.end(), rng);
    if (kind == Kind::Sorted || kind == Kind::RunRich || (kind == Kind::Dense && rng() % 2)) sortHand(hand);
    return hand;
}

constexpr Kind kKinds[] = {Kind::Random,     Kind::Dense, Kind::Sorted, Kind::RunRich,
                           Kind::Duplicates, Kind::Blank, Kind::Changed};
// Ten and eleven are repeated so that the usual hand sizes, before and after a draw, are tried
// more often than the extremes.
constexpr int kSizes[] = {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 11, 10, 11, 12, 13, 16, 21};

struct Outcome {
    int result = 0;
    Card* choice = nullptr;
    MeldCards melds;
    CardList deadwood;
    CardList hand;
    std::vector<Cards::Look> looks;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const Player& p, const Cards& cards, int result, Card* choice = nullptr) {
    return Outcome{result, choice, cardsOf(p.mMelds), p.mDeadWoodList, p.mCards, cards.looks()};
}

std::string explain(const Outcome& o) {
    std::string text =
        "result " + std::to_string(o.result) + " choice " + (o.choice ? o.choice->mCardStr : "-");
    for (const CardList& m : o.melds) text += " [" + describe(m) + "]";
    return text + " deadwood " + describe(o.deadwood);
}

// Runs one evaluation on a copy of `seat` the old way and on `seat` itself the new way, from the same card
// state, and compares everything either can change. `seat` keeps whatever it held before (its earlier
// melds included), as a seat does between turns.
template <typename Old, typename New>
void compareOn(Player& seat, Cards& cards, const char* what, Old oldWay, New newWay) {
    // Both ways tint the same card objects, since copying a seat copies only pointers. The looks
    // are saved here and restored between the runs, so that each starts from the same tints.
    const auto before = cards.looks();
    Player old = seat;
    Outcome expected = oldWay(old);
    expected.looks = cards.looks();
    cards.restore(before);
    // Runs on the seat itself, so its melds and deadwood carry over to the next comparison.
    Outcome actual = newWay(seat);
    actual.looks = cards.looks();
    // A failed ASSERT leaves only this function, which is why the test loop checks HasFatalFailure
    // itself.
    ASSERT_EQ(actual, expected) << what << " on hand " << describe(seat.mCards) << "\n expected "
                                << explain(expected) << "\n actual   " << explain(actual);
}

class HotPathEquivalence : public testing::TestWithParam<Kind> {};

TEST_P(HotPathEquivalence, SeatEvaluationsMatchTheListScanningVersions) {
    Cards cards;
    std::mt19937_64 rng(1000 + static_cast<int>(GetParam()));
    Player seat;  // reused across hands, so stale melds and deadwood from the last hand are present
    for (int round = 0; round < 100; ++round) {
        for (int size : kSizes) {
            // Only the cards are replaced; the melds and deadwood of the previous hand stay until
            // an evaluation overwrites them.
            seat.mCards = makeHand(cards, rng, GetParam(), size);
            cards.scramble(rng);
            const bool isColor = rng() % 4 != 0;
            compareOn(
                seat, cards, "updateMelds",
                [&](Player& p) {
                    int r = reference::updateMelds(p, isColor);
                    return outcomeOf(p, cards, r);
                },
                [&](Player& p) {
                    int r = p.updateMelds(isColor);
                    return outcomeOf(p, cards, r);
                });
            // Depends on the deadwood the updateMelds comparison just stored in the seat, so it
            // must stay directly after it. The count after groupCards below relies on its
            // predecessor in the same way.
            compareOn(
                seat, cards, "knock count after updateMelds",
                [&](Player& p) {
                    return outcomeOf(p, cards, reference::getCountForKnock(p),
                                     reference::getDiscardCardOnKnock(p));
                },
                [&](Player& p) {
                    return outcomeOf(p, cards, p.getCountForKnock(), p.getDiscardCardOnKnock());
                });
            compareOn(
                seat, cards, "groupCards",
                [&](Player& p) {
                    int r = reference::groupCards(p, isColor);
                    return outcomeOf(p, cards, r);
                },
                [&](Player& p) {
                    int r = p.groupCards(isColor);
                    return outcomeOf(p, cards, r);
                });
            compareOn(
                seat, cards, "knock count after groupCards",
                [&](Player& p) {
                    return outcomeOf(p, cards, reference::getCountForKnock(p),
                                     reference::getDiscardCardOnKnock(p));
                },
                [&](Player& p) {
                    return outcomeOf(p, cards, p.getCountForKnock(), p.getDiscardCardOnKnock());
                });
            compareOn(
                seat, cards, "getCardToDiscard",
                [&](Player& p) {
                    Card* c = reference::getCardToDiscard(p);
                    return outcomeOf(p, cards, 0, c);
                },
                [&](Player& p) {
                    Card* c = p.getCardToDiscard();
                    return outcomeOf(p, cards, 0, c);
                });
            // Any card of the pack, then cards of a rank the hand holds (in any suit, the hand's own card
            // included), where a set through the upcard is likely.
            for (int pick = 0; pick < 6; ++pick) {
                int bit = static_cast<int>(rng() % kPackCards);
                if (pick > 0 && !seat.mCards.empty()) {
                    // If the chosen card has no bit, the random bit from above is kept.
                    if (auto held = bitOf(*seat.mCards[rng() % seat.mCards.size()]))
                        bit = cardBit(static_cast<int>(rng() % kSuitCount), rankOfBit(*held));
                }
                Card* upcard = cards.pack(bit);
                compareOn(
                    seat, cards, "evaluateTake",
                    [&](Player& p) {
                        return outcomeOf(p, cards, static_cast<int>(reference::evaluateTake(upcard, p)));
                    },
                    [&](Player& p) { return outcomeOf(p, cards, static_cast<int>(evaluateTake(upcard, p))); });
            }
            // Stops at the first difference, since later hands would start from a seat already
            // known to differ.
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST_P(HotPathEquivalence, MeldFinderMatchesTheListScanningVersions) {
    Cards cards;
    std::mt19937_64 rng(2000 + static_cast<int>(GetParam()));
    for (int round = 0; round < 80; ++round) {
        for (int size : kSizes) {
            const CardList hand = makeHand(cards, rng, GetParam(), size);
            // Minimums of 1 and 2 bring out single cards and backward chains, which a minimum of 3
            // hides.
            for (int minimum : {1, 2, 3, 4}) {
                ASSERT_EQ(cardsOf(Spread::getSequence(hand, minimum)),
                          cardsOf(reference::getSequence(hand, minimum)))
                    << describe(hand) << " minimum " << minimum;
            }
            ASSERT_EQ(cardsOf(Spread::getAllSets(hand)), cardsOf(reference::getAllSets(hand)))
                << describe(hand);

            // Separate copies, because getSets reorders and shrinks the list it is given and both
            // leftovers are compared afterwards.
            CardList forNew = hand, forOld = hand;
            ASSERT_EQ(cardsOf(Spread::getSets(forNew)), cardsOf(reference::getSets(forOld)))
                << describe(hand);
            ASSERT_EQ(forNew, forOld) << "getSets leaves its input changed the same way: " << describe(hand);

            forNew = hand;
            // Rank order is how getCardToDiscard passes its deadwood.
            std::stable_sort(forNew.begin(), forNew.end(), CardRankSort);
            forOld = forNew;
            ASSERT_EQ(cardsOf(Spread::getHalfSequences(forNew)), cardsOf(reference::getHalfSequences(forOld)))
                << describe(hand);
            ASSERT_EQ(forNew, forOld) << "getHalfSequences leaves the same cards behind: " << describe(hand);

            // Unsorted input is accepted too, and treated the same way.
            forNew = hand;
            forOld = hand;
            ASSERT_EQ(cardsOf(Spread::getHalfSequences(forNew)), cardsOf(reference::getHalfSequences(forOld)))
                << describe(hand);
            ASSERT_EQ(forNew, forOld);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Hands, HotPathEquivalence, testing::ValuesIn(kKinds));

// A seat evaluated again and again keeps the storage of its lists: once a hand has been evaluated, the
// same hand is evaluated into the same buffers, melds included.
TEST(HotPathStorage, RepeatedEvaluationsReuseTheSeatsLists) {
    Cards cards;
    Player seat;
    // Two runs and a set, side by side, so both evaluations find melds of both kinds.
    for (int bit : {cardBit(0, 1), cardBit(0, 2), cardBit(0, 3), cardBit(2, 7), cardBit(2, 8), cardBit(2, 9),
                    cardBit(1, 12), cardBit(2, 12), cardBit(3, 12), cardBit(3, 5), cardBit(1, 2)})
        seat.mCards.push_back(cards.pack(bit));
    // One evaluation of each sort first, so the buffers have been allocated before their addresses
    // are noted.
    seat.updateMelds(true);
    seat.groupCards(false);
    ASSERT_EQ(seat.mMelds.size(), 3u);
    // Records where the lists and each meld's cards are stored. Any reallocation, or melds
    // changing places, shows up as a different address.
    auto storage = [&] {
        std::vector<const void*> where{seat.mMelds.data(), seat.mDeadWoodList.data()};
        for (const Meld& m : seat.mMelds) where.push_back(m.mCards.data());
        return where;
    };
    const auto first = storage();
    for (int i = 0; i < 3; ++i) {
        // The loose cards are the five of spades and the two of clubs, 5 + 2 = 7. The two is the
        // lower and belongs to no half sequence, so it is also the discard expected below.
        EXPECT_EQ(seat.updateMelds(true), 7);
        EXPECT_EQ(storage(), first);
        EXPECT_EQ(seat.groupCards(false), 7);
        EXPECT_EQ(storage(), first);
        EXPECT_EQ(seat.getCardToDiscard(), cards.pack(cardBit(1, 2)));
        EXPECT_EQ(storage(), first);
    }
    // A smaller hand and then the first one again: the melds' buffers are kept for the larger hand.
    auto meldBuffers = [&] {
        std::vector<const void*> where;
        for (const Meld& m : seat.mMelds) where.push_back(m.mCards.data());
        // Sorted because the test asks only that the same buffers are in use, not that each
        // returns to the same meld.
        std::sort(where.begin(), where.end());
        return where;
    };
    const auto buffers = meldBuffers();
    const CardList full = seat.mCards;
    // Leaves the ace, two and three of diamonds, a single run, so two of the three meld buffers
    // are not needed for this hand.
    seat.mCards.resize(3);
    seat.groupCards(false);
    ASSERT_EQ(seat.mMelds.size(), 1u);
    seat.mCards = full;
    seat.groupCards(false);
    ASSERT_EQ(seat.mMelds.size(), 3u);
    EXPECT_EQ(meldBuffers(), buffers);
}

}  // namespace
}  // namespace gr
