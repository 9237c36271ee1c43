// The mode window: seat, knock and stake toggles, or the room-code field with its keypad.
#include <string>

#include "platform/scene/node.h"
#include "table/hud/layout_nodes.h"
#include "table/lobby/lobby_pages.h"
#include "ui/ui_window.h"

namespace gr::lobbypages {

// Builds the box, its check mark and its caption, then adds the toggle component. The child must
// be named "Checkmark", since the component finds it by that name to show its state. The group
// keeps a pointer to the new toggle, and the tag must be a whole number for tagValue to read it
// back.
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
    // Calls tap rather than setIsOn(!isOn()), so a second press on the chosen toggle does not
    // leave the group without a choice.
    n.pointer.onUp = [&t](const PointerEvent&) { t.tap(); };
    return t;
}

void buildModeWindow(IntroSceneEx& lobby, Node& windowsParent, LumoUiFramework::UIController& menu,
                     ClientContext& context, LumoUiFramework::UIEnvironment& env,
                     const LumoUiFramework::UIData& styles, LobbyLayout& out) {
    const Game& game = context.Game;

    auto& modeWindow = menu.createWindow(windowsParent, UIWindows::GameModeSelWindow, {900, 560});
    out.modeWindow = &modeWindow.node();
    modeWindow.node().setContent(PictureContent{"ui/panel", {}, Color::white()});
    // The screen component comes before the panels because the toggle groups and the pointers
    // filled in below are its members.
    auto& mode = modeWindow.node().addComponent<GameModeScreen>(context, env);
    out.modeScreen = &mode;
    Node& normal = modeWindow.node().createChild("NormalPanel");
    mode.mNormalPanel = &normal;
    layout::localized(env, styles, normal, "PlayersCaption", Styles::SmallText, {-300, 140}, kLabel,
                      LKeys::PLAYERS);
    // With a step of 170 the toggle for 2 seats sits at x = -100 and the one for 3 at x = 70; at
    // 150 wide they are 20 apart.
    for (int seats : {2, 3}) {
        auto& t = toggle(normal, mode.mDefaultPlayersGrp, "Players" + std::to_string(seats),
                         std::to_string(seats), {-100.0f + 170.0f * static_cast<float>(seats - 2), 140}, env,
                         styles, std::to_string(seats));
        // The bool is dropped and the toggle itself is passed on. Moving from 2 to 3 seats
        // therefore calls the handler twice, first with the toggle that went off and then with the
        // one that came on. The subscription is tied to the screen's lifetime because the lambda
        // refers to the screen.
        t.onValueChanged.subscribe(mode.lifetime(), [&mode, &t](bool) { mode.onNumberOfPlayersChanged(t); });
        if (seats == GameModeScreen::kDefaultSeats) mode.mDefaultPlayers = &t;
    }
    layout::localized(env, styles, normal, "KnockCaption", Styles::SmallText, {-300, 40}, kLabel,
                      LKeys::GAMETYPES);
    // The tags carry the choice as a number, 1 for knock and 0 for no knock.
    mode.mDefaultKnock = &toggle(normal, mode.mDefaultKnockGrp, "Knock", "1", {-100, 40}, env, styles,
                                 game.GetLocTxt(LKeys::KNOCK));
    toggle(normal, mode.mDefaultKnockGrp, "NoKnock", "0", {70, 40}, env, styles,
           game.GetLocTxt(LKeys::NOKNOCK));
    layout::localized(env, styles, normal, "BetCaption", Styles::SmallText, {-300, -60}, kLabel, LKeys::BET);
    // Only the first three stakes of kStakeChoices fit in this row: 100, 250 and 500, at x = -100,
    // 70 and 240. A change to the start of that array changes these toggles too, and the default
    // is set only if kDefaultBet is among them.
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
    // The lobby keeps a plain pointer to the field, so the field's node must live as long as the
    // lobby uses it.
    lobby.mRoomcodeField = &field;
    // Eleven keys in rows of six: 0 to 5 above, then 6 to 9 and the back key as number 10. Key 7
    // is in column 7 % 6 = 1 and row 7 / 6 = 1, so it sits at x = -300 + 120 = -180 and y = 20 -
    // 100 = -80. The row relies on integer division.
    for (int digit = 0; digit <= 10; ++digit) {
        const bool back = digit == 10;
        const Vec2 at{-300.0f + 120.0f * static_cast<float>(digit % 6),
                      20.0f - 100.0f * static_cast<float>(digit / 6)};
        Node& key = layout::button(env, styles, join, back ? "KeyBack" : "Key" + std::to_string(digit),
                                   Styles::GreyButton, at, {100, 80}, [&field, digit, back] {
                                       // Both calls do nothing while the field is not
                                       // interactable, so a code locked in by an invitation cannot
                                       // be altered from the keypad.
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
    // One button serves all the uses of the window: the mode is read when it is pressed, not when
    // it is built. For a private table the screen's own handler runs first and the lobby's
    // follows.
    Node& action = layout::button(env, styles, area, "ActionButton", Styles::GreenButton, {0, 0}, kButton,
                                  [&lobby, &mode, &context] {
                                      switch (mode.mPVTmode) {
                                          case PvtTableMode::Join:
                                              mode.onJoinPvtRoom();
                                              // LoadGameSceneEx with a capital L joins by room
                                              // code, while loadGameSceneEx below opens a table by
                                              // play mode; the two names differ only in that
                                              // letter.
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
    // The label is kept apart from the button so that the screen can change its words; the pointer
    // is null if the button has no child of that name.
    mode.mButtonText = action.find("Label");
    layout::button(env, styles, modeWindow.node(), "CloseButton", Styles::CloseButton, {420, 250}, {64, 64},
                   [&menu] { menu.HideWindow(UIWindows::GameModeSelWindow); });
}

}  // namespace gr::lobbypages
