#include "cards/player.h"

#include <algorithm>

#include "cards/spread.h"

namespace gr {

void Player::onTurnOver() {
    if (isCurrentHit) {
        isCurrentHit = false;
    } else if (isCurrentSpread) {
        isCurrentSpread = false;
    } else if (mKnockCounter > 0) {
        --mKnockCounter;
    }
}

void Player::addCard(Card* card, int index) {
    if (!card) return;
    if (index == 0) card->mIsDraggable = true;
    mLastAddedCard = card;
    mCards.push_back(card);
}

void Player::removeCard(Card* card, int index) {
    if (!card) return;
    if (index == 0) card->mIsDraggable = false;
    auto it = std::find(mCards.begin(), mCards.end(), card);
    if (it != mCards.end()) mCards.erase(it);
}

Card* Player::getCard(std::string_view cardStr) const {
    for (Card* card : mCards) {
        if (card->mCardStr == cardStr) return card;
    }
    return nullptr;
}

Card* Player::findMatching(const Card& card) const {
    for (Card* c : mCards) {
        if (card.compare(c)) return c;
    }
    return nullptr;
}

CardList Player::toHandCards(const CardList& cards) const {
    CardList own;
    for (const Card* card : cards) {
        if (Card* match = card ? findMatching(*card) : nullptr) own.push_back(match);
    }
    return own;
}

int Player::positionOf(const Card* card) const {
    auto it = std::find(mCards.begin(), mCards.end(), card);
    return it == mCards.end() ? -1 : static_cast<int>(it - mCards.begin());
}

void Player::removeTintFromHand() {
    for (Card* card : mCards) card->setHighlighted(kWhite, false);
}

void Player::collectDeadwood() {
    mDeadWoodList.clear();
    for (Card* card : mCards) {
        if (!Meld::containsCard(mMelds, card)) mDeadWoodList.push_back(card);
    }
}

std::vector<std::vector<int>> Player::getConsecutiveSequences(const std::vector<int>& input) {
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
    close();
    return result;
}

std::vector<Meld> Player::lookForConsecutiveMelds(const std::vector<Meld>& candidates, bool isSet) const {
    std::vector<Meld> kept;
    for (const Meld& candidate : candidates) {
        std::vector<int> positions;
        for (const Card* card : candidate.mCards) positions.push_back(positionOf(card));
        for (const std::vector<int>& stretch : getConsecutiveSequences(positions)) {
            Meld meld;
            for (int position : stretch) {
                if (position >= 0) meld.addCard(mCards[static_cast<size_t>(position)]);
            }
            if (isSet || Spread::isPureSequence(meld)) kept.push_back(std::move(meld));
        }
    }
    return kept;
}

int Player::updateMelds(bool isColor) {
    removeTintFromHand();
    std::vector<Meld> runs = lookForConsecutiveMelds(Spread::getSequence(mCards, 3), false);
    colorMelds(runs, false);
    mMelds = runs;
    CardList rest;
    for (Card* card : mCards) {
        if (!Meld::containsCard(runs, card)) rest.push_back(card);
    }
    std::vector<Meld> sets = lookForConsecutiveMelds(Spread::getAllSets(rest), true);
    if (isColor) colorMelds(sets, true);
    mMelds.insert(mMelds.end(), sets.begin(), sets.end());
    collectDeadwood();
    return getCardSum(mDeadWoodList);
}

int Player::groupCards(bool isColor) {
    mMelds = Spread::getSequence(mCards, 3);
    if (isColor) colorMelds(mMelds, false);
    CardList rest;
    for (Card* card : mCards) {
        if (!Meld::containsCard(mMelds, card)) rest.push_back(card);
    }
    std::vector<Meld> sets = Spread::getAllSets(rest);
    if (isColor) colorMelds(sets, true);
    mMelds.insert(mMelds.end(), sets.begin(), sets.end());
    collectDeadwood();
    return getCardSum(mDeadWoodList);
}

void Player::updateMelds(std::string_view meldDeadwoodStr, bool isColor) {
    meldStr = std::string(meldDeadwoodStr);
    mMelds.clear();
    mDeadWoodList.clear();
    CardList placed;
    auto isPlaced = [&](const Card* card) {
        return std::find(placed.begin(), placed.end(), card) != placed.end();
    };
    size_t pieceStart = 0;
    while (pieceStart <= meldDeadwoodStr.size()) {
        size_t bar = meldDeadwoodStr.find('|', pieceStart);
        size_t pieceEnd = bar == std::string_view::npos ? meldDeadwoodStr.size() : bar;
        std::string_view piece = meldDeadwoodStr.substr(pieceStart, pieceEnd - pieceStart);
        Meld group;
        size_t codeStart = 0;
        while (codeStart <= piece.size()) {
            size_t star = piece.find('*', codeStart);
            size_t codeEnd = star == std::string_view::npos ? piece.size() : star;
            Card* card = getCard(piece.substr(codeStart, codeEnd - codeStart));
            // A peer's string is outside input: a card named twice is placed once.
            if (card && !isPlaced(card)) {
                group.addCard(card);
                placed.push_back(card);
            }
            if (star == std::string_view::npos) break;
            codeStart = star + 1;
        }
        if (Spread::isPureSequence(group)) {
            mMelds.push_back(group);
            if (isColor) colorMelds({group}, false);
        } else if (Spread::isValidSet(group, 2)) {
            mMelds.push_back(group);
            if (isColor) colorMelds({group}, true);
        } else {
            mDeadWoodList.insert(mDeadWoodList.end(), group.mCards.begin(), group.mCards.end());
        }
        if (bar == std::string_view::npos) break;
        pieceStart = bar + 1;
    }
    // Cards of the hand the string left out still count against the seat.
    for (Card* card : mCards) {
        if (!isPlaced(card)) mDeadWoodList.push_back(card);
    }
}

std::string Player::getMeldstr() const {
    std::string text;
    for (const Meld& meld : mMelds) {
        for (const Card* card : meld.mCards) text += card->mCardStr + "*";
        text += "|";
    }
    for (const Card* card : mDeadWoodList) text += card->mCardStr + "*";
    return text;
}

void Player::makeAllDeadwood() {
    mMelds.clear();
    mDeadWoodList = mCards;
}

void Player::colorMelds(const std::vector<Meld>& allMelds, bool isSet) {
    for (const Meld& meld : allMelds) {
        for (Card* card : meld.mCards) {
            int symbol = isSet ? kSetMarker : static_cast<int>(card->mSymbol);
            card->setHighlighted(getColorForSymbol(symbol), true);
        }
    }
}

CardRgba Player::getColorForSymbol(int symbol) {
    switch (symbol) {
        case static_cast<int>(CardSymbols::Diamond):
            return kMeldColors[1];
        case static_cast<int>(CardSymbols::Heart):
            return kMeldColors[0];
        case static_cast<int>(CardSymbols::Club):
            return kMeldColors[2];
        default:
            return kMeldColors[3];
    }
}

int Player::getCardSum(const CardList& cards) {
    int sum = 0;
    for (const Card* card : cards) sum += cardPoints(*card);
    return sum;
}

int Player::getCountForKnock() const {
    CardList sorted = mDeadWoodList;
    if (sorted.empty()) return 0;
    std::stable_sort(sorted.begin(), sorted.end(), CardRankSort);
    sorted.pop_back();
    return getCardSum(sorted);
}

Card* Player::getDiscardCardOnKnock() const {
    if (mDeadWoodList.empty()) return nullptr;
    CardList sorted = mDeadWoodList;
    std::stable_sort(sorted.begin(), sorted.end(), CardRankSort);
    return sorted.back();
}

bool Player::isGin() {
    isGinRummy = mDeadWoodList.empty();
    return isGinRummy;
}

bool Player::isBigGin() {
    isBigG = mDeadWoodList.empty() && mCards.size() == 11;
    return isBigG;
}

int Player::getTotalPoints() const {
    int total = 0;
    for (int points : mRoundPoints) total += points;
    return total;
}

Card* Player::getCardToDiscard() {
    groupCards(false);
    CardList deadwood = mDeadWoodList;
    std::stable_sort(deadwood.begin(), deadwood.end(), CardRankSort);
    std::vector<Meld> halfSequences = Spread::getHalfSequences(deadwood);
    // What is left in `deadwood` is outside every half sequence, still in ascending rank.
    for (Card* card : deadwood) {
        if (card->mCanDiscard) return card;
    }
    for (const Meld& half : halfSequences) {
        for (Card* card : half.mCards) {
            if (card->mCanDiscard) return card;
        }
    }
    // Every deadwood card was just taken from the pile: throw the highest-ranked throwable card rather than
    // leave the turn without a throw.
    CardList hand = mCards;
    std::stable_sort(hand.begin(), hand.end(), CardRankSort);
    for (auto it = hand.rbegin(); it != hand.rend(); ++it) {
        if ((*it)->mCanDiscard) return *it;
    }
    return nullptr;
}

void Player::setDefaluts(bool isNewGame) {
    mCards.clear();
    mDeadWoodList.clear();
    mRoundPoint = 0;
    mDeadwoodSum = 0;
    isGinRummy = false;
    isBigG = false;
    isUnderCutBonus = false;
    mIsCardTaken = false;
    mIsFirstPick = true;
    mCanTakeDiscard = true;
    if (isNewGame) {
        mTotalPoints = 0;
        mRoundPoints.clear();
    }
}

bool Player::isAnyCardSelected() const {
    return std::any_of(mCards.begin(), mCards.end(), [](const Card* c) { return c->mSelected; });
}

void Player::deselectAllCards() {
    for (Card* card : mCards) card->mSelected = false;
}

void Player::enableDraggable() {
    for (Card* card : mCards) card->mIsPlayerCard = true;
}

void Player::disableDraggable() {
    for (Card* card : mCards) card->mIsPlayerCard = false;
}

void Player::deHighlightMeldCards() {
    for (const Meld& meld : mSpreads) {
        for (Card* card : meld.mCards) card->setHighlighted(false);
    }
}

void sortHand(CardList& cards) {
    std::vector<CardSymbols> suitOrder;
    for (const Card* card : cards) {
        if (std::find(suitOrder.begin(), suitOrder.end(), card->mSymbol) == suitOrder.end())
            suitOrder.push_back(card->mSymbol);
    }
    auto suitIndex = [&](const Card* card) {
        return std::find(suitOrder.begin(), suitOrder.end(), card->mSymbol) - suitOrder.begin();
    };
    std::stable_sort(cards.begin(), cards.end(), [&](const Card* a, const Card* b) {
        auto ia = suitIndex(a), ib = suitIndex(b);
        if (ia != ib) return ia < ib;
        return CardRankSort(a, b);
    });
}

}  // namespace gr
