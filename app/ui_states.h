// The screens and windows of the interface. Values are fixed and the member names are the names logged for
// each page and listed in the skin settings.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace gr {

// The values run from 0 without gaps, in the same order as kUIScreensNames, so a value is also the
// index of its name there. A new screen goes at the end, with its name and a larger array size, or
// the existing values shift.
enum class UIScreens : int {
    SplashScreen = 0,
    LoginScreen = 1,
    MainMenuScreen = 2,
    SettingsScreen = 3,
    PauseScreen = 4,
    GameplayScreen = 5,
    GameOverScreen = 6,
    InvitePanel = 7,
};

// Numbered separately from UIScreens: 7 is FriendsWindow here and InvitePanel there. Being scoped
// enumerations, the two can't be mixed up without a cast.
enum class UIWindows : int {
    GuestLoginWindow = 0,
    StoreWindow = 1,
    ProfileWindow = 2,
    AchievementsWindow = 3,
    LeaderboardWindow = 4,
    UpdateProfileWindow = 5,
    InviteFacebookFriendsWindow = 6,
    FriendsWindow = 7,
    HowToPlayWindow = 8,
    DailyRewardWindow = 9,
    GameRulesWindow = 10,
    MoreGamesWindow = 11,
    ChatWindow = 12,
    TitleNewsWindow = 13,
    PebbleAdsWindow = 14,
    GameModeSelWindow = 15,
    // The shortened spelling is repeated in kUIWindowsNames; change both together or the name and
    // the member no longer agree.
    PlayWithFrndsWindow = 16,
    BetSelectionWindow = 17,
    MatchHistoryWindow = 18,
};

// Member names in value order.
inline constexpr std::array<std::string_view, 8> kUIScreensNames = {
    "SplashScreen", "LoginScreen",    "MainMenuScreen", "SettingsScreen",
    "PauseScreen",  "GameplayScreen", "GameOverScreen", "InvitePanel"};
// Entry n names the window with value n, for example entry 12 is ChatWindow. The compiler rejects
// too many names for the stated size, but too few leave empty entries at the end, and a wrong
// order goes unnoticed.
inline constexpr std::array<std::string_view, 19> kUIWindowsNames = {"GuestLoginWindow",
                                                                     "StoreWindow",
                                                                     "ProfileWindow",
                                                                     "AchievementsWindow",
                                                                     "LeaderboardWindow",
                                                                     "UpdateProfileWindow",
                                                                     "InviteFacebookFriendsWindow",
                                                                     "FriendsWindow",
                                                                     "HowToPlayWindow",
                                                                     "DailyRewardWindow",
                                                                     "GameRulesWindow",
                                                                     "MoreGamesWindow",
                                                                     "ChatWindow",
                                                                     "TitleNewsWindow",
                                                                     "PebbleAdsWindow",
                                                                     "GameModeSelWindow",
                                                                     "PlayWithFrndsWindow",
                                                                     "BetSelectionWindow",
                                                                     "MatchHistoryWindow"};

// The member's name; "" for a value outside the enumeration.
std::string_view toString(UIScreens screen);
std::string_view toString(UIWindows window);
// An optional is needed because 0 is a real member, SplashScreen, and so can't stand for a name
// that was not found.
std::optional<UIScreens> parseUIScreens(std::string_view name);
// It has its own name because C++ can't overload on the return type alone.
std::optional<UIWindows> parseUIWindows(std::string_view name);

}  // namespace gr
