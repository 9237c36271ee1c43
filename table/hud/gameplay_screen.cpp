// The gameplay screen: balance, ping, round, points, pot, pause, chat, rules and the hand helpers.
#include <string>

#include "platform/scene/node.h"
#include "table/card_node.h"
#include "table/hud/hud_pages.h"
#include "table/hud/layout_nodes.h"
#include "ui/ui_flash_animation.h"

namespace gr::hudpages {

Node& iconButton(LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles, Node& parent,
                 std::string name, std::string icon, Vec2 at, std::function<void()> onClick) {
    Node& b = layout::button(env, styles, parent, std::move(name), Styles::GreyButton, at, kIcon,
                             std::move(onClick));
    // The button's style draws the grey button itself, so the icon is a picture on top of it.
    layout::picture(b, "Icon", std::move(icon), {0, 0}, {40, 40});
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
    // "Opponent" needs more room than "You".
    layout::localized(env, styles, bar, "PointsOppntCaption", Styles::SmallText, {370, 0}, {140, 44},
                      LKeys::OPPNT);
    hud.mPointsOPPNT =
        &layout::text(env, styles, bar, "PointsOppnt", Styles::BodyText, {480, 0}, {80, 44}, "0");
    iconButton(env, styles, bar, "PauseButton", "icon/pause", {580, 0}, [&hud] { hud.TogglePauseScreen(); });

    Node& pot = screen.createChild("Pot");
    pot.setPosition({760, 560});  // between the opponent and the piles, clear of the stock and upcard
    Node& chips = pot.createChild("ChipsAnimation");
    chips.setPosition({-80, 0});
    auto& player = chips.addComponent<LumoUiFramework::FlashPlayer>(ctx.scheduler);
    player.setClip(styles.flashClip(Styles::FreeChipsAnimation));
    hud.chipsAnimation = &player;
    hud.mBetAmount = &layout::text(env, styles, pot, "PotLabel", Styles::TitleText, {40, 0}, kLabel, "0");

    Node& side = screen.createChild("SideButtons");
    // The rules and how-to-play buttons above the hand helpers, wide enough for their labels; chat above.
    side.setPosition({1155, 520});
    Node& chat =
        iconButton(env, styles, side, "ChatButton", "icon/chat", {75, 90}, [&hud] { hud.ShowChatWindow(); });
    chat.setActive(false);
    hud.mChatButton = &chat;
    Node& mark = layout::picture(chat, "ChatNotification", "card/badge", {24, 24}, {28, 28});
    mark.setActive(false);
    hud.mChatNotification = &mark;
    Node& rules = layout::button(env, styles, side, "RulesButton", Styles::BlueButton, {0, 0}, {240, 64},
                                 [&hud] { hud.ShowGameRulesWindow(); });
    layout::setLabel(rules, ctx.Game.GetLocTxt(LKeys::GAMERULES));
    Node& how = layout::button(env, styles, side, "HowToPlayButton", Styles::BlueButton,
                               {0, -rules.size().y - kStackGap}, {240, 64}, [&hud] { hud.ShowHowToPlayWindow(); });
    layout::setLabel(how, ctx.Game.GetLocTxt(LKeys::HOWTOPLAY));

    // The helpers at the right edge, clear of an eleven-card hand and of the pass and knock buttons; the
    // hint's mark above everything of the screen.
    Node& actions = screen.createChild("HandActions");
    actions.setPosition({1180, 150});
    auto& helper = actions.addComponent<HandActions>(ctx.scheduler);
    out.handActions = &helper;
    const struct {
        const char* name;
        const char* key;
        std::string_view style;
    } buttons[] = {{"SortButton", "SORT", Styles::GreyButton},
                   {"ArrangeButton", "ARRANGE", Styles::BlueButton},
                   {"HintButton", "HINT", Styles::YellowButton}};
    float top = 138;  // stacked down from here, each at its drawn height
    for (const auto& b : buttons) {
        const std::string key = b.key;
        Node& n = layout::button(env, styles, actions, b.name, b.style, {0, top}, {180, 64}, [&helper, key] {
            if (key == "SORT") helper.onSortTap();
            if (key == "ARRANGE") helper.onArrangeTap();
            if (key == "HINT") helper.onHintTap();
        });
        n.setPosition({0, top - n.size().y / 2});
        top -= n.size().y + kStackGap;
        if (Node* label = n.find("Label")) label->addComponent<HandActionLabel>(ctx.localization, key);
    }
    Node& hint = layout::picture(screen, "HintMark", "card/glow", {0, 0}, kCardGlowSize);
    hint.setActive(false);
    helper.hintMark = &hint;
}

}  // namespace gr::hudpages
