#include "table/lobby/lobby_layout.h"

#include <string>

#include "table/hud/layout_nodes.h"
#include "ui/ui_window.h"

namespace gr {

namespace Styles = LumoUiFramework::Styles;

namespace {

constexpr Vec2 kButton{300, 84};
constexpr Vec2 kLabel{260, 48};

Node& statRow(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
              const std::string& name, LKeys caption, float y) {
    Node& row = parent.createChild(name + "Row");
    row.setPosition({0, y});
    layout::localized(env, styles, row, name + "Caption", Styles::SmallText, {-140, 0}, kLabel, caption);
    return layout::text(env, styles, row, name, Styles::BodyText, {140, 0}, kLabel, "0");
}

LobbyToggle& toggle(Node& parent, ToggleGroup& group, const std::string& name, const std::string& tag,
                    Vec2 position, LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles,
                    const std::string& caption) {
    Node& n = parent.createChild(name);
    n.setPosition(position);
    n.setSize({150, 64});
    n.setTag(tag);
    n.setContent(PictureContent{"ui/button_grey", {}, Color::white()});
    n.setRaycastTarget(true);
    layout::picture(n, "Checkmark", "ui/button_green", {0, 0}, {150, 64});
    layout::text(env, styles, n, "Caption", Styles::ButtonText, {0, 0}, {130, 48}, caption);
    auto& t = n.addComponent<LobbyToggle>(&group);
    n.pointer.onUp = [&t](const PointerEvent&) { t.tap(); };
    return t;
}

}  // namespace

LobbyLayout buildLobbyLayout(IntroSceneEx& lobby, Node& menuScreen, Node& windowsParent,
                             LumoUiFramework::UIController& menu, ClientContext& context,
                             LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles) {
    LobbyLayout out;
    const Game& game = context.Game;

    // Mode buttons and the statistics on the main menu.
    Node& panel = menuScreen.createChild("Lobby");
    panel.setPosition({640, 360});
    panel.setSize({1280, 720});
    out.lobbyPanel = &panel;
    Node& offline = layout::button(env, styles, panel, "PlayOfflineButton", Styles::GreenButton, {-340, -40},
                                   kButton, [&lobby] { lobby.onPlayOfflineTap(); });
    layout::setLabel(offline, game.GetLocTxt(LKeys::SINGLE));
    Node& online = layout::button(env, styles, panel, "PlayOnlineButton", Styles::BlueButton, {0, -40},
                                  kButton, [&lobby] { lobby.onPlayOnlineTap(); });
    layout::setLabel(online, game.GetLocTxt(LKeys::ONLINE));
    lobby.mOnlineBetText = &layout::text(env, styles, online, "BetText", Styles::SmallText, {0, -70}, kLabel);
    Node& friends = layout::button(env, styles, panel, "PlayWithFriendsButton", Styles::YellowButton,
                                   {340, -40}, kButton, [&lobby] { lobby.onPWFTap(); });
    layout::setLabel(friends, game.GetLocTxt(LKeys::PLAYWITHFRNDS));
    lobby.mPWFBetText = &layout::text(env, styles, friends, "BetText", Styles::SmallText, {0, -70}, kLabel);

    Node& stats = panel.createChild("Statistics");
    stats.setPosition({0, 180});
    lobby.mGamePlayedText = &statRow(env, styles, stats, "GamesPlayedText", LKeys::GAMESPLAYED, 60);
    lobby.mGameWonText = &statRow(env, styles, stats, "GamesWonText", LKeys::GAMESWON, 20);
    lobby.mWinPercentText = &statRow(env, styles, stats, "WinPercentText", LKeys::WINPERCENT, -20);
    lobby.mLeaderboardRankText =
        &statRow(env, styles, stats, "LeaderboardRankText", LKeys::LEADERBOARDRANK, -60);
    layout::setText(lobby.mLeaderboardRankText, "-");

    // The stake window.
    auto& bet = menu.createWindow(windowsParent, UIWindows::BetSelectionWindow, {900, 520});
    out.betWindow = &bet.node();
    bet.node().setContent(PictureContent{"ui/panel", {}, Color::white()});
    layout::localized(env, styles, bet.node(), "Title", Styles::TitleText, {0, 200}, {800, 64},
                      LKeys::CHOOSEBET);
    for (size_t i = 0; i < kStakeChoices.size(); ++i) {
        const int amount = kStakeChoices[i];
        const Vec2 at{-280.0f + 280.0f * static_cast<float>(i % 3),
                      60.0f - 130.0f * static_cast<float>(i / 3)};
        Node& b =
            layout::button(env, styles, bet.node(), "Bet" + std::to_string(amount), Styles::YellowButton, at,
                           {240, 84}, [&lobby, amount] { lobby.onChooseBetAmount(amount); });
        layout::setLabel(b, std::to_string(amount));
    }
    layout::button(env, styles, bet.node(), "CloseButton", Styles::CloseButton, {420, 230}, {64, 64},
                   [&menu] { menu.HideWindow(UIWindows::BetSelectionWindow); });

    // The mode window: seat, knock and stake toggles, or the room-code entry.
    auto& modeWindow = menu.createWindow(windowsParent, UIWindows::GameModeSelWindow, {900, 560});
    out.modeWindow = &modeWindow.node();
    modeWindow.node().setContent(PictureContent{"ui/panel", {}, Color::white()});
    auto& mode = modeWindow.node().addComponent<GameModeScreen>(context, env);
    out.modeScreen = &mode;
    Node& normal = modeWindow.node().createChild("NormalPanel");
    mode.mNormalPanel = &normal;
    layout::localized(env, styles, normal, "PlayersCaption", Styles::SmallText, {-300, 140}, kLabel,
                      LKeys::PLAYERS);
    for (int seats : {2, 3}) {
        auto& t = toggle(normal, mode.mDefaultPlayersGrp, "Players" + std::to_string(seats),
                         std::to_string(seats), {-100.0f + 170.0f * static_cast<float>(seats - 2), 140}, env,
                         styles, std::to_string(seats));
        t.onValueChanged.subscribe(mode.lifetime(), [&mode, &t](bool) { mode.onNumberOfPlayersChanged(t); });
        if (seats == GameModeScreen::kDefaultSeats) mode.mDefaultPlayers = &t;
    }
    layout::localized(env, styles, normal, "KnockCaption", Styles::SmallText, {-300, 40}, kLabel,
                      LKeys::GAMETYPES);
    mode.mDefaultKnock = &toggle(normal, mode.mDefaultKnockGrp, "Knock", "1", {-100, 40}, env, styles,
                                 game.GetLocTxt(LKeys::KNOCK));
    toggle(normal, mode.mDefaultKnockGrp, "NoKnock", "0", {70, 40}, env, styles,
           game.GetLocTxt(LKeys::NOKNOCK));
    layout::localized(env, styles, normal, "BetCaption", Styles::SmallText, {-300, -60}, kLabel, LKeys::BET);
    for (size_t i = 0; i < 3; ++i) {
        const int amount = kStakeChoices[i];
        auto& t =
            toggle(normal, mode.mDefaultBetGrp, "Bet" + std::to_string(amount), std::to_string(amount),
                   {-100.0f + 170.0f * static_cast<float>(i), -60}, env, styles, std::to_string(amount));
        t.onValueChanged.subscribe(mode.lifetime(), [&mode, &t](bool) { mode.onBidChanged(t); });
        if (amount == GameModeScreen::kDefaultBet) mode.mDefaultBet = &t;
    }

    Node& join = modeWindow.node().createChild("JoinRoomUI");
    mode.mJoinRoomUI = &join;
    layout::localized(env, styles, join, "EnterCode", Styles::BodyText, {0, 190}, {800, 56},
                      LKeys::ENTERCODEMSG);
    Node& fieldNode = layout::picture(join, "RoomCodeField", "ui/panel", {0, 120}, {320, 72});
    layout::text(env, styles, fieldNode, "Text", Styles::TitleText, {0, 0}, {300, 60});
    layout::localized(env, styles, fieldNode, "Placeholder", Styles::SmallText, {0, 0}, {300, 60},
                      LKeys::ENTERCODEHINT);
    auto& field = fieldNode.addComponent<RoomCodeField>();
    lobby.mRoomcodeField = &field;
    for (int digit = 0; digit <= 10; ++digit) {
        const bool back = digit == 10;
        const Vec2 at{-300.0f + 120.0f * static_cast<float>(digit % 6),
                      20.0f - 100.0f * static_cast<float>(digit / 6)};
        Node& key = layout::button(env, styles, join, back ? "KeyBack" : "Key" + std::to_string(digit),
                                   Styles::GreyButton, at, {100, 80}, [&field, digit, back] {
                                       if (back)
                                           field.backspace();
                                       else
                                           field.type(static_cast<char>('0' + digit));
                                   });
        layout::setLabel(key, back ? "<" : std::to_string(digit));
    }

    Node& area = modeWindow.node().createChild("ButtonArea");
    area.setPosition({0, -220});
    mode.mButtonArea = &area;
    Node& action = layout::button(env, styles, area, "ActionButton", Styles::GreenButton, {0, 0}, kButton,
                                  [&lobby, &mode, &context] {
                                      switch (mode.mPVTmode) {
                                          case PvtTableMode::Join:
                                              mode.onJoinPvtRoom();
                                              if (lobby.mRoomcodeField)
                                                  lobby.LoadGameSceneEx(*lobby.mRoomcodeField);
                                              break;
                                          case PvtTableMode::Create:
                                              mode.onCreatePvtRoom();
                                              lobby.onCreatePrivateRoom();
                                              break;
                                          case PvtTableMode::None:
                                              lobby.loadGameSceneEx(context.GameConsts.PLAY_MODE);
                                              break;
                                      }
                                  });
    mode.mButtonText = action.find("Label");
    layout::button(env, styles, modeWindow.node(), "CloseButton", Styles::CloseButton, {420, 250}, {64, 64},
                   [&menu] { menu.HideWindow(UIWindows::GameModeSelWindow); });

    // Create or join a private table.
    auto& friendsWindow = menu.createWindow(windowsParent, UIWindows::PlayWithFrndsWindow, {760, 420});
    out.friendsWindow = &friendsWindow.node();
    friendsWindow.node().setContent(PictureContent{"ui/panel", {}, Color::white()});
    layout::localized(env, styles, friendsWindow.node(), "Message", Styles::BodyText, {0, 110}, {680, 120},
                      LKeys::PVTROOMMSG);
    Node& create = layout::button(env, styles, friendsWindow.node(), "CreateRoomButton", Styles::GreenButton,
                                  {-170, -100}, kButton, [&lobby] { lobby.onCreatePrivateRoom(); });
    layout::setLabel(create, game.GetLocTxt(LKeys::CREATEROOM));
    Node& joinButton = layout::button(env, styles, friendsWindow.node(), "JoinRoomButton", Styles::BlueButton,
                                      {170, -100}, kButton, [&lobby, &mode] {
                                          mode.init(PvtTableMode::Join);
                                          lobby.onJoinPrivateRoom();
                                      });
    layout::setLabel(joinButton, game.GetLocTxt(LKeys::JOINROOM));
    layout::button(env, styles, friendsWindow.node(), "CloseButton", Styles::CloseButton, {340, 170},
                   {64, 64}, [&menu] { menu.HideWindow(UIWindows::PlayWithFrndsWindow); });
    return out;
}

}  // namespace gr
