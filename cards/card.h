// One card object: its identity from the card code, its play-state flags and the display seam. Hands, melds
// and piles hold pointers to the one `Card` per physical card (made by `Deck`), never copies; the table
// hangs its picture on `mView` and reads the highlight and badge fields to draw it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cards/game_consts.h"

namespace gr {

class Card;

// The card code's fields: "a,d," is the ace of diamonds, "10,s," the ten of spades. A third field, when
// present, is a deck number.
struct CardCode {
    CardSymbols symbol = CardSymbols::None;
    FaceCards faceCard = FaceCards::None;
    int faceValue = 0;  // 1-13, -5 for the blank card "0"
    int value = 0;      // points: face value capped at 10
    int deck = 0;
};

// Parses a card code; nothing for text that names no card (unknown face token or suit letter, missing
// commas). The blank face token "0" parses (it is never dealt).
std::optional<CardCode> parseCardCode(std::string_view code);

// The card code of a face token and suit letter, e.g. makeCardCode("10", "s") == "10,s,".
std::string makeCardCode(std::string_view faceToken, std::string_view suitLetter);

// Face tokens and suit letters in the deck's build order.
inline constexpr std::string_view kFaceTokens[13] = {"2", "3",  "4", "5", "6", "7", "8",
                                                     "9", "10", "j", "q", "k", "a"};
inline constexpr std::string_view kSuitLetters[4] = {"c", "s", "h", "d"};

// An 8-bit RGBA colour as the table applies it to a picture.
struct CardRgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend constexpr bool operator==(CardRgba, CardRgba) = default;
};
inline constexpr CardRgba kRedRankColor{252, 13, 36, 255};
inline constexpr CardRgba kBlackRankColor{0, 0, 0, 255};
inline constexpr CardRgba kWhite{255, 255, 255, 255};

struct CardPoint {
    float x = 0, y = 0, z = 0;
    friend constexpr bool operator==(CardPoint, CardPoint) = default;
};

// The picture of a card, supplied by the table. The rules core only owns and destroys it with the card.
class CardView {
  public:
    virtual ~CardView() = default;
};

// State shared by every card of one table: the selection switch (nothing turns it on) and the three card
// event hooks, each a no-op until the table sets it.
struct CardShared {
    bool mSelectable = false;
    std::function<void(Card&)> onCardDealAnimComplete = [](Card&) {};
    std::function<void(Card&, Card&)> onOpponentCardComplete = [](Card&, Card&) {};
    std::function<void(Card&)> onRotationComplete = [](Card&) {};
};

class Card {
  public:
    // Fills the identity fields from a parsed code; `cardStr` is kept as the card's code.
    Card(const CardCode& code, std::string cardStr, CardShared* shared = nullptr);
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    // Identity.
    CardSymbols mSymbol = CardSymbols::None;
    FaceCards mFaceCard = FaceCards::None;
    int mFaceValue = 0;
    int mRank = 0;
    int mValue = 0;
    int mDeck = 0;
    std::string mCardStr;

    // Ownership and play state.
    bool mIsPlayerCard = false;
    bool mIsDraggable = false;
    bool mIsDeckCard = false;
    bool mIsDiscardCard = false;
    bool mSelected = false;
    bool state = false;
    bool mCanDiscard = true;  // false while taken from the discard pile this turn
    bool mIsGroupedCard = false;
    int mPlayerID = 0;  // seat dealt to; -1 once turned up or discarded
    bool mOpenCard = false;

    // Face state of a turn-over rotation.
    bool mIsFaceVisible = true;
    bool mIsFaceUpdated = false;
    bool mFaceShown = true;  // which side the picture shows: face (true) or back

    // Layout, owned by the table.
    CardPoint mPlayLocation;
    CardPoint mCardCurPos;
    float mAngle = 0;
    float mX = 0;
    float mY = 0;
    int mDepth = 0;
    int mIndex = 0;

    // Display data the table applies to the picture.
    CardRgba mDefaultColor = kWhite;
    bool mTintVisible = false;
    CardRgba mTintColor = kWhite;
    bool mRankIndicatorShown = false;  // points badge, shown for deadwood on the result screen
    float mSelectLift = 0;             // raised by a selection

    std::unique_ptr<CardView> mView;
    CardShared* mShared = nullptr;

    // Rank letter ("A", "2" ... "10", "J", "Q", "K"; empty for the blank card) and its colour.
    std::string rankLetter() const;
    CardRgba rankColor() const;
    // Court cards show a figure (black set for clubs and spades) instead of the big suit symbol.
    bool showsCourtFigure() const { return mFaceValue >= 11 && mFaceValue <= 13; }
    bool isRedSuit() const { return mSymbol == CardSymbols::Diamond || mSymbol == CardSymbols::Heart; }

    void setFaceVisible() { mFaceShown = true; }
    void setFaceHidden() { mFaceShown = false; }
    void changeFace() { mFaceShown = true; }
    // One step of a turn-over rotation at `yAngleDegrees` about the vertical axis; swaps to the face once
    // the angle reaches 85 degrees while the face is to be shown. Returns whether it swapped.
    bool onRotate(float yAngleDegrees);
    void onRotationCompleted();
    void onRotateComplete() { changeFace(); }
    void onMoveComplete();

    void setHighlighted(bool val) { mTintVisible = val; }
    // True shows the tint in `color`; false resets it to white and hides it.
    void setHighlighted(CardRgba color, bool val);
    // Selection display; inert unless the shared mSelectable is on.
    void setSelected(bool selectedState, bool isDiscard);
    void select();
    // When the card object becomes active.
    void onEnable();

    // Same face value and suit.
    bool compare(const Card* other) const;
    bool isRun(const Card& other) const;
    bool isSet(const Card& other) const;
    bool isJoker() const { return false; }
    // Display name: first letter of the suit name and the face value, "D1", "C10", "H12".
    std::string toString() const;
};

// Comparers in the shape std::sort wants (true when a orders before b); ties compare equal.
bool CardRankSort(const Card* a, const Card* b);
bool SymbolSort(const Card* a, const Card* b);
bool ValueSorter(const Card* a, const Card* b);
bool NumSort(int a, int b);
// Room members by actor number, descending.
inline bool PlayerSort(int actorNumberA, int actorNumberB) {
    return actorNumberA > actorNumberB;
}

// Three-way forms (negative, zero, positive) of the card comparers.
int compareRank(const Card& a, const Card& b);
int compareSymbol(const Card& a, const Card& b);
int compareFaceValue(const Card& a, const Card& b);

// Points of one card for deadwood and hand totals: face value capped at 10.
inline int cardPoints(const Card& c) {
    return c.mFaceValue > 10 ? 10 : c.mFaceValue;
}

}  // namespace gr
