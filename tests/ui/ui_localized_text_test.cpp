/*
 * Checks that a label shows the text for its key in the current language, catches up when it is
 * shown or the language changes, and stops listening while hidden or gone. The fixture loads the
 * built-in strings and offers one scene layer; a test hangs labels on it, switches the language
 * and reads the node's text content back, because that is where a refresh lands. The last test
 * does this with two whole clients side by side, to show that a switch stays inside its own
 * client.
 */
#include "ui/ui_localized_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/context.h"
#include "app/localization_data.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "platform/store/map_preference_store.h"

namespace gr {
namespace {

constexpr float kStyleSize = 30;
// Derived from the widget's own constant, so the expected size follows if that reduction is
// changed.
constexpr float kNonEnglishSize = kStyleSize - UIText::LOCALIZATIONSCALEOVERRIDE;

class LocalizedLabelTest : public testing::Test {
protected:
    // The load reports an error through an optional, so nullopt means success. ASSERT stops the
    // test here, since no expected text could match without the strings.
    void SetUp() override { ASSERT_EQ(loc.load(builtInLocalizationJson()), std::nullopt); }

    // A shown text node under parent with a style holder and a label for key.
    UILocalizedText& makeLabel(Node& parent, LKeys key, bool overrideLocalization = false) {
        Node& node = parent.createChild(std::string(toString(key)));
        node.setContent(TextContent{});
        node.addComponent<UIText>(TextStyle{Color::white(), "DejaVuSans-Bold", kStyleSize},
                                  overrideLocalization);
        // The label goes on last because it refreshes as soon as it joins a shown node; the text
        // content and the style must be there by then, or the first refresh would have nothing to
        // size from.
        return node.addComponent<UILocalizedText>(loc, key);
    }

    // Dereferences the text content unchecked, so pass it labels from makeLabel, not one sitting
    // on a picture node.
    static const TextContent& label(const UILocalizedText& l) { return *l.node().text(); }

    // Declared before the tree so that it is destroyed after it: labels still in the tree are
    // subscribed to this object and must be able to leave it while it is alive.
    Localization loc;
    SceneTree tree;
    Node& layer = tree.addLayer("ui", 0);
};

TEST_F(LocalizedLabelTest, ShowsTheKeyInTheStyleOnceShown) {
    auto& play = makeLabel(layer, LKeys::PLAY);
    EXPECT_EQ(label(play).text, "Play");
    EXPECT_EQ(label(play).font, "DejaVuSans-Bold");
    EXPECT_FLOAT_EQ(label(play).fontSize, kStyleSize);
    EXPECT_TRUE(play.isSubscribed());
}

// One label sits directly on the layer and two sit in a nested panel, so the switch has to reach
// labels at different depths without any call on them.
TEST_F(LocalizedLabelTest, LanguageSwitchRefreshesEveryShownLabelAtOnceAndBack) {
    Node& panel = layer.createChild("panel");
    std::vector<UILocalizedText*> labels = {
        &makeLabel(layer, LKeys::PLAY), &makeLabel(panel, LKeys::SETTINGS), &makeLabel(panel, LKeys::QUIT)};
    ASSERT_EQ(loc.setLanguage("fr"), std::nullopt);
    const std::vector<std::string> french = {"Jouer", "Param\xC3\xA8tres", "Quitter"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(label(*labels[i]).text, french[i]);
        EXPECT_FLOAT_EQ(label(*labels[i]).fontSize, kNonEnglishSize);
    }
    ASSERT_EQ(loc.setLanguage("en"), std::nullopt);
    const std::vector<std::string> english = {"Play", "Settings", "Quit"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(label(*labels[i]).text, english[i]);
        EXPECT_FLOAT_EQ(label(*labels[i]).fontSize, kStyleSize);
    }
}

// The languages follow one another without English in between. If the reduction were taken from
// the label's current size instead of the style's, the text would shrink again at every step and
// the second language would already fail.
TEST_F(LocalizedLabelTest, EveryNonEnglishLanguageUsesTheSmallerSize) {
    auto& play = makeLabel(layer, LKeys::PLAY);
    for (std::string_view lang : {"fr", "de", "es", "it", "pt"}) {
        ASSERT_EQ(loc.setLanguage(lang), std::nullopt);
        EXPECT_FLOAT_EQ(label(play).fontSize, kNonEnglishSize) << lang;
        EXPECT_EQ(label(play).text, loc.text("PLAY")) << lang;
    }
}

TEST_F(LocalizedLabelTest, HiddenLabelWaitsUntilShown) {
    Node& window = layer.createChild("window");
    auto& quit = makeLabel(window, LKeys::QUIT);
    auto& play = makeLabel(layer, LKeys::PLAY);
    window.setActive(false);       // hidden through its parent
    play.node().setActive(false);  // hidden itself
    EXPECT_FALSE(quit.isSubscribed());
    EXPECT_FALSE(play.isSubscribed());

    ASSERT_EQ(loc.setLanguage("de"), std::nullopt);
    // The hidden label keeps both its old text and its old size; a half refresh would show up
    // here.
    EXPECT_EQ(label(quit).text, "Quit");
    EXPECT_FLOAT_EQ(label(quit).fontSize, kStyleSize);

    // Showing the parent is enough to make the label subscribe again and fetch the German text it
    // missed; no second language change is needed.
    window.setActive(true);
    EXPECT_EQ(label(quit).text, "Beenden");
    EXPECT_FLOAT_EQ(label(quit).fontSize, kNonEnglishSize);
    EXPECT_EQ(label(play).text, "Play");  // still hidden

    play.node().setActive(true);
    EXPECT_EQ(label(play).text, "Spielen");
    EXPECT_TRUE(play.isSubscribed());
}

// The override flag covers text and font but not size: what code writes into the content survives
// both switches, while the size drops for Spanish and returns for English.
TEST_F(LocalizedLabelTest, OverriddenLabelKeepsCodeTextAndFontButFollowsTheSize) {
    auto& name = makeLabel(layer, LKeys::PLAYER, /*overrideLocalization=*/true);
    // This reference is kept across both switches, so the test also relies on the label changing
    // the content in place.
    TextContent& text = *name.node().text();
    text.text = "Ann";
    text.font = "DejaVuSans";
    ASSERT_EQ(loc.setLanguage("es"), std::nullopt);
    EXPECT_EQ(text.text, "Ann");
    EXPECT_EQ(text.font, "DejaVuSans");
    EXPECT_FLOAT_EQ(text.fontSize, kNonEnglishSize);
    ASSERT_EQ(loc.setLanguage("en"), std::nullopt);
    EXPECT_EQ(text.text, "Ann");
    EXPECT_FLOAT_EQ(text.fontSize, kStyleSize);
}

TEST_F(LocalizedLabelTest, RefreshesOnEachShowAndEachChangeThroughTheGivenLookup) {
    std::vector<LKeys> asked;
    Node& node = layer.createChild("label");
    node.setContent(TextContent{});
    node.addComponent<UIText>(TextStyle{Color::white(), "DejaVuSans", kStyleSize});
    // This local hides the fixture's label() helper for the rest of the test, which is why the
    // text is read through the node.
    auto& label = node.addComponent<UILocalizedText>(
        loc,
        [&](LKeys key) {
            asked.push_back(key);
            return std::string("looked up");
        },
        LKeys::NEWGAME);
    EXPECT_EQ(asked.size(), 1u);  // shown when added
    EXPECT_EQ(node.text()->text, "looked up");

    // Plants a wrong text so that the next check proves the label was written again on showing,
    // not merely left as it was.
    node.text()->text = "stale";
    node.setActive(false);
    node.setActive(true);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(node.text()->text, "looked up");

    ASSERT_EQ(loc.setLanguage("it"), std::nullopt);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_TRUE(loc.setLanguage("xx").has_value());  // refused: nothing changes, nothing refreshes
    // Asking for the language already in use succeeds but must not notify, so the count stays at
    // 3: one for adding, one for showing again, one for the switch to Italian.
    ASSERT_EQ(loc.setLanguage("it"), std::nullopt);  // already current
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked.back(), LKeys::NEWGAME);
    EXPECT_EQ(label.key, LKeys::NEWGAME);
}

TEST_F(LocalizedLabelTest, LabelsWithoutTextOrStyleDoWhatTheyCan) {
    Node& picture = layer.createChild("picture");
    picture.setContent(PictureContent{"coin", "", Color::white()});
    auto& onPicture = picture.addComponent<UILocalizedText>(loc, LKeys::COINS);
    EXPECT_EQ(onPicture.textLabel(), nullptr);
    ASSERT_EQ(loc.setLanguage("fr"), std::nullopt);
    EXPECT_NE(picture.picture(), nullptr);  // left as it was

    Node& bare = layer.createChild("bare");
    TextContent content;
    content.fontSize = 40;
    bare.setContent(content);
    // French is already current at this point, so the label must pick up the French word when it
    // is added, without a change event.
    auto& unstyled = bare.addComponent<UILocalizedText>(loc, LKeys::COINS);
    EXPECT_EQ(unstyled.uiText(), nullptr);
    // The literal is split because a hex escape swallows every hex digit after it: unsplit, the c
    // and e of the ending would be read as part of the escape.
    EXPECT_EQ(bare.text()->text,
              "pi\xC3\xA8"
              "ces");
    EXPECT_FLOAT_EQ(bare.text()->fontSize, 40);  // no style to size from
}

TEST_F(LocalizedLabelTest, GoneLabelsLeaveNoHandlerBehind) {
    auto& play = makeLabel(layer, LKeys::PLAY);
    auto& quit = makeLabel(layer, LKeys::QUIT);
    // Guards the later check: without a subscriber here, finding none at the end would prove
    // nothing.
    ASSERT_TRUE(loc.onLanguageChanged.hasSubscribers());
    // Two ways for a label to go: with its whole node, and alone while the node stays. Either one
    // leaving its handler behind would keep hasSubscribers() true.
    play.node().destroy();
    ASSERT_TRUE(quit.node().removeComponent(quit));
    EXPECT_FALSE(loc.onLanguageChanged.hasSubscribers());
    EXPECT_EQ(loc.setLanguage("pt"), std::nullopt);  // must not reach a dead label
}

// A client of its own per player: labels follow their own client's language only.
struct LabelClient {
    // Member order matters: the services come before the context built from them, and the tree
    // comes last so that its labels are destroyed while the context's localization still exists.
    MemoryPreferenceStore store;
    RecordingLogger logger;
    ScriptedNetwork network{true};
    RecordingAudio audio;
    ClientContext context{ClientServices{.preferences = store,
                                         .logger = logger,
                                         .network = network,
                                         .audio = audio,
                                         .randomSeed = 1,
                                         .displaySize = std::nullopt,
                                         .gameSkins = std::nullopt}};
    SceneTree tree;

    // Binds the label to the client's game instead of a bare Localization. It adds a layer on each
    // call; the test below calls it once per client.
    TextContent& showLabel(LKeys key) {
        Node& node = tree.addLayer("ui", 0).createChild(std::string(toString(key)));
        node.setContent(TextContent{});
        node.addComponent<UIText>(TextStyle{Color::white(), "DejaVuSans", kStyleSize});
        node.addComponent<UILocalizedText>(context.Game, key);
        return *node.text();
    }
};

TEST(LocalizedLabelInGame, ShowsTheGamesTextAndFollowsOnlyItsOwnClient) {
    LabelClient ann, bob;
    TextContent& annLabel = ann.showLabel(LKeys::LEADERBOARD);
    TextContent& bobLabel = bob.showLabel(LKeys::LEADERBOARD);
    // Compares with the game's own lookup first, then with the literal, so a wrong text in both
    // places is still caught.
    EXPECT_EQ(annLabel.text, ann.context.Game.GetLocTxt(LKeys::LEADERBOARD));
    EXPECT_EQ(annLabel.text, "Leaderboard");

    ASSERT_EQ(ann.context.localization.setLanguage("it"), std::nullopt);
    EXPECT_EQ(annLabel.text, "Classifica");
    EXPECT_FLOAT_EQ(annLabel.fontSize, kNonEnglishSize);
    EXPECT_EQ(bobLabel.text, "Leaderboard");
    EXPECT_FLOAT_EQ(bobLabel.fontSize, kStyleSize);
}

}  // namespace
}  // namespace gr
