// The lobby's stake window, create-or-join window, statistics labels and the mode window's toggles.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/scene/text_markup.h"
#include "platform/sdl/text_layout.h"
#include "table/hud/layout_nodes.h"
#include "table/lobby/lobby_stakes.h"
#include "tests/table/lobby/lobby_fixture.h"
#include "tests/ui/drawn_text.h"
#include "ui/ui_button.h"

namespace gr::test {
namespace {

using LumoUiFramework::testing::textOf;

// Drives the lobby through its handlers and its built buttons, then checks the stored stakes, the
// game constants, the labels, the open windows and the recorded scene loads. Tests start from the
// main menu that LobbyTest has already shown and set the balance, backend or session before
// acting. Windows and delayed defaults need the clock advanced between the action and the check,
// while the scripted backend has answered by the time the call returns.
TEST_F(LobbyTest, OnlinePlayAsksForTheStakeAndTheChosenStakeOpensTheTable) {
    EXPECT_EQ(textOf(lobby->mOnlineBetText), "100") << "the stored stakes are shown on activation";
    EXPECT_EQ(textOf(lobby->mPWFBetText), "100");
    setCoins(1000);
    lobby->onPlayOnlineTap();
    advance(1.0);
    EXPECT_TRUE(windowOpen(UIWindows::BetSelectionWindow));
    EXPECT_EQ(ctx().GameConsts.PLAY_MODE, PlayMode::Online);
    // Clicks the button in the built layout instead of calling the handler, so the wiring from
    // button to stake is covered too. With 1000 coins a stake of 500 is affordable, and the table
    // opens without a dialog.
    parts.betWindow->find("Bet500")->getComponent<LumoUiFramework::UIButton>()->TriggerClick();
    advance(1.0);
    EXPECT_FALSE(windowOpen(UIWindows::BetSelectionWindow));
    EXPECT_EQ(onlineBetAmount(ctx()), 500);
    EXPECT_EQ(textOf(lobby->mOnlineBetText), "500");
    EXPECT_EQ(ctx().GameConsts.PLAYER_BET_AMOUNT, 500);
    EXPECT_TRUE(scenes.openedTable());
}

// The balance is checked after the stake is stored: 2500 against 1000 coins still becomes the
// online stake, but a dialog appears in place of the scene loads.
TEST_F(LobbyTest, AStakeAboveTheBalanceIsStoredButOffersCoins) {
    setCoins(1000);
    lobby->onChangeBetTap(PlayMode::Online);
    advance(1.0);
    lobby->onChooseBetAmount(2500);
    EXPECT_EQ(onlineBetAmount(ctx()), 2500);
    EXPECT_TRUE(scenes.loads.empty());
    EXPECT_TRUE(box->showingDialog());
}

TEST_F(LobbyTest, NoStakeWindowWhileAnUpdateIsRequiredOrWithoutTheSession) {
    session.newVersion = true;
    lobby->onPlayOnlineTap();
    lobby->onPWFTap();
    advance(1.0);
    EXPECT_FALSE(windowOpen(UIWindows::BetSelectionWindow));
    // Both taps ask the session for themselves, so an answer from the first tap is not reused for
    // the second.
    EXPECT_EQ(session.checks, 2);
}

TEST_F(LobbyTest, FriendsStakeOpensTheCreateOrJoinWindowAndCreateOpensAPrivateTable) {
    setCoins(300);
    lobby->onChangeBetTap(PlayMode::PlayWithFriends);
    advance(1.0);
    // 250 is within the 300 coins, so no coin offer gets in the way. Unlike an online stake, it
    // leads to the create-or-join window and not straight to the table.
    lobby->onChooseBetAmount(250);
    advance(1.5);
    EXPECT_EQ(PWFbetAmount(ctx()), 250);
    EXPECT_EQ(textOf(lobby->mPWFBetText), "250");
    EXPECT_TRUE(windowOpen(UIWindows::PlayWithFrndsWindow));
    // Nothing may load before the player chooses; the two scene loads come from
    // onCreatePrivateRoom below.
    EXPECT_TRUE(scenes.loads.empty());
    lobby->onCreatePrivateRoom();
    EXPECT_TRUE(scenes.openedTable());
    EXPECT_EQ(ctx().GameConsts.PVT_TABLE_MODE, PvtTableMode::Create);
    EXPECT_EQ(ctx().GameConsts.PLAY_MODE, PlayMode::PlayWithFriends);
}

TEST_F(LobbyTest, WinPercentHasTwoDecimals) {
    struct Case {
        int won, played;
        const char* shown;
    };
    // 2 of 3 gives 66.67%, which shows rounding and not truncation. With no games played the
    // result is 0.00% whatever the won count, so 3 won of 0 played never reaches a division by
    // zero.
    for (const Case& c : {Case{1, 3, "33.33%"}, Case{0, 0, "0.00%"}, Case{2, 3, "66.67%"},
                          Case{5, 5, "100.00%"}, Case{3, 0, "0.00%"}})
        EXPECT_EQ(IntroSceneEx::winPercentText(c.won, c.played), c.shown) << c.won << "/" << c.played;
}

TEST_F(LobbyTest, ActivationShowsTheLocalRecordsCounts) {
    // The labels are filled on activation, so the menu is switched off, the record changed and the
    // menu switched on again; 2 won of 8 played then reads 25.00%.
    menu->node().setActive(false);
    ctx().PlayerProfile.setGamesPlayed(8);
    ctx().PlayerProfile.setGamesWon(2);
    menu->node().setActive(true);
    EXPECT_EQ(textOf(lobby->mGamePlayedText), "8");
    EXPECT_EQ(textOf(lobby->mWinPercentText), "25.00%");
}

TEST_F(LobbyTest, StatisticsLabelsComeFromTheRecordAndTheRankFromTheLeaderboard) {
    ctx().PlayerProfile.setGamesPlayed(3);
    ctx().PlayerProfile.setGamesWon(1);
    // An empty list means the player has no leaderboard entry, and the rank label must keep its
    // dash.
    backend.positions = {};
    lobby->updatePlayerStats();
    EXPECT_EQ(textOf(lobby->mGamePlayedText), "3");
    EXPECT_EQ(textOf(lobby->mGameWonText), "1");
    EXPECT_EQ(textOf(lobby->mWinPercentText), "33.33%");
    EXPECT_EQ(textOf(lobby->mLeaderboardRankText), "-");  // no entry: the label stays
    backend.positions = {41};
    lobby->updatePlayerStats();
    // Positions count from zero and the label from one, so 41 is shown as #42.
    EXPECT_EQ(textOf(lobby->mLeaderboardRankText), "#42");
    ASSERT_FALSE(backend.boards.empty());
    EXPECT_EQ(backend.boards.back(), (std::pair<std::string, int>{"HighScoreLeaderboard", 1}));
}

// A readable value replaces the local won count. Text that is not a number gives 0 and leaves the
// backend alone, while a failed read gives 0 and also writes "0" back.
TEST_F(LobbyTest, TheWonCountIsReadOnSetUpAndResetWhenTheReadFails) {
    ctx().PlayerProfile.setGamesPlayed(4);
    struct Case {
        std::optional<std::string> value;
        int won;
        bool rewritten;
    };
    for (const Case& c : {Case{"3", 3, false}, Case{"x7", 0, false}, Case{std::nullopt, 0, true}}) {
        // 9 matches none of the expected counts, so each case proves that the local count was
        // really replaced.
        ctx().PlayerProfile.setGamesWon(9);
        backend.writes.clear();
        backend.userValue = c.value;
        // The event carries false here, and the won count is read all the same.
        backend.setupComplete.raise(false);
        EXPECT_EQ(ctx().PlayerProfile.gamesWon(), c.won) << c.value.value_or("(failed)");
        EXPECT_EQ(backend.reads.back(), "gamesWon");
        EXPECT_EQ(backend.writes.size(), c.rewritten ? 1u : 0u);
        if (c.rewritten) {
            EXPECT_EQ(backend.writes[0], (std::pair<std::string, std::string>{"gamesWon", "0"}));
        }
        EXPECT_EQ(textOf(lobby->mGameWonText), std::to_string(c.won));
    }
}

TEST_F(LobbyTest, TheModeWindowFollowsThePrivateTableModeAndSetsItsDefaultsLater) {
    GameModeScreen& mode = *parts.modeScreen;
    struct Case {
        PvtTableMode pvt;
        LKeys label;
        bool normal;
    };
    for (const Case& c :
         {Case{PvtTableMode::None, LKeys::PLAY, true}, Case{PvtTableMode::Create, LKeys::CREATEROOM, true},
          Case{PvtTableMode::Join, LKeys::JOINROOM, false}}) {
        // Starts each pass away from the default, so the 3 checked below must come from init
        // itself.
        ctx().GameConsts.NUM_OF_PLAYERS = 2;
        mode.init(c.pvt);
        EXPECT_EQ(textOf(mode.mButtonText), loc(c.label));
        EXPECT_EQ(mode.mNormalPanel->isActive(), c.normal);
        EXPECT_EQ(mode.mJoinRoomUI->isActive(), !c.normal);
        EXPECT_EQ(ctx().GameConsts.NUM_OF_PLAYERS, 3);
    }
    // Taps before the delayed defaults have run, as the clock has not moved since init. The choice
    // of 2 players holds only until they arrive.
    parts.modeWindow->find("NormalPanel/Players2")->getComponent<LobbyToggle>()->tap();
    EXPECT_EQ(ctx().GameConsts.NUM_OF_PLAYERS, 2);
    advance(0.05);
    // The defaults are still pending after 0.05 s and applied by 0.15 s. They switch the default
    // toggles on, which puts the player count back from 2 to 3 and the stake at 100.
    EXPECT_FALSE(mode.mDefaultPlayers->isOn());
    advance(0.1);
    EXPECT_TRUE(mode.mDefaultPlayers->isOn());
    EXPECT_TRUE(mode.mDefaultKnock->isOn());
    EXPECT_TRUE(mode.mDefaultBet->isOn());
    EXPECT_FALSE(parts.modeWindow->find("NormalPanel/Players2")->getComponent<LobbyToggle>()->isOn());
    EXPECT_EQ(ctx().GameConsts.NUM_OF_PLAYERS, 3);
    EXPECT_EQ(ctx().GameConsts.PLAYER_BET_AMOUNT, 100);
    // Once the defaults have run, a tap lasts: the stake becomes 250 and the default stake's
    // toggle goes off.
    parts.modeWindow->find("NormalPanel/Bet250")->getComponent<LobbyToggle>()->tap();
    EXPECT_EQ(ctx().GameConsts.PLAYER_BET_AMOUNT, 250);
    EXPECT_FALSE(mode.mDefaultBet->isOn());
}

TEST_F(LobbyTest, AToggleWithoutANumberChangesNothing) {
    GameModeScreen& mode = *parts.modeScreen;
    Node& odd = pageLayer.createChild("Odd");
    odd.setTag("three");
    auto& toggle = odd.addComponent<LobbyToggle>();
    // The toggle is on, so its tag "three", which is not a number, is what leaves the count at 2.
    toggle.setIsOn(true);
    ctx().GameConsts.NUM_OF_PLAYERS = 2;
    mode.onNumberOfPlayersChanged(toggle);
    EXPECT_EQ(ctx().GameConsts.NUM_OF_PLAYERS, 2);
}

TEST_F(LobbyTest, CreateAndJoinActionsOnlyActInTheirMode) {
    GameModeScreen& mode = *parts.modeScreen;
    ctx().GameConsts.PLAY_MODE = PlayMode::Offline;
    ctx().GameConsts.PVT_TABLE_MODE = PvtTableMode::None;
    mode.init(PvtTableMode::Create);
    mode.onJoinPvtRoom();
    // Also shows that init(Create) does not itself write PVT_TABLE_MODE: it is still None after
    // init and after the join action, which does nothing in a window set up for creating.
    EXPECT_EQ(ctx().GameConsts.PVT_TABLE_MODE, PvtTableMode::None);
    mode.onCreatePvtRoom();
    EXPECT_EQ(ctx().GameConsts.PVT_TABLE_MODE, PvtTableMode::Create);
    EXPECT_EQ(ctx().GameConsts.PLAY_MODE, PlayMode::PlayWithFriends);
}

TEST_F(LobbyTest, PlayButtonsFollowALanguageChange) {
    const std::pair<const char*, LKeys> buttons[] = {{"PlayOfflineButton", LKeys::SINGLE},
                                                     {"PlayOnlineButton", LKeys::ONLINE},
                                                     {"PlayWithFriendsButton", LKeys::PLAYWITHFRNDS}};
    std::vector<std::string> english;
    // The English words are taken before the switch, because loc answers in whichever language is
    // current.
    for (const auto& [name, key] : buttons) english.push_back(loc(key));
    // The language is switched on the menu's settings page while the lobby's buttons stay built.
    ASSERT_EQ(ctx().localization.setLanguage("fr"), std::nullopt);
    advance(0.1);
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        const Node* button = parts.lobbyPanel->findDescendant(buttons[i].first);
        ASSERT_NE(button, nullptr) << buttons[i].first;
        const std::string shown = layout::textOf(button->find("Label"));
        EXPECT_EQ(shown, loc(buttons[i].second)) << buttons[i].first;
        // Guards the comparison above, which would also pass if both the label and the lookup had
        // stayed in English.
        EXPECT_NE(shown, english[i]) << buttons[i].first << " still in English";
    }
}

// The create-or-join window's sentence is drawn whole, in every language, inside its box: cut to one
// line it lost the half that says how to join.
TEST_F(LobbyTest, TheFriendsWindowsMessageIsDrawnWholeInsideItsBox) {
    menu->ShowWindow(UIWindows::PlayWithFrndsWindow);
    advance(1.0);
    const Node* message = parts.friendsWindow->findDescendant("Message");
    ASSERT_NE(message, nullptr);
    for (std::string_view lang : {"en", "fr", "de", "es", "it", "pt"}) {
        SCOPED_TRACE(lang);
        // setLanguage returns nullopt on success, so a language that fails to load stops the test
        // here and is not measured with the previous words.
        ASSERT_EQ(env.localization.setLanguage(lang), std::nullopt);
        advance(0.1);
        const TextContent& words = *message->text();
        ASSERT_FALSE(words.text.empty());
        gr::testing::FixedWidthMeasurer measurer;
        // Lays the message out again with its own style, overflow rule and box width, so the lines
        // can be counted and their text read.
        LayoutRequest request;
        request.markup = words.text;
        request.base = baseStyle(words);
        request.overflow = words.overflow;
        request.boxWidth = static_cast<int>(message->size().x);
        request.breakWidth = static_cast<int>(message->size().x);
        const TextLayout drawn = layoutText(request, measurer);
        std::string shown;
        for (const LaidOutLine& line : drawn.lines)
            for (const LaidOutRun& run : line.runs) shown += run.text;
        // Dots in the laid-out text are taken as the sign of a shortened sentence.
        EXPECT_EQ(shown.find("..."), std::string::npos) << "cut: " << shown;
        const int lineHeight = measurer.metrics(request.base).lineSkip;
        // The line count times the line skip must fit the box height; checking the text alone
        // would miss a whole sentence that runs out below the box.
        EXPECT_LE(static_cast<int>(drawn.lines.size()) * lineHeight, static_cast<int>(message->size().y))
            << drawn.lines.size() << " lines";
    }
}

}  // namespace
}  // namespace gr::test
