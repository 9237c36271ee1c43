#include "table/hud/hud_layout.h"

#include <string>

#include "platform/scene/node.h"
#include "table/hud/hud_pages.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr {

using namespace hudpages;

HudLayout buildHudLayout(GameSceneUIController& hud, ClientContext& context,
                         LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles) {
    using namespace hudpages;
    HudLayout out;
    Node& root = hud.node();
    Node& gameplay = hud.createScreen(root, UIScreens::GameplayScreen).node();
    out.gameplayScreen = &gameplay;
    buildGameplay(hud, out, gameplay, context, env, styles);
    Node& pause = hud.createScreen(root, UIScreens::PauseScreen).node();
    out.pauseScreen = &pause;
    buildPause(hud, pause, context, env, styles);
    out.resultRoot = &hud.createScreen(root, UIScreens::GameOverScreen).node().createChild("ResultPanelRoot");
    out.inviteRoot = &hud.createScreen(root, UIScreens::InvitePanel).node().createChild("InviteRoot");
    hud.mInvitePanel = out.inviteRoot;

    Node& rules = window(hud, root, UIWindows::GameRulesWindow, {760, 480}, LKeys::GAMERULES, env, styles);
    buildRules(out, rules, context, env, styles);
    Node& how = window(hud, root, UIWindows::HowToPlayWindow, {760, 480}, LKeys::HOWTOPLAY, env, styles);
    buildHowToPlay(out, how, context);
    Node& chat = window(hud, root, UIWindows::ChatWindow, {760, 560}, LKeys::ENTERCHATTEXT, env, styles);
    out.chatRoot = &chat.createChild("ChatRoot");
    hud.mChatPopup = out.chatRoot;
    return out;
}

}  // namespace gr
