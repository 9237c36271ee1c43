#include "cards/arrange.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace gr {

namespace {

// Twelve cards of one suit in a row hold 55 runs, the most any hand of twelve can hold.
constexpr int kMaxCandidates = 64;
constexpr int kMaxStack = 4;

struct Candidates {
    std::array<CardMask, kMaxCandidates> melds;
    std::array<int, kMaxCandidates> points;
    int count = 0;

    void add(CardMask meld, int pts) {
        assert(count < kMaxCandidates);
        melds[static_cast<size_t>(count)] = meld;
        points[static_cast<size_t>(count)] = pts;
        ++count;
    }
};

// Every run (each stretch of three or more, and every part of it of three or more) and every set (a rank's
// three or four cards, and each three of a four) the hand holds.
void findCandidates(CardMask hand, Candidates& out) {
    for (int suit = 0; suit < kSuitCount; ++suit) {
        unsigned lane = suitLane(hand, suit);
        unsigned starts = lane & (lane >> 1) & (lane >> 2);
        while (starts) {
            int low = std::countr_zero(starts);
            starts &= starts - 1;
            int pts = rankPoints(low + 1) + rankPoints(low + 2);
            for (int high = low + 2; high < kRankCount && ((lane >> high) & 1u); ++high) {
                pts += rankPoints(high + 1);
                unsigned run = ((2u << high) - 1) & ~((1u << low) - 1);
                out.add(CardMask{run} << (suit * kRankCount), pts);
            }
        }
    }
    unsigned a = suitLane(hand, 0), b = suitLane(hand, 1), c = suitLane(hand, 2), d = suitLane(hand, 3);
    unsigned three = (a & b & (c | d)) | (c & d & (a | b));
    unsigned four = a & b & c & d;
    while (three) {
        int r = std::countr_zero(three);
        three &= three - 1;
        CardMask full = hand & rankMask(r + 1);
        int pts = rankPoints(r + 1);
        if ((four >> r) & 1u) {
            out.add(full, 4 * pts);
            for (CardMask rest = full; rest; rest &= rest - 1) out.add(full & ~(rest & -rest), 3 * pts);
        } else {
            out.add(full, 3 * pts);
        }
    }
}

bool isSetMask(CardMask meld) {
    return (meld & ~rankMask(rankOfBit(std::countr_zero(meld)))) == 0;
}

// The most valuable card a meld of four or more of `stack` can spare and still meld, among those not kept:
// a run's top or bottom, any card of a four. -1 when there is none.
int spareCard(const Candidates& cands, const int* stack, int depth, CardMask keep) {
    int best = -1;
    for (int k = 0; k < depth; ++k) {
        CardMask meld = cands.melds[static_cast<size_t>(stack[k])];
        if (std::popcount(meld) < 4) continue;
        CardMask spare = isSetMask(meld) ? meld : (meld & -meld) | bitMask(63 - std::countl_zero(meld));
        spare &= ~keep;
        if (spare == 0) continue;
        int card = 63 - std::countl_zero(spare);
        if (best < 0 || rankOfBit(card) > rankOfBit(best)) best = card;
    }
    return best;
}

// Depth-first over every choice of non-overlapping candidates; each node is one choice. With a throw, a
// node's uncovered cards are its deadwood plus the throw: the most valuable of them that may be thrown.
struct Search {
    const Candidates& cands;
    CardMask hand;
    CardMask keep;  // cards that may not be thrown
    int total;
    bool withThrow;

    int best = INT_MAX;
    bool done = false;
    std::array<int, kMaxStack> stack{};
    int depth = 0;
    std::array<int, kMaxStack> bestStack{};
    int bestDepth = 0;
    bool sawFull = false;  // some choice melds every card, one meld longer than three
    int fullCard = -1;     // ... and can spare this card: found, the search is over

    void record(int deadwood) {
        best = deadwood;
        bestStack = stack;
        bestDepth = depth;
    }

    void visit(int from, CardMask cover, int covered, bool anyLong) {
        if (!withThrow) {
            int deadwood = total - covered;
            if (deadwood < best) {
                record(deadwood);
                if (deadwood == 0) done = true;
            }
        } else {
            CardMask left = hand & ~cover;
            if (left == 0) {
                // Three-card melds only (nine cards) cannot spare a card; eleven always hold a longer one.
                sawFull = sawFull || anyLong;
                int card = anyLong ? spareCard(cands, stack.data(), depth, keep) : -1;
                if (card >= 0) {
                    record(0);
                    fullCard = card;
                    done = true;
                }
            } else if (CardMask throwable = left & ~keep) {
                int deadwood = total - covered - maxCardPoints(throwable);
                if (deadwood < best) record(deadwood);
            }
        }
        if (depth == kMaxStack) return;
        for (int i = from; i < cands.count && !done; ++i) {
            CardMask meld = cands.melds[static_cast<size_t>(i)];
            if (meld & cover) continue;
            stack[static_cast<size_t>(depth++)] = i;
            visit(i + 1, cover | meld, covered + cands.points[static_cast<size_t>(i)],
                  anyLong || std::popcount(meld) > 3);
            --depth;
        }
    }
};

// Joins runs of one suit that continue each other, and orders the melds: runs by suit and rank, then sets
// by rank, so equal hands always read the same.
void normalize(Arrangement& a) {
    for (int i = 0; i < a.meldCount; ++i) {
        for (int j = 0; j < a.meldCount; ++j) {
            CardMask x = a.melds[static_cast<size_t>(i)], y = a.melds[static_cast<size_t>(j)];
            if (i == j || isSetMask(x) || isSetMask(y)) continue;
            // Same lane and touching: x's top is just below y's bottom.
            int top = 63 - std::countl_zero(x);
            int bottom = std::countr_zero(y);
            if (bottom == top + 1 && suitOfBit(top) == suitOfBit(bottom)) {
                a.melds[static_cast<size_t>(i)] = x | y;
                a.melds[static_cast<size_t>(j)] = a.melds[static_cast<size_t>(a.meldCount - 1)];
                --a.meldCount;
                i = -1;
                break;
            }
        }
    }
    auto key = [](CardMask m) {
        int low = std::countr_zero(m);
        return isSetMask(m) ? 100 + rankOfBit(low) : low;
    };
    for (int k = 1; k < a.meldCount; ++k) {  // at most three melds
        for (int j = k;
             j > 0 && key(a.melds[static_cast<size_t>(j)]) < key(a.melds[static_cast<size_t>(j - 1)]); --j) {
            std::swap(a.melds[static_cast<size_t>(j)], a.melds[static_cast<size_t>(j - 1)]);
        }
    }
}

// The card to throw from cards left out of every meld: the highest rank, and of that rank the highest suit.
int highestCard(CardMask cards) {
    unsigned ranks = suitLane(cards, 0) | suitLane(cards, 1) | suitLane(cards, 2) | suitLane(cards, 3);
    int rank = std::bit_width(ranks);
    for (int suit = kSuitCount - 1; suit >= 0; --suit) {
        if (cards & bitMask(cardBit(suit, rank))) return cardBit(suit, rank);
    }
    assert(false);
    return -1;
}

std::optional<Arrangement> evaluate(CardMask hand, CardMask keep, bool withThrow) {
    Candidates cands;
    findCandidates(hand, cands);
    Search search{cands, hand, keep, maskPoints(hand), withThrow};
    search.visit(0, 0, 0, false);
    if (search.best == INT_MAX) return std::nullopt;  // every card is kept: nothing may be thrown

    assert(search.bestDepth <= kMaxStack);
    Arrangement a;
    CardMask cover = 0;
    for (int k = 0; k < search.bestDepth; ++k) {
        CardMask meld = cands.melds[static_cast<size_t>(search.bestStack[static_cast<size_t>(k)])];
        if (search.fullCard >= 0 && (meld & bitMask(search.fullCard))) meld &= ~bitMask(search.fullCard);
        assert(a.meldCount < kMaxArrangeMelds);
        a.melds[static_cast<size_t>(a.meldCount++)] = meld;
        cover |= meld;
    }
    normalize(a);
    if (!withThrow) {
        a.deadwoodCards = hand & ~cover;
        a.deadwood = maskPoints(a.deadwoodCards);
        return a;
    }
    a.bigGin = search.sawFull;
    CardMask left = hand & ~cover;
    a.throwCard = search.fullCard >= 0 ? search.fullCard : highestCard(left & ~keep);
    a.deadwoodCards = left & ~bitMask(a.throwCard);
    a.deadwood = maskPoints(a.deadwoodCards);
    return a;
}

}  // namespace

std::optional<Arrangement> bestMelds(CardMask hand) {
    if ((hand & ~kFullPack) || cardCount(hand) > kMaxArrangeCards) return std::nullopt;
    return evaluate(hand, 0, false);
}

std::optional<Arrangement> bestThrow(CardMask hand, CardMask keep) {
    if ((hand & ~kFullPack) || hand == 0 || cardCount(hand) > kMaxArrangeCards + 1) return std::nullopt;
    return evaluate(hand, keep & hand, true);
}

std::optional<Arrangement> arrangeHand(CardMask hand, CardMask keep) {
    return cardCount(hand) == kMaxArrangeCards ? bestThrow(hand, keep) : bestMelds(hand);
}

namespace {

void addDisplayed(DisplayedMelds& out, CardMask meld) {
    assert(out.meldCount < static_cast<int>(out.melds.size()));
    out.melds[static_cast<size_t>(out.meldCount++)] = meld;
}

// Closes stretches of side-by-side positions in `positions` (in candidate order); keeps those of three or
// more as melds.
void keepStretches(DisplayedMelds& out, const int* bits, const int* positions, int count) {
    CardMask stretch = 0;
    int length = 0;
    for (int k = 0; k < count; ++k) {
        if (k > 0 && positions[k] - positions[k - 1] != 1 && positions[k] - positions[k - 1] != -1) {
            if (length >= 3) addDisplayed(out, stretch);
            stretch = 0;
            length = 0;
        }
        stretch |= bitMask(bits[k]);
        ++length;
    }
    if (length >= 3) addDisplayed(out, stretch);
}

bool sameMelds(std::span<const CardMask> x, std::span<const CardMask> y) {
    if (x.size() != y.size()) return false;
    std::array<CardMask, kPackCards / 3> sx{}, sy{};
    std::copy(x.begin(), x.end(), sx.begin());
    std::copy(y.begin(), y.end(), sy.begin());
    std::sort(sx.begin(), sx.begin() + static_cast<long>(x.size()));
    std::sort(sy.begin(), sy.begin() + static_cast<long>(y.size()));
    return std::equal(sx.begin(), sx.begin() + static_cast<long>(x.size()), sy.begin());
}

std::vector<int> bitsOf(CardMask cards) {
    std::vector<int> bits;
    for (; cards; cards &= cards - 1) bits.push_back(std::countr_zero(cards));
    return bits;
}

}  // namespace

DisplayedMelds displayedMelds(std::span<const int> order) {
    std::array<int, kPackCards> position;
    position.fill(-1);
    CardMask hand = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        int bit = order[i];
        assert(bit >= 0 && bit < kPackCards && position[static_cast<size_t>(bit)] < 0);
        position[static_cast<size_t>(bit)] = static_cast<int>(i);
        hand |= bitMask(bit);
    }
    DisplayedMelds out;
    int bits[kRankCount];
    int positions[kRankCount];
    // Runs: each longest stretch of a suit, walked in ascending rank.
    for (int suit = 0; suit < kSuitCount; ++suit) {
        unsigned lane = suitLane(hand, suit);
        int rank = 0;
        while (rank < kRankCount) {
            if (!((lane >> rank) & 1u)) {
                ++rank;
                continue;
            }
            int count = 0;
            for (; rank < kRankCount && ((lane >> rank) & 1u); ++rank) {
                bits[count] = suit * kRankCount + rank;
                positions[count] = position[static_cast<size_t>(bits[count])];
                ++count;
            }
            if (count >= 3) keepStretches(out, bits, positions, count);
        }
    }
    CardMask inRuns = 0;
    for (int k = 0; k < out.meldCount; ++k) inRuns |= out.melds[static_cast<size_t>(k)];
    CardMask rest = hand & ~inRuns;
    // Sets: a rank's cards among the rest, in display order.
    for (int rank = 1; rank <= kRankCount; ++rank) {
        CardMask same = rest & rankMask(rank);
        if (cardCount(same) < 3) continue;
        int count = 0;
        for (CardMask m = same; m; m &= m - 1) {
            bits[count] = std::countr_zero(m);
            positions[count] = position[static_cast<size_t>(bits[count])];
            ++count;
        }
        for (int k = 1; k < count; ++k) {  // insertion sort by position, at most four cards
            for (int j = k; j > 0 && positions[j] < positions[j - 1]; --j) {
                std::swap(positions[j], positions[j - 1]);
                std::swap(bits[j], bits[j - 1]);
            }
        }
        keepStretches(out, bits, positions, count);
    }
    CardMask melded = 0;
    for (int k = 0; k < out.meldCount; ++k) melded |= out.melds[static_cast<size_t>(k)];
    out.deadwoodCards = hand & ~melded;
    return out;
}

namespace {

// Builds display orders from a few choices (order of the melds, which card of a set stands at its ends,
// the deadwood's order) until one the side-by-side evaluation reads as intended. The melds' own cards fix
// which choices matter: a set's end card must not continue a neighbouring run, and the deadwood's first
// card must not continue a set's end card into a run.
class OrderBuilder {
public:
    OrderBuilder(CardMask hand, const Arrangement& a) : mHand(hand), mA(a) {
        for (int k = 0; k < a.meldCount; ++k) mBlocks.push_back(bitsOf(a.melds[static_cast<size_t>(k)]));
        mDeadwood = bitsOf(a.deadwoodCards);  // by suit, then rank
        if (a.throwCard >= 0 && a.bigGin) {
            // The throw card left a four of its rank, or one end of a run: that meld goes last, shown so the
            // throw card, after it, continues it.
            CardMask t = bitMask(a.throwCard);
            for (int k = 0; k < a.meldCount; ++k) {
                CardMask meld = a.melds[static_cast<size_t>(k)];
                bool fromSet = isSetMask(meld) && isSetMask(meld | t);
                bool sameSuit = suitOfBit(std::countr_zero(meld)) == suitOfBit(a.throwCard);
                bool fromTop = !isSetMask(meld) && sameSuit && (meld & (t >> 1));
                bool fromBottom = !isSetMask(meld) && sameSuit && (meld & (t << 1));
                if (fromSet || fromTop || fromBottom) {
                    mSource = k;
                    if (fromBottom)
                        std::reverse(mBlocks[static_cast<size_t>(k)].begin(),
                                     mBlocks[static_cast<size_t>(k)].end());
                    break;
                }
            }
        }
        for (int k = 0; k < a.meldCount; ++k) mBlockOrder.push_back(k);
    }

    std::vector<int> build() {
        std::vector<int> first;
        std::sort(mBlockOrder.begin(), mBlockOrder.end());
        do {
            if (mSource >= 0 && mBlockOrder.back() != mSource) continue;
            std::vector<int> rotations(mBlockOrder.size(), 0);
            if (tryRotations(rotations, 0, first)) return mFound;
        } while (std::next_permutation(mBlockOrder.begin(), mBlockOrder.end()));
        return first.empty() ? fallback() : first;
    }

private:
    bool tryRotations(std::vector<int>& rotations, size_t index, std::vector<int>& first) {
        if (index == rotations.size()) return tryDeadwood(rotations, first);
        const std::vector<int>& block = mBlocks[static_cast<size_t>(mBlockOrder[index])];
        int choices =
            isSetMask(mA.melds[static_cast<size_t>(mBlockOrder[index])]) ? static_cast<int>(block.size()) : 1;
        for (int r = 0; r < choices; ++r) {
            rotations[index] = r;
            if (tryRotations(rotations, index + 1, first)) return true;
        }
        return false;
    }

    bool tryDeadwood(const std::vector<int>& rotations, std::vector<int>& first) {
        std::vector<int> melds;
        for (size_t i = 0; i < mBlockOrder.size(); ++i) {
            std::vector<int> block = mBlocks[static_cast<size_t>(mBlockOrder[i])];
            std::rotate(block.begin(), block.begin() + rotations[i], block.end());
            melds.insert(melds.end(), block.begin(), block.end());
        }
        size_t n = mDeadwood.size();
        for (size_t shift = 0; shift < std::max<size_t>(n, 1); ++shift) {
            for (int reversed = 0; reversed < 2; ++reversed) {
                std::vector<int> dead = mDeadwood;
                if (reversed) std::reverse(dead.begin(), dead.end());
                std::rotate(dead.begin(), dead.begin() + static_cast<long>(shift), dead.end());
                std::vector<int> order = melds;
                order.insert(order.end(), dead.begin(), dead.end());
                if (mA.throwCard >= 0) order.push_back(mA.throwCard);
                if (first.empty()) first = order;
                if (reads(order)) {
                    mFound = std::move(order);
                    return true;
                }
            }
        }
        return false;
    }

    // The kept cards show the arrangement's melds; with the throw card in place it stays deadwood (or on a
    // big gin completes its meld).
    bool reads(const std::vector<int>& order) const {
        bool withThrow = mA.throwCard >= 0;
        std::span<const int> kept(order.data(), order.size() - (withThrow ? 1 : 0));
        DisplayedMelds found = displayedMelds(kept);
        if (!sameMelds({found.melds.data(), static_cast<size_t>(found.meldCount)}, mA.meldList()))
            return false;
        if (!withThrow) return true;
        DisplayedMelds all = displayedMelds(order);
        if (mA.bigGin) return all.deadwoodCards == 0;
        return all.deadwoodCards == (mA.deadwoodCards | bitMask(mA.throwCard)) &&
               sameMelds({all.melds.data(), static_cast<size_t>(all.meldCount)}, mA.meldList());
    }

    std::vector<int> fallback() const {
        std::vector<int> order;
        for (CardMask m = mHand; m; m &= m - 1) order.push_back(std::countr_zero(m));
        return order;
    }

    CardMask mHand;
    const Arrangement& mA;
    std::vector<std::vector<int>> mBlocks;
    std::vector<int> mDeadwood;
    std::vector<int> mBlockOrder;
    std::vector<int> mFound;
    int mSource = -1;
};

}  // namespace

std::vector<int> arrangedOrder(CardMask hand, const Arrangement& arrangement) {
    return OrderBuilder(hand, arrangement).build();
}

namespace {

// Cards that may not be thrown this turn.
CardMask keptCards(const CardList& cards) {
    CardMask keep = 0;
    for (const Card* card : cards) {
        if (!card->mCanDiscard) keep |= bitMask(*bitOf(*card));
    }
    return keep;
}

}  // namespace

std::optional<CardList> arrangedCards(const CardList& cards) {
    std::optional<CardMask> hand = maskOf(cards);
    if (!hand) return std::nullopt;
    std::optional<Arrangement> a = arrangeHand(*hand, keptCards(cards));
    if (!a) return std::nullopt;
    std::array<Card*, kPackCards> byBit{};
    for (Card* card : cards) byBit[static_cast<size_t>(*bitOf(*card))] = card;
    CardList out;
    for (int bit : arrangedOrder(*hand, *a)) out.push_back(byBit[static_cast<size_t>(bit)]);
    return out;
}

Card* suggestedThrow(const CardList& cards) {
    if (cards.size() != static_cast<size_t>(kMaxArrangeCards)) return nullptr;
    std::optional<CardMask> hand = maskOf(cards);
    std::optional<Arrangement> a = hand ? arrangeHand(*hand, keptCards(cards)) : std::nullopt;
    if (!a || a->throwCard < 0) return nullptr;
    for (Card* card : cards) {
        if (*bitOf(*card) == a->throwCard) return card;
    }
    return nullptr;
}

}  // namespace gr
