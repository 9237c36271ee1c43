#include "cards/deck.h"

#include <algorithm>
#include <array>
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

namespace {

// The pack's codes and their parsed form, made once: a deal is a hot path of whole-round simulations.
struct PackTable {
    std::vector<std::string> codes = packCodes();
    std::vector<CardCode> parsed;
    std::vector<int> order;  // 0 .. 51
    PackTable() {
        for (const std::string& code : codes) parsed.push_back(*parseCardCode(code));
        for (int i = 0; i < static_cast<int>(codes.size()); ++i) order.push_back(i);
    }
    // The place of a pack code in the pack, or -1 for any other text.
    int find(std::string_view code) const {
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code) return static_cast<int>(i);
        return -1;
    }
};

const PackTable& packTable() {
    static const PackTable table;
    return table;
}

}  // namespace

void Deck::createDeck() {
    mDeckTopPtr = 0;
    // ShuffleList's draws on the codes' pack places, on a fixed array: a deal makes no lists.
    const PackTable& pack = packTable();
    std::array<int, kPackSize> left;
    std::copy(pack.order.begin(), pack.order.end(), left.begin());
    mDeck.resize(kPackSize);
    mPackIndex.resize(kPackSize);
    for (int size = kPackSize, drawn = 0; size > 0; --size, ++drawn) {
        int index = mRandom(0, size);
        if (index < 0 || index >= size) index = 0;
        const int card = left[static_cast<std::size_t>(index)];
        std::copy(left.begin() + index + 1, left.begin() + size, left.begin() + index);
        mDeck[static_cast<std::size_t>(drawn)] = pack.codes[static_cast<std::size_t>(card)];
        mPackIndex[static_cast<std::size_t>(drawn)] = card;
    }
}

bool Deck::setDeck(const std::vector<std::string>& deck) {
    // A received order is outside input: a bad one would deal cards twice or cards that do not exist.
    std::vector<std::string> sorted = deck;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> pack = packCodes();
    std::sort(pack.begin(), pack.end());
    if (sorted != pack) return false;
    mDeck = deck;
    mPackIndex.clear();
    for (const std::string& code : mDeck) mPackIndex.push_back(packTable().find(code));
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
    const PackTable& pack = packTable();
    // The order's pack places, kept with it, spare parsing the code (unless the order was replaced).
    const auto at = static_cast<std::size_t>(mDeckTopPtr);
    int index = at < mPackIndex.size() ? mPackIndex[at] : -1;
    if (index < 0 || pack.codes[static_cast<std::size_t>(index)] != code) index = pack.find(code);
    if (index < 0) return nullptr;  // setDeck admits only pack codes, so this is never reached
    const CardCode* parsed = &pack.parsed[static_cast<std::size_t>(index)];
    auto card = std::make_unique<Card>(*parsed, code, &mShared);
    card->mIsDeckCard = false;
    card->mFaceShown = true;
    if (mViewFactory) card->mView = mViewFactory(*card);
    ++mDeckTopPtr;
    mCards.push_back(std::move(card));
    return mCards.back().get();
}

}  // namespace gr
