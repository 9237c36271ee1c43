// One seat's hand model: the cards in hand, the melds and deadwood found in them, the knock count, the
// meld string sent between seats, the hand result and the stake. The profile panel and the room member
// belong to the table and the session; this record holds only what the rules read.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_mask.h"
#include "cards/meld.h"

namespace gr {

namespace fast {
struct HandIndex;
}

class Player {
public:
    // Meld tints: runs of hearts, diamonds, clubs, and runs of spades plus every set.
    static constexpr std::array<CardRgba, 4> kMeldColors = {
        CardRgba{115, 184, 225, 100}, CardRgba{222, 233, 113, 100}, CardRgba{111, 213, 107, 100},
        CardRgba{136, 255, 139, 100}};
    // The suit argument of getColorForSymbol that stands for "a set".
    static constexpr int kSetMarker = 4;

    Player() = default;
    explicit Player(bool isAI) : mIsAI(isAI) {}

    // Hand.
    CardList mCards;  // for the local seat, in displayed order: a card's index is its display position
    std::vector<Meld> mMelds;
    CardList mDeadWoodList;
    Card* mLastAddedCard = nullptr;
    CardList mSelectedCards;
    CardList mGroupedCards;
    std::vector<Meld> mSpreads;  // melds laid on the table; this game never fills it

    // Identity.
    int mID = 0;
    int mSeatID = 0;  // 0 local, 1 and 2 the other seats
    int mPlayerPosition = 0;
    std::string mName;
    std::string mAvatarUrl;
    int mGuestProfID = 1;
    std::string mPlayfabID;  // empty for computer seats
    bool mIsAI = false;
    bool mIsActive = false;
    bool mIsConnected = false;

    // Turn state, kept by the table.
    bool mIsTurn = true;
    bool mIsFirstTurn = true;
    bool mIsCardTaken = false;
    bool mIsFirstPick = true;
    bool mCanTakeDiscard = true;
    int mTimeOutCount = 0;

    // Hand result.
    bool mIsKnocked = false;
    bool isGinRummy = false;
    bool isBigG = false;
    bool isUnderCutBonus = false;
    int mDeadwoodSum = 0;
    int mRoundPoint = 0;
    std::vector<int> mRoundPoints;  // points won in each hand of the game
    int mTotalPoints = 0;
    std::string meldStr;  // the last meld string received for this seat

    int mBetAmount = 0;

    // Counters no game decision reads.
    int mKnockCounter = 0;
    bool isCurrentSpread = false;
    bool isCurrentHit = false;
    void onTurnOver();

    // index 0 is the local seat, whose cards become draggable.
    void addCard(Card* card, int index);
    void removeCard(Card* card, int index);
    // The card in hand with this code, or nullptr.
    Card* getCard(std::string_view cardStr) const;
    // The first card in hand with the same suit and face value.
    Card* findMatching(const Card& card) const;
    // The hand's own objects for cards named by other objects of the same cards (unmatched ones dropped).
    CardList toHandCards(const CardList& cards) const;

    // The local seat's evaluation: melds count only where their cards lie side by side in the hand, runs
    // first. Runs are always tinted, sets only with isColor. Returns the deadwood total.
    int updateMelds(bool isColor);
    // Evaluation regardless of order: all maximal runs, then sets of the rest. Returns the deadwood total.
    int groupCards(bool isColor);
    // Reads another seat's meld string. Any text is accepted: unknown codes and codes repeated are skipped,
    // and hand cards the string does not name become deadwood, so melds and deadwood always partition the
    // hand. Groups that are a valid run or set are melds (the deadwood piece too).
    void updateMelds(std::string_view meldDeadwoodStr, bool isColor);
    std::string getMeldstr() const;
    // Every card of the hand becomes deadwood (the dead hand).
    void makeAllDeadwood();

    void colorMelds(const std::vector<Meld>& allMelds, bool isSet);
    static CardRgba getColorForSymbol(int symbol);

    static int getCardSum(const CardList& cards);
    int getCardSum() const { return getCardSum(mCards); }

    // Deadwood left after throwing the highest-ranked deadwood card.
    int getCountForKnock() const;
    bool canKnock() const { return getCountForKnock() <= 10; }
    Card* getDiscardCardOnKnock() const;
    void setKnocked() { mIsKnocked = true; }

    bool isGin();
    bool isBigGin();
    int getTotalPoints() const;

    // The computer's discard: the lowest-ranked throwable deadwood card outside every half sequence, else
    // the first throwable card of the half sequences; nullptr only when no card in hand may be thrown.
    Card* getCardToDiscard();

    void setDefaluts(bool isNewGame);
    bool isCardsEmpty() const { return mCards.empty(); }
    bool isAnyCardSelected() const;
    void deselectAllCards();
    void enableDraggable();
    void disableDraggable();
    void deHighlightMeldCards();

    // Display adjacency of candidate melds (see updateMelds); public for tests.
    std::vector<Meld> lookForConsecutiveMelds(const std::vector<Meld>& candidates, bool isSet) const;
    static std::vector<std::vector<int>> getConsecutiveSequences(const std::vector<int>& input);

private:
    // Meld storage kept between evaluations, so that evaluating a hand again allocates nothing. Not part of
    // the seat's value: copies start without it.
    struct SpareMelds {
        std::vector<Meld> melds;
        SpareMelds() = default;
        SpareMelds(const SpareMelds&) {}
        SpareMelds(SpareMelds&&) = default;
        SpareMelds& operator=(const SpareMelds&) { return *this; }
        SpareMelds& operator=(SpareMelds&&) = default;
    };
    SpareMelds mSpareMelds;

    int positionOf(const Card* card) const;
    void removeTintFromHand();
    void collectDeadwood();
    // Slot `used` of mMelds, emptied, reusing a spare meld's storage; advances `used`.
    size_t openMeld(size_t& used);
    // Appends a slot to mMelds, a spare one when there is one.
    void addMeldSlot();
    // Ends an evaluation with `used` melds; the rest go back to the spares.
    void closeMelds(size_t used);
    // groupCards for a hand of distinct pack cards, indexed in `index`; returns the melded cards.
    CardMask groupPackCards(const fast::HandIndex& index, bool isColor);
    // mDeadWoodList becomes the cards of the indexed hand outside `melded`, in hand order.
    void collectDeadwood(const fast::HandIndex& index, CardMask melded);
    // The evaluations for hands that are not distinct cards of one pack.
    int updateMeldsAnyCards(bool isColor);
    int groupCardsAnyCards(bool isColor);
};

// Orders a hand by suit, the suits in the order they first occur, each suit by ascending rank; equal keys
// keep their order.
void sortHand(CardList& cards);

}  // namespace gr
