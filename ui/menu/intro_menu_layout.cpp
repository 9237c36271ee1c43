#include "ui/menu/intro_menu_layout.h"

#include <functional>
#include <string>
#include <utility>

#include "app/context.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/menu/fortune_wheel_manager.h"
#include "ui/menu/ui_input_field.h"
#include "ui/ui_button.h"
#include "ui/ui_environment.h"
#include "ui/ui_localized_text.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr::LumoUiFramework {

namespace {

// Owns the wheel on its window's node, so it goes with the scene.
class WheelHolder final : public Component {
public:
    explicit WheelHolder(std::unique_ptr<FortuneWheelManager> w) : wheel(std::move(w)) {}
    std::unique_ptr<FortuneWheelManager> wheel;
};

constexpr const char* kFont = "DejaVuSans";
constexpr const char* kRulesText =
    "Each player gets ten cards. Runs (three or more cards of one suit in sequence, ace low) and sets "
    "(three or four cards of one rank) are melds; the other cards are deadwood, counted at face value "
    "with court cards at 10.\n\nYou may knock when your deadwood without its highest card is 10 or less. "
    "The defender lays off cards on your melds; you score the deadwood difference. No deadwood is Gin "
    "(+25), eleven melded cards Big Gin (+31); a defender whose deadwood is not higher undercuts (+25).\n\n"
    "The first player to 100 points wins the match and the pot.";
constexpr const char* kHowToPlayText =
    "On your turn take the face-up card from the discard pile or the top card of the stock, then throw "
    "one card onto the discard pile.\n\nDrag cards to arrange your hand; melds are found for you and "
    "shown in colour.\n\nWhen your deadwood is low enough the knock button lights up: knock and throw "
    "your knock card to end the round.";
constexpr const char* kBoldFont = "DejaVuSans-Bold";

class Builder {
public:
    Builder(UIEnvironment& env, IntroScreenUIController& c) : env_(env), c_(c) {}

    // pos is written top-down (y grows downwards, like reading the page); the canvas's y grows upwards,
    // from the bottom edge of a screen or from the middle of any other node.
    Node& box(Node& parent, std::string name, Vec2 pos, Vec2 size) {
        Node& n = parent.createChild(std::move(name));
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
        Node& n = text(parent, std::move(name), pos, size, env_.game.GetLocTxt(key), fontSize);
        n.addComponent<UILocalizedText>(env_.game, key);
        return n;
    }
    Node& button(Node& parent, std::string name, Vec2 pos, Vec2 size, std::string art,
                 std::optional<LKeys> key, std::function<void()> action) {
        Node& n = picture(parent, std::move(name), pos, size, std::move(art));
        n.setRaycastTarget(true);
        if (key) {
            Node& l = label(n, "Label", {0, 0}, size, *key, 26);
            TextContent bold = *l.text();
            bold.font = kBoldFont;
            l.setContent(bold);
        }
        auto& b = n.addComponent<UIButton>(env_, nullptr);
        b.onButtonPressAction.push_back(std::move(action));
        return n;
    }
    UIScreen& screen(Node& root, UIScreens name, const std::string& background) {
        UIScreen& s = c_.createScreen(root, name);
        picture(s.node(), "Background", SceneTree::kCanvasSize * 0.5f, SceneTree::kCanvasSize, background);
        return s;
    }
    Node& window(Node& root, UIWindows name, Vec2 size, std::optional<LKeys> title) {
        UIWindow& w = c_.createWindow(root, name, size);
        Node& n = w.node();
        picture(n, "Panel", {0, 0}, size, "ui/panel");
        if (title) label(n, "Title", {0, -size.y / 2 + 36}, {size.x - 120, 48}, *title, 34);
        button(n, "CloseButton", {size.x / 2 - 36, -size.y / 2 + 36}, {56, 56}, "icon/close", std::nullopt,
               [&c = c_, name] { c.HideWindow(name); });
        return n;
    }
    std::vector<UIGuestAvatar> avatars(Node& parent, bool update) {
        std::vector<UIGuestAvatar> list;
        const auto& pictures = env_.game.currentGameData().guestAvatars;
        Node& view = box(parent, update ? "UpdateAvatars" : "GuestAvatars", {0, -30}, {700, 110});
        view.setClipsChildren(true);
        // The list is dragged sideways as a whole; while it is dragged the pointer passes through it, so
        // the avatar under the finger takes no tap.
        view.setRaycastTarget(true);
        view.pointer.onDrag = [&c = c_, update](const PointerEvent& e) { c.DragAvatars(update, e.delta.x); };
        Node& row = box(view, "Content", {0, 0}, {110.0f * static_cast<float>(pictures.size()), 110});
        (update ? c_.updateAvatarScrollView : c_.avatarScrollView) = &row;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const int index = static_cast<int>(i);
            const Vec2 pos{-row.size().x / 2 + 55.0f + 110.0f * static_cast<float>(i), 0};
            // The selection colour goes on a background of its own: the button's press animation
            // restores its own node's colour when it ends.
            Node& button = box(row, "Avatar" + std::to_string(i), pos, {104, 104});
            Node& bg = picture(button, "Background", {0, 0}, {104, 104}, "ui/panel");
            Node& face = picture(button, "AvatarSprite", {0, 0}, {96, 96}, pictures[i]);
            button.setRaycastTarget(true);
            auto& b = button.addComponent<UIButton>(env_, nullptr);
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

struct LangButton {
    LanguageCode code;
    const char* name;
    const char* text;
};
constexpr LangButton kLanguages[] = {
    {LanguageCode::en, "English", "English"},     {LanguageCode::fr, "French", "Français"},
    {LanguageCode::it, "Italian", "Italiano"},    {LanguageCode::de, "deutsch", "Deutsch"},
    {LanguageCode::pt, "Portugues", "Português"}, {LanguageCode::es, "Spanish", "Español"}};

}  // namespace

IntroMenu BuildIntroMenu(Node& root, UIEnvironment& env, MenuServices services, DialogBox* dialogs) {
    root.setActive(false);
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
    Node& langs = b.box(login, "selectLangButtons", {mid.x, 420}, {900, 300});
    b.label(langs, "SelectLanguage", {0, -130}, {700, 48}, LKeys::SELECTLANGUAGE, 32);
    for (std::size_t i = 0; i < 6; ++i) {
        const LangButton lang = kLanguages[i];
        const Vec2 pos{-240.0f + 240.0f * static_cast<float>(i % 3), i < 3 ? -30.0f : 70.0f};
        Node& n = b.button(langs, std::string("splashscreenLangButton") + lang.name, pos, {220, 72},
                           "ui/button_blue", std::nullopt, [&c, code = lang.code] {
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
    Node& header = b.box(menu, "Header", {mid.x, 50}, {1280, 100});
    c.mainMenuProfileImage = &b.picture(header, "ProfileImage", {-580, 0}, {84, 84}, "1");
    c.mainMenuProfileNameLabel = &b.text(header, "ProfileName", {-420, -18}, {220, 36}, "", 28, HAlign::Left);
    c.mainMenuProfileLevelSlider =
        &b.picture(header, "LevelSlider", {-420, 24}, {200, 14}, "ui/button_yellow");
    b.picture(header, "CoinIcon", {380, 0}, {56, 56}, "icon/coin");
    c.mainMenuCoinsLabel = &b.text(header, "Coins", {500, 0}, {180, 44}, "0", 32, HAlign::Left);
    c.playerProfileButton = &b.button(header, "ProfileButton", {-580, 0}, {90, 90}, "ui/panel", std::nullopt,
                                      [&c] { c.ShowPlayerProfileWindow(); });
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
        const Vec2 pos{-500.0f + 250.0f * static_cast<float>(i % 5), i < 5 ? -45.0f : 45.0f};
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
    c.toggleMusicTickMark = &b.picture(music, "TickMark", {150, 0}, {48, 48}, "icon/music_on");
    Node& sfx = b.button(settings, "SFXToggle", {mid.x + 160, 200}, {260, 72}, "ui/button_grey", LKeys::SFX,
                         [&c] { c.ToggleSFX(); });
    c.toggleSFXTickMark = &b.picture(sfx, "TickMark", {150, 0}, {48, 48}, "icon/sfx_on");
    b.label(settings, "SelectLanguage", {mid.x, 320}, {600, 48}, LKeys::SELECTLANGUAGE, 32);
    Node** slots[6] = {&c.langButtonEnglish, &c.langButtonFrench,    &c.langButtonItalian,
                       &c.langButtondeutsch, &c.langButtonPortugues, &c.langButtonSpanish};
    for (std::size_t i = 0; i < 6; ++i) {
        const LangButton lang = kLanguages[i];
        const Vec2 pos{mid.x - 240.0f + 240.0f * static_cast<float>(i % 3), i < 3 ? 410.0f : 500.0f};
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

    // Guest sign-up.
    Node& guest = b.window(root, UIWindows::GuestLoginWindow, {760, 460}, LKeys::LOGINASGUEST);
    c.guestAvatarParent = &guest;
    c.guestAvatars = b.avatars(guest, false);
    b.label(guest, "NameHint", {0, 60}, {600, 36}, LKeys::ENTERTHEGUESTNAME, 24);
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
    if (Node* close = update.find("CloseButton")) {
        if (auto* closeButton = close->getComponent<UIButton>()) {
            closeButton->onButtonPressAction.clear();
            closeButton->onButtonPressAction.push_back([&c] { c.CloseUpdateProfileWindow(); });
        }
    }
    c.updateGuestAvatarParent = &update;
    c.updateGuestAvatars = b.avatars(update, true);
    b.picture(update, "NameInputBackground", {0, 100}, {480, 64}, "ui/toast_bg");
    c.updateGuestNameInputField = &b.text(update, "NameInput", {0, 100}, {460, 56}, "", 28);
    c.updateGuestNameInputField->addComponent<UIInputField>();
    b.button(update, "SaveButton", {0, 185}, {260, 72}, "ui/button_green", LKeys::SAVE,
             [&c] { c.SubmitUpdateUserName(); });

    // The wheel.
    Node& daily = b.window(root, UIWindows::DailyRewardWindow, {900, 640}, LKeys::SPINANDWIN);
    auto wheel = std::make_unique<FortuneWheelManager>(env, ctx, dialogs, ads);
    FortuneWheelManager& w = *wheel;
    w.uiController = &c;
    w.fortuneWheelWindow = &daily;
    w.Circle = &b.picture(daily, "Circle", {-150, 20}, {440, 440}, "ui/panel");
    const int rewards[] = {100, 250, 50, 500, 150, 1000, 75, 200};
    const int weights[] = {20, 12, 24, 6, 16, 2, 14, 6};
    for (std::size_t i = 0; i < std::size(rewards); ++i) {
        const float a = 360.0f / static_cast<float>(std::size(rewards)) * static_cast<float>(i);
        Node& slot = b.box(*w.Circle, "Sector" + std::to_string(i), {0, 0}, {440, 440});
        slot.setRotation(a);
        Node& value = b.text(slot, "Value", {0, -160}, {120, 40}, "", 26);
        w.Sectors.push_back(FortuneWheelSector{&value, rewards[i], weights[i], {}});
    }
    w.CurrentCoinsText = &b.text(daily, "CurrentCoins", {260, -180}, {240, 44}, "0", 32);
    w.DeltaCoinsText = &b.text(daily, "DeltaCoins", {260, -130}, {240, 40}, "", 28);
    w.DeltaCoinsText->setActive(false);
    w.NextTurnTimerWrapper = &b.box(daily, "NextTurnTimer", {260, -40}, {300, 80});
    b.label(*w.NextTurnTimerWrapper, "Caption", {0, -20}, {300, 32}, LKeys::NEXTFREETURN, 22);
    w.NextFreeTurnTimerText = &b.text(*w.NextTurnTimerWrapper, "Time", {0, 20}, {300, 40}, "", 30);
    w.FreeTurnButton = &b.button(daily, "FreeTurnButton", {260, 120}, {260, 80}, w.FreeTurnButtonEnabled,
                                 LKeys::SPINANDWIN, [&w] { w.TurnWheelButtonClick(); });
    w.PaidTurnButton = &b.button(daily, "PaidTurnButton", {260, 120}, {260, 80}, w.PaidTurnButtonEnabled,
                                 LKeys::SPINANDWIN, [&w] { w.TurnWheelButtonClick(); });
    // The wheel's video pays through the free-coins flow: the same dialog and the same reward.
    w.playRewardVideo = [&c] { c.ShowRewardAd(); };
    daily.addComponent<WheelHolder>(std::move(wheel));
    c.freeRewardManager = &w;

    // News, store, static windows and the ones the social panels fill.
    Node& news = b.window(root, UIWindows::TitleNewsWindow, {860, 520}, LKeys::NEWS);
    c.titleNewsTitleText = &b.text(news, "NewsTitle", {0, -150}, {760, 44}, "", 32);
    Node& body = b.text(news, "NewsBody", {0, 40}, {760, 320}, "", 24, HAlign::Left);
    body.setRaycastTarget(true);
    c.titleNewsBodyText = &body;
    b.window(root, UIWindows::StoreWindow, {860, 520}, LKeys::STORE);
    Node& rules = b.window(root, UIWindows::GameRulesWindow, {960, 600}, LKeys::GAMERULES);
    b.text(rules, "Body", {0, 30}, {880, 480}, kRulesText, 22, HAlign::Left);
    Node& how = b.window(root, UIWindows::HowToPlayWindow, {960, 600}, LKeys::HOWTOPLAY);
    b.text(how, "Body", {0, 30}, {880, 480}, kHowToPlayText, 22, HAlign::Left);
    b.window(root, UIWindows::FriendsWindow, {860, 560}, LKeys::FRIENDS);
    b.window(root, UIWindows::LeaderboardWindow, {860, 560}, LKeys::LEADERBOARD);
    b.window(root, UIWindows::AchievementsWindow, {860, 560}, LKeys::ACHIEVEMENTS);
    b.window(root, UIWindows::InviteFacebookFriendsWindow, {860, 560}, LKeys::INVITEFRIENDS);
    // The private-table window (GameModeSelWindow) and its room-code field are the lobby's.
    return IntroMenu{&c, &w};
}

}  // namespace gr::LumoUiFramework
