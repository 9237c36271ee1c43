/*
 * Makes the computer seat's choices: whether to take the discard, pass or draw, whether to knock
 * and what to throw. chooseDraw rests on evaluateTake, which tries the card against the hand, runs
 * before sets; chooseThrow compares a total with 10. The choices are returned as values for the
 * caller to carry out.
 */
#include "cards/computer.h"

#include <algorithm>
#include <array>

#include "cards/card_mask.h"
#include "cards/fast_hand.h"
#include "cards/spread.h"

namespace gr {

TakeDecision evaluateTake(Card* inCard, const Player& p) {
    if (!inCard) return TakeDecision::NotUseful;
    fast::HandIndex index;
    std::optional<int> inBit = bitOf(*inCard);
    // A mask cannot hold the same card twice, so an incoming card already in the hand, like one
    // whose rank differs from its face value, goes through the card lists instead.
    if (inBit && inCard->mRank == inCard->mFaceValue && index.scan(p.mCards) &&
        !(index.mask & bitMask(*inBit))) {
        // Distinct pack cards: the card is in a run of the group exactly when its suit's stretch through
        // it holds three or more; the set search runs on bits.
        const CardMask group = index.mask | bitMask(*inBit);
        // With the 5 and 6 of hearts held, the 7 makes a stretch of three and is taken for the
        // run, even if it would also complete a set.
        if (fast::runCover(group) & bitMask(*inBit)) return TakeDecision::TakeForSeq;
        return fast::setSearchTakes(group, *inBit) ? TakeDecision::TakeForSet : TakeDecision::NotUseful;
    } else {
        CardList group = p.mCards;
        group.push_back(inCard);
        for (const Meld& run : Spread::getSequence(group, 3)) {
            if (run.containsCard(inCard)) return TakeDecision::TakeForSeq;
        }
    }
    // The set search of the take decision, on the hand plus the card, without touching the hand.
    std::array<Card*, fast::kMaxListCards> group, found;
    std::array<int, fast::kMaxListCards> ends;
    if (p.mCards.size() + 1 > group.size()) {
        CardList cards = p.mCards;
        cards.push_back(inCard);
        for (const Meld& set : Spread::getSets(cards)) {
            if (set.containsCard(inCard)) return TakeDecision::TakeForSet;
        }
        return TakeDecision::NotUseful;
    }
    int count = static_cast<int>(p.mCards.size());
    std::copy(p.mCards.begin(), p.mCards.end(), group.begin());
    group[static_cast<size_t>(count++)] = inCard;
    fast::sortBySuitThenRank(group.data(), count);
    int groups = fast::setsInPlace(group.data(), count, found.data(), ends.data());
    // The last entry of `ends` is the number of cards in all the sets together, so one pass over
    // `found` is enough.
    int setCards = groups ? ends[static_cast<size_t>(groups - 1)] : 0;
    for (int i = 0; i < setCards; ++i) {
        if (found[static_cast<size_t>(i)] == inCard) return TakeDecision::TakeForSet;
    }
    return TakeDecision::NotUseful;
}

bool canTakeTheCard(Card* inCard, const Player& p) {
    return evaluateTake(inCard, p) != TakeDecision::NotUseful;
}

std::string_view toString(TakeDecision decision) {
    switch (decision) {
        case TakeDecision::TakeForSeq:
            return "Take for Seq...";
        case TakeDecision::TakeForSet:
            return "Take for Set...";
        case TakeDecision::NotUseful:
            return "Discard Card not useful";
    }
    return "Discard Card not useful";
}

bool shouldComputerKnock(Player& seat) {
    return seat.groupCards(false) <= 10;
}

AiDraw chooseDraw(const Player& seat, const Player& p, Card* topDiscard) {
    // Taking is tried before passing, so a useful card is picked up even on the first pick.
    if (seat.mCanTakeDiscard && topDiscard && canTakeTheCard(topDiscard, p)) return AiDraw::TakeDiscard;
    if (seat.mIsFirstPick) return AiDraw::Pass;
    return AiDraw::DrawStock;
}

AiThrow chooseThrow(Player& seat, Player& p, std::optional<int> rememberedTotal) {
    // The optional is tested for presence, so a remembered total of 0 is used and not recomputed.
    int total = rememberedTotal ? *rememberedTotal : seat.groupCards(false);
    if (total <= 10) return AiThrow{true, seat.getDiscardCardOnKnock()};
    return AiThrow{false, p.getCardToDiscard()};
}

double getRandomDelay(PlayMode playMode, const UniformInt& random) {
    if (playMode == PlayMode::Offline) return 0.5;
    int index = random(0, 12);
    // The upper bound passed is 12 but accepted indexes stop at 11, so a 12 falls back to the
    // first delay.
    if (index < 0 || index >= 12) index = 0;
    return kAiDelays[index];
}

Card* restoreDiscardable(Player& p) {
    for (Card* card : p.mCards) {
        // Only the first blocked card is released and returned; nullptr means none was blocked.
        if (!card->mCanDiscard) {
            card->mCanDiscard = true;
            return card;
        }
    }
    return nullptr;
}

}  // namespace gr
