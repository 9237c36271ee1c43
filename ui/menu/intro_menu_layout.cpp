/*
 * Builds the intro menu's whole node tree in code: the screens, the windows and the wheel page,
 * with their pictures, words and buttons. BuildIntroMenu puts the controller on the root first,
 * then a Builder makes nodes from top-down page coordinates and leaves pointers to the ones that
 * change at run time in the controller's fields. Taps travel the other way: a button's action
 * holds a reference to the controller, the wheel or the table switches and calls a method there.
 * Nodes made later lie over earlier siblings, so the order of the calls is also the order of the
 * layers. The root is switched off at the start and is still off when the function returns.
 */
#include "ui/menu/intro_menu_layout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "app/context.h"
#include "app/game.h"
#include "app/lkeys.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "platform/scheduler.h"
#include "ui/art/wheel_art.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/menu/fortune_wheel_manager.h"
#include "ui/menu/table_settings.h"
#include "ui/menu/ui_input_field.h"
#include "ui/ui_button.h"
#include "ui/ui_environment.h"
#include "ui/ui_localized_text.h"
#include "ui/ui_screen.h"
#include "ui/ui_text.h"
#include "ui/ui_window.h"

namespace gr::LumoUiFramework {

namespace {

// Owns the wheel on its window's node, so it goes with the scene.
class WheelHolder final : public Component {
public:
    explicit WheelHolder(std::unique_ptr<FortuneWheelManager> w) : wheel(std::move(w)) {}
    // Held by pointer because FortuneWheelManager can be neither copied nor moved. Its address
    // therefore stays the same while ownership passes into this component, and the references
    // taken by the button actions remain good.
    std::unique_ptr<FortuneWheelManager> wheel;
};

// The header's experience bar and level: the fill is the share of the current level's experience, the
// label the level as the profile window counts it (from 0). Read from the player record every frame, so
// XP earned anywhere and a language change show at once.
class LevelBar final : public Component {
public:
    // Fill and label are borrowed and must live as long as the bar does. The width is that of a
    // full bar, so it has to agree with the track's own width.
    LevelBar(ClientContext& context, Node& fill, Node& label, float width)
        : context_(context), fill_(fill), label_(label), width_(width) {}

    // The part of the level already done, from 0 to 1. With a level running from 100 to 300, 150
    // XP gives 50 / 200 = 0.25. The clamp holds XP outside the level's range to an empty or a full
    // bar.
    static float share(int xp) {
        int levelMin = 0, nextLevelMax = 0;
        Game::FindMyLevel(xp, levelMin, nextLevelMax);
        // A level with no span would divide by zero below; it counts as an empty bar.
        if (nextLevelMax <= levelMin) return 0;
        return std::clamp(static_cast<float>(xp - levelMin) / static_cast<float>(nextLevelMax - levelMin),
                          0.0f, 1.0f);
    }
    // Takes one XP reading for both the level number and the fill, so the two agree within a
    // frame. It overwrites the label's text, which makes anything else written there last one
    // frame at most.
    void Refresh() {
        const int xp = context_.PlayerProfile.playerXP();
        int levelMin = 0, nextLevelMax = 0;
        const int level = Game::FindMyLevel(xp, levelMin, nextLevelMax);
        const float filled = width_ * share(xp);
        fill_.setActive(filled > 0);
        // Just the width changes: at a share of 0.25 the 200-unit bar becomes 50 wide. The fill's
        // pivot sits on its left edge, so it grows to the right and its start stays put.
        fill_.setSize({filled, fill_.size().y});
        if (TextContent* t = label_.text())
            t->text = context_.Game.GetLocTxt(LKeys::LEVEL) + " " + std::to_string(level);
    }

protected:
    void onEnable() override {
        // Run once by hand so the bar is right as soon as it shows, without waiting for the next
        // late update.
        Refresh();
        update_ = context_.scheduler.onUpdate(lifetime(), UpdateOrder::Late, [this](double) { Refresh(); });
    }
    // Replacing the subscription with an empty one ends the frame callback while the bar is
    // disabled; onEnable makes a new one.
    void onDisable() override { update_ = {}; }

private:
    ClientContext& context_;
    Node& fill_;
    Node& label_;
    float width_;
    Subscription update_;
};

constexpr const char* kFont = "DejaVuSans";
constexpr const char* kBoldFont = "DejaVuSans-Bold";

// A window's page of text: wrapped to the box's width and read from the top, in smaller type when a long
// text (a longer language, a long news item) would run past the box's foot.
void staticBody(Node& body, Scheduler& scheduler) {
    // The node must already hold text content, as the pointer is used without a check. The content
    // is copied, changed and set again as a whole, so words, font and size carry over.
    TextContent t = *body.text();
    t.overflow = TextOverflow::Wrap;
    t.vAlign = VAlign::Top;
    body.setContent(std::move(t));
    body.addComponent<UITextFit>(scheduler, 0.0f);
}

// The paragraphs of a static window in the current language, a blank line between them (a table text holds
// no line break of its own).
template <std::size_t N>
std::string paragraphs(const Localization& localization, const std::array<std::string_view, N>& keys) {
    std::string out;
    for (std::string_view key : keys) {
        // The test is on what has been written so far, so no blank line opens the page, even when
        // the first text is empty. Texts "A", "B" and "C" give A, blank line, B, blank line, C.
        if (!out.empty()) out += "\n\n";
        out += localization.text(key);
    }
    return out;
}

// A static window's page, refreshed with the language; title is only the label's nominal key.
template <std::size_t N>
void localizedBody(Node& body, const Game& game, LKeys title, const std::array<std::string_view, N>& keys,
                   Scheduler& scheduler) {
    // The refresh function below keeps references to this object and to the key array, not copies.
    // The keys must therefore be an array that outlives the node, such as a constant at namespace
    // scope; a local array would dangle at the next language change.
    Localization& localization = game.localization();
    body.text()->text = paragraphs(localization, keys);  // filled already while the window is shut
    body.addComponent<UILocalizedText>(
        localization, [&localization, &keys](LKeys) { return paragraphs(localization, keys); }, title);
    // Comes after the text is filled in, since it copies the node's present content and puts it
    // back with wrapping on.
    staticBody(body, scheduler);
}

// Shorthand for making nodes, alive only while the menu is being built. Actions that outlast it
// must not capture the Builder itself, which is why its methods capture the controller by
// reference under a name of its own.
class Builder {
public:
    Builder(UIEnvironment& env, IntroScreenUIController& c) : env_(env), c_(c) {}

    // pos is written top-down (y grows downwards, like reading the page); the canvas's y grows upwards,
    // from the bottom edge of a screen or from the middle of any other node.
    Node& box(Node& parent, std::string name, Vec2 pos, Vec2 size) {
        Node& n = parent.createChild(std::move(name));
        // A pivot of exactly (0, 0) marks a parent measured from its bottom-left corner, as a
        // screen is. Under a 720-high parent of that kind y 50 becomes 670, while under a centred
        // parent y -130 becomes 130, above the middle. The pivot is read at this moment, so a
        // parent's pivot has to be settled before children are placed in it.
        const bool fromCorner = parent.pivot().x == 0 && parent.pivot().y == 0;
        n.setPosition({pos.x, fromCorner ? parent.size().y - pos.y : -pos.y});
        n.setSize(size);
        return n;
    }
    Node& picture(Node& parent, std::string name, Vec2 pos, Vec2 size, std::string art) {
        Node& n = box(parent, std::move(name), pos, size);
        n.setContent(PictureContent{std::move(art), {}, Color::white()});
        return n;
    }
    // Text that does not follow the language by itself: names, numbers, and words that other code
    // writes later. Use label for a text with a key.
    Node& text(Node& parent, std::string name, Vec2 pos, Vec2 size, std::string value, float fontSize = 28,
               HAlign align = HAlign::Center) {
        Node& n = box(parent, std::move(name), pos, size);
        TextContent t;
        t.text = std::move(value);
        t.font = kFont;
        t.fontSize = fontSize;
        t.hAlign = align;
        n.setContent(t);
        return n;
    }
    Node& label(Node& parent, std::string name, Vec2 pos, Vec2 size, LKeys key, float fontSize = 28) {
        // The current words go in at once, and the component added next keeps them in step with
        // the language.
        Node& n = text(parent, std::move(name), pos, size, env_.game.GetLocTxt(key), fontSize);
        n.addComponent<UILocalizedText>(env_.game, key);
        return n;
    }
    // Without a key the button gets no "Label" child, and callers add a picture or a text of their
    // own. With one, the child can be found by that name, which the settings switches and the
    // wheel's paid button use to make room for a mark or a price.
    Node& button(Node& parent, std::string name, Vec2 pos, Vec2 size, std::string art,
                 std::optional<LKeys> key, std::function<void()> action) {
        Node& n = picture(parent, std::move(name), pos, size, std::move(art));
        n.setRaycastTarget(true);
        if (key) {
            Node& l = label(n, "Label", {0, 0}, size, *key, 26);
            // Works on a copy of what label has just set, so the translated words stay and only
            // font and overflow change. The fitting component is added after the final font is in
            // place.
            TextContent bold = *l.text();
            bold.font = kBoldFont;
            // Longer words (other languages) get smaller type before the renderer cuts them.
            bold.overflow = TextOverflow::Ellipsis;
            l.setContent(bold);
            l.addComponent<UITextFit>(env_.scheduler, 24.0f);
        }
        auto& b = n.addComponent<UIButton>(env_, nullptr);
        // The actions form a list, so a later push adds to this one. Code that wants another
        // behaviour has to clear the list first, as onClose does.
        b.onButtonPressAction.push_back(std::move(action));
        return n;
    }
    UIScreen& screen(Node& root, UIScreens name, const std::string& background) {
        UIScreen& s = c_.createScreen(root, name);
        // Made first so that whatever is added to the screen afterwards lies over it. A screen
        // measures from its corner, hence the half-canvas position to centre the picture.
        picture(s.node(), "Background", SceneTree::kCanvasSize * 0.5f, SceneTree::kCanvasSize, background);
        return s;
    }
    // A framed window with its cross and, when a key is given, a title. Children are placed from
    // the window's middle, so the top edge is at -size.y / 2: in a 760 by 460 window the title is
    // at y -194 and the cross at (344, -194).
    Node& window(Node& root, UIWindows name, Vec2 size, std::optional<LKeys> title) {
        UIWindow& w = c_.createWindow(root, name, size);
        Node& n = w.node();
        picture(n, "Panel", {0, 0}, size, "ui/window");
        if (title) label(n, "Title", {0, -size.y / 2 + 36}, {size.x - 120, 48}, *title, 34);
        // The name "CloseButton" is what onClose looks for when it swaps this plain hide for
        // another action.
        button(n, "CloseButton", {size.x / 2 - 36, -size.y / 2 + 36}, {56, 56}, "icon/close", std::nullopt,
               [&c = c_, name] { c.HideWindow(name); });
        return n;
    }
    // Builds the row of pictures to choose from, for sign-up or for the profile's edit window. The
    // flag picks the node's name, the controller field that receives the row, and the method a tap
    // calls. Besides the returned list, it sets that scroll field as a side effect.
    std::vector<UIGuestAvatar> avatars(Node& parent, bool update) {
        std::vector<UIGuestAvatar> list;
        const auto& pictures = env_.game.currentGameData().guestAvatars;
        Node& view = box(parent, update ? "UpdateAvatars" : "GuestAvatars", {0, -30}, {700, 110});
        // The row may be wider than this 700-unit opening. Ten pictures make a row of 1100, so 200
        // units are cut off at either side until it is dragged.
        view.setClipsChildren(true);
        // The list is dragged sideways as a whole; while it is dragged the pointer passes through it, so
        // the avatar under the finger takes no tap.
        view.setRaycastTarget(true);
        view.pointer.onDrag = [&c = c_, update](const PointerEvent& e) { c.DragAvatars(update, e.delta.x); };
        Node& row = box(view, "Content", {0, 0}, {110.0f * static_cast<float>(pictures.size()), 110});
        (update ? c_.updateAvatarScrollView : c_.avatarScrollView) = &row;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const int index = static_cast<int>(i);
            // Cells are 110 wide and counted from the row's left end, with 55 reaching the middle
            // of the first. In a row of six (660 wide) the centres run from -275 to 275.
            const Vec2 pos{-row.size().x / 2 + 55.0f + 110.0f * static_cast<float>(i), 0};
            // The selection colour goes on a background of its own: the button's press animation
            // restores its own node's colour when it ends.
            Node& button = box(row, "Avatar" + std::to_string(i), pos, {104, 104});
            Node& bg = picture(button, "Background", {0, 0}, {104, 104}, "ui/panel");
            Node& face = picture(button, "AvatarSprite", {0, 0}, {96, 96}, pictures[i]);
            button.setRaycastTarget(true);
            auto& b = button.addComponent<UIButton>(env_, nullptr);
            // The background is captured by reference and the index by value. The node belongs to
            // the tree, so the reference does not depend on the list returned here, while the
            // loop's own variables are gone by the time of a tap.
            b.onButtonPressAction.push_back([&c = c_, &bg, index, update] {
                if (update)
                    c.SelectUpdateAvatar(&bg, index);
                else
                    c.SelectAvatar(&bg, index);
            });
            list.push_back(UIGuestAvatar{&button, &face, &bg, index});
        }
        return list;
    }

    UIEnvironment& env_;
    IntroScreenUIController& c_;
};

// A window whose cross does more than hide it.
void onClose(Node& window, std::function<void()> action) {
    // Does nothing when the window has no such child or the child is no button.
    Node* close = window.find("CloseButton");
    auto* button = close != nullptr ? close->getComponent<UIButton>() : nullptr;
    if (button == nullptr) return;
    // Drops the HideWindow call that Builder::window put there. Hiding the window is then up to
    // the new action.
    button->onButtonPressAction.clear();
    button->onButtonPressAction.push_back(std::move(action));
}

// The table's look and pace in a column beside the language choice: a switch each, its state a round mark
// (green on, grey off) at the button's right.
void buildTableSwitches(Builder& b, Node& settings, Localization& loc, PlayerPreference& prefs, Scheduler& scheduler,
                        Vec2 mid) {
    struct Switch {
        const char* name;
        // Gives the label's words anew on each call, so the speed switch can add its present
        // setting to the translated caption.
        std::function<std::string()> words;
    };
    const Switch switches[] = {
        {"FourColourDeckToggle", [&loc] { return loc.text(kFourColourDeckKey); }},
        {"LargeCardsToggle", [&loc] { return loc.text(kLargeCardsKey); }},
        {"AnimationSpeedToggle",
         [&loc, &prefs] {
             return loc.text(kAnimationSpeedKey) + ": " +
                    loc.text(prefs.animationSpeed() == AnimationSpeed::Fast ? kSpeedFastKey : kSpeedNormalKey);
         }},
    };
    // Gathered over the first loop because the switches component needs all three marks before it
    // can be made.
    Node* buttons[3];
    Node* ticks[3];
    for (std::size_t i = 0; i < 3; ++i) {
        // The empty action holds the place until the second loop, as the component it must call
        // does not exist yet. The rows stand at y 200, 290 and 380.
        Node& n = b.button(settings, switches[i].name, {mid.x + 478, 200.0f + 90.0f * static_cast<float>(i)},
                           {250, 72}, "ui/button_grey", std::nullopt, [] {});
        Node& label = b.text(n, "Label", {-18, 0}, {186, 66}, "", 21);
        TextContent t = *label.text();
        t.overflow = TextOverflow::Wrap;  // "Animation speed: Normal" takes two lines
        label.setContent(t);
        followWords(label, loc, switches[i].words);
        label.addComponent<UITextFit>(scheduler, 0.0f);
        Node& off = b.box(n, "OffMark", {100, 0}, {28, 28});
        // A corner radius of 14 on a 28-unit square makes it a circle.
        off.setContent(RectangleContent{Color::rgb(0x8A9098), 14});
        // Made after the grey mark and at the same spot, so it covers the grey one while it is
        // shown.
        ticks[i] = &b.box(n, "TickMark", {100, 0}, {28, 28});
        ticks[i]->setContent(RectangleContent{Color::rgb(0x3FBF4A), 14});
        buttons[i] = &n;
    }
    // Lives on the settings node, in the same subtree as the buttons, so the reference their
    // actions capture lasts as long as they do. The marks are passed in the order of the switch
    // table.
    auto& table = settings.addComponent<TableSettingsSwitches>(prefs, *ticks[0], *ticks[1], *ticks[2]);
    // Must keep the order of the switches array above: the two are matched by index alone, and a
    // swap would make a button flip its neighbour's setting.
    void (TableSettingsSwitches::*toggles[3])() = {&TableSettingsSwitches::ToggleFourColourDeck,
                                                   &TableSettingsSwitches::ToggleLargeCards,
                                                   &TableSettingsSwitches::ToggleAnimationSpeed};
    for (std::size_t i = 0; i < 3; ++i) {
        auto& actions = buttons[i]->getComponent<UIButton>()->onButtonPressAction;
        actions.clear();
        // The method pointer is copied into the action, since the array it comes from ends with
        // this function.
        actions.push_back([&table, toggle = toggles[i]] { (table.*toggle)(); });
    }
}

// The name is the ending of the node names. The text is each language's own word for itself and is
// not translated, so players can find theirs whatever language is set.
struct LangButton {
    LanguageCode code;
    const char* name;
    const char* text;
};
// The loops on the login and settings pages run over exactly these six, and the settings page
// pairs them by position with the controller's fields. A new or moved entry needs both loops and
// that list of fields changed too.
constexpr LangButton kLanguages[] = {
    {LanguageCode::en, "English", "English"},     {LanguageCode::fr, "French", "Français"},
    {LanguageCode::it, "Italian", "Italiano"},    {LanguageCode::de, "deutsch", "Deutsch"},
    {LanguageCode::pt, "Portugues", "Português"}, {LanguageCode::es, "Spanish", "Español"}};

}  // namespace

IntroMenu BuildIntroMenu(Node& root, UIEnvironment& env, MenuServices services, DialogBox* dialogs) {
    // Switched off before any component is added, so that parts of the menu do not start work,
    // such as the level bar's frame update, while the tree is half built. Turning the root on is
    // left to the caller.
    root.setActive(false);
    // This and the ads pointer are taken out before services is moved into the controller below;
    // after that its members should no longer be read.
    ClientContext& ctx = services.context;
    MenuAds* ads = services.ads;
    auto& c = root.addComponent<IntroScreenUIController>(env, dialogs);
    c.attach(std::move(services));
    Builder b(env, c);
    const Vec2 mid = SceneTree::kCanvasSize * 0.5f;

    // Splash.
    Node& splash = b.screen(root, UIScreens::SplashScreen, "table/bg1").node();
    b.text(splash, "Title", {mid.x, 260}, {900, 90}, env.game.currentGameData().gameTitle, 64);
    c.splashScreenStatusLabel =
        &b.label(splash, "StatusLabel", {mid.x, 560}, {900, 40}, LKeys::PLEASEWAIT, 26);

    // Login page: language choice first, then the login buttons.
    Node& login = b.screen(root, UIScreens::LoginScreen, "table/bg1").node();
    b.text(login, "Title", {mid.x, 160}, {900, 80}, env.game.currentGameData().gameTitle, 56);
    // This group and the login buttons take the same middle part of the page. Both are left active
    // here and handed to the controller, so that they can be shown in turn.
    Node& langs = b.box(login, "selectLangButtons", {mid.x, 420}, {900, 300});
    b.label(langs, "SelectLanguage", {0, -130}, {700, 48}, LKeys::SELECTLANGUAGE, 32);
    for (std::size_t i = 0; i < 6; ++i) {
        const LangButton lang = kLanguages[i];
        // Three to a row: index 4 has column 1, so it lands at x 0 in the lower row, y 70.
        const Vec2 pos{-240.0f + 240.0f * static_cast<float>(i % 3), i < 3 ? -30.0f : 70.0f};
        Node& n = b.button(langs, std::string("splashscreenLangButton") + lang.name, pos, {220, 72},
                           "ui/button_blue", std::nullopt, [&c, code = lang.code] {
                               // The language changes first, so the window opened next already
                               // comes up in it.
                               c.ChangeLanguage(code);
                               c.ShowGuestLoginWindow();
                           });
        b.text(n, "Label", {0, 0}, {220, 72}, lang.text, 26);
    }
    c.selectLangButtons = &langs;
    Node& loginButtons = b.box(login, "loginButtons", {mid.x, 440}, {600, 200});
    b.button(loginButtons, "LoginAsGuestButton", {0, 0}, {320, 80}, "ui/button_green", LKeys::LOGINASGUEST,
             [&c] { c.ShowGuestLoginWindow(); });
    c.loginButtons = &loginButtons;

    // Main menu: header with picture, name, level and coins; play, free coins, wheel and the feature row.
    Node& menu = b.screen(root, UIScreens::MainMenuScreen, "table/bg0").node();
    // A centred box, so positions inside it run from -640 to 640 across, unlike those set directly
    // on the screen.
    Node& header = b.box(menu, "Header", {mid.x, 50}, {1280, 100});
    // The profile button frames the picture from behind; the picture takes no taps, so they reach it.
    c.playerProfileButton = &b.button(header, "ProfileButton", {-580, 0}, {90, 90}, "ui/panel", std::nullopt,
                                      [&c] { c.ShowPlayerProfileWindow(); });
    c.mainMenuProfileImage = &b.picture(header, "ProfileImage", {-580, 0}, {84, 84}, "1");
    c.mainMenuProfileNameLabel = &b.text(header, "ProfileName", {-420, -18}, {220, 36}, "", 28, HAlign::Left);
    Node& track = b.picture(header, "LevelSlider", {-430, 24}, {200, 16}, "ui/bar_track");
    c.mainMenuProfileLevelSlider = &track;
    Node& fill = b.picture(track, "Fill", {-100, 0}, {200, 16}, "ui/bar_fill");
    // With the pivot on the left edge, the position of -100 is the left end of the 200-wide track,
    // and a change of width moves the right end alone.
    fill.setPivot({0, 0.5f});
    Node& level = b.text(header, "Level", {-240, 24}, {140, 28}, "", 20, HAlign::Left);
    // The 200 repeats the track's width; change the two together, or a full level will no longer
    // fill the bar exactly.
    header.addComponent<LevelBar>(ctx, fill, level, 200.0f);
    b.picture(header, "CoinIcon", {380, 0}, {56, 56}, "icon/coin");
    c.mainMenuCoinsLabel = &b.text(header, "Coins", {500, 0}, {180, 44}, "0", 32, HAlign::Left);
    b.button(header, "SettingsButton", {600, 0}, {64, 64}, "icon/settings", std::nullopt,
             [&c] { c.ShowSettingsScreen(); });
    c.versionLabel = &b.text(menu, "Version", {100, 700}, {160, 30}, "", 20, HAlign::Left);
    b.button(menu, "PlayButton", {mid.x, 330}, {300, 96}, "ui/button_green", LKeys::PLAY,
             [&c] { c.ShowWindow(UIWindows::GameModeSelWindow); });
    b.button(menu, "FreeCoinsButton", {mid.x - 340, 330}, {220, 72}, "ui/button_orange", LKeys::FREECOINS,
             [&c] { c.onShowRewardAd(); });
    b.button(menu, "SpinAndWinButton", {mid.x + 340, 330}, {220, 72}, "ui/button_purple", LKeys::SPINANDWIN,
             [&c] { c.ShowFreeRewardWindow(); });
    struct Feature {
        const char* name;
        LKeys key;
        // Address of the controller field that is to receive the button's node; null for the
        // features whose node is not kept.
        Node** slot;
        void (IntroScreenUIController::*open)();
    };
    const Feature features[] = {
        {"ShareButton", LKeys::SHARE, &c.shareOnFacebookButton, &IntroScreenUIController::ShareOnFacebook},
        {"AchievementsButton", LKeys::ACHIEVEMENTS, &c.achievementsButton,
         &IntroScreenUIController::ShowAchievementsWindow},
        {"StoreButton", LKeys::STORE, &c.storeButton, &IntroScreenUIController::ShowStoreWindow},
        {"FriendsButton", LKeys::FRIENDS, &c.friendsButton, &IntroScreenUIController::ShowFriendsWindow},
        {"LeaderboardButton", LKeys::LEADERBOARD, &c.leaderboardButton,
         &IntroScreenUIController::ShowLeaderboardWindow},
        {"InviteFriendsButton", LKeys::INVITEFRIENDS, &c.inviteFriendsButton,
         &IntroScreenUIController::ShowFacebookInviteWindow},
        {"NewsButton", LKeys::NEWS, nullptr, &IntroScreenUIController::ShowTitleNewsWindow},
        {"RulesButton", LKeys::GAMERULES, nullptr, &IntroScreenUIController::ShowGameRulesWindow},
        {"HowToPlayButton", LKeys::HOWTOPLAY, nullptr, &IntroScreenUIController::ShowHowToPlayWindow},
        {"MoreGamesButton", LKeys::MOREGAMES, nullptr, &IntroScreenUIController::ShowMoreGamesWindow},
    };
    Node& row = b.box(menu, "FeatureButtons", {mid.x, 560}, {1240, 180});
    for (std::size_t i = 0; i < std::size(features); ++i) {
        const Feature& f = features[i];
        // Five to a row, 250 apart: index 7 has column 2, so it stands at x 0 in the second row, y
        // 45.
        const Vec2 pos{-500.0f + 250.0f * static_cast<float>(i % 5), i < 5 ? -45.0f : 45.0f};
        // The method pointer is copied into the action because the features table is local to this
        // function.
        Node& n = b.button(row, f.name, pos, {230, 72}, "ui/button_blue", f.key,
                           [&c, open = f.open] { (c.*open)(); });
        if (f.slot != nullptr) *f.slot = &n;
    }

    // Settings.
    Node& settings = b.screen(root, UIScreens::SettingsScreen, "table/bg2").node();
    b.label(settings, "Title", {mid.x, 70}, {600, 60}, LKeys::SETTINGS, 44);
    b.button(settings, "BackButton", {60, 60}, {64, 64}, "icon/back", std::nullopt,
             [&c] { c.ShowScreen(UIScreens::MainMenuScreen, {}, false); });
    Node& music = b.button(settings, "MusicToggle", {mid.x - 160, 200}, {260, 72}, "ui/button_grey",
                           LKeys::MUSIC, [&c] { c.ToggleMusic(); });
    // The off look lies under the tick mark, which the controller shows while the switch is on.
    auto switchLook = [&b](Node& button, const char* off, const char* on) {
        // Makes room for the mark in the 260-wide button: the words now span -125 to 65, and the
        // 48-wide mark starts at 68.
        if (Node* l = button.find("Label")) {
            l->setPosition({-30, 0});
            l->setSize({190, 72});
        }
        b.picture(button, "OffMark", {92, 0}, {48, 48}, off);
        return &b.picture(button, "TickMark", {92, 0}, {48, 48}, on);
    };
    c.toggleMusicTickMark = switchLook(music, "icon/music_off", "icon/music_on");
    Node& sfx = b.button(settings, "SFXToggle", {mid.x + 160, 200}, {260, 72}, "ui/button_grey", LKeys::SFX,
                         [&c] { c.ToggleSFX(); });
    c.toggleSFXTickMark = switchLook(sfx, "icon/sfx_off", "icon/sfx_on");
    b.label(settings, "SelectLanguage", {mid.x, 320}, {600, 48}, LKeys::SELECTLANGUAGE, 32);
    // In the same order as kLanguages, since the loop joins the two by index. What each field
    // receives is the node of the language's word, not the button around it.
    Node** slots[6] = {&c.langButtonEnglish, &c.langButtonFrench,    &c.langButtonItalian,
                       &c.langButtondeutsch, &c.langButtonPortugues, &c.langButtonSpanish};
    for (std::size_t i = 0; i < 6; ++i) {
        const LangButton lang = kLanguages[i];
        const Vec2 pos{mid.x - 240.0f + 240.0f * static_cast<float>(i % 3), i < 3 ? 410.0f : 500.0f};
        // Unlike the login page's buttons, these change the language and open nothing.
        Node& n = b.button(settings, std::string("langButton") + lang.name, pos, {220, 72}, "ui/button_blue",
                           std::nullopt, [&c, code = lang.code] { c.ChangeLanguage(code); });
        *slots[i] = &b.text(n, "Label", {0, 0}, {220, 72}, lang.text, 26);
    }
    b.button(settings, "PrivacyPolicyButton", {mid.x - 260, 640}, {300, 64}, "ui/button_grey",
             LKeys::PRIVACYPOLICY, [&c] { c.ShowTermsOfUse(); });
    b.button(settings, "FacebookPageButton", {mid.x + 60, 640}, {300, 64}, "ui/button_grey",
             LKeys::FACEBOOKPAGE, [&c] { c.ShowFacebookPage(); });
    b.button(settings, "RateButton", {mid.x + 380, 640}, {200, 64}, "ui/button_grey", LKeys::RATENOW,
             [&c] { c.RateNow(); });
    buildTableSwitches(b, settings, env.localization, ctx.PlayerPreference, env.scheduler, mid);

    // Guest sign-up.
    Node& guest = b.window(root, UIWindows::GuestLoginWindow, {760, 460}, LKeys::LOGINASGUEST);
    // Has to follow the window call, which makes the cross whose action is replaced here.
    onClose(guest, [&c] { c.CloseGuestLoginWindow(); });
    c.guestAvatarParent = &guest;
    c.guestAvatars = b.avatars(guest, false);
    b.label(guest, "NameHint", {0, 60}, {600, 36}, LKeys::ENTERTHEGUESTNAME, 24);
    // Made before the input text so that it lies behind it, and a little larger, which leaves a
    // margin of 10 at the sides and 4 above and below.
    b.picture(guest, "NameInputBackground", {0, 110}, {480, 64}, "ui/toast_bg");
    c.guestNameInputField = &b.text(guest, "NameInput", {0, 110}, {460, 56}, "", 28);
    c.guestNameInputField->addComponent<UIInputField>();
    b.button(guest, "SubmitButton", {0, 185}, {260, 72}, "ui/button_green", LKeys::SUBMIT,
             [&c] { c.SubmitUserName(); });

    // Profile and its edit window.
    Node& profile = b.window(root, UIWindows::ProfileWindow, {760, 460}, LKeys::PLAYERSTATS);
    c.profileWindowPlayerProfileSprite = &b.picture(profile, "ProfileSprite", {-250, -60}, {140, 140}, "1");
    c.profileLoader = &b.picture(profile, "Loader", {-250, -60}, {64, 64}, "loading_wheel");
    c.profileWindowPlayerNameLabel = &b.text(profile, "Name", {60, -110}, {420, 44}, "", 32, HAlign::Left);
    c.profileWindowPlayerLevelLabel = &b.text(profile, "Level", {60, -60}, {420, 36}, "", 26, HAlign::Left);
    c.profileWindowPlayerCoinsLabel = &b.text(profile, "Coins", {60, -10}, {420, 36}, "", 26, HAlign::Left);
    c.profileWindowGamePlayedStatsLabel =
        &b.text(profile, "GamesPlayed", {60, 40}, {420, 36}, "", 26, HAlign::Left);
    c.updateProfileButton =
        &b.button(profile, "UpdateProfileButton", {-150, 170}, {260, 72}, "ui/button_blue",
                  LKeys::UPDATEPROFILE, [&c] { c.ShowUpdateProfileWindow(); });
    b.button(profile, "LogoutButton", {150, 170}, {260, 72}, "ui/button_red", LKeys::LOGOUT,
             [&c] { c.LogOutFromPlayfab(); });
    Node& update = b.window(root, UIWindows::UpdateProfileWindow, {760, 460}, LKeys::UPDATEPROFILE);
    onClose(update, [&c] { c.CloseUpdateProfileWindow(); });
    c.updateGuestAvatarParent = &update;
    // The flag sends taps and drags to the edit window's own methods, so a choice here stays apart
    // from the sign-up one.
    c.updateGuestAvatars = b.avatars(update, true);
    b.picture(update, "NameInputBackground", {0, 100}, {480, 64}, "ui/toast_bg");
    c.updateGuestNameInputField = &b.text(update, "NameInput", {0, 100}, {460, 56}, "", 28);
    c.updateGuestNameInputField->addComponent<UIInputField>();
    b.button(update, "SaveButton", {0, 185}, {260, 72}, "ui/button_green", LKeys::SAVE,
             [&c] { c.SubmitUpdateUserName(); });

    // The wheel.
    Node& daily = b.window(root, UIWindows::DailyRewardWindow, {900, 640}, LKeys::SPINANDWIN);
    auto wheel = std::make_unique<FortuneWheelManager>(env, ctx, dialogs, ads);
    // Refers to the object on the heap, not to the pointer, so it stays good after ownership moves
    // into WheelHolder below. The button actions and the returned result rely on that.
    FortuneWheelManager& w = *wheel;
    w.uiController = &c;
    w.fortuneWheelWindow = &daily;
    // Paired by index with the weights in the next array, so the two must stay equally long; the
    // sector count is taken from this one.
    const int rewards[] = {100, 250, 50, 500, 150, 1000, 75, 200};
    // These add up to 100, with running sums 20, 32, 56, 62, 78, 80, 94 and 100. By the rule given
    // for DrawSector, a draw of 79 or 80 lands on index 5, the 1000 coins.
    const int weights[] = {20, 12, 24, 6, 16, 2, 14, 6};
    const int sectors = static_cast<int>(std::size(rewards));
    // The disc's picture is chosen by the number of sectors, here "wheel/disc_8". Another number
    // of rewards needs a picture of that name, or the drawn slices will not match the values.
    w.Circle = &b.picture(daily, "Circle", {-160, 40}, {kWheelUnits, kWheelUnits},
                          "wheel/disc_" + std::to_string(sectors));
    for (int i = 0; i < sectors; ++i) {
        // The spin stops at sector i's angle counter-clockwise, so the sector is drawn that far clockwise
        // from the top: the stop brings it under the pointer.
        Node& slot = b.box(*w.Circle, "Sector" + std::to_string(i), {0, 0}, {kWheelUnits, kWheelUnits});
        // The slot is as large as the disc and shares its centre, so turning the slot swings the
        // value round the hub. Being a child of the disc, it also turns along with a spin.
        slot.setRotation(-static_cast<float>(wheelSectorCentre(sectors, i)));
        // Written along the sector's middle, reading outwards from the hub.
        Node& value = b.text(slot, "Value", {0, -128}, {150, 44}, "", 30);
        value.setRotation(90);
        TextContent bold = *value.text();
        bold.font = kBoldFont;
        value.setContent(bold);
        const auto k = static_cast<std::size_t>(i);
        // Pushed in the order of the slots, so an index into Sectors names the same slice as on
        // the disc. The callback is left empty, so the stop pays the plain coin reward.
        w.Sectors.push_back(FortuneWheelSector{&value, rewards[k], weights[k], {}});
    }
    // Fixed over the top of the disc, its tip reaching over the rim.
    b.picture(daily, "Pointer", {-160, 40 - kWheelUnits / 2 + 4}, {64, 80}, "wheel/pointer");
    b.picture(daily, "CoinIcon", {190, -180}, {48, 48}, "icon/coin");
    w.CurrentCoinsText = &b.text(daily, "CurrentCoins", {300, -180}, {160, 44}, "0", 32, HAlign::Left);
    w.DeltaCoinsText = &b.text(daily, "DeltaCoins", {260, -130}, {240, 40}, "", 28);
    // Hidden until there is a change of coins to show.
    w.DeltaCoinsText->setActive(false);
    // Holds the caption and the time together, so that one switch hides or shows both.
    w.NextTurnTimerWrapper = &b.box(daily, "NextTurnTimer", {260, -40}, {300, 80});
    b.label(*w.NextTurnTimerWrapper, "Caption", {0, -20}, {300, 32}, LKeys::NEXTFREETURN, 22);
    w.NextFreeTurnTimerText = &b.text(*w.NextTurnTimerWrapper, "Time", {0, 20}, {300, 40}, "", 30);
    // Shares its place with the paid button made next, and both call the same method. The manager
    // decides which of the two shows, so neither action says whether the turn is free.
    w.FreeTurnButton = &b.button(daily, "FreeTurnButton", {260, 120}, {260, 80}, w.FreeTurnButtonEnabled,
                                 LKeys::SPINANDWIN, [&w] { w.TurnWheelButtonClick(); });
    w.PaidTurnButton = &b.button(daily, "PaidTurnButton", {260, 120}, {300, 80}, w.PaidTurnButtonEnabled,
                                 LKeys::SPINANDWIN, [&w] { w.TurnWheelButtonClick(); });
    // A paid turn shows its price beside the words.
    if (Node* l = w.PaidTurnButton->find("Label")) {
        // The 300-wide button is split three ways: words from -145 to 45, coin from 51 to 85,
        // price from 90 to 146.
        l->setPosition({-50, 0});
        l->setSize({190, 80});
    }
    b.picture(*w.PaidTurnButton, "CostIcon", {68, 0}, {34, 34}, "icon/coin");
    w.PaidTurnCostText = &b.text(*w.PaidTurnButton, "Cost", {118, 0}, {56, 40}, "", 24);
    // The wheel's video pays through the free-coins flow: the same dialog and the same reward.
    w.playRewardVideo = [&c] { c.ShowRewardAd(); };
    // From here the window's node owns the wheel, and the local pointer is empty. The buttons that
    // refer to the wheel lie under the same node.
    daily.addComponent<WheelHolder>(std::move(wheel));
    c.freeRewardManager = &w;

    // News, store, static windows and the ones the social panels fill.
    Node& news = b.window(root, UIWindows::TitleNewsWindow, {860, 520}, LKeys::NEWS);
    c.titleNewsTitleText = &b.text(news, "NewsTitle", {0, -150}, {760, 44}, "", 32);
    Node& body = b.text(news, "NewsBody", {0, 40}, {760, 320}, "", 24, HAlign::Left);
    // Called directly rather than through localizedBody, as the news text has no keys to look up
    // and is written through the controller's pointer.
    staticBody(body, env.scheduler);
    body.setRaycastTarget(true);
    c.titleNewsBodyText = &body;
    b.window(root, UIWindows::StoreWindow, {860, 520}, LKeys::STORE);
    Node& rules = b.window(root, UIWindows::GameRulesWindow, {960, 600}, LKeys::GAMERULES);
    // The key arrays passed here and for the how-to-play page are kept by reference for later
    // language changes.
    localizedBody(b.text(rules, "Body", {0, 36}, {860, 480}, "", 24, HAlign::Left), env.game,
                  LKeys::GAMERULES, kRulesTextKeys, env.scheduler);
    Node& how = b.window(root, UIWindows::HowToPlayWindow, {960, 600}, LKeys::HOWTOPLAY);
    localizedBody(b.text(how, "Body", {0, 36}, {860, 480}, "", 24, HAlign::Left), env.game, LKeys::HOWTOPLAY,
                  kHowToPlayTextKeys, env.scheduler);
    b.window(root, UIWindows::FriendsWindow, {860, 560}, LKeys::FRIENDS);
    b.window(root, UIWindows::LeaderboardWindow, {860, 560}, LKeys::LEADERBOARD);
    b.window(root, UIWindows::AchievementsWindow, {860, 560}, LKeys::ACHIEVEMENTS);
    b.window(root, UIWindows::InviteFacebookFriendsWindow, {860, 560}, LKeys::INVITEFRIENDS);
    // The private-table window (GameModeSelWindow) and its room-code field are the lobby's.
    return IntroMenu{&c, &w};
}

}  // namespace gr::LumoUiFramework
