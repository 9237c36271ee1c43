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
    auto toggleRow = [&](const char* name, LKeys caption, const char* off, const char* on, float y,
                         std::function<void()> tap) {
        Node& row = panel.createChild(name);
        row.setPosition({0, y});
        layout::localized(env, styles, row, "Caption", Styles::BodyText, {-120, 0}, kLabel, caption);
        // The switch shows its off picture; the tick mark is the on picture over it, shown while it is on,
        // as on the menu's settings screen.
        Node& box = iconButton(env, styles, row, "Switch", off, {120, 0}, std::move(tap));
        const Node* icon = box.find("Icon");
        Node& tick =
            layout::picture(box, "TickMark", on, {0, 0}, icon != nullptr ? icon->size() : box.size());
        return &tick;
    };
    hud.toggleMusicTickMark = toggleRow("MusicToggle", LKeys::MUSIC, "icon/music_off", "icon/music_on", 90,
                                        [&hud] { hud.ToggleMusic(); });
    hud.toggleSFXTickMark =
        toggleRow("SFXToggle", LKeys::SFX, "icon/sfx_off", "icon/sfx_on", 10, [&hud] { hud.ToggleSFX(); });
    Node& resume = layout::button(env, styles, panel, "ResumeButton", Styles::GreenButton, {-160, -120},
                                  kWide, [&hud] { hud.TogglePauseScreen(); });
    layout::setLabel(resume, ctx.Game.GetLocTxt(LKeys::RESUME));
    Node& quit = layout::button(env, styles, panel, "QuitButton", Styles::RedButton, {160, -120}, kWide,
                                [&hud] { hud.QuitGame(); });
    layout::setLabel(quit, ctx.Game.GetLocTxt(LKeys::QUIT));
}

}  // namespace gr::hudpages
