/*
 * Assembles the HUD's node tree in one pass and returns pointers to the parts that later code
 * fills or drives. Screens and windows are created through the controller under its root node,
 * then handed to the page builders, some of which write their own results into the same HudLayout.
 * The pointers do not own anything; the nodes belong to the tree.
 */
#include "table/hud/hud_layout.h"

#include <string>

#include "platform/scene/node.h"
#include "table/hud/hud_pages.h"
#include "table/hud/layout_nodes.h"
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
    // The result rows are drawn over the table; a darkened felt hides the table under them and takes the
    // taps meant for it.
    Node& gameOver = hud.createScreen(root, UIScreens::GameOverScreen).node();
    Node& backdrop = layout::picture(gameOver, "Backdrop", "table/bg0", {640, 360}, {1280, 720});
    // Replaces the white-tinted content that picture() has just set with the same picture at 45%
    // brightness.
    backdrop.setContent(PictureContent{"table/bg0", {}, Color{0.45f, 0.45f, 0.45f, 1}});
    backdrop.setRaycastTarget(true);
    // Created after the backdrop, so the result panel's root follows it in sibling order.
    out.resultRoot = &gameOver.createChild("ResultPanelRoot");
    out.inviteRoot = &hud.createScreen(root, UIScreens::InvitePanel).node().createChild("InviteRoot");
    // The controller gets the inner root, the same node as out.inviteRoot, not the screen around
    // it.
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
