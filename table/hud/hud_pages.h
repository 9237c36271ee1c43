// The builders of the HUD's pages, one file each: the gameplay screen, the pause screen and the windows.
// Internal to the HUD layout.
#pragma once

#include <functional>
#include <string>

#include "table/hud/hud_layout.h"

namespace gr::hudpages {

namespace Styles = LumoUiFramework::Styles;

inline constexpr Vec2 kIcon{64, 64};
inline constexpr Vec2 kLabel{200, 44};
inline constexpr Vec2 kWide{300, 84};
inline constexpr float kStackGap = 12;  // between buttons stacked one over another

// A grey button with an icon picture ("Icon") drawn over it.
Node& iconButton(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
                 std::string name, std::string icon, Vec2 at, std::function<void()> onClick);
void buildGameplay(GameSceneUIController& hud, HudLayout& out, Node& screen, ClientContext& ctx,
                   LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles);
void buildPause(GameSceneUIController& hud, Node& screen, ClientContext& ctx,
                LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles);
// A window panel with its title and close cross, added to the controller.
Node& window(GameSceneUIController& hud, Node& parent, UIWindows name, Vec2 size, LKeys title,
             LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles);
void buildHowToPlay(HudLayout& out, Node& win, ClientContext& ctx);
void buildRules(HudLayout& out, Node& win, ClientContext& ctx, LumoUiFramework::UIEnvironment& env,
                const LumoUiFramework::UIData& styles);

}  // namespace gr::hudpages
