// A whole run of the game window's scenes, wired as the program wires them (the scene switcher with its
// services over a fresh preference store, the window's input router for clicks, typed text and Escape) on
// the virtual clock, with frames drawn by the software renderer at the main points: the boot page, the first
// start, the guest sign-up, the main menu, offline play, two whole matches and the way back to the menu.
// Then each way out of the table, once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/sound/client_sound.h"
#include "apps/ginrummy/game/interface_pictures.h"
#include "apps/ginrummy/game/scene_input.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "apps/ginrummy/game/table_script.h"
#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/input_router.h"
#include "platform/sdl/software_renderer.h"
#include "table/scripted_player.h"
#include "tests/app/test_client.h"
#include "ui/art/game_art.h"
#include "ui/dialog.h"
#include "ui/ui_screen.h"

namespace gr::test {
namespace {

constexpr Vec2 kWindow{1280, 720};
// Far more virtual time than a match needs, so a stuck table fails instead of running on.
constexpr double kMatchLimit = 3600;
constexpr std::uint64_t kSeed = 4;
constexpr int kFirstLaunchCoins = 1000;

// The table's ads as the window's manager offers them after a quit, counted; no video is ever ready.
class CountingTableAds final : public TableAds {
public:
    bool isRewardedVideoReady() const override { return false; }
    void showRewardedVideo(std::function<void(bool, int)>) override {}
    void requestInterstitial() override { ++interstitials; }
    int interstitials = 0;
};

struct Scheduled {
    std::size_t calls = 0, routines = 0, tweens = 0;
    friend bool operator==(const Scheduled&, const Scheduled&) = default;
};

class FullRun : public ::testing::Test {
protected:
    FullRun() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        coinChanges_ = client->PlayerPreference.OnPlayerOfflineCoinsUpdatedEvent.subscribe(
            [this](int from, int to) { coinChanges.emplace_back(from, to); });
        scenes.emplace(SceneSwitcherServices{.context = *client,
                                             .tree = tree,
                                             .tableAds = &ads,
                                             .sound = &sound.SoundManager,
                                             .onQuit = [this] { ++quits; }});
        keys.emplace(router, *scenes, client->scheduler);
        back_ = router.onBack.subscribe([this] { scenes->onBackKey(); });
        // As the program opens its window.
        scenes->open(WindowScene::Boot);
    }
    ~FullRun() override {
        back_.reset();
        keys.reset();
        scenes.reset();
        tree.clear();
    }

    // --- the window's input: SDL events in window pixels through the router ---
    Vec2 windowPoint(const Node& node) const {
        const Rect r = node.worldBounds();
        return router.fit().toWindow({r.x + r.width / 2, r.y + r.height / 2});
    }
    void click(const Node& node) {
        ASSERT_TRUE(node.activeInHierarchy()) << node.name() << " is not shown";
        const Vec2 at = windowPoint(node);
        // The node must be the one under the pointer there, or the click would reach another.
        const Node* hit = tree.hitTest(router.fit().toCanvas(at));
        while (hit != nullptr && hit != &node) hit = hit->parent();
        ASSERT_EQ(hit, &node) << node.name() << " is covered";
        SDL_Event e{};
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        e.type = SDL_MOUSEBUTTONDOWN;
        router.handle(e);
        e.type = SDL_MOUSEBUTTONUP;
        router.handle(e);
    }
    void type(const std::string& text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        text.copy(e.text.text, sizeof(e.text.text) - 1);
        router.handle(e);
    }
    void press(SDL_Keycode key, Uint32 type = SDL_KEYDOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        router.handle(e);
    }
    void escape() {
        press(SDLK_ESCAPE, SDL_KEYDOWN);
        press(SDLK_ESCAPE, SDL_KEYUP);
    }

    // --- drawing ---
    const Image& draw() {
        if (!renderer) renderer.emplace(1280, 720, pictures, FontLocator::fromEnvironment());
        EXPECT_TRUE(renderer->ok()) << renderer->error();
        renderer->render(tree);
        frame = renderer->image();
        return frame;
    }
    // Pixels of the last frame inside the node's box within tolerance of colour.
    int pixelsNear(const Node& node, Color colour, int tolerance = 60) const {
        const Rect r = node.worldBounds();
        const Vec2 a = renderer->fit().toWindow({r.x, r.y});
        const Vec2 b = renderer->fit().toWindow({r.x + r.width, r.y + r.height});
        const int x0 = std::clamp(static_cast<int>(std::min(a.x, b.x)), 0, frame.width);
        const int x1 = std::clamp(static_cast<int>(std::max(a.x, b.x)), 0, frame.width);
        const int y0 = std::clamp(static_cast<int>(std::min(a.y, b.y)), 0, frame.height);
        const int y1 = std::clamp(static_cast<int>(std::max(a.y, b.y)), 0, frame.height);
        const int want[3] = {static_cast<int>(colour.r * 255), static_cast<int>(colour.g * 255),
                             static_cast<int>(colour.b * 255)};
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                                       static_cast<std::size_t>(x)) *
                                      4;
                bool near = true;
                for (int c = 0; c < 3; ++c) near = near && std::abs(frame.rgba[i + c] - want[c]) <= tolerance;
                n += near ? 1 : 0;
            }
        return n;
    }
    // Pixels drawn in a text node's own colour: its letters.
    int ink(const Node& textNode) const {
        EXPECT_NE(textNode.text(), nullptr) << textNode.name();
        return textNode.text() != nullptr ? pixelsNear(textNode, textNode.text()->color) : 0;
    }

    // --- the scenes ---
    MenuScreen& menu() {
        EXPECT_NE(scenes->menu(), nullptr);
        return *scenes->menu();
    }
    LumoUiFramework::IntroScreenUIController& controller() { return menu().controller(); }
    TableScreen& table() {
        EXPECT_NE(scenes->table(), nullptr);
        return *scenes->table();
    }
    UIScreens screen() { return client->Game.uiScreen(); }
    // Dialog titles are shown in capitals.
    static std::string capitals(std::string text) {
        for (char& ch : text)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        return text;
    }
    static std::string textOf(const Node* node) {
        return node != nullptr && node->text() != nullptr ? node->text()->text : std::string();
    }
    int balance() { return client->PlayerProfile.totalCoins(); }
    int storedCoins() { return client.store.getInt("coins", -1); }
    Scheduled scheduled() {
        Scheduler& s = client->scheduler;
        return {s.pendingCalls(), s.routines().count(), s.tweens().count()};
    }

    // The boot page's wait, up to the menu scene.
    void passBoot() {
        ASSERT_EQ(scenes->current(), WindowScene::Boot);
        ASSERT_TRUE(advanceUntil(clock, 3, [&] { return scenes->current() == WindowScene::Menu; }));
    }
    // The first start's guest sign-up with a typed name (no avatar needed), up to the main menu.
    void signUp(const std::string& name) {
        passBoot();
        clock.advance(controller().splashScreenDisplayDuration + 1.5);
        ASSERT_TRUE(controller().guestNameInputField->activeInHierarchy()) << "a first start signs up";
        type(name);
        press(SDLK_RETURN);
        clock.advance(2.0);
        ASSERT_EQ(screen(), UIScreens::MainMenuScreen);
    }
    // Offline play from the lobby's button, up to the first pick of the first hand.
    void playOffline() {
        Node* offline = menu().lobbyLayout().lobbyPanel->findDescendant("PlayOfflineButton");
        ASSERT_NE(offline, nullptr);
        click(*offline);
        ASSERT_TRUE(advanceUntil(clock, 2, [&] { return scenes->current() == WindowScene::Table; }));
        ASSERT_TRUE(advanceUntil(clock, 30, [&] {
            const TablePhase p = table().table().phase();
            return p == TablePhase::FirstPick || p == TablePhase::Turns;
        }));
        clock.advance(1.5);  // the hand's glide into order, the pot and coin labels' count
    }
    // The local seat scripted, the computer by the table, hand after hand until the match is decided.
    void playMatch(bool knock = true) {
        ScriptedPlayerOptions options;
        options.pointerTaps = true;
        options.knock = knock;
        ScriptedPlayer player(table().table(), options);
        UIGameOverPanel& panel = table().resultPanel();
        GameScene& t = table().table();
        const int matchPoint = client->GameConsts.MATCH_POINT;
        const bool decided = advanceUntil(clock, kMatchLimit, [&] {
            return panel.settled() &&
                   std::max(t.totalPoints(GameScene::YOU), t.totalPoints(GameScene::LEFT)) >= matchPoint;
        });
        ASSERT_TRUE(decided) << "no match decided in " << kMatchLimit << " s of play";
        EXPECT_EQ(player.counts().missedTaps, 0);
        clock.advance(1.0);
    }
    bool localWon() {
        return table().table().totalPoints(GameScene::YOU) >= client->GameConsts.MATCH_POINT;
    }
    // Answers the open quit question with its yes button, clicked, and runs until the menu is back.
    void answerYes(TableScreen& at) {
        LumoUiFramework::Dialog* box = at.dialogBox().messageBox();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->showingDialog);
        ASSERT_NE(box->yesButtonText, nullptr);
        click(*box->yesButtonText->parent());
        ASSERT_TRUE(advanceUntil(clock, 5, [&] { return scenes->current() == WindowScene::Menu; }));
    }
    // Everything of the table is gone: its layers, its controllers and what they had scheduled.
    void expectTableGone(const LifetimeWatch& tableAlive, const LifetimeWatch& hudAlive) {
        EXPECT_EQ(scenes->table(), nullptr);
        EXPECT_FALSE(tableAlive.alive());
        EXPECT_FALSE(hudAlive.alive());
        for (const char* layer : {kTableLayer, kHudLayer, kDialogLayer})
            EXPECT_EQ(tree.layer(layer), nullptr) << layer;
        EXPECT_NE(tree.layer(kMenuLayer), nullptr);
        EXPECT_EQ(quits, 0) << "leaving the table does not end the game";
    }

    // The program's own build settings on a fresh store. The seed deals a first match the computer wins
    // and a second the scripted player wins, so the run sees a lost match (nothing paid) and a won one.
    gr::testing::TestClient client{ClientContext::builtInGameSkins(), kSeed};
    ClientSound sound{*client};
    SceneTree tree;
    VirtualClock clock{client->scheduler};
    InputRouter router{tree, kWindow};
    CountingTableAds ads;
    GameArt art;
    InterfacePictures pictures{art};
    std::optional<SceneSwitcher> scenes;
    std::optional<SceneInput> keys;
    std::optional<SoftwareRenderer> renderer;
    Image frame;
    int quits = 0;
    std::vector<std::pair<int, int>> coinChanges;

private:
    Subscription coinChanges_, back_;
};

TEST_F(FullRun, FromTheFirstStartThroughTwoMatchesAndBackToTheMenu) {
    // Launch: the boot page with the game's title drawn, then the menu's splash with it again.
    const int startCoins = balance();
    ASSERT_EQ(startCoins, kFirstLaunchCoins);
    EXPECT_EQ(storedCoins(), startCoins);
    ASSERT_NE(scenes->boot(), nullptr);
    draw();
    EXPECT_GT(ink(scenes->boot()->title()), 300);
    passBoot();
    EXPECT_EQ(tree.layer(kBootLayer), nullptr);
    clock.advance(0.5);
    ASSERT_EQ(screen(), UIScreens::SplashScreen);
    draw();
    const Node* title = controller().GetScreen(UIScreens::SplashScreen)->node().find("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_GT(ink(*title), 300);

    // The first start asks for a guest: an avatar chosen, a name typed (with a slip mended).
    clock.advance(controller().splashScreenDisplayDuration + 1.5);
    ASSERT_TRUE(controller().guestNameInputField->activeInHierarchy()) << "a first start signs up";
    ASSERT_GE(controller().guestAvatars.size(), 3u);
    // The first avatar wholly inside the list's clipped view, one the player sees.
    const Rect view = controller().avatarScrollView->parent()->worldBounds();
    const auto inView = std::find_if(
        controller().guestAvatars.begin(), controller().guestAvatars.end(), [&](const auto& a) {
            const Rect r = a.button->worldBounds();
            return r.x >= view.x && r.x + r.width <= view.x + view.width;
        });
    ASSERT_NE(inView, controller().guestAvatars.end());
    const LumoUiFramework::UIGuestAvatar& avatar = *inView;
    ASSERT_NE(avatar.index, client->PlayerPreference.avatarIndex()) << "a choice the store did not hold";
    // Clicked, as the player picks it.
    click(*avatar.button);
    clock.advance(0.5);
    EXPECT_EQ(client->PlayerPreference.avatarIndex(), avatar.index);
    Node& field = *controller().guestNameInputField;
    draw();
    EXPECT_LT(ink(field), 20) << "the empty field draws no letters";
    type("Robin Hx");
    press(SDLK_BACKSPACE);
    type("ood");
    ASSERT_EQ(textOf(&field), "Robin Hood");
    draw();
    EXPECT_GT(ink(field), 150) << "the typed name is drawn in the field";
    press(SDLK_RETURN);
    clock.advance(2.0);

    // The main menu: the header shows the first word of the name, the chosen avatar and the balance.
    ASSERT_EQ(screen(), UIScreens::MainMenuScreen);
    EXPECT_EQ(client->PlayerProfile.playerName(), "Robin Hood");
    EXPECT_EQ(client.store.getString("playerName"), "Robin Hood");
    LumoUiFramework::IntroScreenUIController& c = controller();
    EXPECT_EQ(textOf(c.mainMenuProfileNameLabel), "Robin");
    ASSERT_NE(c.mainMenuProfileImage->picture(), nullptr);
    const auto& avatars = client->currentGameData().guestAvatars;
    EXPECT_EQ(c.mainMenuProfileImage->picture()->picture, avatars.at(static_cast<std::size_t>(avatar.index)));
    EXPECT_EQ(textOf(c.mainMenuCoinsLabel), std::to_string(startCoins));
    clock.advance(10.0);  // past the menu's own timed prompts
    draw();
    EXPECT_GT(ink(*c.mainMenuProfileNameLabel), 100);
    EXPECT_GT(ink(*c.mainMenuCoinsLabel), 100);
    const Scheduled menuAtRest = scheduled();

    // Offline play, clicked: the table deals and the stake is taken once.
    const int stake = 100;
    playOffline();
    ASSERT_EQ(scenes->current(), WindowScene::Table);
    EXPECT_EQ(scenes->menu(), nullptr);
    EXPECT_EQ(tree.layer(kMenuLayer), nullptr);
    TableScreen& first = table();
    EXPECT_EQ(client->GameConsts.PLAY_MODE, PlayMode::Offline);
    EXPECT_EQ(first.table().seat(GameScene::YOU)->mCards.size(), 10u);
    EXPECT_EQ(client->GameConsts.PLAYER_BET_AMOUNT, stake);
    const int pot = first.table().getCollectiveBetAmount();
    EXPECT_EQ(pot, stake * client->GameConsts.NUM_OF_PLAYERS);
    EXPECT_EQ(balance(), startCoins - stake);
    EXPECT_EQ(textOf(first.hud().gamePlayScreenCoinsLabel), std::to_string(startCoins - stake));
    EXPECT_EQ(textOf(first.hud().mBetAmount), std::to_string(pot));
    draw();
    EXPECT_GT(ink(*first.hud().gamePlayScreenCoinsLabel), 50);
    EXPECT_GT(ink(*first.hud().mBetAmount), 50);

    // The first match, played to its end: the result panel marks the winner and offers a new game.
    playMatch();
    const bool wonFirst = localWon();
    const int afterFirst = startCoins - stake + (wonFirst ? pot : 0);
    EXPECT_EQ(balance(), afterFirst);
    EXPECT_EQ(screen(), UIScreens::GameOverScreen);
    UIGameOverPanel& panel = first.resultPanel();
    draw();
    EXPECT_GT(ink(*panel.mNewGameButtonText), 50);
    EXPECT_GT(ink(*first.resultQuitButton().find("Label")), 50);
    std::vector<std::pair<int, int>> expected{{startCoins, startCoins - stake}};
    if (wonFirst) expected.emplace_back(startCoins - stake, afterFirst);
    EXPECT_EQ(coinChanges, expected) << "one stake for the whole match, one payout at its end";

    // A second match from the panel's new-game button: one more stake, one more payout at most.
    click(*panel.mNewGameBtn);
    ASSERT_TRUE(advanceUntil(clock, 30, [&] {
        const TablePhase p = table().table().phase();
        return p == TablePhase::FirstPick || p == TablePhase::Turns;
    }));
    clock.advance(1.5);
    EXPECT_EQ(table().table().totalPoints(GameScene::YOU), 0);
    EXPECT_EQ(balance(), afterFirst - stake);
    EXPECT_EQ(textOf(table().hud().gamePlayScreenCoinsLabel), std::to_string(afterFirst - stake));
    playMatch();
    const bool wonSecond = localWon();
    const int afterSecond = afterFirst - stake + (wonSecond ? pot : 0);
    EXPECT_EQ(balance(), afterSecond);
    expected.emplace_back(afterFirst, afterFirst - stake);
    if (wonSecond) expected.emplace_back(afterFirst - stake, afterSecond);
    EXPECT_EQ(coinChanges, expected);

    // The way back: the result screen's quit button asks first; yes returns to the menu.
    TableScreen& last = table();
    const LifetimeWatch tableAlive = last.table().lifetime().watch();
    const LifetimeWatch hudAlive = last.hud().lifetime().watch();
    const int interstitials = ads.interstitials;
    click(last.resultQuitButton());
    clock.advance(0.6);
    answerYes(last);
    expectTableGone(tableAlive, hudAlive);
    clock.advance(1.0);
    EXPECT_EQ(ads.interstitials, interstitials + 1) << "the interstitial asked for after the quit";

    // The menu again, straight to the main menu (no splash) with the new balance, drawn; the store agrees.
    EXPECT_NE(screen(), UIScreens::SplashScreen);
    clock.advance(1.5);
    ASSERT_EQ(screen(), UIScreens::MainMenuScreen);
    clock.advance(10.0);
    EXPECT_EQ(balance(), afterSecond);
    EXPECT_EQ(storedCoins(), afterSecond);
    EXPECT_EQ(textOf(controller().mainMenuCoinsLabel), std::to_string(afterSecond));
    EXPECT_EQ(textOf(controller().mainMenuProfileNameLabel), "Robin");
    draw();
    EXPECT_GT(ink(*controller().mainMenuCoinsLabel), 100);
    // Nothing of the table still waits or runs: the menu at rest has what it had before the table.
    EXPECT_EQ(scheduled(), menuAtRest);
    EXPECT_EQ(scenes->scenesBuilt(), 4) << "boot, menu, table, menu";
}

// Every way out of the table, each once: it asks first, yes returns to the menu, and the table is gone with
// the stake of the unfinished match forfeited.
TEST_F(FullRun, EveryWayOutOfTheTableAsksAndReturnsToTheMenu) {
    struct Way {
        const char* name;
        bool afterHand;  // on the result screen after a hand, else on the gameplay screen
        std::function<void(TableScreen&)> ask;
        LKeys title;
    };
    const Way ways[] = {
        {"result screen's quit button", true, [this](TableScreen& s) { click(s.resultQuitButton()); },
         LKeys::ALERT},
        {"back key on the result screen", true, [this](TableScreen&) { escape(); }, LKeys::ALERT},
        {"pause screen's quit", false,
         [this](TableScreen& s) {
             click(*s.hudLayout().gameplayScreen->findDescendant("PauseButton"));
             clock.advance(1.0);
             ASSERT_EQ(screen(), UIScreens::PauseScreen);
             click(*s.hudLayout().pauseScreen->findDescendant("QuitButton"));
         },
         LKeys::QUIT},
    };
    signUp("Robin");
    int coins = balance();
    int interstitials = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        playOffline();
        TableScreen& at = table();
        EXPECT_EQ(balance(), coins - 100);
        if (way.afterHand) {
            ScriptedPlayer player(at.table());
            ASSERT_TRUE(advanceUntil(clock, 900, [&] { return at.resultPanel().settled(); }));
            clock.advance(0.6);
            ASSERT_EQ(screen(), UIScreens::GameOverScreen);
        }
        const LifetimeWatch tableAlive = at.table().lifetime().watch();
        const LifetimeWatch hudAlive = at.hud().lifetime().watch();
        way.ask(at);
        clock.advance(0.6);
        LumoUiFramework::Dialog& box = *at.dialogBox().messageBox();
        ASSERT_TRUE(box.showingDialog) << "leaving is asked first";
        EXPECT_EQ(textOf(box.title), capitals(client->Game.GetLocTxt(way.title)));
        answerYes(at);
        expectTableGone(tableAlive, hudAlive);
        clock.advance(controller().splashScreenDisplayDuration + 2.0);
        EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
        EXPECT_EQ(ads.interstitials, ++interstitials);
        // The match was left unfinished: its stake stays taken.
        coins -= 100;
        EXPECT_EQ(balance(), coins);
        EXPECT_EQ(storedCoins(), coins);
        EXPECT_EQ(textOf(controller().mainMenuCoinsLabel), std::to_string(coins));
    }
}

// A lost match that leaves too few coins for another: the result screen drops its new-game button, and its
// quit button is still the way back to the menu.
TEST_F(FullRun, WithTooFewCoinsLeftTheResultScreensQuitStillLeadsToTheMenu) {
    signUp("Robin");
    client->PlayerPreference.setCoins(100);
    playOffline();
    EXPECT_EQ(balance(), 0);
    // The scripted player never knocks, so the computer takes the match.
    playMatch(false);
    ASSERT_FALSE(localWon());
    TableScreen& at = table();
    clock.advance(2.0);  // past the panel's leaving of the room
    UIGameOverPanel& panel = at.resultPanel();
    EXPECT_FALSE(panel.mNewGameBtn->activeInHierarchy());
    EXPECT_TRUE(panel.mNewGameNoticeText->activeInHierarchy());
    EXPECT_EQ(textOf(panel.mNewGameNoticeText), UIGameOverPanel::kNotEnoughCoins);
    ASSERT_EQ(scenes->current(), WindowScene::Table) << "the table waits for the player";
    draw();
    EXPECT_GT(ink(*at.resultQuitButton().find("Label")), 50);

    const LifetimeWatch tableAlive = at.table().lifetime().watch();
    const LifetimeWatch hudAlive = at.hud().lifetime().watch();
    click(at.resultQuitButton());
    clock.advance(0.6);
    answerYes(at);
    expectTableGone(tableAlive, hudAlive);
    clock.advance(controller().splashScreenDisplayDuration + 2.0);
    EXPECT_EQ(screen(), UIScreens::MainMenuScreen);
    EXPECT_EQ(storedCoins(), 0);
    EXPECT_EQ(textOf(controller().mainMenuCoinsLabel), "0");
}

}  // namespace
}  // namespace gr::test
