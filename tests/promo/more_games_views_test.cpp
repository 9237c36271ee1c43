/*
 * Drives the more-games window, the open button, the icon row and the opener with scripted HTTP
 * answers and a text picture decoder. The views and the MG_MoreGames module share one MG_Events:
 * the module fetches the list, settings and icons, and the views react. Icon nodes name their
 * pictures, which are looked up in one PromoPictures. A test must call startMenu before it uses
 * panel or module, then let time pass with advance so that answers arrive.
 */
#include "promo/more_games_views.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/scene/node.h"
#include "promo/promo_pictures.h"
#include "promo_fakes.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/ui_button.h"

namespace gr {
namespace {

using LumoUiFramework::testing::MenuTest;
namespace fs = std::filesystem;

constexpr const char* kList = "http://127.0.0.1:9/files/moregames/list.json";
constexpr const char* kSettings = "http://127.0.0.1:9/files/moregames/settings.txt";

class MoreGamesViewsTest : public MenuTest {
protected:
    MoreGamesViewsTest() {
        folder = testing_promo::makeScratchFolder("gr-mgv");
        // Icon paths here are relative and resolve against the list's own folder. Game c gets no
        // picture answer below, which keeps it out of the views.
        http.answer(kList, 200, R"({"games":[
            {"bundleid":"a","icon":"icons/a.png","path":"https://store.test/a"},
            {"bundleid":"b","icon":"icons/b.png","path":"file:///etc/passwd"},
            {"bundleid":"c","icon":"icons/c.png","path":"https://store.test/c"}]})");
        for (const char* id : {"a", "b"})
            http.answer(std::string("http://127.0.0.1:9/files/moregames/icons/") + id + ".png", 200,
                        testing_promo::picBytes(8, 8));
        // Each value stands on the line after its title: show turns the badge on, and b names the
        // game whose icon the open button takes.
        http.answer(kSettings, 200, "// badge\nshow\n// button\nb\n");
    }
    ~MoreGamesViewsTest() override {
        // The tree comes from the base fixture and would outlive this class's members. Clearing it
        // here destroys the components while events, pictures and logs still exist; the module
        // then goes before its icon folder is deleted.
        tree.clear();
        module.reset();
        fs::remove_all(folder);
    }

    MoreGamesViewServices services() {
        return MoreGamesViewServices{env, events, &links,
                                     [this](std::string_view l) { logs.emplace_back(l); }};
    }
    // Builds the window first, then the module that feeds it. With ReadOnStart off, the list waits
    // until a test asks for it, by opening the window or through a read call.
    void startMenu() {
        prefs().setIsLoggedIn(true);
        start(false);
        panel = &BuildMoreGamesWindow(*menu.controller, menu.controller->node(), services());
        MG_Options options;
        options.DeveloperID = kList;
        options.settingsUrl = kSettings;
        options.ReadOnStart = false;
        options.iconFolder = folder / "MoreGames";
        module = std::make_unique<MG_MoreGames>(
            MG_Services{http, client.store, decoder, pictures, events, {}}, options);
        afterSplash();
    }
    Node* icon(const std::string& id) { return panel->grid->findDescendant("Game_" + id); }
    void press(Node* n) { n->getComponent<LumoUiFramework::UIButton>()->TriggerClick(); }

    fs::path folder;
    ScriptedHttpClient http{client->scheduler};
    testing_promo::TextPictureDecoder decoder;
    PromoPictures pictures;
    MG_Events events;
    std::unique_ptr<MG_MoreGames> module;
    // Not owned here: the node belongs to the scene tree. Null until startMenu has run.
    UIMoreGamesPanel* panel = nullptr;
    std::vector<std::string> logs;
};

TEST_F(MoreGamesViewsTest, WindowWaitsThenShowsOneIconPerGameWithAPicture) {
    startMenu();
    http.setHolding(true);
    menu.controller->ShowWindow(UIWindows::MoreGamesWindow);
    advance(0.1);
    EXPECT_TRUE(windowOpen(UIWindows::MoreGamesWindow));
    EXPECT_TRUE(dialogs->showingLoadingScreen());
    // One released answer can lead to new requests, as the list leads to icons, so the loop
    // releases and advances until nothing is held.
    http.setHolding(false);
    while (http.release() > 0) advance(0.1);
    advance(1.0);
    EXPECT_FALSE(dialogs->showingLoadingScreen());
    EXPECT_EQ(panel->shown(), (std::vector<std::string>{"a", "b"})) << "c has no icon";
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Process 3"), logs.end());
    ASSERT_NE(icon("a"), nullptr);
    EXPECT_NE(pictures.picture(icon("a")->picture()->picture), nullptr);
    press(icon("a"));
    press(icon("b"));  // its link is not a web address
    EXPECT_EQ(links.opened, (std::vector<std::string>{"https://store.test/a"}));
    // Opened again: the same games are not added twice.
    menu.controller->HideWindow(UIWindows::MoreGamesWindow);
    advance(1.0);
    menu.controller->ShowWindow(UIWindows::MoreGamesWindow);
    advance(2.0);
    EXPECT_EQ(panel->shown().size(), 2u);
    // Counting nodes as well as ids catches an icon built twice under one id.
    EXPECT_EQ(panel->grid->childCount(), 2u);
}

// Seven games: a full row of five over a row of two, the block centred; an id with a slash is shown too.
TEST_F(MoreGamesViewsTest, IconsFillRowsCentredInTheGrid) {
    http.clearAnswers();
    std::string list = R"({"games":[)";
    const std::vector<std::string> ids = {"g0", "g1", "g2", "g3", "g4", "g5", "dir/g6"};
    for (const std::string& id : ids) {
        if (list.back() != '[') list += ",";
        // The loop takes references, so the address of id less ids.data() is its index: dir/g6
        // gets picture 6.png, and its slash stays out of the icon's URL.
        list += R"({"bundleid":")" + id + R"(","icon":"http://127.0.0.1:9/i/)" +
                std::to_string(&id - ids.data()) + R"(.png","path":"https://store.test/x"})";
        http.answer("http://127.0.0.1:9/i/" + std::to_string(&id - ids.data()) + ".png", 200,
                    testing_promo::picBytes(8, 8));
    }
    http.answer(kList, 200, list + "]}");
    startMenu();
    menu.controller->ShowWindow(UIWindows::MoreGamesWindow);
    advance(2.0);
    ASSERT_EQ(panel->shown(), ids);
    const float cell = UIMoreGamesPanel::kCell;
    // Positions are cell centres measured from the grid's middle, y upwards. Five columns give x
    // from -2 to 2 cells and two rows give y of half a cell up or down; the last row's two icons
    // are centred on their own, half a cell to each side.
    EXPECT_EQ(icon("g0")->position(), (Vec2{-2 * cell, cell / 2}));
    EXPECT_EQ(icon("g4")->position(), (Vec2{2 * cell, cell / 2}));
    EXPECT_EQ(icon("g5")->position(), (Vec2{-cell / 2, -cell / 2}));
    EXPECT_EQ(icon("dir/g6")->position(), (Vec2{cell / 2, -cell / 2}));
}

TEST_F(MoreGamesViewsTest, CancellingTheWaitClosesTheWindow) {
    startMenu();
    http.setHolding(true);
    menu.controller->ShowWindow(UIWindows::MoreGamesWindow);
    advance(1.0);
    ASSERT_TRUE(windowOpen(UIWindows::MoreGamesWindow));
    // The list is still held, so the key meets the wait and not a filled window.
    menu.controller->onBackKey();
    advance(2.0);
    EXPECT_FALSE(windowOpen(UIWindows::MoreGamesWindow));
}

TEST_F(MoreGamesViewsTest, OpenButtonShowsTheBadgeAndTheNamedGamesIcon) {
    startMenu();
    Node& button = pageLayer.createChild("MoreGamesButton");
    Node& badge = button.createChild("Badge");
    Node& picture = button.createChild("Picture");
    auto& open = button.addComponent<MG_OpenButton>(events, &badge, &picture);
    EXPECT_FALSE(badge.isActive());
    EXPECT_FALSE(picture.isActive());
    // Start reads the settings even with ReadOnStart off, so the badge and the icon id are known
    // before the list is read.
    module->Start();
    advance(0.1);
    EXPECT_TRUE(badge.isActive());
    EXPECT_EQ(open.iconId(), "b");
    events.ReadStoreData({}, true);
    advance(1.0);
    ASSERT_TRUE(picture.isActive());
    EXPECT_EQ(picture.picture()->picture, module->GamesData().IconsSprite.at("b"));
}

TEST_F(MoreGamesViewsTest, IconRowAndOpenObjectFollowTheLoadedIcons) {
    startMenu();
    Node& row = pageLayer.createChild("Row");
    Node& tmpl = row.createChild("Template");
    tmpl.setSize({96, 96});
    auto& icons = row.addComponent<CreateIcons>(services(), &tmpl);
    Node& opener = pageLayer.createChild("OpenMoreGames");
    opener.addComponent<LumoUiFramework::UIButton>(env, nullptr);
    Node& loader = opener.createChild("Loader");
    Node& object = pageLayer.createChild("MoreGamesObject");
    object.setActive(false);
    auto& open = opener.addComponent<OpenMoreGamesObj>(services(), &loader, &object);
    EXPECT_FALSE(tmpl.isActive());
    open.ManualReadData();
    advance(1.0);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Data read complete: True"), logs.end());
    EXPECT_EQ(icons.created(), (std::vector<std::string>{"a", "b"}));
    ASSERT_NE(row.findDescendant("Game_b"), nullptr);
    // The second icon stands two steps along the row, a step being the template's width plus the
    // spacing: a spacing of 4 would put it at 200.
    EXPECT_FLOAT_EQ(row.findDescendant("Game_b")->position().x, 2 * (96 + icons.spacing));
    EXPECT_FALSE(loader.isActive());
    press(&opener);
    EXPECT_TRUE(object.isActive());
}

}  // namespace
}  // namespace gr
