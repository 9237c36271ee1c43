// The HUD's nodes: the gameplay, pause, result and invite screens and the rules, how-to-play and chat
// windows, made under the controller's node and added to it, with every label and button wired. Plain
// named nodes drawn by the built-in styles and the art's picture names.
#pragma once

#include "app/context.h"
#include "table/hud/game_scene_ui_controller.h"
#include "table/hud/hand_actions.h"
#include "table/hud/hwp_anims.h"
#include "table/hud/table_layout_group.h"
#include "ui/ui_data.h"

namespace gr {

struct HudLayout {
    Node* gameplayScreen = nullptr;  // "GameplayScreen"
    Node* pauseScreen = nullptr;     // "PauseScreen"
    Node* resultRoot = nullptr;      // "GameOverScreen/ResultPanelRoot": where the result panel goes
    Node* inviteRoot = nullptr;      // "InvitePanel/InviteRoot"
    Node* chatRoot = nullptr;        // "ChatWindow/ChatRoot"
    HandActions* handActions = nullptr;
    HWPAnims* howToPlay = nullptr;
    TableLayoutGroupDuelLayout* rulesTable = nullptr;
};

// Builds the pages under the controller's node (call before the node is shown, so the controller starts
// with them).
HudLayout buildHudLayout(GameSceneUIController& hud, ClientContext& context,
                         LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles);

}  // namespace gr
