// The social panels drawn for screenshot checks: players over the in-process backend, chat and push
// services (tests/session_social/social_fixture.h), one of them with the friends window, the leaderboard
// window and the notice layer built on a tree of its own, and a software renderer with the game art.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "apps/ginrummy/game/interface_pictures.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/software_renderer.h"
#include "session/social/social_windows.h"
#include "tests/apps/table_screen_fixture.h"
#include "tests/session_social/social_fixture.h"
#include "ui/art/game_art.h"
#include "ui/ui_data.h"
#include "ui/ui_environment.h"

namespace gr::test {

// A test builds the pages and notices for one player with build(), picks a page with show(), lets
// time pass and then calls render(), which keeps a copy of the drawn frame. The colour checks read
// that copy, so a change in the tree counts only after the next render(). show() and friendRow()
// use the nodes that build() makes, and pixelAt() and pixelsIn() use the renderer that the first
// render() makes, so the calls must come in that order.
class SocialShot : public gr::testing::SocialTest {
protected:
    static constexpr Vec2 kWindowSize{860, 560};

    SocialShot() {
        // SDL picks its drivers from these variables when it starts, so they are set before the
        // first render() can create a renderer. Neither driver needs a screen or sound device, and
        // the 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Members die in reverse order, which would leave the tree until after the notices' sources,
    // the styles and the environment its views were built with. Clearing it here ends the views
    // while those still exist.
    ~SocialShot() override { tree.clear(); }

    // The viewer's pages: a hidden window node each (shown by show()) and the notice layer.
    void build(gr::testing::SocialPlayer& who) {
        viewer = &who;
        env.emplace(LumoUiFramework::UIEnvironment::forClient(who.ctx()));
        Node& pages = tree.addLayer("Pages", 0);
        const SocialLook look{*env, *styles};
        friendsNode = &window(pages, "FriendsWindow");
        friends = &friendsNode->addComponent<UIFriendsWindowView>(who.ctx(), look, who.player.manager(),
                                                                  PanelDialogs{}, who.chat.get(), who.push.get(), [] {});
        boardNode = &window(pages, "LeaderboardWindow");
        board = &boardNode->addComponent<UILeaderboardWindowView>(who.ctx(), look, who.player.manager(),
                                                                  PanelDialogs{}, [] {});
        // Both sources are handed to the notice views below, so they are made first and kept as
        // members. The chat is dereferenced here, so the viewer must still have one when build()
        // runs.
        request = std::make_unique<UIFriendRequestNotification>(who.ctx(), *who.chat);
        notification = std::make_unique<UIGameNotification>(who.ctx());
        notices = BuildSocialNotices(tree.addLayer("Notices", 90), who.ctx(), look, *request, *notification);
    }
    // Compares addresses, so showing one page hides the other; the notice layer is left as it is.
    void show(Node& page) {
        friendsNode->setActive(&page == friendsNode);
        boardNode->setActive(&page == boardNode);
    }

    const Image& render() {
        if (!renderer)
            renderer = std::make_unique<SoftwareRenderer>(1280, 720, pictures, FontLocator::fromEnvironment());
        // An ASSERT cannot stand in a function that returns a value, so a renderer that failed is
        // recorded here and the call goes on.
        EXPECT_TRUE(renderer->ok()) << renderer->error();
        renderer->render(tree);
        frame = renderer->image();
        // For a look by eye while working on the panels.
        if (const char* dir = std::getenv("GR_SOCIAL_SHOTS"))
            renderer->savePng(std::string(dir) + "/" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                              std::to_string(++shots) + ".png");
        return frame;
    }
    // The point is in the node's own units, measured from its middle with y up.
    Vec2 pixelAt(const Node& node, Vec2 local = {0, 0}) const {
        return renderer->fit().toWindow(node.localToWorld(local));
    }
    // Pixels of node's box whose colour passes test.
    template <typename Test>
    int pixelsIn(const Node& node, Test test) const {
        // Opposite corners of the box; the loops sort them because y may flip between node and
        // window. The far edge is left out, so a box from x 100 to 140 tests columns 100 to 139,
        // and a box of no size counts 0.
        const Vec2 a = pixelAt(node, {-node.size().x / 2, node.size().y / 2});
        const Vec2 b = pixelAt(node, {node.size().x / 2, -node.size().y / 2});
        int n = 0;
        for (int y = static_cast<int>(std::min(a.y, b.y)); y < static_cast<int>(std::max(a.y, b.y)); ++y)
            for (int x = static_cast<int>(std::min(a.x, b.x)); x < static_cast<int>(std::max(a.x, b.x)); ++x)
                n += test(pixelOf(frame, {static_cast<float>(x), static_cast<float>(y)})) ? 1 : 0;
        return n;
    }
    // No colour passes two of these tests: green needs g more than 60 above r, which cannot happen
    // once r is over 200 as white and gold require, and white and gold disagree on blue.
    static bool green(Rgb p) { return p.g > p.r + 60 && p.g > p.b + 40; }
    static bool white(Rgb p) { return p.r > 215 && p.g > 215 && p.b > 215; }
    static bool gold(Rgb p) { return p.r > 200 && p.g > 150 && p.b < 120; }

    // The friend row that shows name, or none.
    Node* friendRow(const std::string& name) const {
        // The match is by part of the text and the first hit wins, so a test's names should not
        // contain one another: "Ann" would also find "Anna".
        Node* list = friendsNode->findDescendant("FriendsList");
        Node* content = list != nullptr ? list->find("Content") : nullptr;
        if (content == nullptr) return nullptr;
        for (std::size_t i = 0; i < content->childCount(); ++i) {
            Node& row = content->child(i);
            const Node* label = row.find("Name");
            if (label != nullptr && label->text() != nullptr && label->text()->text.find(name) != std::string::npos)
                return &row;
        }
        return nullptr;
    }

    SceneTree tree;
    GameArt art;
    // Holds on to the art declared above it and serves the renderer declared below, so this order
    // lets each outlive its user.
    InterfacePictures pictures{art};
    std::unique_ptr<SoftwareRenderer> renderer;
    Image frame;
    int shots = 0;
    std::optional<LumoUiFramework::UIEnvironment> env;
    std::unique_ptr<LumoUiFramework::UIData> styles = LumoUiFramework::makeBuiltInUIData();
    gr::testing::SocialPlayer* viewer = nullptr;
    Node* friendsNode = nullptr;
    Node* boardNode = nullptr;
    UIFriendsWindowView* friends = nullptr;
    UILeaderboardWindowView* board = nullptr;
    std::unique_ptr<UIFriendRequestNotification> request;
    std::unique_ptr<UIGameNotification> notification;
    SocialNoticeViews notices;

private:
    Node& window(Node& pages, const std::string& name) {
        Node& w = pages.createChild(name);
        w.setActive(false);
        w.setPosition({640, 360});
        w.setSize(kWindowSize);
        w.setContent(PictureContent{"ui/window", {}, Color::white()});
        return w;
    }
};

}  // namespace gr::test
