// The picture set: every name draws, at its size, in the right colours; aliases share one picture;
// unknown names draw nothing; the set is the same however it is made.
#include "ui/art/game_art.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "ui/art/avatar_art.h"
#include "ui/art/card_art.h"
#include "ui/art/raster.h"

namespace gr {
namespace {

// The card red (252, 13, 36) give or take anti-aliasing against white.
bool isCardRed(const std::uint8_t* p) {
    return p[3] > 200 && p[0] > 200 && p[1] < 70 && p[2] < 90;
}
bool isDark(const std::uint8_t* p) {
    return p[3] > 200 && p[0] < 60 && p[1] < 60 && p[2] < 70;
}
bool isGold(const std::uint8_t* p) {
    return p[3] > 200 && p[0] > 190 && p[1] > 140 && p[2] < 110 && p[0] > p[2] + 100;
}

int count(const Image& image, bool (*test)(const std::uint8_t*), int x0 = 0, int y0 = 0, int x1 = -1,
          int y1 = -1) {
    if (x1 < 0) x1 = image.width;
    if (y1 < 0) y1 = image.height;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (test(&image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)])) ++n;
    return n;
}

// Share of pixels whose colours differ noticeably.
double difference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int d = 0;
        for (std::size_t k = 0; k < 4; ++k) d += std::abs(a.rgba[i + k] - b.rgba[i + k]);
        if (d > 48) ++differing;
    }
    return static_cast<double>(differing) / static_cast<double>(a.rgba.size() / 4);
}

constexpr int kCardPx = static_cast<int>(kCardWidth) * kArtScale,
              kCardPy = static_cast<int>(kCardHeight) * kArtScale;
const char kSuits[] = "DCHS";

std::string face(char suit, int rank) {
    return "card/" + std::string(1, suit) + std::to_string(rank);
}

TEST(GameArt, EveryCardFaceHasTheCardSize) {
    GameArt art;
    for (char suit : std::string(kSuits))
        for (int rank = 1; rank <= 13; ++rank) {
            const Image* image = art.picture(face(suit, rank));
            ASSERT_NE(image, nullptr) << face(suit, rank);
            EXPECT_EQ(image->width, kCardPx);
            EXPECT_EQ(image->height, kCardPy);
            EXPECT_EQ(image->rgba.size(), static_cast<std::size_t>(kCardPx * kCardPy * 4));
        }
}

TEST(GameArt, RedSuitsShowTheCardRedAndBlackSuitsNone) {
    GameArt art;
    // The corner index (rank letter over the small suit) sits in the top-left 24 x 42 units.
    const int ix = 24 * kArtScale, iy = 42 * kArtScale;
    for (char suit : std::string(kSuits))
        for (int rank = 1; rank <= 13; ++rank) {
            const Image& image = *art.picture(face(suit, rank));
            const bool red = suit == 'D' || suit == 'H';
            SCOPED_TRACE(face(suit, rank));
            if (red) {
                EXPECT_GT(count(image, isCardRed, 0, 0, ix, iy), 150);  // letter and symbol are red
                EXPECT_EQ(count(image, isDark, 0, 0, ix, iy), 0);
            } else {
                EXPECT_EQ(count(image, isCardRed), 0);  // anywhere on the card, court figure included
                EXPECT_GT(count(image, isDark, 0, 0, ix, iy), 150);
            }
        }
}

bool isCardGreen(const std::uint8_t* p) {
    return p[3] > 200 && p[1] > 100 && p[0] < 60 && p[2] < 90;
}
bool isCardBlue(const std::uint8_t* p) {
    return p[3] > 200 && p[2] > 170 && p[0] < 60 && p[1] < 120;
}

// Four colours: every face's corner index in its suit's own colour, and none of the other three colours on
// the number faces (court figures keep their robes).
TEST(GameArt, FourColourDeckGivesEverySuitItsOwnColour) {
    GameArt art;
    const int ix = 24 * kArtScale, iy = 42 * kArtScale;
    struct Suit {
        char letter;
        bool (*own)(const std::uint8_t*);
    } suits[] = {{'C', isCardGreen}, {'D', isCardBlue}, {'S', isDark}, {'H', isCardRed}};
    bool (*all[])(const std::uint8_t*) = {isCardGreen, isCardBlue, isDark, isCardRed};
    for (const std::string prefix : {"card4/", "cardL4/"})
        for (const Suit& suit : suits)
            for (int rank = 1; rank <= 13; ++rank) {
                const std::string name = prefix + std::string(1, suit.letter) + std::to_string(rank);
                SCOPED_TRACE(name);
                const Image* image = art.picture(name);
                ASSERT_NE(image, nullptr);
                EXPECT_GT(count(*image, suit.own, 0, 0, ix, iy), 150);
                // Number cards only: a court figure's frame reaches into the corner box, and an ace's
                // big symbol has a dark outline.
                for (auto other : all) {
                    if (other == suit.own || rank > 10 || (rank == 1 && other == isDark)) continue;
                    EXPECT_EQ(count(*image, other), 0);
                }
            }
    // The plain deck keeps its two colours: clubs black, diamonds red.
    EXPECT_EQ(count(*art.picture("card/C5"), isCardGreen), 0);
    EXPECT_EQ(count(*art.picture("card/D5"), isCardBlue), 0);
}

// The large index: the rank letter and suit cover far more of the corner, and still leave the card's
// middle to the big symbol.
TEST(GameArt, LargeIndexIsBiggerInBothCorners) {
    GameArt art;
    const int ix = 30 * kArtScale, iy = 60 * kArtScale;
    for (char suit : {'H', 'S'})
        for (int rank : {1, 7, 10}) {
            const std::string plain = face(suit, rank);
            const std::string large = "cardL/" + plain.substr(5);
            SCOPED_TRACE(large);
            auto ink = suit == 'H' ? isCardRed : isDark;
            const Image& a = *art.picture(plain);
            const Image& b = *art.picture(large);
            const int corner = count(a, ink, 0, 0, ix, iy), bigCorner = count(b, ink, 0, 0, ix, iy);
            EXPECT_GT(bigCorner, corner * 2);
            const int far = count(b, ink, b.width - ix, b.height - iy, b.width, b.height);
            EXPECT_GT(far, corner * 2) << "the bottom-right index grows too";
        }
    EXPECT_EQ(GameArt::canonicalName("cardL4/q,d,"), "cardL4/D12");
    EXPECT_EQ(GameArt::canonicalName("card4/back"), std::nullopt);
    EXPECT_EQ(cardFacePrefix({true, true}), "cardL4/");
    EXPECT_EQ(cardFacePrefix({}), "card/");
}

// The rank letter's own box in the corner, above the small suit symbol.
Image letterBox(const Image& card) {
    const int x0 = 2 * kArtScale, y0 = 4 * kArtScale, w = 20 * kArtScale, h = 20 * kArtScale;
    Image box = makeImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                box.rgba[static_cast<std::size_t>((y * w + x) * 4 + k)] =
                    card.rgba[static_cast<std::size_t>(((y0 + y) * card.width + x0 + x) * 4 + k)];
    return box;
}

TEST(GameArt, EveryRankHasItsOwnLetterInBothCorners) {
    GameArt art;
    for (char suit : {'H', 'S'}) {
        std::vector<Image> letters;
        for (int rank = 1; rank <= 13; ++rank) {
            const Image& card = *art.picture(face(suit, rank));
            letters.push_back(letterBox(card));
            EXPECT_GT(count(letters.back(), suit == 'H' ? isCardRed : isDark), 120) << face(suit, rank);
            // The bottom-right corner is the top-left one turned half round.
            int mismatched = 0;
            for (int y = 0; y < 44 * kArtScale; ++y)
                for (int x = 0; x < 24 * kArtScale; ++x) {
                    const std::uint8_t* a = &card.rgba[static_cast<std::size_t>((y * card.width + x) * 4)];
                    const std::uint8_t* b = &card.rgba[static_cast<std::size_t>(
                        ((card.height - 1 - y) * card.width + card.width - 1 - x) * 4)];
                    if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 90)
                        ++mismatched;
                }
            EXPECT_LT(mismatched, 40) << face(suit, rank);
        }
        for (std::size_t i = 0; i < letters.size(); ++i)
            for (std::size_t j = i + 1; j < letters.size(); ++j)
                EXPECT_GT(difference(letters[i], letters[j]), 0.03)
                    << suit << " ranks " << i + 1 << " and " << j + 1;
    }
}

TEST(GameArt, CourtCardsShowAFigureAndNumberCardsTheBigSymbol) {
    GameArt art;
    const int cx = 54 * kArtScale, cy = 74 * kArtScale;  // the big symbol's centre
    for (char suit : std::string(kSuits)) {
        const bool red = suit == 'D' || suit == 'H';
        for (int rank = 1; rank <= 10; ++rank) {
            const Image& image = *art.picture(face(suit, rank));
            const std::uint8_t* centre = &image.rgba[static_cast<std::size_t>((cy * kCardPx + cx) * 4)];
            EXPECT_TRUE(red ? isCardRed(centre) : isDark(centre)) << face(suit, rank);
            EXPECT_EQ(count(image, isGold), 0) << face(suit, rank);
        }
        std::vector<const Image*> courts;
        for (int rank = 11; rank <= 13; ++rank) {
            const Image& image = *art.picture(face(suit, rank));
            EXPECT_GT(count(image, isGold), 400) << face(suit, rank);  // crowns, trims, collars
            EXPECT_GT(difference(image, *art.picture(face(suit, 10))), 0.2) << face(suit, rank);
            courts.push_back(&image);
        }
        EXPECT_GT(difference(*courts[0], *courts[1]), 0.03);  // jack, queen and king are different figures
        EXPECT_GT(difference(*courts[1], *courts[2]), 0.03);
        EXPECT_GT(difference(*courts[0], *courts[2]), 0.03);
    }
    // The red and the black set are different figures, not only different suits.
    EXPECT_GT(difference(*art.picture("card/figure_KR"), *art.picture("card/figure_KB")), 0.1);
}

TEST(GameArt, BlankCardAndBackCarryNoSuitColour) {
    GameArt art;
    const Image& blank = *art.picture("card/blank");
    EXPECT_EQ(count(blank, isCardRed), 0);
    EXPECT_EQ(count(blank, isDark), 0);
    EXPECT_EQ(blank.width, kCardPx);
    const Image& back = *art.picture("card/back");
    EXPECT_EQ(back.width, kCardPx);
    EXPECT_GT(difference(back, blank), 0.6);
    const Image& glow = *art.picture("card/glow");
    EXPECT_EQ(glow.width, static_cast<int>(kCardWidth + 2 * kGlowMargin) * kArtScale);
    EXPECT_LT(glow.rgba[3], 10);  // fades out toward its edge
    // A ring: strong at the card's edge, clear over the card it marks.
    const auto alphaAt = [&glow](int x, int y) {
        return glow.rgba[static_cast<std::size_t>((y * glow.width + x) * 4 + 3)];
    };
    const int edge = static_cast<int>(kGlowMargin) * kArtScale;
    EXPECT_GT(alphaAt(edge, glow.height / 2), 150);
    EXPECT_EQ(alphaAt(glow.width / 2, glow.height / 2), 0);
    EXPECT_EQ(alphaAt(edge + 10 * kArtScale, edge + 10 * kArtScale), 0);
}

TEST(GameArt, AvatarsArePairwiseDifferent) {
    GameArt art;
    std::vector<const Image*> avatars;
    for (int n = 1; n <= kAvatarCount; ++n) {
        const Image* image = art.picture("avatar/" + std::to_string(n));
        ASSERT_NE(image, nullptr) << n;
        EXPECT_EQ(image->width, static_cast<int>(kAvatarUnits) * kArtScale);
        EXPECT_EQ(image->height, image->width);
        avatars.push_back(image);
    }
    for (std::size_t i = 0; i < avatars.size(); ++i)
        for (std::size_t j = i + 1; j < avatars.size(); ++j)
            EXPECT_GT(difference(*avatars[i], *avatars[j]), 0.15) << i + 1 << " and " << j + 1;
}

TEST(GameArt, AliasesShareTheCanonicalPicture) {
    GameArt art;
    const Image* queen = art.picture("card/D12");
    ASSERT_NE(queen, nullptr);
    EXPECT_EQ(art.picture("card_D12"), queen);
    EXPECT_EQ(art.picture("card/q,d,"), queen);
    EXPECT_EQ(art.picture("card/q,d,0,"), queen);  // a code with its deck number
    EXPECT_EQ(art.picture("card/10,s,"), art.picture("card/S10"));
    EXPECT_EQ(art.picture("card/a,c,"), art.picture("card/C1"));
    EXPECT_EQ(art.picture("card/facedown"), art.picture("card/back"));
    EXPECT_EQ(art.picture("avatar_3"), art.picture("avatar/3"));
    EXPECT_EQ(art.picture("3"), art.picture("avatar/3"));
    EXPECT_EQ(art.cachedCount(), 5u);  // D12, S10, C1, the back and avatar 3
}

// The renderer keeps one texture per key and releases the pixels once it has it: every name of a picture
// gives the key the picture is kept under, and a released picture comes back pixel for pixel.
TEST(GameArt, KeysJoinAliasesAndReleasedPicturesAreMadeAgainTheSame) {
    GameArt art;
    for (const char* alias : {"card_D12", "card/q,d,", "card/q,d,0,", "card/D12"})
        EXPECT_EQ(art.pictureKey(alias), "card/D12") << alias;
    EXPECT_EQ(art.pictureKey("3"), "avatar/3");
    EXPECT_EQ(art.pictureKey("card/facedown"), "card/back");
    EXPECT_NE(art.pictureKey("card/D11"), art.pictureKey("card/D12"));
    EXPECT_EQ(art.pictureKey("no such picture"), "no such picture");
    EXPECT_EQ(art.cachedCount(), 0u) << "a key costs no drawing";

    const Image* queen = art.picture("card/q,d,");
    ASSERT_NE(queen, nullptr);
    const Image before = *queen;
    art.picture("card/back");
    art.release("card_D12");  // by another name of the same picture
    EXPECT_EQ(art.cachedCount(), 1u) << "only the back is left";
    art.release("no such picture");
    art.release("card/D12");  // already gone
    EXPECT_EQ(art.cachedCount(), 1u);
    const Image* again = art.picture("card/D12");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->width, before.width);
    EXPECT_EQ(again->height, before.height);
    EXPECT_TRUE(again->rgba == before.rgba);
}

TEST(GameArt, UnknownNamesDrawNothing) {
    GameArt art;
    for (const char* name : {"",
                             "card/",
                             "card/X5",
                             "card/D0",
                             "card/D14",
                             "card/D012",
                             "card/d12",
                             "card/1,d,",
                             "card/a,x,",
                             "card/a,d",
                             "card/11,d,",
                             "card/q,d,x,",
                             "avatar/0",
                             "avatar/17",
                             "0",
                             "avatar/-1",
                             "ui/button_pink",
                             "ui/button_",
                             "ui/button_green_",
                             "icon/nothing",
                             "icon/timer_ring_101",
                             "icon/timer_ring_05",
                             "table/bg3",
                             "card/figure_AB",
                             "card/suit_X",
                             "ui/panel2"}) {
        EXPECT_EQ(art.picture(name), nullptr) << name;
    }
    EXPECT_EQ(art.cachedCount(), 0u);
}

TEST(GameArt, InterfacePicturesDiffer) {
    GameArt art;
    EXPECT_GT(difference(*art.picture("ui/button_green"), *art.picture("ui/button_green_pressed")), 0.3);
    EXPECT_GT(difference(*art.picture("ui/button_green"), *art.picture("ui/button_red")), 0.5);
    EXPECT_GT(difference(*art.picture("icon/music_on"), *art.picture("icon/music_off")), 0.1);
    EXPECT_GT(difference(*art.picture("icon/sfx_on"), *art.picture("icon/sfx_off")), 0.1);
    EXPECT_GT(difference(*art.picture("table/bg0"), *art.picture("table/bg1")), 0.9);
    auto opaque = [](const std::uint8_t* p) { return p[3] > 128; };
    EXPECT_GT(count(*art.picture("icon/timer_ring_70"), opaque),
              count(*art.picture("icon/timer_ring_30"), opaque));
    EXPECT_NE(art.picture("icon/timer_ring_0"), nullptr);
}

TEST(GameArt, PreparedSetIsCompleteAndTheSameWhicheverWayItIsMade) {
    GameArt parallel;
    const std::vector<std::string> names = GameArt::allNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(parallel.prepareAll(4), static_cast<int>(names.size()));
    EXPECT_EQ(parallel.cachedCount(), names.size());
    GameArt lazy;
    for (const std::string& name : names) {
        const Image* one = lazy.picture(name);
        const Image* other = parallel.picture(name);
        ASSERT_NE(one, nullptr) << name;
        ASSERT_NE(other, nullptr) << name;
        EXPECT_FALSE(one->empty()) << name;
        EXPECT_EQ(one->rgba, other->rgba) << name;
        EXPECT_EQ(GameArt::canonicalName(name), name);
    }
    EXPECT_EQ(parallel.prepareAll(4), static_cast<int>(names.size()));  // nothing more to make
}

}  // namespace
}  // namespace gr
