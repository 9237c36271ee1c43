// The pause screen: the sound switches with their tick marks, resume and quit.
#include <string>

#include "platform/scene/node.h"
#include "table/hud/hud_pages.h"
#include "table/hud/layout_nodes.h"

namespace gr::hudpages {

void buildPause(GameSceneUIController& hud, Node& screen, ClientContext& ctx,
                LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles) {
    Node& panel = layout::picture(screen, "PausePanel", "ui/window", {640, 360}, {640, 480});
    panel.setRaycastTarget(true);
    layout::localized(env, styles, panel, "Title", Styles::TitleText, {0, 190}, {560, 64}, LKeys::GAMEPAUSED);
    auto toggleRow = [&](const char* name, LKeys caption, const char* icon, float y,
                         std::function<void()> tap) {
        Node& row = panel.createChild(name);
        row.setPosition({0, y});
        layout::localized(env, styles, row, "Caption", Styles::BodyText, {-120, 0}, kLabel, caption);
        Node& box = iconButton(env, styles, row, "Switch", icon, {120, 0}, std::move(tap));
        // The tick mark sits at the corner so the icon stays readable.
        Node& tick = layout::picture(box, "TickMark", "card/badge", {22, -22}, {28, 28});
        return &tick;
    };
    hud.toggleMusicTickMark =
        toggleRow("MusicToggle", LKeys::MUSIC, "icon/music_on", 90, [&hud] { hud.ToggleMusic(); });
    hud.toggleSFXTickMark =
        toggleRow("SFXToggle", LKeys::SFX, "icon/sfx_on", 10, [&hud] { hud.ToggleSFX(); });
    Node& resume = layout::button(env, styles, panel, "ResumeButton", Styles::GreenButton, {-160, -120},
                                  kWide, [&hud] { hud.TogglePauseScreen(); });
    layout::setLabel(resume, ctx.Game.GetLocTxt(LKeys::RESUME));
    Node& quit = layout::button(env, styles, panel, "QuitButton", Styles::RedButton, {160, -120}, kWide,
                                [&hud] { hud.QuitGame(); });
    layout::setLabel(quit, ctx.Game.GetLocTxt(LKeys::QUIT));
}

}  // namespace gr::hudpages
