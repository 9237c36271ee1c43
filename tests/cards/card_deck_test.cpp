/*
 * Takes playing cards from their text codes to a shuffled, dealt deck, and checks the default
 * table settings and the guest names and pictures. A parsed code becomes a card, and the deck
 * deals cards by moving a draw pointer along its list of codes. Random choices go through a
 * generator passed in by the test, so a fixed seed or a forced index makes the resulting order
 * predictable. Cards may also share one state object, which gates selection and is told when a
 * rotation ends. In the deck tests createDeck comes before the first draw, and later expectations
 * count the draws made so far.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "cards/deck.h"
#include "cards/game_consts.h"

namespace gr {
namespace {

// The upper bound is exclusive, while the standard distribution includes both ends, hence hi - 1;
// a call with (0, 52) gives 0 to 51. The engine sits behind a shared pointer so that copies of the
// generator advance one sequence instead of each replaying it from the seed.
UniformInt seeded(unsigned seed) {
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(*engine); };
}

UniformInt alwaysFirst() {
    return [](int lo, int) { return lo; };
}

// One code and what must follow from it. faceValue orders the cards and value counts points, so
// they part above ten: a king has 13 and 10, while an ace has 1 for both.
struct CodeCase {
    const char* code;
    CardSymbols symbol;
    FaceCards face;
    int faceValue;
    int value;
    const char* letter;
    const char* name;
    bool red;
    bool court;
};

class CardCodeTest : public testing::TestWithParam<CodeCase> {};

TEST_P(CardCodeTest, DerivesEveryFieldFromTheCode) {
    const CodeCase& c = GetParam();
    auto parsed = parseCardCode(c.code);
    ASSERT_TRUE(parsed.has_value());
    Card card(*parsed, c.code);
    EXPECT_EQ(card.mSymbol, c.symbol);
    EXPECT_EQ(card.mFaceCard, c.face);
    EXPECT_EQ(card.mFaceValue, c.faceValue);
    EXPECT_EQ(card.mRank, c.faceValue);
    EXPECT_EQ(card.mValue, c.value);
    EXPECT_EQ(card.mDeck, 0);
    EXPECT_EQ(card.mCardStr, c.code);
    EXPECT_EQ(card.rankLetter(), c.letter);
    EXPECT_EQ(card.toString(), c.name);
    EXPECT_EQ(card.rankColor(), c.red ? kRedRankColor : kBlackRankColor);
    EXPECT_EQ(card.showsCourtFigure(), c.court);
}

// The last row is the blank card: face "0" parses successfully but has no face, no letter, and -5
// for both numbers, which is why its name reads "H-5".
INSTANTIATE_TEST_SUITE_P(
    Codes, CardCodeTest,
    testing::Values(CodeCase{"a,c,", CardSymbols::Club, FaceCards::Ace, 1, 1, "A", "C1", false, false},
                    CodeCase{"a,d,", CardSymbols::Diamond, FaceCards::Ace, 1, 1, "A", "D1", true, false},
                    CodeCase{"k,s,", CardSymbols::Spade, FaceCards::King, 13, 10, "K", "S13", false, true},
                    CodeCase{"10,h,", CardSymbols::Heart, FaceCards::Ten, 10, 10, "10", "H10", true, false},
                    CodeCase{"q,d,", CardSymbols::Diamond, FaceCards::Queen, 12, 10, "Q", "D12", true, true},
                    CodeCase{"2,s,", CardSymbols::Spade, FaceCards::Two, 2, 2, "2", "S2", false, false},
                    CodeCase{"j,c,", CardSymbols::Club, FaceCards::Jack, 11, 10, "J", "C11", false, true},
                    CodeCase{"0,h,", CardSymbols::Heart, FaceCards::None, -5, -5, "", "H-5", true, false}));

// A third field that is empty or not a number still leaves a valid card, with deck number 0.
TEST(CardCode, ReadsTheDeckNumberFromAThirdField) {
    EXPECT_EQ(parseCardCode("5,h,3")->deck, 3);
    EXPECT_EQ(parseCardCode("5,h,x")->deck, 0);
    EXPECT_EQ(parseCardCode("5,h,")->deck, 0);
}

TEST(CardCode, RefusesTextThatNamesNoCard) {
    // Each spelling must match exactly: an ace is "a" and never "1" or "A", a jack is never "11",
    // and "02" is not a two. The comma after the suit is required even with no deck number, so
    // "a,d" fails, and a fourth field is refused.
    for (const char* bad : {"", "a", "a,d", "1,d,", "11,d,", "02,d,", "a,x,", "A,d,", "a,d,,,", ",,", "a,dd,",
                            "-3,s,", "10,s,1,2"}) {
        EXPECT_FALSE(parseCardCode(bad).has_value()) << bad;
    }
}

TEST(CardCode, NeighbourTestsUseAceLow) {
    Card ace(*parseCardCode("a,c,"), "a,c,");
    Card two(*parseCardCode("2,c,"), "2,c,");
    Card king(*parseCardCode("k,c,"), "k,c,");
    Card twoH(*parseCardCode("2,h,"), "2,h,");
    EXPECT_TRUE(ace.isRun(two));
    EXPECT_FALSE(ace.isRun(king));
    EXPECT_TRUE(two.isSet(twoH));
    EXPECT_FALSE(two.isSet(ace));
    EXPECT_TRUE(two.compare(&two));
    EXPECT_FALSE(two.compare(&twoH));
    EXPECT_FALSE(two.compare(nullptr));
}

// Selection starts out disabled in the shared state. Setting the flag there changes what an
// existing card does, because the card consults the shared object at each attempt and keeps no
// copy of the flag.
TEST(CardState, SelectionIsInertWhileNotSelectable) {
    CardShared shared;
    Card card(*parseCardCode("4,d,"), "4,d,", &shared);
    card.setSelected(true, false);
    card.select();
    EXPECT_FALSE(card.mSelected);
    EXPECT_FALSE(card.mTintVisible);
    shared.mSelectable = true;
    card.setSelected(true, false);
    EXPECT_TRUE(card.mSelected);
    EXPECT_FLOAT_EQ(card.mSelectLift, 30.0f);
}

// onRotate returns true just for the step that turns the face up: 84 is too early, 85 swaps, and
// 90 finds the face already shown. The callback count of 1 at the end covers the whole turn, so
// the steps themselves must not report completion.
TEST(CardState, RotationSwapsToTheFaceOnceAt85Degrees) {
    CardShared shared;
    int completed = 0;
    shared.onRotationComplete = [&](Card&) { ++completed; };
    Card card(*parseCardCode("4,d,"), "4,d,", &shared);
    card.setFaceHidden();
    EXPECT_FALSE(card.onRotate(84.0f));
    EXPECT_FALSE(card.mFaceShown);
    EXPECT_TRUE(card.onRotate(85.0f));
    EXPECT_TRUE(card.mFaceShown);
    EXPECT_FALSE(card.onRotate(90.0f));
    card.onRotationCompleted();
    EXPECT_EQ(completed, 1);
}

TEST(CardState, HighlightWithColourAndReset) {
    Card card(*parseCardCode("4,d,"), "4,d,");
    CardRgba tint{1, 2, 3, 100};
    card.setHighlighted(tint, true);
    EXPECT_TRUE(card.mTintVisible);
    EXPECT_EQ(card.mTintColor, tint);
    // Switching the highlight off puts the colour back to white even though a tint is passed in.
    card.setHighlighted(tint, false);
    EXPECT_FALSE(card.mTintVisible);
    EXPECT_EQ(card.mTintColor, kWhite);
}

TEST(Deck, FreshDeckHolds52DistinctCodesOfOnePack) {
    Deck deck(seeded(7));
    deck.createDeck();
    ASSERT_EQ(deck.mDeck.size(), 52u);
    // The set rules out repeats and the loop below rules out foreign codes; with the size of 52,
    // together they prove exactly one full pack.
    std::set<std::string> codes(deck.mDeck.begin(), deck.mDeck.end());
    EXPECT_EQ(codes.size(), 52u);
    for (auto face : kFaceTokens) {
        for (auto suit : kSuitLetters) EXPECT_TRUE(codes.count(makeCardCode(face, suit))) << face << suit;
    }
    EXPECT_EQ(deck.getCount(), 52);
    EXPECT_FALSE(deck.isEmpty());
}

TEST(Deck, BuildOrderIsSuitThenFaceAndTheShuffleDrawsByIndex) {
    // A generator that always picks index 0 leaves the build order as it is.
    Deck deck(alwaysFirst());
    deck.createDeck();
    EXPECT_EQ(deck.mDeck.front(), "2,c,");
    // Thirteen codes per suit put the ace of clubs at index 12, after the king although its rank
    // is 1, and the first spade at 13.
    EXPECT_EQ(deck.mDeck[12], "a,c,");
    EXPECT_EQ(deck.mDeck[13], "2,s,");
    EXPECT_EQ(deck.mDeck.back(), "a,d,");
    // Picking the last index every time reverses it.
    Deck reversed([](int, int hi) { return hi - 1; });
    reversed.createDeck();
    EXPECT_EQ(reversed.mDeck.front(), "a,d,");
    EXPECT_EQ(reversed.mDeck.back(), "2,c,");
}

// Only orders made in the same run are compared, since the standard library's distribution may
// turn the same seed into different numbers on another platform.
TEST(Deck, SameSeedSameOrder) {
    Deck a(seeded(42)), b(seeded(42)), c(seeded(43));
    a.createDeck();
    b.createDeck();
    c.createDeck();
    EXPECT_EQ(a.mDeck, b.mDeck);
    EXPECT_NE(a.mDeck, c.mDeck);
}

// Empty means two or fewer cards left, not none. After 49 draws 3 remain and the stock is still
// open; the 50th leaves 2 and closes it, yet both can still be drawn. The 53rd call gives null and
// makes no card, so madeCards stays at 52.
TEST(Deck, StockIsExhaustedWithTwoCardsLeft) {
    Deck deck(seeded(1));
    deck.createDeck();
    for (int i = 0; i < 49; ++i) ASSERT_NE(deck.getCard(), nullptr);
    EXPECT_FALSE(deck.isEmpty());
    EXPECT_EQ(deck.getCount(), 3);
    ASSERT_NE(deck.getCard(), nullptr);
    EXPECT_TRUE(deck.isEmpty());
    EXPECT_NE(deck.getCard(), nullptr);
    EXPECT_NE(deck.getCard(), nullptr);
    EXPECT_EQ(deck.getCard(), nullptr);
    EXPECT_EQ(deck.getCount(), 0);
    EXPECT_EQ(deck.madeCards().size(), 52u);
}

TEST(Deck, DrawnCardsFollowTheOrderAndStayInIt) {
    Deck deck(seeded(3));
    deck.createDeck();
    Card* first = deck.getCard();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mCardStr, deck.mDeck[0]);
    EXPECT_EQ(deck.mDeck.size(), 52u);
    EXPECT_EQ(deck.mDeckTopPtr, 1);
}

// Two cards are already out, so the next draw reads index 2 of the new order; its first two codes
// are passed over.
TEST(Deck, SetDeckKeepsTheDrawPointer) {
    Deck deck(seeded(5));
    deck.createDeck();
    deck.getCard();
    deck.getCard();
    std::vector<std::string> order = packCodes();
    ASSERT_TRUE(deck.setDeck(order));
    Card* third = deck.getCard();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->mCardStr, order[2]);
}

// The duplicate and foreign orders keep the right length of 52, so a check of size alone would let
// them through. The unchanged deck after each refusal requires the whole order to be checked
// before any of it is stored.
TEST(Deck, SetDeckRefusesAnOrderThatIsNotOnePack) {
    Deck deck(seeded(5));
    deck.createDeck();
    const std::vector<std::string> before = deck.mDeck;
    std::vector<std::string> shortOrder = packCodes();
    shortOrder.resize(10);
    std::vector<std::string> duplicate = packCodes();
    duplicate[1] = duplicate[0];
    std::vector<std::string> foreign = packCodes();
    foreign[5] = "z,z,";
    std::vector<std::string> extra = packCodes();
    extra.push_back("a,d,");
    for (const auto& order : {shortOrder, duplicate, foreign, extra, std::vector<std::string>{}}) {
        EXPECT_FALSE(deck.setDeck(order));
        EXPECT_EQ(deck.mDeck, before);
    }
}

TEST(Deck, CardsGetTheirPictureFromTheTablesFactory) {
    struct Picture : CardView {
        std::string name;
    };
    int made = 0;
    Deck deck(seeded(9), [&](Card& card) {
        ++made;
        auto picture = std::make_unique<Picture>();
        picture->name = card.toString();
        return picture;
    });
    deck.createDeck();
    Card* card = deck.getCard();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->mView, nullptr);
    EXPECT_EQ(static_cast<Picture*>(card->mView.get())->name, card->toString());
    // Pictures are made as cards are drawn: after createDeck and one draw the factory has run
    // once, not 52 times.
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(card->mIsDeckCard);
    EXPECT_TRUE(card->mCanDiscard);
    Card* second = deck.getCard();
    // The deck owns its cards, so this pointer must not be read after the call. Passing the same
    // address again matches no made card and returns false.
    EXPECT_TRUE(deck.destroyCard(card));
    EXPECT_FALSE(deck.destroyCard(card));
    ASSERT_EQ(deck.madeCards().size(), 1u);
    EXPECT_EQ(deck.madeCards().front().get(), second);
    deck.clearCards();
    EXPECT_TRUE(deck.madeCards().empty());
}

// The numbers are pinned along with the defaults. None is 2 in PvtTableMode, so a zero there does
// not mean that no mode is set.
TEST(GameConsts, DefaultsOfAFreshClient) {
    GameConsts consts;
    EXPECT_EQ(consts.PLAY_MODE, PlayMode::Offline);
    EXPECT_EQ(consts.NUM_OF_PLAYERS, 2);
    EXPECT_EQ(consts.PLAYER_BET_AMOUNT, 100);
    EXPECT_EQ(consts.MATCH_POINT, 100);
    EXPECT_EQ(consts.GAME_TYPE, GameType::Knock);
    EXPECT_EQ(consts.PVT_TABLE_MODE, PvtTableMode::None);
    EXPECT_EQ(consts.PVT_ROOM_CODE, "");
    EXPECT_EQ(static_cast<int>(PvtTableMode::None), 2);
    EXPECT_EQ(static_cast<int>(GameConsts::CardSymbols::Spade), 3);
    EXPECT_EQ(static_cast<int>(GameConsts::FaceCards::None), 15);
    EXPECT_EQ(static_cast<int>(PlayMode::PlayWithFriends), 2);
}

// Names match by exact case, and unknown or empty text gives no value; "None" is different, being
// a real member that parses.
TEST(GameConsts, EnumerationsByMemberName) {
    for (PlayMode mode : {PlayMode::Offline, PlayMode::Online, PlayMode::PlayWithFriends})
        EXPECT_EQ(parsePlayMode(toString(mode)), mode);
    EXPECT_EQ(toString(PlayMode::PlayWithFriends), "PlayWithFriends");
    EXPECT_EQ(parseGameType("Knock"), GameType::Knock);
    EXPECT_EQ(parseGameType("NoKnock"), GameType::NoKnock);
    EXPECT_EQ(parsePvtTableMode("Join"), PvtTableMode::Join);
    EXPECT_EQ(parsePvtTableMode("None"), PvtTableMode::None);
    EXPECT_EQ(parsePlayMode("online"), std::nullopt);
    EXPECT_EQ(parseGameType(""), std::nullopt);
}

TEST(GameConsts, GuestNamesComeFromTheListOfTheirType) {
    auto random = seeded(11);
    std::set<std::string> male, female;
    // With 15 names drawn evenly, 400 draws miss one with a chance of about one in a hundred
    // billion, so the counts below show the full size of each list.
    for (int i = 0; i < 400; ++i) {
        male.insert(GameConsts::getGuestName(0, random));
        female.insert(GameConsts::getGuestName(1, random));
    }
    EXPECT_EQ(male.size(), 15u);
    EXPECT_EQ(female.size(), 15u);
    EXPECT_TRUE(male.count("Bentley"));
    EXPECT_TRUE(female.count("Ruby"));
    EXPECT_FALSE(male.count("Ruby"));
}

TEST(GameConsts, GuestIconIsTheIndexOfThePictureNamedByTheNumber) {
    // There is no "8", so from "9" on the index is two less than the number: "9" sits at 7 and
    // "15" at 13. Type 0 must land on indexes 7 to 13 and type 1 on 0 to 6. A picture missing from
    // the list gives -1.
    std::vector<std::string> avatars = {"1", "2",  "3",  "4",  "5",  "6",  "7",
                                        "9", "10", "11", "12", "13", "14", "15"};
    auto random = seeded(2);
    for (int i = 0; i < 200; ++i) {
        int male = GameConsts::getGuestIcon(0, random, avatars);
        ASSERT_GE(male, 7);
        ASSERT_LT(male, 14);
        int female = GameConsts::getGuestIcon(1, random, avatars);
        ASSERT_GE(female, 0);
        ASSERT_LT(female, 7);
    }
    EXPECT_EQ(GameConsts::getGuestIcon(0, random, {"1", "2"}), -1);
    EXPECT_EQ(GameConsts::getGuestIcon(
                  1, [](int lo, int) { return lo; }, avatars),
              0);
}

}  // namespace
}  // namespace gr
