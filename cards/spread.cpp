#include "cards/spread.h"

#include <algorithm>
#include <cstdlib>

namespace gr {

bool Spread::isSequence(const Card* nextCard, const Card* card, bool isRank) {
    if (!nextCard || !card || nextCard->mSymbol != card->mSymbol) return false;
    int diff = isRank ? getRankDifference(*nextCard, *card) : getFaceValueDifference(*nextCard, *card);
    return diff == 1;
}

bool Spread::isSet(const Card* card, const Card* other) {
    return card && other && card->mSymbol != other->mSymbol && card->mFaceValue == other->mFaceValue;
}

bool Spread::isHalfSequence(const Card* nextCard, const Card* card) {
    if (!nextCard || !card || nextCard->mSymbol != card->mSymbol) return false;
    int rankDiff = getRankDifference(*nextCard, *card);
    if (rankDiff == 1 || rankDiff == 2) return true;
    int faceDiff = getFaceValueDifference(*nextCard, *card);
    return (faceDiff == 1 || faceDiff == 2) && getValueDifference(*nextCard, *card) != 1;
}

int Spread::getRankDifference(const Card& card, const Card& nextCard) {
    return std::abs(card.mRank - nextCard.mRank);
}
int Spread::getValueDifference(const Card& card, const Card& nextCard) {
    return std::abs(card.mValue - nextCard.mValue);
}
int Spread::getFaceValueDifference(const Card& card, const Card& nextCard) {
    return std::abs(card.mFaceValue - nextCard.mFaceValue);
}

std::vector<Meld> Spread::getSequence(const CardList& cards, int minCardsInSeq) {
    return checkSequence(cards, true, minCardsInSeq);
}

std::vector<Meld> Spread::checkSequence(const CardList& cards, bool isRank, int minCardsInSeq) {
    std::vector<Meld> result;
    if (cards.empty()) return result;
    CardList sorted = cards;
    if (isRank) std::stable_sort(sorted.begin(), sorted.end(), CardRankSort);
    // Starting at each card and collecting forwards and backwards in rank order: a start at the lowest card
    // of a stretch collects the whole stretch, any other start at most two cards.
    for (size_t i = 0; i < sorted.size(); ++i) {
        Meld meld;
        meld.addCard(sorted[i]);
        for (size_t j = 0; j < sorted.size(); ++j) {
            if (j == i) continue;
            if (isSequence(meld.getLastCard(), sorted[j], isRank)) meld.addCard(sorted[j]);
        }
        if (meld.getCardCount() >= minCardsInSeq) result.push_back(std::move(meld));
    }
    return result;
}

std::vector<Meld> Spread::getAllSets(const CardList& cards) {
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

std::vector<Meld> Spread::getSets(CardList& cards) {
    std::vector<Meld> result;
    std::stable_sort(cards.begin(), cards.end(), [](const Card* a, const Card* b) {
        if (a->mSymbol != b->mSymbol) return SymbolSort(a, b);
        return CardRankSort(a, b);
    });
    for (size_t i = 0; i < cards.size(); ++i) {
        Meld meld;
        meld.addCard(cards[i]);
        for (size_t j = 0; j < cards.size(); ++j) {
            if (j == i) continue;
            const Card* last = meld.getLastCard();
            if (cards[j]->mFaceValue == last->mFaceValue && cards[j]->mSymbol != last->mSymbol)
                meld.addCard(cards[j]);
        }
        if (meld.getCardCount() >= 3) {
            for (const Card* card : meld.mCards) {
                auto it = std::find(cards.begin(), cards.end(), card);
                if (it != cards.end()) cards.erase(it);
            }
            result.push_back(std::move(meld));
        }
    }
    return result;
}

bool Spread::isPureSequence(const Meld& meld) {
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

bool Spread::isValidSet(const Meld& meld, int cardCount) {
    if (meld.getCardCount() <= cardCount) return false;
    CardList sorted = meld.mCards;
    std::stable_sort(sorted.begin(), sorted.end(), SymbolSort);
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i]->mRank != sorted[i - 1]->mRank || sorted[i]->mSymbol == sorted[i - 1]->mSymbol)
            return false;
    }
    return true;
}

std::vector<Meld> Spread::getHalfSequences(CardList& cards) {
    std::vector<Meld> result;
    for (size_t i = 0; i < cards.size(); ++i) {
        Meld meld;
        meld.addCard(cards[i]);
        bool gapUsed = false;
        for (size_t j = 0; j < cards.size(); ++j) {
            if (j == i) continue;
            Card* last = meld.getLastCard();
            if (!isHalfSequence(last, cards[j])) continue;
            int diff = getRankDifference(*last, *cards[j]);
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

std::vector<std::string> Spread::getCardStr(const CardList& cards) {
    std::vector<std::string> codes;
    codes.reserve(cards.size());
    for (const Card* card : cards) codes.push_back(card->mCardStr);
    return codes;
}

std::string Spread::log(const CardList& cards) {
    std::string text;
    for (const Card* card : cards) text += card->toString() + " ";
    return text;
}

}  // namespace gr
