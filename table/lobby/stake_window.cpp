// The stake window: one button per stake the lobby offers.
#include <string>

#include "platform/scene/node.h"
#include "table/hud/layout_nodes.h"
#include "table/lobby/lobby_pages.h"
#include "ui/ui_window.h"

namespace gr::lobbypages {

// Creates the window through the menu and leaves its node in out.betWindow for the caller. The
// button handlers keep references to lobby and menu, so both must outlive the window.
void buildStakeWindow(IntroSceneEx& lobby, Node& windowsParent, LumoUiFramework::UIController& menu,
                      ClientContext&, LumoUiFramework::UIEnvironment& env,
                      const LumoUiFramework::UIData& styles, LobbyLayout& out) {
    auto& bet = menu.createWindow(windowsParent, UIWindows::BetSelectionWindow, {900, 520});
    out.betWindow = &bet.node();
    bet.node().setContent(PictureContent{"ui/panel", {}, Color::white()});
    layout::localized(env, styles, bet.node(), "Title", Styles::TitleText, {0, 200}, {800, 64},
                      LKeys::CHOOSEBET);
    for (size_t i = 0; i < kStakeChoices.size(); ++i) {
        const int amount = kStakeChoices[i];
        // Three buttons to a row, with the row found by whole-number division: index 0 to 2 give x
        // -280, 0 and 280 at y 60, and index 4 gives x 0 at y -70.
        const Vec2 at{-280.0f + 280.0f * static_cast<float>(i % 3),
                      60.0f - 130.0f * static_cast<float>(i / 3)};
        // amount is captured by value because it ends with each pass of the loop.
        Node& b =
            layout::button(env, styles, bet.node(), "Bet" + std::to_string(amount), Styles::YellowButton, at,
                           {240, 84}, [&lobby, amount] { lobby.onChooseBetAmount(amount); });
        layout::setLabel(b, std::to_string(amount));
    }
    layout::button(env, styles, bet.node(), "CloseButton", Styles::CloseButton, {420, 230}, {64, 64},
                   [&menu] { menu.HideWindow(UIWindows::BetSelectionWindow); });
}

}  // namespace gr::lobbypages
