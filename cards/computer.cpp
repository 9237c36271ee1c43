#include "cards/computer.h"

#include "cards/spread.h"

namespace gr {

TakeDecision evaluateTake(Card* inCard, const Player& p) {
    if (!inCard) return TakeDecision::NotUseful;
    CardList group = p.mCards;
    group.push_back(inCard);
    for (const Meld& run : Spread::getSequence(group, 3)) {
        if (run.containsCard(inCard)) return TakeDecision::TakeForSeq;
    }
    for (const Meld& set : Spread::getSets(group)) {
        if (set.containsCard(inCard)) return TakeDecision::TakeForSet;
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
    if (seat.mCanTakeDiscard && topDiscard && canTakeTheCard(topDiscard, p)) return AiDraw::TakeDiscard;
    if (seat.mIsFirstPick) return AiDraw::Pass;
    return AiDraw::DrawStock;
}

AiThrow chooseThrow(Player& seat, Player& p, std::optional<int> rememberedTotal) {
    int total = rememberedTotal ? *rememberedTotal : seat.groupCards(false);
    if (total <= 10) return AiThrow{true, seat.getDiscardCardOnKnock()};
    return AiThrow{false, p.getCardToDiscard()};
}

double getRandomDelay(PlayMode playMode, const UniformInt& random) {
    if (playMode == PlayMode::Offline) return 0.5;
    int index = random(0, 12);
    if (index < 0 || index >= 12) index = 0;
    return kAiDelays[index];
}

Card* restoreDiscardable(Player& p) {
    for (Card* card : p.mCards) {
        if (!card->mCanDiscard) {
            card->mCanDiscard = true;
            return card;
        }
    }
    return nullptr;
}

}  // namespace gr
