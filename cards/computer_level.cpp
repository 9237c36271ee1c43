#include "cards/computer_level.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "cards/arrange.h"
#include "cards/fast_hand.h"

namespace gr {

namespace {

// How much the expert values one live card that would meld with what it keeps, and how much a throw the
// opponent probably wants costs, both in deadwood points; and the stock below which it knocks only for
// gin, since by then the opponent's hand has had time to come together and an undercut is likely. Found by
// playing seeded matches against Strong.
constexpr float kOutWeight = 1.0f;
constexpr float kFeedWeight = 3.0f;
constexpr int kExpertLateStock = 22;

bool inPack(int bit) {
    return bit >= 0 && bit < kPackCards;
}

// The card melds with `hand`: it lies in a run of three or more of its suit, or makes three of its rank.
bool meldsWith(CardMask hand, int bit) {
    const CardMask with = hand | bitMask(bit);
    if (fast::runCover(with) & bitMask(bit)) return true;
    return (fast::tripleRanks(with) >> (rankOfBit(bit) - 1)) & 1u;
}

int deadwoodOf(CardMask hand) {
    std::optional<Arrangement> a = bestMelds(hand);
    return a ? a->deadwood : maskPoints(hand);
}

// Ranks the opponent has let go (thrown or passed on): cards of those ranks are safer to throw.
bool refusedRank(const CardMemory& memory, int bit) {
    return (memory.opponentRefused() | memory.pile()) & rankMask(rankOfBit(bit)) & ~bitMask(bit);
}

float oddsOf(const HoldOdds& odds, int suit, int rank) {
    if (rank < 1 || rank > kRankCount) return 0;
    return odds.p[static_cast<size_t>(cardBit(suit, rank))];
}

// The chance the opponent can meld a thrown card: two of its rank, or two neighbours in its suit.
float feedRisk(const HoldOdds& odds, int bit) {
    const int suit = suitOfBit(bit), rank = rankOfBit(bit);
    std::array<float, 3> others{};
    int n = 0;
    for (int s = 0; s < kSuitCount; ++s)
        if (s != suit) others[static_cast<size_t>(n++)] = oddsOf(odds, s, rank);
    const float a = others[0], b = others[1], c = others[2];
    const float set = a * b + a * c + b * c - 2 * a * b * c;  // at least two of three
    float noRun = 1;
    for (int low = rank - 2; low <= rank; ++low) {
        float pair = 1;
        for (int r = low; r < low + 3; ++r)
            if (r != rank) pair *= oddsOf(odds, suit, r);
        noRun *= 1 - pair;
    }
    return 1 - (1 - set) * noRun;
}

// Live cards that would meld with `hand`, each counted by the chance it is still in the stock.
float liveOuts(CardMask hand, CardMask unseen, const HoldOdds& odds) {
    float outs = 0;
    for (CardMask rest = unseen; rest; rest &= rest - 1) {
        const int bit = std::countr_zero(rest);
        if (meldsWith(hand, bit)) outs += 1 - odds.p[static_cast<size_t>(bit)];
    }
    return outs;
}

}  // namespace

std::string_view toString(ComputerLevel level) {
    switch (level) {
        case ComputerLevel::Basic:
            return "Basic";
        case ComputerLevel::Strong:
            return "Strong";
        case ComputerLevel::Expert:
            return "Expert";
    }
    return "Basic";
}

std::optional<ComputerLevel> parseComputerLevel(std::string_view name) {
    for (ComputerLevel level : kComputerLevels)
        if (toString(level) == name) return level;
    return std::nullopt;
}

void CardMemory::observe(SeenKind kind, bool mine, int card) {
    if (kind == SeenKind::DrawStock) {
        if (!mine) ++opponentStockDraws_;
        return;
    }
    if (!inPack(card)) return;
    const CardMask bit = bitMask(card);
    switch (kind) {
        case SeenKind::Upcard:
            pile_ |= bit;
            break;
        case SeenKind::TakeDiscard:
            pile_ &= ~bit;
            if (!mine) {
                opponentHolds_ |= bit;
                opponentTaken_ |= bit;
            }
            break;
        case SeenKind::Pass:
            if (!mine) opponentRefused_ |= bit;
            break;
        case SeenKind::Discard:
            pile_ |= bit;
            if (!mine) {
                opponentHolds_ &= ~bit;
                opponentRefused_ |= bit;
            }
            break;
        case SeenKind::DrawStock:
            break;
    }
}

bool feedsKnownMeld(CardMask known, int card) {
    return inPack(card) && meldsWith(known & ~bitMask(card), card);
}

HoldOdds opponentOdds(const CardMemory& memory, CardMask ownHand, int hiddenCount) {
    HoldOdds odds;
    const CardMask unseen = memory.unseen(ownHand);
    const CardMask known = memory.opponentHolds();
    std::array<float, kPackCards> weight{};
    float total = 0;
    for (CardMask rest = unseen; rest; rest &= rest - 1) {
        const int bit = std::countr_zero(rest);
        const int suit = suitOfBit(bit), rank = rankOfBit(bit);
        float w = 1;
        // A player keeps cards near what it took and lets go of cards near what it threw or passed on.
        auto near = [&](CardMask cards, float sameRank, float neighbour) {
            for (CardMask c = cards; c; c &= c - 1) {
                const int other = std::countr_zero(c);
                if (rankOfBit(other) == rank)
                    w *= sameRank;
                else if (suitOfBit(other) == suit && std::abs(rankOfBit(other) - rank) <= 2)
                    w *= neighbour;
            }
        };
        near(memory.opponentTaken(), 1.8f, 1.5f);
        near(memory.opponentRefused(), 0.6f, 0.7f);
        weight[static_cast<size_t>(bit)] = w;
        total += w;
    }
    const int hidden = std::max(0, hiddenCount - cardCount(known));
    for (int bit = 0; bit < kPackCards; ++bit) {
        if (known & bitMask(bit)) {
            odds.p[static_cast<size_t>(bit)] = 1;
        } else if (total > 0 && (unseen & bitMask(bit))) {
            odds.p[static_cast<size_t>(bit)] =
                std::min(0.95f, weight[static_cast<size_t>(bit)] * static_cast<float>(hidden) / total);
        }
    }
    return odds;
}

bool levelTakes(ComputerLevel level, const CardMemory& memory, const LevelView& view, int top) {
    if (level == ComputerLevel::Basic || !inPack(top) || (view.hand & bitMask(top))) return false;
    const CardMask with = view.hand | bitMask(top);
    std::optional<Arrangement> after = bestThrow(with, bitMask(top));
    if (!after) return false;
    const int before = deadwoodOf(view.hand);
    bool melded = false;
    for (CardMask meld : after->meldList()) melded |= (meld & bitMask(top)) != 0;
    if (melded && after->deadwood < before) return true;
    // A card that lets the seat knock next turn is worth showing the opponent.
    if (after->deadwood <= 10 && before > 10) return true;
    if (level == ComputerLevel::Expert && !melded) {
        // A low card that replaces a high one and keeps the hand's chances is taken too.
        const HoldOdds odds = opponentOdds(memory, view.hand, 10);
        const CardMask kept = with & ~bitMask(after->throwCard);
        const CardMask unseen = memory.unseen(with);
        const float gain = static_cast<float>(before - after->deadwood) +
                           kOutWeight * (liveOuts(kept, unseen, odds) - liveOuts(view.hand, unseen, odds));
        return gain >= 6;
    }
    return false;
}

LevelThrow levelThrow(ComputerLevel level, const CardMemory& memory, const LevelView& view) {
    std::optional<Arrangement> best = bestThrow(view.hand, view.keep);
    if (!best) return {};
    const bool late = level == ComputerLevel::Expert && view.stockLeft <= kExpertLateStock;
    if (best->deadwood <= 10 && (!late || best->deadwood == 0))
        return {true, best->bigGin ? -1 : best->throwCard};

    const CardMask known = memory.opponentHolds();
    const bool expert = level == ComputerLevel::Expert;
    HoldOdds odds;
    CardMask unseen = 0;
    if (expert) {
        odds = opponentOdds(memory, view.hand, 10);
        unseen = memory.unseen(view.hand);
    }
    int choice = -1;
    float choiceScore = 0;
    bool choiceFeeds = true;
    for (CardMask rest = view.hand & ~view.keep; rest; rest &= rest - 1) {
        const int bit = std::countr_zero(rest);
        const CardMask kept = view.hand & ~bitMask(bit);
        const bool feeds = feedsKnownMeld(known, bit);
        float score = static_cast<float>(deadwoodOf(kept));
        if (expert) {
            score += kFeedWeight * feedRisk(odds, bit) - kOutWeight * liveOuts(kept, unseen, odds);
        } else {
            // Equal deadwood: a rank the opponent let go, then the higher card.
            score -= (refusedRank(memory, bit) ? 0.5f : 0.0f) +
                     0.01f * static_cast<float>(rankPoints(rankOfBit(bit)));
        }
        // A card that completes a known meld goes only when every card would.
        const bool better =
            choice < 0 || (choiceFeeds && !feeds) || (feeds == choiceFeeds && score < choiceScore);
        if (better) {
            choice = bit;
            choiceScore = score;
            choiceFeeds = feeds;
        }
    }
    return {false, choice};
}

int arrangeExactly(Player& seat, bool isColor) {
    std::optional<CardMask> mask = maskOf(seat.mCards);
    std::optional<Arrangement> a;
    if (mask) a = bestMelds(*mask);
    if (!a) return seat.groupCards(isColor);
    seat.deHighlightMeldCards();
    seat.mMelds.clear();
    CardMask melded = 0;
    for (CardMask meldMask : a->meldList()) {
        Meld meld(cardsIn(seat.mCards, meldMask));
        meld.rankSort();
        const bool isSet = (meldMask & rankMask(rankOfBit(std::countr_zero(meldMask)))) == meldMask;
        if (isColor) {
            for (Card* card : meld.mCards)
                card->setHighlighted(
                    Player::getColorForSymbol(isSet ? Player::kSetMarker : static_cast<int>(card->mSymbol)),
                    true);
        }
        seat.mMelds.push_back(std::move(meld));
        melded |= meldMask;
    }
    seat.mDeadWoodList = cardsIn(seat.mCards, *mask & ~melded);
    return a->deadwood;
}

void ComputerBrain::observe(SeenKind kind, bool mine, const Card* card) {
    std::optional<int> bit = card ? bitOf(*card) : std::nullopt;
    memory_.observe(kind, mine, bit.value_or(-1));
}

AiDraw ComputerBrain::chooseDraw(const Player& seat, Card* topDiscard, int stockLeft) const {
    if (level_ == ComputerLevel::Basic) return gr::chooseDraw(seat, seat, topDiscard);
    std::optional<CardMask> hand = maskOf(seat.mCards);
    std::optional<int> top = topDiscard ? bitOf(*topDiscard) : std::nullopt;
    if (!hand) return gr::chooseDraw(seat, seat, topDiscard);
    if (seat.mCanTakeDiscard && top && levelTakes(level_, memory_, {*hand, 0, stockLeft}, *top))
        return AiDraw::TakeDiscard;
    return seat.mIsFirstPick ? AiDraw::Pass : AiDraw::DrawStock;
}

AiThrow ComputerBrain::chooseThrow(Player& seat, int stockLeft, std::optional<int> rememberedTotal) const {
    if (level_ == ComputerLevel::Basic) return gr::chooseThrow(seat, seat, rememberedTotal);
    std::optional<CardMask> hand = maskOf(seat.mCards);
    if (!hand) return gr::chooseThrow(seat, seat, rememberedTotal);
    CardMask keep = 0;
    for (Card* card : seat.mCards)
        if (!card->mCanDiscard)
            if (std::optional<int> bit = bitOf(*card)) keep |= bitMask(*bit);
    const LevelThrow choice = levelThrow(level_, memory_, {*hand, keep, stockLeft});
    Card* card = nullptr;
    if (choice.card >= 0) {
        CardList found = cardsIn(seat.mCards, bitMask(choice.card));
        if (!found.empty()) card = found.front();
    }
    if (!choice.knock && !card) return gr::chooseThrow(seat, seat, rememberedTotal);
    return {choice.knock, card};
}

}  // namespace gr
