/*
 * Builds the lobby's node tree: a panel of mode buttons and statistics on the menu screen, then
 * the windows through their page builders. On the way it stores node pointers in the lobby, which
 * can then refresh the labels without searching for them, and gathers the windows in the returned
 * struct. Button handlers hold the lobby, the menu, the preferences and the localization by
 * reference, so these must outlive the nodes.
 */
#include "table/lobby/lobby_layout.h"

#include <string>

#include "table/hud/layout_nodes.h"
#include "table/lobby/history_window.h"
#include "table/lobby/lobby_pages.h"
#include "ui/menu/table_settings.h"
#include "ui/ui_button.h"
#include "ui/ui_localized_text.h"
#include "ui/ui_window.h"

namespace gr {

using lobbypages::kButton;
using lobbypages::kLabel;
namespace Styles = LumoUiFramework::Styles;

namespace {

// Returns the value node, not the row, so the caller can keep it for later updates. Caption and
// value are 280 apart and each 260 wide, which leaves a gap of 20.
Node& statRow(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
              const std::string& name, LKeys caption, float y) {
    Node& row = parent.createChild(name + "Row");
    row.setPosition({0, y});
    layout::localized(env, styles, row, name + "Caption", Styles::SmallText, {-140, 0}, kLabel, caption);
    return layout::text(env, styles, row, name, Styles::BodyText, {140, 0}, kLabel, "0");
}

}  // namespace

LobbyLayout buildLobbyLayout(IntroSceneEx& lobby, Node& menuScreen, Node& windowsParent,
                             LumoUiFramework::UIController& menu, ClientContext& context,
                             LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles) {
    LobbyLayout out;
    const Game& game = context.Game;

    // Mode buttons and the statistics on the main menu.
    Node& panel = menuScreen.createChild("Lobby");
    // The position is half the size on each axis: 1280 / 2 = 640 and 720 / 2 = 360.
    panel.setPosition({640, 360});
    panel.setSize({1280, 720});
    out.lobbyPanel = &panel;
    Node& offline = layout::button(env, styles, panel, "PlayOfflineButton", Styles::GreenButton, {-340, -40},
                                   kButton, [&lobby] { lobby.onPlayOfflineTap(); });
    layout::setLabel(game, offline, LKeys::SINGLE);
    // The offline computer's level, left of the statistics: each tap moves to the next level and keeps it.
    Node& level = layout::button(env, styles, panel, "ComputerLevelButton", Styles::GreyButton, {-410, 195},
                                 {260, 56}, {});
    if (Node* label = level.find("Label")) {
        Localization& loc = env.localization;
        PlayerPreference& prefs = context.PlayerPreference;
        // The words come from a function that reads the stored level on each call, so the label
        // can follow a change of level as well as a change of language.
        followWords(*label, loc, [&loc, &prefs] { return computerLevelText(loc, prefs.computerLevel()); });
        auto* words = label->getComponent<UILocalizedText>();
        // The button is made with an empty action and gets its handler here, because the handler
        // needs the label's text component, which can only be looked up once the button exists.
        // The new level is stored before the label is refreshed; the other way round the label
        // would show the level just left.
        level.getComponent<LumoUiFramework::UIButton>()->onButtonPressAction.push_back([&prefs, words] {
            prefs.setComputerLevel(nextComputerLevel(prefs.computerLevel()));
            if (words) words->OnLanguageChange();
        });
    }
    Node& online = layout::button(env, styles, panel, "PlayOnlineButton", Styles::BlueButton, {0, -40},
                                  kButton, [&lobby] { lobby.onPlayOnlineTap(); });
    layout::setLabel(game, online, LKeys::ONLINE);
    lobby.mOnlineBetText = &layout::text(env, styles, online, "BetText", Styles::SmallText, {0, -70}, kLabel);
    Node& friends = layout::button(env, styles, panel, "PlayWithFriendsButton", Styles::YellowButton,
                                   {340, -40}, kButton, [&lobby] { lobby.onPWFTap(); });
    layout::setLabel(game, friends, LKeys::PLAYWITHFRNDS);
    lobby.mPWFBetText = &layout::text(env, styles, friends, "BetText", Styles::SmallText, {0, -70}, kLabel);

    // The match history, right of the statistics.
    Node& history = layout::button(env, styles, panel, "HistoryButton", Styles::GreyButton, {410, 195}, {260, 56},
                                   [&menu] { menu.ShowWindow(UIWindows::MatchHistoryWindow); });
    if (Node* label = history.find("Label")) {
        Localization& loc = env.localization;
        followWords(*label, loc, [&loc] { return loc.text(kMatchHistoryKey); });
    }

    Node& stats = panel.createChild("Statistics");
    stats.setPosition({0, 180});
    lobby.mGamePlayedText = &statRow(env, styles, stats, "GamesPlayedText", LKeys::GAMESPLAYED, 60);
    lobby.mGameWonText = &statRow(env, styles, stats, "GamesWonText", LKeys::GAMESWON, 20);
    lobby.mWinPercentText = &statRow(env, styles, stats, "WinPercentText", LKeys::WINPERCENT, -20);
    lobby.mLeaderboardRankText =
        &statRow(env, styles, stats, "LeaderboardRankText", LKeys::LEADERBOARDRANK, -60);
    // statRow starts each value at "0", which would read as a rank, so this one shows a dash
    // instead.
    layout::setText(lobby.mLeaderboardRankText, "-");

    lobbypages::buildStakeWindow(lobby, windowsParent, menu, context, env, styles, out);
    lobbypages::buildModeWindow(lobby, windowsParent, menu, context, env, styles, out);
    // This has to follow buildModeWindow, which fills out.modeScreen. Without a mode screen
    // showJoinPage stays an empty function, and calling that would throw, so callers must test it
    // first.
    if (GameModeScreen* mode = out.modeScreen) lobby.showJoinPage = [mode] { mode->init(PvtTableMode::Join); };
    lobbypages::buildFriendsWindow(lobby, windowsParent, menu, context, env, styles, out);
    out.historyWindow = &buildHistoryWindow(windowsParent, menu, context, env, styles);
    return out;
}

}  // namespace gr
