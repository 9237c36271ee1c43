// How the menu's windows and labels look when drawn: button labels that fit their buttons in every
// language, window texts wrapped inside their windows, the opaque panel over a dimmed page, the wheel's
// pointer over the sector that pays, and the header's experience bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/lkeys.h"
#include "platform/scene/pointer.h"
#include "platform/scene/text_markup.h"
#include "platform/sdl/font_cache.h"
#include "platform/sdl/font_locator.h"
#include "platform/sdl/sdl_libraries.h"
#include "platform/sdl/text_layout.h"
#include "platform/sdl/text_painter.h"
#include "tests/ui/drawn_text.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/art/game_art.h"
#include "ui/art/wheel_art.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/ui_data.h"
#include "ui/ui_text.h"

namespace gr::LumoUiFramework {
namespace {

using testing::MenuTest;
using testing::textOf;

// Lays a text node out with the real DejaVu faces, one canvas unit to the pixel.
class RealFonts {
public:
    // Looks the faces up through the environment, so whether they are found depends on the
    // machine. Tests that measure drawn text ask available() first and skip when it says no.
    RealFonts() : fonts_(FontLocator::fromEnvironment()) {}
    bool available() { return fonts_.available(); }
    // Turns a node's content into the request the painter's layout takes, measuring with the face
    // the text names. The width is cut to whole pixels, so a 284.7 wide box is laid out as 284.
    // Text set to Overflow gets a break width of 0, while the other modes break at the box width.
    TextLayout layout(const TextContent& text, float width) {
        TtfMeasurer measurer(fonts_, faceFromName(text.font));
        LayoutRequest request;
        request.markup = text.text;
        request.base = baseStyle(text);
        request.overflow = text.overflow;
        request.boxWidth = static_cast<int>(width);
        request.breakWidth = text.overflow == TextOverflow::Overflow ? 0 : static_cast<int>(width);
        return layoutText(request, measurer);
    }

private:
    // Must stay declared above fonts_: members are built in this order and destroyed in reverse,
    // so the text library is up before the cache exists and outlives it.
    SdlLibraries libraries_{SdlLibraries::Text};
    FontCache fonts_;
};

// Joins the runs of a line in order with nothing between them, so a line that was split into
// several runs can still be compared with its plain words.
std::string lineText(const LaidOutLine& line) {
    std::string out;
    for (const LaidOutRun& run : line.runs) out += run.text;
    return out;
}

// Starts each test with the menu built without a backend and with the splash and its page
// animations already over, so a test can act on a settled page at once.
class MenuLookTest : public MenuTest {
protected:
    MenuLookTest() {
        start(false);
        afterSplash();
    }
    Node& root() { return menu.controller->node(); }
    UIWindow* window(UIWindows w) { return menu.controller->GetWindow(w); }
    // Gives the opening animation a second of virtual time before checking. A failed ASSERT here
    // returns from this helper and not from the calling test, which records the failure and
    // carries on.
    void open(UIWindows w) {
        menu.controller->ShowWindow(w);
        advance(1.0);
        ASSERT_TRUE(windowOpen(w));
    }
};

TEST_F(MenuLookTest, EveryButtonLabelFitsItsButtonInEveryLanguage) {
    RealFonts fonts;
    if (!fonts.available()) GTEST_SKIP() << "no DejaVu fonts on this machine";
    std::vector<Node*> labels;
    // A fitted label is recognised by having both the fitting component and the ellipsis mode.
    // Wrapped texts such as window bodies use other overflow modes and are tested separately
    // below.
    root().forEachInSubtree([&](Node& n) {
        if (n.getComponent<UITextFit>() != nullptr && n.text()->overflow == TextOverflow::Ellipsis)
            labels.push_back(&n);
    });
    // Guards the loops below, which would pass without checking anything if the filter above
    // stopped matching.
    ASSERT_GE(labels.size(), 20u) << "the menu's buttons carry fitted labels";
    for (std::string_view lang : {"en", "fr", "de", "es", "it", "pt"}) {
        // setLanguage returns an error text, so an empty optional means the language was loaded.
        ASSERT_EQ(env.localization.setLanguage(lang), std::nullopt);
        // Show every page once so each label refreshes and fits.
        for (Node* label : labels) label->getComponent<UITextFit>()->Fit();
        advance(0.1);
        for (Node* label : labels) {
            const TextContent& text = *label->text();
            if (text.text.empty()) continue;
            const auto* fit = label->getComponent<UITextFit>();
            const TextLayout drawn = fonts.layout(text, label->size().x);
            ASSERT_EQ(drawn.lines.size(), 1u);
            const std::string shown = lineText(drawn.lines[0]);
            // Dots in the laid out line are taken as the sign of a cut. A translation that itself
            // contained three dots in a row would fail here too.
            EXPECT_EQ(shown.find("..."), std::string::npos) << lang << ": '" << text.text << "' is cut";
            EXPECT_LE(drawn.lines[0].width, static_cast<int>(label->size().x)) << lang << ": " << text.text;
            // The fitter may shrink type down to a fixed share of the base size and no further.
            // The 0.01 absorbs float rounding at exactly that floor.
            EXPECT_GE(text.fontSize, fit->baseSize() * TextFitter::kFloorShare - 0.01f) << text.text;
        }
    }
}

TEST(TextFit, LongLabelShrinksToItsBoxAndShortOneKeepsItsSize) {
    RealFonts fonts;
    if (!fonts.available()) GTEST_SKIP() << "no DejaVu fonts on this machine";
    struct Case {
        const char* words;
        float width;
        bool shrinks;
    };
    // The last label is split into several literals because a hex escape takes in every hex digit
    // that follows it. Without the breaks, the "c" and "e" after the accented letters would be
    // read as part of the escape.
    const Case cases[] = {{"Play with Friends", 284, true},
                          {"Mit Freunden spielen", 284, true},
                          {"Jouer avec des amis", 284, true},
                          {"Online", 284, false},
                          {"\xC3\x89quipe r\xC3\xA9"
                           "compens\xC3\xA9"
                           "e",
                           260, true}};
    for (const Case& c : cases) {
        SceneTree tree;
        Node& n = tree.addLayer("ui", 0).createChild("Label");
        // The node is 16 units wider than the case's width, matching the 16 handed to the fitter
        // below. For 284 the box is 300, and the drawing is then checked against 284.
        n.setSize({c.width + 16, 58});
        TextContent t;
        t.text = c.words;
        t.font = "DejaVuSans-Bold";
        t.fontSize = 32;
        t.overflow = TextOverflow::Ellipsis;
        n.setContent(t);
        TextFitter fitter(16);
        fitter.Fit(n);
        const TextContent& fitted = *n.text();
        EXPECT_EQ(fitted.fontSize < 32, c.shrinks) << c.words << " at " << fitted.fontSize;
        const TextLayout drawn = fonts.layout(fitted, c.width);
        EXPECT_EQ(lineText(drawn.lines.at(0)), c.words) << "drawn whole";
        // The shrinking stops near the largest size that fits: one step up would not.
        if (c.shrinks) {
            // Two sizes up, the words must come out wider than the box less 40 units, so for 284
            // wider than 244. This catches a fitter that shrinks far more than it needs to. The
            // 10000 width keeps the ellipsis from cutting the enlarged text.
            TextContent bigger = fitted;
            bigger.fontSize += 2;
            EXPECT_GT(fonts.layout(bigger, 10000).lines.at(0).width, static_cast<int>(c.width) - 40)
                << c.words;
        }
        tree.clear();
    }
}

TEST_F(MenuLookTest, StyledLabelCutWithDotsFollowsItsWordsEveryFrame) {
    RealFonts fonts;
    if (!fonts.available()) GTEST_SKIP() << "no DejaVu fonts on this machine";
    Node& n = pageLayer.createChild("Label");
    n.setSize({284, 58});
    TextContent content;
    content.overflow = TextOverflow::Ellipsis;
    n.setContent(content);
    n.addComponent<UIText>(env, styles->textStyle(Styles::ButtonText), true);
    advance(0.1);
    // Read while the label is still empty, so this is the style's own size before any shrinking.
    const float styleSize = n.text()->fontSize;
    for (const char* words : {"Mit Freunden spielen", "Online", "Jouer avec des amis"}) {
        // Writes straight into the content without telling any component, so the new size can only
        // come from work done during the frames that follow.
        n.text()->text = words;
        advance(0.1);
        // Predicts the outcome with the width estimate at the full style size, against 284 less
        // 12, which is 272. Exact float equality below is intended: words that fit must bring back
        // the style size itself, also after a longer label had shrunk it.
        const bool fitsAtStyleSize = estimatedTextWidth(words, n.text()->font, styleSize) <= 284 - 12;
        EXPECT_EQ(n.text()->fontSize == styleSize, fitsAtStyleSize) << words;
        EXPECT_EQ(lineText(fonts.layout(*n.text(), 284).lines.at(0)), words) << "drawn whole";
    }
    n.setActive(false);
    // The label still has the size chosen for "Jouer avec des amis". With the node inactive, new
    // words must not cause a refit, so that size has to survive the next frames.
    n.text()->text = "Mit Freunden spielen";
    const float hidden = n.text()->fontSize;
    advance(0.1);
    EXPECT_EQ(n.text()->fontSize, hidden) << "a hidden label costs nothing per frame";
}

TEST_F(MenuLookTest, RulesAndHowToPlayTextsWrapInsideTheirWindows) {
    RealFonts fonts;
    if (!fonts.available()) GTEST_SKIP() << "no DejaVu fonts on this machine";
    for (UIWindows w : {UIWindows::GameRulesWindow, UIWindows::HowToPlayWindow}) {
        Node* body = window(w)->node().find("Body");
        ASSERT_NE(body, nullptr);
        const TextLayout drawn = fonts.layout(*body->text(), body->size().x);
        // At least five lines shows that wrapping took place. A body laid out as one long line
        // would otherwise be caught only by the width check.
        EXPECT_GE(drawn.lines.size(), 5u) << "paragraphs broken into lines";
        for (const LaidOutLine& line : drawn.lines)
            EXPECT_LE(line.width, static_cast<int>(body->size().x)) << lineText(line);
        EXPECT_LE(drawn.height, static_cast<int>(body->size().y)) << "the text fits the window's height";
        const Vec2 windowSize = window(w)->node().size();
        // Takes the body's position as the offset of its centre from the window's centre and asks
        // for 20 units of margin at the sides. A centred body 600 wide therefore needs a window of
        // at least 640.
        EXPECT_LE(std::abs(body->position().x) + body->size().x / 2, windowSize.x / 2 - 20);
    }
}

// The longest languages still fit the windows, with the type shrunk no further than the fitter allows, and
// a language change brings the window's own words in that language.
TEST_F(MenuLookTest, RulesAndHowToPlayTextsFollowTheLanguageAndFitInGermanAndFrench) {
    RealFonts fonts;
    if (!fonts.available()) GTEST_SKIP() << "no DejaVu fonts on this machine";
    struct Case {
        UIWindows window;
        std::string_view firstKey;
    };
    for (const Case& c : {Case{UIWindows::GameRulesWindow, kRulesTextKeys[0]},
                          Case{UIWindows::HowToPlayWindow, kHowToPlayTextKeys[0]}}) {
        Node* body = window(c.window)->node().find("Body");
        ASSERT_NE(body, nullptr);
        std::string english;
        // English has to come first, because its text is kept as the one the German and French
        // texts must differ from.
        for (std::string_view lang : {"en", "de", "fr"}) {
            ASSERT_EQ(env.localization.setLanguage(lang), std::nullopt);
            // The window is opened after the language has changed and closed at the end of the
            // pass, so each language is seen through a fresh opening.
            open(c.window);
            advance(0.1);
            const TextContent& text = *body->text();
            const std::string first = env.localization.text(c.firstKey);
            ASSERT_FALSE(first.empty());
            // rfind with a start of 0 can match only at the very beginning, which makes this a
            // prefix test.
            EXPECT_EQ(text.text.rfind(first, 0), 0u) << lang << ": the window opens with its first paragraph";
            EXPECT_NE(text.text.find("\n\n"), std::string::npos) << lang << ": paragraphs are kept apart";
            if (lang == "en")
                english = text.text;
            else
                EXPECT_NE(text.text, english) << lang << ": the text changed with the language";
            const TextLayout drawn = fonts.layout(text, body->size().x);
            for (const LaidOutLine& line : drawn.lines)
                EXPECT_LE(line.width, static_cast<int>(body->size().x)) << lang << ": " << lineText(line);
            EXPECT_LE(drawn.height, static_cast<int>(body->size().y)) << lang << ": the text fits the window";
            const auto* fit = body->getComponent<UITextFit>();
            ASSERT_NE(fit, nullptr);
            EXPECT_GE(text.fontSize, fit->baseSize() * TextFitter::kFloorShare - 0.01f) << lang;
            menu.controller->HideWindow(c.window);
            advance(1.0);
        }
    }
}

TEST_F(MenuLookTest, ALongNewsItemGetsSmallerTypeUntilItFitsItsBox) {
    RealFonts fonts;
    if (!fonts.available()) GTEST_SKIP() << "no DejaVu fonts on this machine";
    Node* body = menu.controller->titleNewsBodyText;
    ASSERT_NE(body, nullptr);
    open(UIWindows::TitleNewsWindow);
    // Taken before the test writes its own words, as the size a short item is expected to keep.
    const float normal = body->text()->fontSize;
    std::string item;
    for (int i = 0; i < 6; ++i)
        item += "This week every table pays a bonus for a gin and the wheel has new prizes for everyone. ";
    // The three items are 11, 528 and 1058 bytes long, the last with a paragraph break in the
    // middle. Only the first is under the 20 byte limit that selects the unchanged size check.
    for (const std::string& words : {std::string("Short news."), item, item + "\n\n" + item}) {
        body->text()->text = words;
        advance(0.1);
        const TextLayout drawn = fonts.layout(*body->text(), body->size().x);
        EXPECT_LE(drawn.height, static_cast<int>(body->size().y))
            << words.size() << " bytes at " << body->text()->fontSize;
        if (words.size() < 20) {
            EXPECT_EQ(body->text()->fontSize, normal) << "a short item keeps its size";
        }
    }
}

TEST_F(MenuLookTest, AnOpenWindowStandsOnAnOpaquePanelOverADimmedPage) {
    open(UIWindows::GameRulesWindow);
    Node& w = window(UIWindows::GameRulesWindow)->node();
    Node* backdrop = w.find("Backdrop");
    Node* panel = w.find("Panel");
    ASSERT_NE(backdrop, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_LT(backdrop->siblingIndex(), panel->siblingIndex()) << "the dim is drawn under the panel";
    EXPECT_GE(backdrop->size().x, SceneTree::kCanvasSize.x);
    // Twice the canvas height leaves half a canvas to spare above and below when the backdrop is
    // centred, so the window can move without uncovering the page.
    EXPECT_GE(backdrop->size().y, SceneTree::kCanvasSize.y * 2) << "covers the page through the slide";
    EXPECT_TRUE(backdrop->raycastTarget()) << "the page behind takes no taps";
    GameArt art;
    const Image* picture = art.picture(panel->picture()->picture);
    ASSERT_NE(picture, nullptr);
    // Every pixel inside the rounded border is fully opaque.
    int translucent = 0;
    // Skips 40 pixels on each side, where the rounded border may be translucent, and reads the
    // alpha, the fourth byte of each pixel. A picture 80 pixels or less in width or height would
    // leave nothing to check.
    for (int y = 40; y < picture->height - 40; ++y)
        for (int x = 40; x < picture->width - 40; ++x)
            if (picture->rgba[static_cast<std::size_t>((y * picture->width + x) * 4 + 3)] != 255)
                ++translucent;
    EXPECT_EQ(translucent, 0);
}

TEST_F(MenuLookTest, ThePageBehindAnOpenWindowTakesNoTapsButTheWindowsCrossDoes) {
    menu.controller->ShowScreen(UIScreens::MainMenuScreen, {}, false);
    advance(1.0);
    open(UIWindows::GameRulesWindow);
    PointerInput pointer(tree);
    // Presses and releases at the node's place on the canvas without addressing the node itself,
    // so what lies on top there decides who gets the tap. The wait lets a window or page finish
    // its animation.
    auto tap = [&](Node& n) {
        const Vec2 at = n.worldPosition();
        pointer.down(at);
        pointer.up(at);
        advance(1.5);
    };
    Node* settings = root().findDescendant("SettingsButton");
    ASSERT_NE(settings, nullptr);
    tap(*settings);
    EXPECT_TRUE(windowOpen(UIWindows::GameRulesWindow));
    EXPECT_NE(game().activeScreen, menu.controller->GetScreen(UIScreens::SettingsScreen))
        << "the settings button under the dim was not pressed";
    Node* cross = window(UIWindows::GameRulesWindow)->node().find("CloseButton");
    ASSERT_NE(cross, nullptr);
    tap(*cross);
    EXPECT_FALSE(windowOpen(UIWindows::GameRulesWindow));
    // Repeats the first tap at the same button. Its success now shows that the earlier one was
    // stopped by the open window and did not simply miss.
    tap(*settings);
    EXPECT_EQ(game().activeScreen, menu.controller->GetScreen(UIScreens::SettingsScreen))
        << "with the window closed the page takes taps again";
}

TEST_F(MenuLookTest, TheWheelStopsWithTheRewardedSectorUnderThePointer) {
    FortuneWheelManager& wheel = *menu.wheel;
    const int n = static_cast<int>(wheel.Sectors.size());
    ASSERT_EQ(n, 8);
    Node& daily = window(UIWindows::DailyRewardWindow)->node();
    Node* pointer = daily.find("Pointer");
    ASSERT_NE(pointer, nullptr);
    GameArt art;
    const Image* disc = art.picture(wheel.Circle->picture()->picture);
    ASSERT_NE(disc, nullptr);
    // Rigs the wheel so that sector k is the only one with any probability, pays for a turn, and
    // then checks the coins, the value labels and the disc's colour against that sector.
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < n; ++i) wheel.Sectors[static_cast<std::size_t>(i)].Probability = i == k ? 10 : 0;
        // Refilled for each pass so that the turn can be paid whatever the earlier passes cost or
        // won.
        prefs().setCoins(100000);
        menu.controller->ShowFreeRewardWindow();
        advance(1.0);
        // Read after the window has opened and before the click, so the difference later covers
        // the turn alone.
        const int before = client->PlayerProfile.totalCoins();
        wheel.TurnWheelButtonClick();
        advance(4.5);
        ASSERT_FALSE(wheel._isStarted);
        // The balance changes by the reward less the price, so the price is added back. With a
        // price of 300 and a reward of 200, the balance drops by 100, and -100 + 300 gives 200.
        const int paid = client->PlayerProfile.totalCoins() - before + wheel.TurnCost;
        ASSERT_EQ(paid, wheel.Sectors[static_cast<std::size_t>(k)].RewardValue);
        // The value label nearest the pointer, seen where the scene puts it.
        const Vec2 tip = pointer->worldPosition();
        int under = -1;
        float best = 1e9f;
        for (int i = 0; i < n; ++i) {
            const Vec2 p = wheel.Sectors[static_cast<std::size_t>(i)].ValueTextObject->worldPosition();
            const float d = std::hypot(p.x - tip.x, p.y - tip.y);
            if (d < best) best = d, under = i;
        }
        EXPECT_EQ(under, k) << "sector " << k;
        EXPECT_EQ(std::stoi(textOf(wheel.Sectors[static_cast<std::size_t>(under)].ValueTextObject)), paid);
        // The disc's colour straight under the pointer is the rewarded sector's.
        const float turned = std::fmod(wheel.Circle->rotation(), 360.0f) * 3.14159265f / 180.0f;
        // Converts a radius of 150 wheel units to pixels of the picture, which is kWheelUnits
        // units across whatever its resolution.
        const float r = 150 * static_cast<float>(disc->width) / kWheelUnits;
        // The wheel turned counter-clockwise by `turned` shows at the top what lies that far clockwise
        // from the top of the upright picture.
        const int x = static_cast<int>(disc->width / 2.0f + r * std::sin(turned));
        // Rows count downwards, hence the minus. With no turn the sample lies straight above the
        // centre; with a quarter turn the sine is 1 and the cosine 0, so it lies to the right of
        // the centre.
        const int y = static_cast<int>(disc->height / 2.0f - r * std::cos(turned));
        const std::uint8_t* px = &disc->rgba[static_cast<std::size_t>((y * disc->width + x) * 4)];
        // Finds the sector colour closest to the sampled pixel, since a drawn pixel need not match
        // the plain colour exactly.
        int nearest = -1;
        float nearestDistance = 1e9f;
        for (int i = 0; i < n; ++i) {
            const Color c = wheelSectorColour(n, i);
            const float d =
                std::hypot(px[0] / 255.0f - c.r, px[1] / 255.0f - c.g) + std::abs(px[2] / 255.0f - c.b);
            if (d < nearestDistance) nearestDistance = d, nearest = i;
        }
        // Compares colours and not indices, because sectors that are not neighbours may share a
        // colour and the search keeps the first match.
        EXPECT_EQ(wheelSectorColour(n, nearest).r, wheelSectorColour(n, k).r)
            << "colour under the pointer, " << k;
        EXPECT_EQ(wheelSectorColour(n, nearest).b, wheelSectorColour(n, k).b)
            << "colour under the pointer, " << k;
        menu.controller->HideWindow(UIWindows::DailyRewardWindow);
        advance(3.0);
    }
}

TEST(WheelArt, NeighbouringSectorsNeverShareAColour) {
    for (int n = kWheelMinSectors; n <= kWheelMaxSectors; ++n)
        for (int k = 0; k < n; ++k) {
            // The remainder makes the last sector's neighbour the first one: with 8 sectors, 7 is
            // compared with 0. Two colours count as the same when all three channels are equal.
            const Color a = wheelSectorColour(n, k), b = wheelSectorColour(n, (k + 1) % n);
            EXPECT_FALSE(a.r == b.r && a.g == b.g && a.b == b.b) << n << " sectors, " << k;
        }
}

TEST_F(MenuLookTest, PaidTurnButtonShowsItsPrice) {
    prefs().setCoins(1000);
    menu.controller->ShowFreeRewardWindow();
    advance(1.0);
    ASSERT_TRUE(menu.wheel->paidButtonShown());
    // The expected text comes from the wheel's own price, so a change of price needs no change
    // here.
    EXPECT_EQ(textOf(menu.wheel->PaidTurnCostText), std::to_string(menu.wheel->TurnCost));
    EXPECT_TRUE(menu.wheel->PaidTurnButton->find("CostIcon")->activeInHierarchy());
}

TEST_F(MenuLookTest, HeaderBarFillsWithTheLevelsShareOfExperienceAndNamesTheLevel) {
    menu.controller->ShowScreen(UIScreens::MainMenuScreen, {}, false);
    advance(1.0);
    Node* track = menu.controller->mainMenuProfileLevelSlider;
    ASSERT_NE(track, nullptr);
    Node* fill = track->find("Fill");
    Node* level = root().findDescendant("Level");
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(level, nullptr);
    // share is the progress inside the current level, not of the total. 30 XP is 30 of 50, or 0.6;
    // 110 XP is 60 of the 75 between 50 and 125, or 0.8. Exactly 50 belongs to level 1 and starts
    // it with an empty bar.
    struct Case {
        int xp;
        float share;
        const char* label;
    };
    // Level 0 runs from 0 to 50 XP, level 1 from 50 to 125.
    for (const Case c : {Case{0, 0, "Level 0"}, Case{30, 0.6f, "Level 0"}, Case{50, 0, "Level 1"},
                         Case{110, 0.8f, "Level 1"}}) {
        client->PlayerProfile.setPlayerXP(c.xp);
        advance(0.1);
        // An empty bar hides its fill altogether instead of drawing it with no width, so the width
        // is checked only for a share above zero.
        EXPECT_EQ(fill->isActive(), c.share > 0) << c.xp;
        if (c.share > 0) {
            EXPECT_NEAR(fill->size().x, track->size().x * c.share, 0.5f) << c.xp;
        }
        // The fill starts at the track's left end.
        const Rect r = fill->localRect();
        // Position plus the rectangle's own offset gives the fill's left edge whatever its pivot.
        // The track is measured from its centre, so its left end is at minus half its width.
        EXPECT_NEAR(fill->position().x + r.x, -track->size().x / 2, 0.5f);
        EXPECT_TRUE(gr::testing::drawsLiterally(level, c.label)) << c.xp;
    }
}

TEST_F(MenuLookTest, MusicAndSoundSwitchesShowTheirStoredState) {
    menu.controller->ShowSettingsScreen();
    advance(1.5);
    // Pairs each button with the getter of its stored setting, called through a member pointer, so
    // both switches run through the same checks.
    for (auto [name, enabled] : {std::pair{"MusicToggle", &PlayerPreference::isMusicEnabled},
                                 std::pair{"SFXToggle", &PlayerPreference::isSFXEnabled}}) {
        Node* button = root().findDescendant(name);
        ASSERT_NE(button, nullptr);
        Node* tick = button->find("TickMark");
        Node* off = button->find("OffMark");
        ASSERT_NE(tick, nullptr);
        ASSERT_NE(off, nullptr);
        // Two rounds show the switch in both states, and the second toggle puts the setting back.
        // No time passes between a toggle and the next check, so the tick has to change within the
        // toggle call.
        for (int tap = 0; tap < 2; ++tap) {
            EXPECT_EQ(tick->isActive(), (prefs().*enabled)()) << name;
            EXPECT_TRUE(off->isActive()) << "the off look lies under the tick";
            // Wrapped in a string_view to compare the characters; comparing the two plain pointers
            // would compare addresses.
            if (std::string_view(name) == "MusicToggle")
                menu.controller->ToggleMusic();
            else
                menu.controller->ToggleSFX();
        }
    }
}

}  // namespace
}  // namespace gr::LumoUiFramework
