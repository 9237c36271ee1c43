// The create-or-join window of play with friends.
#include <string>

#include "platform/scene/node.h"
#include "table/hud/layout_nodes.h"
#include "table/lobby/lobby_pages.h"
#include "ui/ui_window.h"

namespace gr::lobbypages {

void buildFriendsWindow(IntroSceneEx& lobby, Node& windowsParent, LumoUiFramework::UIController& menu,
                        ClientContext& context, LumoUiFramework::UIEnvironment& env,
                        const LumoUiFramework::UIData& styles, LobbyLayout& out) {
    const Game& game = context.Game;

    auto& friendsWindow = menu.createWindow(windowsParent, UIWindows::PlayWithFrndsWindow, {760, 420});
    out.friendsWindow = &friendsWindow.node();
    friendsWindow.node().setContent(PictureContent{"ui/panel", {}, Color::white()});
    Node& message = layout::localized(env, styles, friendsWindow.node(), "Message", Styles::BodyText, {0, 110},
                                      {680, 120}, LKeys::PVTROOMMSG);
    // A sentence, not a label: it breaks into lines rather than losing its end.
    if (TextContent* words = message.text()) words->overflow = TextOverflow::Wrap;
    Node& create = layout::button(env, styles, friendsWindow.node(), "CreateRoomButton", Styles::GreenButton,
                                  {-170, -100}, kButton, [&lobby] { lobby.onCreatePrivateRoom(); });
    layout::setLabel(game, create, LKeys::CREATEROOM);
    // The mode window is built first; its screen is taken now, since out is the builder's own value and
    // gone by the time of a tap.
    GameModeScreen* modeScreen = out.modeScreen;
    Node& joinButton = layout::button(env, styles, friendsWindow.node(), "JoinRoomButton", Styles::BlueButton,
                                      {170, -100}, kButton, [&lobby, modeScreen] {
                                          if (modeScreen != nullptr) modeScreen->init(PvtTableMode::Join);
                                          lobby.onJoinPrivateRoom();
                                      });
    layout::setLabel(game, joinButton, LKeys::JOINROOM);
    layout::button(env, styles, friendsWindow.node(), "CloseButton", Styles::CloseButton, {340, 170},
                   {64, 64}, [&menu] { menu.HideWindow(UIWindows::PlayWithFrndsWindow); });
}

}  // namespace gr::lobbypages
