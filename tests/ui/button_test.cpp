// Styled buttons: style application per skin, state colours, pop-in, the press animation and tap sound, the
// delayed click, a release outside or a disabled button clicking nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "tests/ui/ui_fixture.h"
#include "ui/ui_button.h"
#include "ui/ui_image.h"

namespace gr::LumoUiFramework {
namespace {

using testing::UiTest;

// Drives styled buttons and images through the UI fixture's pointer, clock and recorded audio.
// greenEntry supplies one skin's look, a style record holds such entries by skin index, and
// makeButton builds a labelled button from the record and waits until it has popped in. Tests then
// press, release or cancel, move time on with advance, and check scale, colour, sounds and the
// clicks list. A press plays the sound and starts the animation at once, while the click comes a
// set time after a release inside. A fixture with a second skin checks what happens when a record
// has too few entries.
ButtonStyle greenEntry() {
    ButtonStyle e;
    e.sprite = "button_green";
    e.normalColor = Color::rgb(0xF0F0F0);
    e.disabledColor = Color::rgb(0x808080);
    e.pressedColor = Color::rgb(0x40A040);
    e.buttonHeight = 90;
    e.verticalPivot = 0.4f;
    e.buttonTapAudioClip = AudioClips::Hit;
    return e;
}

// Buttons get the record by address, so a test can edit style after building one and have UpdateUI
// pick the change up.
class ButtonTest : public UiTest {
protected:
    ButtonTest() { style.name = "TestButton", style.styles = {greenEntry()}; }

    // A shown button with a label and an icon, given time to pop in.
    UIButton& makeButton(bool iconIsNonButtonChild = false) {
        Node& n = pageLayer.createChild("PlayButton");
        n.setPosition({300, 300});
        // The height differs from the style's 90, so a later size of 260 by 90 shows that the
        // style sets the height and leaves the width.
        n.setSize({260, 60});
        n.setContent(PictureContent{});
        Node& label = n.createChild("Label");
        label.setContent(TextContent{});
        label.setSize({200, 40});
        Node& icon = n.createChild("Icon");
        icon.setContent(PictureContent{"coin", {}, Color::white()});
        if (iconIsNonButtonChild) icon.setTag(std::string(Game::NONBUTTONCHILDTAG));
        n.addComponent<LayoutElement>();
        UIButton& b = n.addComponent<UIButton>(env, &style);
        // The two kinds of handler write different words, so clicks shows both that they ran and
        // in which order.
        b.onButtonPress.subscribe(b.lifetime(), [this] { clicks.push_back("build"); });
        b.onButtonPressAction.push_back([this] { clicks.push_back("code"); });
        // The pop-in takes at most 0.1 + 0.4 = 0.5 s; a shorter wait could leave it still changing
        // the scale when a test presses.
        advance(0.6);
        client.audio.clear();
        return b;
    }
    void press(const UIButton& b) { tree.pointerDown(b.node().worldPosition()); }
    void releaseInside(const UIButton& b) { tree.pointerUp(b.node().worldPosition()); }
    // Moves before letting go, so the button sees the pointer leave; (5, 5) is well away from its
    // place at (300, 300).
    void releaseOutside() {
        tree.pointerMove({5, 5});
        tree.pointerUp({5, 5});
    }
    // The label's alpha is read from its text content, the icon's from the node colour.
    static float alphaOfLabel(const UIButton& b) { return b.node().find("Label")->text()->color.a; }
    static float alphaOfIcon(const UIButton& b) { return b.node().find("Icon")->color().a; }

    UIButtonStyle style;
    std::vector<std::string> clicks;
};

TEST_F(ButtonTest, TakesTheLookOfItsStyle) {
    UIButton& b = makeButton();
    const Node& n = b.node();
    EXPECT_EQ(n.picture()->picture, "button_green");
    EXPECT_EQ(n.size(), (Vec2{260, 90}));
    EXPECT_EQ(n.pivot(), (Vec2{0.5f, 0.4f}));
    EXPECT_EQ(n.color(), Color::rgb(0xF0F0F0));
    EXPECT_EQ(b.buttonPressedColor, Color::rgb(0x40A040));
    ASSERT_NE(b.layoutElement, nullptr);
    EXPECT_FLOAT_EQ(b.layoutElement->minWidth, 260);
    EXPECT_FLOAT_EQ(b.layoutElement->minHeight, 90);
}

TEST_F(ButtonTest, DisabledStateDimsTheButtonItsTextAndItsSecondImage) {
    UIButton& b = makeButton();
    b.ChangeButtonState(ButtonState::Disabled);
    EXPECT_EQ(b.node().color(), Color::rgb(0x808080));
    EXPECT_FLOAT_EQ(alphaOfLabel(b), 0.5f);
    EXPECT_FLOAT_EQ(alphaOfIcon(b), 0.5f);
    b.ChangeButtonState(ButtonState::Enabled);
    EXPECT_EQ(b.node().color(), Color::rgb(0xF0F0F0));
    EXPECT_FLOAT_EQ(alphaOfLabel(b), 1.0f);
    EXPECT_FLOAT_EQ(alphaOfIcon(b), 1.0f);
}

// The tag exempts the icon alone; the untagged label still dims.
TEST_F(ButtonTest, TaggedChildImageKeepsItsLookWhenDisabled) {
    UIButton& b = makeButton(true);
    b.ChangeButtonState(ButtonState::Disabled);
    EXPECT_FLOAT_EQ(alphaOfIcon(b), 1.0f);
    EXPECT_FLOAT_EQ(alphaOfLabel(b), 0.5f);
}

TEST_F(ButtonTest, PopsInAfterATenthOfASecond) {
    Node& n = pageLayer.createChild("Button");
    // Kept inactive while the button is added, so the pop-in starts at setActive(true) and the
    // times below count from there.
    n.setActive(false);
    n.addComponent<UIButton>(env, &style);
    n.setActive(true);
    EXPECT_EQ(n.scale(), (Vec2{1, 0}));
    advance(0.09);
    EXPECT_EQ(n.scale(), (Vec2{1, 0}));
    advance(0.15);  // at least 0.05 s into a grow of 0.2 to 0.4 s
    EXPECT_GT(n.scale().y, 0.0f);
    EXPECT_FLOAT_EQ(n.scale().x, 1.0f);
    // Reaches 0.09 + 0.15 + 0.4 = 0.64 s, past the latest end at 0.1 + 0.4 = 0.5 s.
    advance(0.4);
    EXPECT_EQ(n.scale(), (Vec2{1, 1}));

    // Shown again: pops in again.
    n.setActive(false);
    n.setActive(true);
    EXPECT_EQ(n.scale(), (Vec2{1, 0}));
}

// The pointer stays down throughout, so shrinking and growing back both run on time from the press
// and do not wait for a release. The samples fall at 0.1, 0.21 and 0.46 s.
TEST_F(ButtonTest, PressShrinksAndFlashesThenRestoresAndPlaysTheTapSound) {
    UIButton& b = makeButton();
    press(b);
    EXPECT_EQ(client.audio.played(), (std::vector<RecordingAudio::Played>{{"FX/Hit", 1.0f}}));
    advance(0.1);
    EXPECT_LT(b.node().scale().x, 1.0f);
    EXPECT_GT(b.node().scale().x, 0.9f);
    advance(0.11);  // the shrink ends at 0.2 s
    EXPECT_NEAR(b.node().scale().x, 0.9f, 0.01f);
    EXPECT_NEAR(b.node().color().g, Color::rgb(0x40A040).g, 0.02f);
    advance(0.25);  // back by 0.4 s
    EXPECT_EQ(b.node().scale(), (Vec2{1, 1}));
    EXPECT_EQ(b.node().color(), Color::rgb(0xF0F0F0));
}

TEST_F(ButtonTest, ReleaseOutsideAnimatesButClicksNothing) {
    UIButton& b = makeButton();
    press(b);
    releaseOutside();
    EXPECT_FALSE(b.pointerInsideTheButton);
    advance(1.0);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(client.audio.played().size(), 1u) << "the press still sounded";
    EXPECT_EQ(b.node().scale(), (Vec2{1, 1}));
}

TEST_F(ButtonTest, CancelledPressClicksNothing) {
    UIButton& b = makeButton();
    press(b);
    // The press ends here without a release, although the pointer was last over the button.
    tree.cancelPointer();
    advance(1.0);
    EXPECT_TRUE(clicks.empty());
}

struct ClickCase {
    float duration;
};

class ClickDelayTest : public ButtonTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickDelayTest, ClickFiresTheDurationAfterTheRelease) {
    UIButton& b = makeButton();
    b.duration = GetParam().duration;
    press(b);
    advance(0.05);
    releaseInside(b);
    // With a duration of 0.2 the release is at 0.05 s, so the click is due at 0.25 s. This step
    // stops at 0.2 s, where a delay counted from the press would already have fired; the next one
    // reaches 0.27 s.
    advance(GetParam().duration - 0.05);
    EXPECT_TRUE(clicks.empty());
    advance(0.07);
    EXPECT_EQ(clicks, (std::vector<std::string>{"build", "code"}));
    advance(1.0);
    EXPECT_EQ(clicks.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Durations, ClickDelayTest, ::testing::Values(ClickCase{0.2f}, ClickCase{0.5f}));

TEST_F(ButtonTest, DisabledButtonNeitherAnimatesNorSoundsNorClicks) {
    UIButton& b = makeButton();
    b.ChangeButtonState(ButtonState::Disabled);
    const Color dimmed = b.node().color();
    press(b);
    advance(0.1);
    EXPECT_EQ(b.node().scale(), (Vec2{1, 1}));
    EXPECT_EQ(b.node().color(), dimmed);
    releaseInside(b);
    advance(1.0);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(client.audio.played().empty());
}

// The flash is already running when the state changes, so its way back must end at the new state's
// colour, not the one it began with. The release inside comes after disabling and so clicks
// nothing.
TEST_F(ButtonTest, DisabledDuringThePressEndsInTheDisabledColour) {
    UIButton& b = makeButton();
    press(b);
    advance(0.1);
    b.ChangeButtonState(ButtonState::Disabled);
    releaseInside(b);
    advance(1.0);
    EXPECT_EQ(b.node().color(), Color::rgb(0x808080));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ButtonTest, ActionMayRemoveTheButton) {
    UIButton& b = makeButton();
    // Placed ahead of the "code" action, which therefore still has to run after the node is
    // destroyed.
    b.onButtonPressAction.insert(b.onButtonPressAction.begin(), [&b] { b.node().destroy(); });
    press(b);
    releaseInside(b);
    advance(0.5);
    EXPECT_EQ(clicks, (std::vector<std::string>{"build", "code"}))
        << "the click runs the actions it started with";
    // Looks the node up by name because b no longer refers to a live button.
    EXPECT_EQ(pageLayer.find("PlayButton"), nullptr);
}

TEST_F(ButtonTest, StyleIsReappliedOnlyWhileModifyingTheInterfaceIsOn) {
    UIButton& b = makeButton();
    style.styles[0].sprite = "button_red";
    b.UpdateUI();
    EXPECT_EQ(b.node().picture()->picture, "button_green");
    // The edited record was ignored by the first UpdateUI; with the flag on, the same call applies
    // it.
    game().modifyUIWhilePlaying = true;
    b.UpdateUI();
    EXPECT_EQ(b.node().picture()->picture, "button_red");
}

TEST_F(ButtonTest, BuiltInStylesHaveAnEntryForEverySkin) {
    const std::size_t skins = client->GameSkins.skins().size();
    for (const auto& record : styles->buttonStyles) EXPECT_EQ(record.styles.size(), skins) << record.name;
    for (const auto& record : styles->imageStyles) EXPECT_EQ(record.styles.size(), skins) << record.name;
    for (const auto& record : styles->textStyles) EXPECT_EQ(record.styles.size(), skins) << record.name;
    for (const auto& record : styles->flashStyles) {
        // ASSERT rather than EXPECT, because the next line reads entry 0 and must not run on a
        // list of the wrong length.
        ASSERT_EQ(record.styles.size(), skins) << record.name;
        EXPECT_NE(record.styles[0].clip, nullptr);
    }
}

// ---- A second skin without style entries

GameSkinsSettings twoSkins() {
    GameSkinsSettings settings = gr::testing::skinsWith(GameMode::Online);
    settings.skins.push_back(settings.skins.at(0));
    // Selects the copied skin, so style lookups ask for index 1, which a record with one entry
    // cannot serve.
    settings.skinIndex = 1;
    return settings;
}

class SecondSkinTest : public UiTest {
protected:
    SecondSkinTest() : UiTest(twoSkins()) {}
};

TEST_F(SecondSkinTest, RecordWithoutTheSkinsEntryLeavesElementsUnstyled) {
    UIButtonStyle one;
    one.name = "OneSkinOnly";
    one.styles = {greenEntry()};
    Node& n = pageLayer.createChild("Button");
    // Size and picture both differ from greenEntry's, so falling back to entry 0 would show in
    // either check.
    n.setSize({100, 50});
    n.setContent(PictureContent{"as_built", {}, Color::white()});
    n.addComponent<UIButton>(env, &one);
    EXPECT_EQ(n.picture()->picture, "as_built");
    EXPECT_EQ(n.size(), (Vec2{100, 50}));

    UISpriteRendererStyle sprites;
    sprites.name = "TableBackground";
    EXPECT_EQ(sprites.currentStyle(1, game()), nullptr);
    EXPECT_TRUE(
        logged("TableBackground asset does not have all the skin styles. Add more styles to the array"));
    EXPECT_NE(sprites.currentStyle(0, game()), nullptr) << "starts with one entry";
}

TEST_F(SecondSkinTest, SkinCleanerFlagPicksTheFirstEntry) {
    // Set before the button is added, since it takes its look then. The skin index is still 1, yet
    // entry 0 is used.
    game().useGameSkinCleaner = true;
    UIButtonStyle one;
    one.styles = {greenEntry()};
    Node& n = pageLayer.createChild("Button");
    n.addComponent<UIButton>(env, &one);
    ASSERT_NE(n.picture(), nullptr);
    EXPECT_EQ(n.picture()->picture, "button_green");
}

// ---- Images

TEST_F(UiTest, ImageTakesItsPictureAndColourUnlessItKeepsItsOwnPicture) {
    UIImageStyle record;
    record.styles = {ImageStyle{"panel", Color::rgb(0x102030)}};
    Node& plain = pageLayer.createChild("Plain");
    plain.addComponent<UIImage>(env, &record);
    EXPECT_EQ(plain.picture()->picture, "panel");
    EXPECT_EQ(plain.color(), Color::rgb(0x102030));

    Node& avatar = pageLayer.createChild("Avatar");
    avatar.setContent(PictureContent{"avatar_3", {}, Color::white()});
    // The true keeps avatar_3 in place; the record's colour is applied all the same.
    auto& image = avatar.addComponent<UIImage>(env, &record, true);
    EXPECT_EQ(image.sprite(), "avatar_3");
    EXPECT_EQ(avatar.color(), Color::rgb(0x102030));

    Node& bare = pageLayer.createChild("Bare");
    // A null record is reported in the log under the node's name, and adding the component still
    // completes.
    bare.addComponent<UIImage>(env, nullptr);
    EXPECT_TRUE(logged("Style asset is not assigned to Bare"));
}

}  // namespace
}  // namespace gr::LumoUiFramework
