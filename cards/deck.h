// The draw order of one pack as card codes, its draw pointer, and the only factory of card objects. The
// deck owns every card it made until the table clears the hand; the table supplies the picture factory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/card.h"
#include "cards/random_source.h"

namespace gr {

// Removes elements from `input` at uniformly drawn indices and appends them to the result, in draw order.
template <typename T>
std::vector<T> ShuffleList(std::vector<T> input, const UniformInt& random) {
    std::vector<T> output;
    output.reserve(input.size());
    while (!input.empty()) {
        int index = random(0, static_cast<int>(input.size()));
        if (index < 0 || index >= static_cast<int>(input.size()))
            index = 0;  // a faulty generator never overruns
        output.push_back(std::move(input[static_cast<size_t>(index)]));
        input.erase(input.begin() + index);
    }
    return output;
}

// The 52 codes of one pack in build order: per suit letter ("c", "s", "h", "d"), per face ("2" ... "a").
std::vector<std::string> packCodes();

class Deck {
public:
    using ViewFactory = std::function<std::unique_ptr<CardView>(Card&)>;

    static constexpr int NUM_OF_DECK = 1;
    static constexpr int mCardDepth = 4;
    static constexpr int kPackSize = 52;
    // Face tokens "2" ... "10", "j", "q", "k", "a" and suit letters "c", "s", "h", "d", in build order.
    static constexpr const auto& mCardFaceValues = kFaceTokens;
    static constexpr const auto& mCardSymbols = kSuitLetters;

    explicit Deck(UniformInt random, ViewFactory viewFactory = {});
    Deck(const Deck&) = delete;
    Deck& operator=(const Deck&) = delete;

    // Builds one pack, shuffles it and resets the draw pointer.
    void createDeck();
    // Replaces the order by one received from another seat; the draw pointer is kept. Refuses (returns
    // false, order unchanged) anything that is not the 52 distinct codes of one pack.
    bool setDeck(const std::vector<std::string>& deck);
    void destroyDeck() { mDeck.clear(); }
    // 52 minus the draw pointer.
    int getCount() const { return kPackSize - mDeckTopPtr; }
    // Makes the card at the draw pointer and advances it; nullptr past the end of the order.
    Card* getCard();
    // True when exactly two undrawn cards remain: the stock is exhausted.
    bool isEmpty() const { return mDeckTopPtr == static_cast<int>(mDeck.size()) - 2; }

    static void turnFaceDown(Card& card) { card.setFaceHidden(); }
    static void turnFaceUp(Card& card) { card.setFaceVisible(); }

    // Destroys every card object made so far (the table clears the hand).
    void clearCards() { mCards.clear(); }
    // Destroys one card object made by this deck; false when it is not one of them (already destroyed).
    bool destroyCard(const Card* card);
    // Cards made so far, in draw order.
    const std::vector<std::unique_ptr<Card>>& madeCards() const { return mCards; }

    void setViewFactory(ViewFactory factory) { mViewFactory = std::move(factory); }
    CardShared& shared() { return mShared; }

    int CARD_THEME = 0;
    std::vector<std::string> mDeck;  // draw order; drawn codes stay so the order can be sent on
    int mDeckTopPtr = 0;

private:
    UniformInt mRandom;
    ViewFactory mViewFactory;
    std::vector<int> mPackIndex;  // each code's place in the pack, parallel to mDeck
    CardShared mShared;
    std::vector<std::unique_ptr<Card>> mCards;
};

}  // namespace gr
