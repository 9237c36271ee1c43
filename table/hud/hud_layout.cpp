#include "table/hud/hud_layout.h"

#include <string>

#include "platform/scene/node.h"
#include "table/hud/layout_nodes.h"
#include "ui/ui_flash_animation.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr {

namespace Styles = LumoUiFramework::Styles;

namespace {

constexpr Vec2 kIcon{64, 64};
constexpr Vec2 kLabel{200, 44};
constexpr Vec2 kWide{300, 84};

Node& iconButton(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
                 std::string name, std::string icon, Vec2 at, std::function<void()> onClick) {
    Node& b = layout::button(env, styles, parent, std::move(name), Styles::GreyButton, at, kIcon,
                             std::move(onClick));
    b.setContent(PictureContent{std::move(icon), {}, Color::white()});
    return b;
}

void buildGameplay(GameSceneUIController& hud, HudLayout& out, Node& screen, ClientContext& ctx,
                   LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles) {
    Node& bar = screen.createChild("TopBar");
    bar.setPosition({640, 680});
    layout::picture(bar, "CoinIcon", "icon/coin", {-560, 0}, {48, 48});
    hud.gamePlayScreenCoinsLabel =
        &layout::text(env, styles, bar, "CoinsLabel", Styles::BodyText, {-440, 0}, kLabel, "0");
    hud.pingLabel = &layout::text(env, styles, bar, "PingLabel", Styles::SmallText, {-220, 0}, kLabel);
    layout::localized(env, styles, bar, "RoundCaption", Styles::SmallText, {-40, 0}, {120, 44}, LKeys::ROUND);
    hud.mRound = &layout::text(env, styles, bar, "RoundLabel", Styles::BodyText, {60, 0}, {100, 44}, "#1");
    layout::localized(env, styles, bar, "PointsYouCaption", Styles::SmallText, {180, 0}, {100, 44},
                      LKeys::YOU);
    hud.mPointsYOU = &layout::text(env, styles, bar, "PointsYou", Styles::BodyText, {260, 0}, {80, 44}, "0");
    layout::localized(env, styles, bar, "PointsOppntCaption", Styles::SmallText, {350, 0}, {100, 44},
                      LKeys::OPPNT);
    hud.mPointsOPPNT =
        &layout::text(env, styles, bar, "PointsOppnt", Styles::BodyText, {430, 0}, {80, 44}, "0");
    iconButton(env, styles, bar, "PauseButton", "icon/pause", {580, 0}, [&hud] { hud.TogglePauseScreen(); });

    Node& pot = screen.createChild("Pot");
    pot.setPosition({640, 430});
    Node& chips = pot.createChild("ChipsAnimation");
    chips.setPosition({-80, 0});
    auto& player = chips.addComponent<LumoUiFramework::FlashPlayer>(ctx.scheduler);
    player.setClip(styles.flashClip(Styles::FreeChipsAnimation));
    hud.chipsAnimation = &player;
    hud.mBetAmount = &layout::text(env, styles, pot, "PotLabel", Styles::TitleText, {40, 0}, kLabel, "0");

    Node& side = screen.createChild("SideButtons");
    side.setPosition({1230, 420});
    Node& chat =
        iconButton(env, styles, side, "ChatButton", "icon/chat", {0, 0}, [&hud] { hud.ShowChatWindow(); });
    chat.setActive(false);
    hud.mChatButton = &chat;
    Node& mark = layout::picture(chat, "ChatNotification", "card/badge", {24, 24}, {28, 28});
    mark.setActive(false);
    hud.mChatNotification = &mark;
    Node& rules = layout::button(env, styles, side, "RulesButton", Styles::BlueButton, {-20, -90}, {120, 64},
                                 [&hud] { hud.ShowGameRulesWindow(); });
    layout::setLabel(rules, ctx.Game.GetLocTxt(LKeys::GAMERULES));
    Node& how = layout::button(env, styles, side, "HowToPlayButton", Styles::BlueButton, {-20, -170},
                               {120, 64}, [&hud] { hud.ShowHowToPlayWindow(); });
    layout::setLabel(how, ctx.Game.GetLocTxt(LKeys::HOWTOPLAY));

    // The helpers beside the hand, and the hint's mark above everything of the screen.
    Node& actions = screen.createChild("HandActions");
    actions.setPosition({1180, 130});
    auto& helper = actions.addComponent<HandActions>(ctx.scheduler);
    out.handActions = &helper;
    const struct {
        const char* name;
        const char* key;
        std::string_view style;
    } buttons[] = {{"SortButton", "SORT", Styles::GreyButton},
                   {"ArrangeButton", "ARRANGE", Styles::BlueButton},
                   {"HintButton", "HINT", Styles::YellowButton}};
    float y = 80;
    for (const auto& b : buttons) {
        const std::string key = b.key;
        Node& n = layout::button(env, styles, actions, b.name, b.style, {0, y}, {160, 64}, [&helper, key] {
            if (key == "SORT") helper.onSortTap();
            if (key == "ARRANGE") helper.onArrangeTap();
            if (key == "HINT") helper.onHintTap();
        });
        if (Node* label = n.find("Label")) label->addComponent<HandActionLabel>(ctx.localization, key);
        y -= 80;
    }
    Node& hint = layout::picture(screen, "HintMark", "card/glow", {0, 0}, {124, 164});
    hint.setActive(false);
    helper.hintMark = &hint;
}

void buildPause(GameSceneUIController& hud, Node& screen, ClientContext& ctx,
                LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles) {
    Node& panel = layout::picture(screen, "PausePanel", "ui/panel", {640, 360}, {640, 480});
    panel.setRaycastTarget(true);
    layout::localized(env, styles, panel, "Title", Styles::TitleText, {0, 190}, {560, 64}, LKeys::GAMEPAUSED);
    auto toggleRow = [&](const char* name, LKeys caption, const char* icon, float y,
                         std::function<void()> tap) {
        Node& row = panel.createChild(name);
        row.setPosition({0, y});
        layout::localized(env, styles, row, "Caption", Styles::BodyText, {-120, 0}, kLabel, caption);
        Node& box = iconButton(env, styles, row, "Switch", icon, {120, 0}, std::move(tap));
        Node& tick = layout::picture(box, "TickMark", "card/badge", {0, 0}, {28, 28});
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

Node& window(GameSceneUIController& hud, Node& parent, UIWindows name, Vec2 size, LKeys title,
             LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles) {
    auto& w = hud.createWindow(parent, name, size);
    w.node().setContent(PictureContent{"ui/panel", {}, Color::white()});
    w.node().setRaycastTarget(true);
    layout::localized(env, styles, w.node(), "Title", Styles::TitleText, {0, size.y / 2 - 44},
                      {size.x - 120, 60}, title);
    layout::button(env, styles, w.node(), "CloseButton", Styles::CloseButton,
                   {size.x / 2 - 40, size.y / 2 - 40}, kIcon, [&hud, name] { hud.HideWindow(name); });
    return w.node();
}

void buildHowToPlay(HudLayout& out, Node& win, ClientContext& ctx) {
    Node& root = win.createChild("cardsRoot");
    root.setPosition({-230, -40});
    auto& anims = win.addComponent<HWPAnims>(ctx.scheduler);
    anims.cardsRoot = &root;
    std::vector<Node*> row;
    int i = 0;
    for (const char* face : {"card/C1", "card/C2", "card/C4", "card/D5", "card/S5", "card/D9", "card/S13"}) {
        row.push_back(&layout::picture(root, std::string("Card") + std::to_string(i), face,
                                       {HWPAnims::slotX(i), 0}, {100, 140}));
        ++i;
    }
    anims.setRow(row);
    anims.Club3 = &layout::picture(root, "Club3", "card/C3", {0, HWPAnims::kDrawnAbove}, {100, 140});
    anims.Heart5 = &layout::picture(root, "Heart5", "card/H5", {0, HWPAnims::kDrawnAbove}, {100, 140});
    for (int h = 0; h < 2; ++h) {
        anims.hands[static_cast<size_t>(h)] =
            &layout::picture(root, "Hand" + std::to_string(h + 1), "icon/back", {0, 200}, kIcon);
    }
    auto markers = [&root](const char* name, int from, int count) {
        Node& set = root.createChild(name);
        for (int k = 0; k < count; ++k) {
            Node& tint = layout::picture(set, "Marker" + std::to_string(k), "card/tint",
                                         {HWPAnims::slotX(from + k), 0}, {100, 140});
            tint.setColor(from == 0 ? Color{0.3f, 0.8f, 1.0f, 1.0f} : Color{1.0f, 0.8f, 0.2f, 1.0f});
        }
        return &set;
    };
    anims.colorSet1 = markers("colorSet1", 0, 4);
    anims.colorSet2 = markers("colorSet2", 4, 3);
    anims.resetRow();
    out.howToPlay = &anims;
}

void buildRules(HudLayout& out, Node& win, ClientContext& ctx, LumoUiFramework::UIEnvironment& env,
                const LumoUiFramework::UIData& styles) {
    Node& table = win.createChild("RulesTable");
    table.setPosition({-260, 150});
    auto& group = table.addComponent<TableLayoutGroupDuelLayout>(ctx.Game);
    group.landscape = {{360, 160}, 20, 8, 48};
    group.portrait = {{300, 120}, 12, 6, 56};
    const std::pair<std::string, std::string> rows[] = {{ctx.Game.GetLocTxt(LKeys::KNOCK), "<= 10"},
                                                        {"Gin", "+25"},
                                                        {"BigGin", "+31"},
                                                        {"Undercut", "+25"},
                                                        {ctx.Game.GetLocTxt(LKeys::GAMEPOINTS), "100"}};
    int r = 0;
    for (const auto& [name, value] : rows) {
        layout::text(env, styles, table, "Rule" + std::to_string(r), Styles::BodyText, {0, 0}, {0, 40}, name);
        layout::text(env, styles, table, "Value" + std::to_string(r), Styles::BodyText, {0, 0}, {0, 40},
                     value);
        ++r;
    }
    out.rulesTable = &group;
}

}  // namespace

HudLayout buildHudLayout(GameSceneUIController& hud, ClientContext& context,
                         LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles) {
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

    Node& rules = window(hud, root, UIWindows::GameRulesWindow, {760, 480}, LKeys::GAMERULES, env, styles);
    buildRules(out, rules, context, env, styles);
    Node& how = window(hud, root, UIWindows::HowToPlayWindow, {760, 480}, LKeys::HOWTOPLAY, env, styles);
    buildHowToPlay(out, how, context);
    Node& chat = window(hud, root, UIWindows::ChatWindow, {760, 560}, LKeys::ENTERCHATTEXT, env, styles);
    out.chatRoot = &chat.createChild("ChatRoot");
    return out;
}

}  // namespace gr
