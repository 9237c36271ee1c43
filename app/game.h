// The client's run-wide state: current and previous screen, remote switches read from the backend, run
// flags, the level cache, the key constants and the events pages listen to. One lives in each client context;
// it starts from the values below at every start and is never stored.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/game_data.h"
#include "app/lkeys.h"
#include "app/ui_states.h"
#include "platform/crypto.h"
#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/network.h"

namespace gr {

namespace LumoUiFramework {
class UIScreen;
class UIWindow;
}  // namespace LumoUiFramework

// The kind of a diagnostic line; it does not change what is written.
enum class LogType { Log, Warning, Error };

class Game {
  public:
    // Title data keys.
    static constexpr std::string_view STATS_SCORE = "Score";
    static constexpr std::string_view PHOTONGAMEVERSION = "photongameversion";
    static constexpr std::string_view CROSSPROMOTIONDATA = "crosspromotiondata";
    static constexpr std::string_view ADMOBPRIORITY = "admobpriority";
    static constexpr std::string_view GAME_REDIRECT_CONFIG = "gameredirectconfig_2021";
    static constexpr std::string_view APPSHAREURLS = "shareurl";
    static constexpr std::string_view SHOWINTERSTITIALONLAUNCH = "showinterstitialonlaunch";
    static constexpr std::string_view INTERSTITIALONLAUNCHFREQUNCY = "interstitialonlaunchfrequency";
    // The backend virtual currency and user data keys.
    static constexpr std::string_view CURRENCY_COINS = "CN";
    static constexpr std::string_view PLAYERDATA_PLAYERXP = "playerXP";
    static constexpr std::string_view PLAYERDATA_GAMESPLAYEDCOUNT = "gamesPlayed";
    static constexpr std::string_view PLAYERDATA_ADSREMOVED = "adsRemoved";
    static constexpr std::string_view PLAYERDATA_FACEBOOKID = "facebookID";
    static constexpr std::string_view PLAYERDATA_ACHIEVEMENTS = "achievements";
    // Leaderboards.
    static constexpr std::string_view WEEKLYLEADERBOARD = "WeeklyLeaderboard";
    static constexpr std::string_view HIGHSCORELEADERBOARD = "HighScoreLeaderboard";
    // Scenes.
    static constexpr std::string_view INTROSCENENAME = "IntroScene";
    static constexpr std::string_view GAMESCENENAME = "GameScene";
    static constexpr std::string_view GAMESCENEHUDNAME = "GameSceneHUD";
    static constexpr std::string_view NONBUTTONCHILDTAG = "NonButtonChild";
    static constexpr float SAMPLECONST = 10.0f;
    // The user data key of the push identifier.
    static constexpr std::string_view PTD_PUSHID = "pushid";
    static constexpr int kAdIdKeyIterations = 1000;

    // (current level, progress inside it in [0, 1), whether it rose during this run).
    using OnPlayerXPUpdated = std::function<void(int curLevel, float normalizedXP, bool didLevelup)>;

    // playerXP reads the player record's current experience (for GetPlayerLevel); mainCameraSize is the
    // display's size in pixels, empty while there is no main camera.
    Game(Localization& localization, Logger& logger, const NetworkReachability& network,
         const GameSkins& skins, const std::optional<Vec2>& mainCameraSize, std::function<int()> playerXP);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Run flags.
    bool didShowRateUsDialog = false;
    bool modifyUIWhilePlaying = false;
    std::string roomName;
    bool tweeningUI = false;
    bool useGameSkinCleaner = false;
    bool showedInterstitialAdOnlaunch = false;
    // Remote switches; they keep these values until the backend's title data has been read.
    int photonRemoteGameVersion = -1;
    int admobPriority = -1;
    bool showInterstitialOnLaunch = false;
    int interstitialLaunchFrequncy = 1;
    // The house-ad configuration: the build's default until the title data "crosspromotiondata" replaces it.
    std::string crossPromotionDataJSON;
    // Level cache.
    int curLevel = 0;
    int prevLevel = 0;
    float normalizedXP = 0;
    // The last screen and window that opened.
    LumoUiFramework::UIScreen* activeScreen = nullptr;
    LumoUiFramework::UIWindow* activeWindow = nullptr;

    Event<UIScreens> onUIStateChangedEvent;
    Event<const std::string&> onGameNotificationEvent;
    // sender, message, and whether the line is this seat's own (told by the sending seat, not by its name:
    // two players may have the same name)
    Event<const std::string&, const std::string&, bool> onMessageRecievedEvent;
    Event<const std::string&> onFriendRequestEvent;
    Event<const std::string&> onGameRequestEvent;

    UIScreens uiScreen() const { return uiScreen_; }
    UIScreens prevUIScreen() const { return prevUIScreen_; }
    // Moves the current screen to prevUIScreen, stores screen, logs "SetUIState <name>" and raises
    // onUIStateChangedEvent. Setting the same screen twice makes both equal.
    void SetUIState(UIScreens screen);

    // The text of key in the current language.
    std::string GetLocTxt(LKeys key) const;

    // With the current skin's useLogs: switches the platform logger on and writes "Game_" + message.
    // Without it nothing is written. type and color are for the reader only.
    void Log(std::string_view message, LogType type = LogType::Log, Color color = Color::white()) const;

    // Whether the platform reports a reachable network; says nothing about a working connection.
    bool isConnectedToInternet() const { return network_.isReachable(); }
    // Whether the main camera is taller than wide. Without a main camera it logs an error and gives false.
    bool isPortrait() const;

    // An ad unit identifier as the ad network needs it. Empty text, or a skin without encrypted
    // identifiers, gives id unchanged without touching the cipher. Otherwise id is Base64 of AES-256-CBC
    // over UTF-16LE text, keyed by PBKDF2-HMAC-SHA1 (1000 iterations) of the configured password and salt:
    // 32 bytes key, 16 bytes iv. Bad Base64, a failed decryption or bad text give an error.
    CryptoResult<std::string> DecryptAdID(std::string_view id) const;

    // The device's iOS version; always 0 here.
    float GetIOSVersion() const { return 0; }
    float GetIOSVersionEx() const { return 0; }

    // The level of xp: the largest L with 25·L·(L+3)/2 <= xp (0 for xp <= 0). levelMin and nextLevelMax get
    // the experience at which this level and the next one begin.
    static int FindMyLevel(int xp, int& levelMin, int& nextLevelMax);
    // Computes the level of the record's current XP, updates curLevel, prevLevel and normalizedXP, and calls
    // callback when given. The first report of a run never counts as a level-up.
    void GetPlayerLevel(const OnPlayerXPUpdated& callback = {});

    const GameData& currentGameData() const { return skins_.currentGameData(); }
    Logger& logger() const { return logger_; }
    Localization& localization() const { return localization_; }

  private:
    Localization& localization_;
    Logger& logger_;
    const NetworkReachability& network_;
    const GameSkins& skins_;
    const std::optional<Vec2>& mainCameraSize_;
    std::function<int()> playerXP_;
    UIScreens uiScreen_ = UIScreens::SplashScreen;
    UIScreens prevUIScreen_ = UIScreens::SplashScreen;
};

}  // namespace gr
