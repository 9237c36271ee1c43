#include "cards/deck.h"

#include <algorithm>
#include <utility>

namespace gr {

std::vector<std::string> packCodes() {
    std::vector<std::string> codes;
    codes.reserve(52);
    for (std::string_view suit : Deck::mCardSymbols) {
        for (std::string_view face : Deck::mCardFaceValues) codes.push_back(makeCardCode(face, suit));
    }
    return codes;
}

Deck::Deck(UniformInt random, ViewFactory viewFactory)
    : mRandom(std::move(random)), mViewFactory(std::move(viewFactory)) {}

void Deck::createDeck() {
    mDeck.clear();
    mDeckTopPtr = 0;
    mDeck = ShuffleList(packCodes(), mRandom);
}

bool Deck::setDeck(const std::vector<std::string>& deck) {
    // A received order is outside input: a bad one would deal cards twice or cards that do not exist.
    std::vector<std::string> sorted = deck;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> pack = packCodes();
    std::sort(pack.begin(), pack.end());
    if (sorted != pack) return false;
    mDeck = deck;
    return true;
}

bool Deck::destroyCard(const Card* card) {
    auto it =
        std::find_if(mCards.begin(), mCards.end(), [&](const auto& owned) { return owned.get() == card; });
    if (it == mCards.end()) return false;
    mCards.erase(it);
    return true;
}

Card* Deck::getCard() {
    if (mDeckTopPtr < 0 || mDeckTopPtr >= static_cast<int>(mDeck.size())) return nullptr;
    const std::string& code = mDeck[static_cast<size_t>(mDeckTopPtr)];
    auto parsed = parseCardCode(code);
    if (!parsed) return nullptr;  // setDeck admits only pack codes, so this is never reached
    auto card = std::make_unique<Card>(*parsed, code, &mShared);
    card->mIsDeckCard = false;
    card->mFaceShown = true;
    if (mViewFactory) card->mView = mViewFactory(*card);
    ++mDeckTopPtr;
    mCards.push_back(std::move(card));
    return mCards.back().get();
}

}  // namespace gr
