/*
 * Turns card code text into identity fields and gives the card object its reactions to turning,
 * moving, highlighting and selecting. Parsing cuts the text at commas, looks up face and suit
 * separately and fails if either lookup does; the constructor then copies the parsed fields
 * without checking them. The reactions change flags and display fields, and the end of a move or
 * rotation is passed on through hooks in the CardShared, if the card has one.
 */
#include "cards/card.h"

#include <charconv>
#include <utility>
#include <vector>

namespace gr {

namespace {

// The loop also runs with start equal to the text's size, so a trailing comma yields an empty last
// part: "a,d," gives "a", "d" and "", the three parts parseCardCode needs. The parts are views
// into `text` and stay valid only as long as its characters do.
std::vector<std::string_view> splitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}

std::optional<CardSymbols> suitOf(std::string_view letter) {
    if (letter == "d") return CardSymbols::Diamond;
    if (letter == "c") return CardSymbols::Club;
    if (letter == "h") return CardSymbols::Heart;
    if (letter == "s") return CardSymbols::Spade;
    return std::nullopt;
}

std::optional<int> faceValueOf(std::string_view token) {
    if (token == "a") return 1;
    if (token == "j") return 11;
    if (token == "q") return 12;
    if (token == "k") return 13;
    // Being negative, -5 lets parseCardCode tell the blank card apart and give it FaceCards::None,
    // and makes bitOf refuse it.
    if (token == "0") return -5;
    if (token.empty() || token.size() > 2) return std::nullopt;
    int number = 0;
    auto [end, err] = std::from_chars(token.data(), token.data() + token.size(), number);
    // The end check refuses trailing characters, as in "5x"; the range refuses "1", since the ace
    // is written "a".
    if (err != std::errc() || end != token.data() + token.size() || number < 2 || number > 10)
        return std::nullopt;
    if (token[0] == '0') return std::nullopt;  // "02" is not a face token
    return number;
}

}  // namespace

std::optional<CardCode> parseCardCode(std::string_view code) {
    // A code is "face,suit," with an optional deck number after the second comma.
    std::vector<std::string_view> parts = splitCommas(code);
    if (parts.size() < 3 || parts.size() > 4) return std::nullopt;
    // A fourth part may only be the empty one left by a comma after the deck number, as in
    // "a,d,2,".
    if (parts.size() == 4 && !parts[3].empty()) return std::nullopt;
    auto face = faceValueOf(parts[0]);
    auto suit = suitOf(parts[1]);
    if (!face || !suit) return std::nullopt;
    CardCode result;
    result.symbol = *suit;
    result.faceValue = *face;
    result.faceCard = *face < 0 ? FaceCards::None : static_cast<FaceCards>(*face);
    // A queen, face 12, counts 10, while the blank card keeps its -5.
    result.value = *face > 10 ? 10 : *face;
    int deck = 0;
    std::string_view deckField = parts[2];
    auto [end, err] = std::from_chars(deckField.data(), deckField.data() + deckField.size(), deck);
    // The deck number is 0 when absent or not a number.
    result.deck = (err == std::errc() && end == deckField.data() + deckField.size()) ? deck : 0;
    return result;
}

std::string makeCardCode(std::string_view faceToken, std::string_view suitLetter) {
    std::string code;
    code.reserve(faceToken.size() + suitLetter.size() + 2);
    code.append(faceToken).append(",").append(suitLetter).append(",");
    return code;
}

// mRank starts equal to mFaceValue but is a separate field: isRun, isSet and compareRank read
// mRank, while compare and compareFaceValue read mFaceValue.
Card::Card(const CardCode& code, std::string cardStr, CardShared* shared)
    : mSymbol(code.symbol),
      mFaceCard(code.faceCard),
      mFaceValue(code.faceValue),
      mRank(code.faceValue),
      mValue(code.value),
      mDeck(code.deck),
      mCardStr(std::move(cardStr)),
      mShared(shared) {}

std::string Card::rankLetter() const {
    switch (mFaceValue) {
        case 1:
            return "A";
        case 11:
            return "J";
        case 12:
            return "Q";
        case 13:
            return "K";
        default:
            break;
    }
    if (mFaceValue >= 2 && mFaceValue <= 10) return std::to_string(mFaceValue);
    return "";
}

CardRgba Card::rankColor() const {
    return isRedSuit() ? kRedRankColor : kBlackRankColor;
}

bool Card::onRotate(float yAngleDegrees) {
    // mIsFaceUpdated works as a latch: once a step at 85 degrees or more has swapped the side,
    // later steps return false until the flag is cleared.
    if (mIsFaceUpdated || yAngleDegrees < 85.0f || !mIsFaceVisible) return false;
    changeFace();
    mIsFaceUpdated = true;
    return true;
}

void Card::onRotationCompleted() {
    // Showing the face here too covers a rotation in which no step reached 85 degrees.
    changeFace();
    if (mShared && mShared->onRotationComplete) mShared->onRotationComplete(*this);
}

void Card::onMoveComplete() {
    if (mShared && mShared->onCardDealAnimComplete) mShared->onCardDealAnimComplete(*this);
}

void Card::setHighlighted(CardRgba color, bool val) {
    mTintColor = val ? color : kWhite;
    mTintVisible = val;
}

void Card::setSelected(bool selectedState, bool isDiscard) {
    (void)isDiscard;
    if (!mShared || !mShared->mSelectable) return;
    mSelected = selectedState;
    mSelectLift = selectedState ? 30.0f : 0.0f;
    // setHighlighted uses the same flag, so deselecting a card also hides its highlight.
    mTintVisible = selectedState;
}

void Card::select() {
    if (!mShared || !mShared->mSelectable) return;
    state = !state;
    setSelected(state, false);
}

void Card::onEnable() {
    mDefaultColor = kWhite;
    mSelected = false;
}

bool Card::compare(const Card* other) const {
    return other != nullptr && other->mFaceValue == mFaceValue && other->mSymbol == mSymbol;
}

bool Card::isRun(const Card& other) const {
    // Ranks 1 and 13 differ by 12, so an ace and a king are not neighbours.
    return other.mSymbol == mSymbol && (other.mRank - mRank == 1 || mRank - other.mRank == 1);
}

bool Card::isSet(const Card& other) const {
    return other.mSymbol != mSymbol && other.mRank == mRank;
}

std::string Card::toString() const {
    char suit = 'N';
    switch (mSymbol) {
        case CardSymbols::Diamond:
            suit = 'D';
            break;
        case CardSymbols::Club:
            suit = 'C';
            break;
        case CardSymbols::Heart:
            suit = 'H';
            break;
        case CardSymbols::Spade:
            suit = 'S';
            break;
        case CardSymbols::None:
            suit = 'N';
            break;
    }
    return std::string(1, suit) + std::to_string(mFaceValue);
}

int compareRank(const Card& a, const Card& b) {
    return a.mRank - b.mRank;
}
int compareSymbol(const Card& a, const Card& b) {
    return static_cast<int>(a.mSymbol) - static_cast<int>(b.mSymbol);
}
int compareFaceValue(const Card& a, const Card& b) {
    return a.mFaceValue - b.mFaceValue;
}

bool CardRankSort(const Card* a, const Card* b) {
    // Equal ranks give false in both directions, the strict ordering std::sort requires.
    return compareRank(*a, *b) < 0;
}
bool SymbolSort(const Card* a, const Card* b) {
    return compareSymbol(*a, *b) < 0;
}
bool ValueSorter(const Card* a, const Card* b) {
    return compareFaceValue(*a, *b) < 0;
}
bool NumSort(int a, int b) {
    return a < b;
}

}  // namespace gr
