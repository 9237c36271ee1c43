// Every label of a button on the table, its HUD and the menu, in all six languages, drawn with the real
// DejaVu fonts: it stays inside its button and no picture of the button lies over it. And the pieces that
// collided on screen: the opponent's pass badge and its avatar, the result screen's buttons and the banner.
#include <string>
#include <vector>

#include "apps/ginrummy/game/menu_script.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "tests/apps/social_shot_fixture.h"
#include "tests/apps/table_screen_fixture.h"
#include "ui/ui_button.h"

namespace gr::test {
namespace {

constexpr const char* kLanguages[] = {"en", "fr", "de", "es", "it", "pt"};
constexpr int kSlack = 2;  // pixels of smoothing at a text's edge

bool inside(const PixelBox& inner, const PixelBox& outer) {
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.width <= outer.x + outer.width + kSlack &&
           inner.y + inner.height <= outer.y + outer.height + kSlack;
}

bool overlaps(const PixelBox& a, const PixelBox& b) {
    const PixelBox both = a.intersected(b);
    return both.width > kSlack && both.height > kSlack;
}

// The button a node belongs to: the nearest ancestor that takes taps and draws a picture.
const Node* buttonOf(const Node& node) {
    for (const Node* n = node.parent(); n != nullptr; n = n->parent())
        if (n->getComponent<LumoUiFramework::UIButton>() != nullptr || (n->raycastTarget() && n->picture()))
            return n;
    return nullptr;
}

bool isAncestor(const Node& ancestor, const Node& node) {
    for (const Node* n = node.parent(); n != nullptr; n = n->parent())
        if (n == &ancestor) return true;
    return false;
}

// What is wrong with the shown buttons' labels, one line each.
std::vector<std::string> labelFaults(const SceneTree& tree, SoftwareRenderer& renderer,
                                     const std::string& lang) {
    struct Drawn {
        const Node* node;
        PixelBox box;
    };
    std::vector<Drawn> pictures, texts;
    tree.visit([&](const DrawItem& item) {
        const PixelBox box = renderer.drawnBox(item);
        if (box.empty()) return;
        if (item.node.picture() != nullptr) pictures.push_back({&item.node, box});
        if (item.node.text() != nullptr && !item.node.text()->text.empty())
            texts.push_back({&item.node, box});
    });
    std::vector<std::string> faults;
    for (const Drawn& t : texts) {
        const Node* button = buttonOf(*t.node);
        // A caption placed outside its node (the stock's counter under it) is not the button's label.
        if (button == nullptr) continue;
        const Rect area = button->worldBounds();
        const Vec2 at = t.node->worldPosition();
        if (at.x < area.x || at.x > area.x + area.width || at.y < area.y || at.y > area.y + area.height)
            continue;
        const std::string what = lang + ": '" + t.node->text()->text + "' on " + button->name();
        const auto own =
            std::find_if(pictures.begin(), pictures.end(), [&](const Drawn& p) { return p.node == button; });
        if (own != pictures.end() && !inside(t.box, own->box))
            faults.push_back(what + " runs past the button");
        for (const Drawn& p : pictures)
            if (p.node != button && isAncestor(*button, *p.node) && !isAncestor(*p.node, *t.node) &&
                overlaps(p.box, t.box))
                faults.push_back(what + " is covered by " + p.node->name());
    }
    return faults;
}

using LabelFit = TableScreenTest;

TEST_F(LabelFit, TableAndHudLabelsStayInsideTheirButtonsInEveryLanguage) {
    run("deal");
    render();
    GameScene& table = screen->table();
    Node* knock = table.view().mKnockButton;
    Node* pass = table.view().mPassButton;
    for (const char* lang : kLanguages) {
        ASSERT_EQ(screen->environment().localization.setLanguage(lang), std::nullopt);
        const std::string knockFor = client->Game.GetLocTxt(LKeys::KNOCKFOR);
        // The longest labels the knock button shows: a count of two digits and the big gin.
        for (const std::string& label : {knockFor + " #10", knockFor + " BIG GIN!"}) {
            knock->setActive(true);
            pass->setActive(true);
            TableView::setText(table.view().mKnockForText, label);
            for (const char* page : {"gameplay", "pause", "gameplay"}) {
                if (std::string(page) == "pause") screen->hud().TogglePauseScreen();
                clock.advance(1.0);
                render();
                EXPECT_EQ(labelFaults(tree, *renderer, lang), std::vector<std::string>{}) << page;
                if (std::string(page) == "pause") screen->hud().TogglePauseScreen();
            }
        }
    }
}

TEST_F(LabelFit, TheOpponentsPassLiesClearOfItsAvatar) {
    run("deal");
    Profile& opponent = screen->table().profile(GameScene::LEFT);
    opponent.updateWinType("PASS");
    render();
    const Node* avatar = opponent.root().findDescendant("mAvatar");
    const Node* badge = opponent.root().findDescendant("mWinType");
    ASSERT_TRUE(avatar && badge);
    PixelBox avatarBox, badgeBox;
    tree.visit([&](const DrawItem& item) {
        if (&item.node == avatar) avatarBox = renderer->drawnBox(item);
        if (&item.node == badge) badgeBox = renderer->drawnBox(item);
    });
    ASSERT_FALSE(badgeBox.empty()) << "PASS is drawn";
    EXPECT_FALSE(overlaps(avatarBox, badgeBox)) << "PASS lies over the avatar";
    // Drawn large enough to read.
    EXPECT_GE(badgeBox.height, 18);
}

TEST_F(LabelFit, ResultScreenButtonsStayClearOfTheBannerAd) {
    run("deal,result");
    UIGameOverPanel& panel = screen->resultPanel();
    ASSERT_NE(panel.mNewGameBtn, nullptr);
    // The tallest banner the ads lay at the bottom centre: 468 x 60 at one canvas unit a dp.
    const Rect banner{640 - 234, 0, 468, 60};
    const Node* buttons[] = {panel.mNewGameBtn, &screen->resultQuitButton()};
    for (const Node* button : buttons) {
        const Rect b = button->worldBounds();
        const bool apart =
            b.x + b.width <= banner.x || b.x >= banner.x + banner.width || b.y >= banner.y + banner.height;
        EXPECT_TRUE(apart) << button->name() << " at y " << b.y;
    }
}

// The menu's pages after a first start, drawn with the real fonts.
class MenuLabelFit : public MenuSceneTest {};

TEST_F(MenuLabelFit, MenuLabelsStayInsideTheirButtonsInEveryLanguage) {
    runMenu("signup:Robin,wait:1");
    LumoUiFramework::IntroScreenUIController& c = scenes->menu()->controller();
    const char* pages[] = {"main", "screen:SettingsScreen", "window:DailyRewardWindow",
                           "window:ProfileWindow"};
    for (const char* lang : kLanguages) {
        c.ChangeLanguage(*parseLanguageCode(lang));
        for (const char* page : pages) {
            SCOPED_TRACE(page);
            runMenu(std::string(page) == "main" ? "screen:MainMenuScreen,wait:0.5"
                                                : std::string(page) + ",wait:0.5");
            render();
            EXPECT_EQ(labelFaults(tree, *renderer, lang), std::vector<std::string>{});
            runMenu("back,wait:0.5");
        }
    }
}

using SocialLabelFit = SocialShot;

TEST_F(SocialLabelFit, SocialPanelLabelsStayInsideTheirButtonsInEveryLanguage) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    befriend(ann, bea);
    ann.player.manager().SubmitStatistic("HighScoreLeaderboard", 40);
    advance(0.5);
    build(ann);
    bea.chat->AddFriend(ann.id(), "Ann");  // the request panel with its two buttons
    advance(0.5);
    ASSERT_TRUE(notices.request->node().isActive());
    for (const char* lang : kLanguages) {
        ASSERT_EQ(env->localization.setLanguage(lang), std::nullopt);
        for (UIScreens where : {UIScreens::MainMenuScreen, UIScreens::InvitePanel}) {
            ann.ctx().Game.SetUIState(where);
            show(*friendsNode);
            advance(1.0);
            ASSERT_NE(friendRow("Bea"), nullptr);
            render();
            EXPECT_EQ(labelFaults(tree, *renderer, lang), std::vector<std::string>{}) << "friends";
        }
        show(*boardNode);
        advance(1.0);
        render();
        EXPECT_EQ(labelFaults(tree, *renderer, lang), std::vector<std::string>{}) << "leaderboard";
    }
}

}  // namespace
}  // namespace gr::test
