// The gameplay screen: balance, ping, round, points, pot, pause, chat, rules and the hand helpers.
#include <string>

#include "platform/scene/node.h"
#include "table/hud/hud_pages.h"
#include "table/hud/layout_nodes.h"
#include "ui/ui_flash_animation.h"

namespace gr::hudpages {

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

}  // namespace gr::hudpages
