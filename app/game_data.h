// The build settings: one GameData record per skin (service and ad identifiers, links, avatars, music,
// rewards) and the skin table GameSkins that selects the current one. They are read from a settings file
// compiled into the program and never change while it runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_enums.h"

namespace gr {

struct GameData {
    // Identity and mode.
    int gameVersion = 1;  // compared with the backend's published version; part of the friends channel name
    GameMode gameMode = GameMode::Online;
    bool useLogs = false;  // enables Game::Log
    std::string gameTitle;
    std::string publisherName;
    std::string bundleIdentifier;
    std::string bundleVersion;
    int bundleCode = 1;

    // Services.
    bool usePlayfab = false;
    std::string playfabID;
    bool usePhoton = false;
    std::string photonID;
    std::string photonChatID;
    bool useFacebook = false;
    std::string facebookID;
    bool useIAP = false;
    bool useAnalytics = false;

    // Ads. With didEncryptAdIDs the identifiers are stored encrypted and read through Game::DecryptAdID.
    std::string androidBannerID;
    std::string androidInterstitialID;
    std::string androidExitInterstitialID;
    std::string androidRewardID;
    std::string androidNativeAdID;
    std::string iosBannerID;
    std::string iosInterstitialID;
    std::string iosRewardID;
    std::string iosNativeAdID;
    std::string iosAdmobAppID;
    bool useVidraAds = false;
    std::string vidraAdAppIDAndroid;
    std::string vidraAdAppIDiOS;
    bool didEncryptAdIDs = false;
    int rewardAdCoins = 0;  // coins per rewarded video

    // Content, by resource name.
    std::string backgroundMusicClip;
    std::vector<std::string> guestAvatars;
    std::string appIcon;
    std::vector<std::string> icons;
    std::string androidAdaptiveIconBG;
    std::string androidAdaptiveIconForground;

    // Links.
    // The application store's address, scheme and host only ("https://store.example"); the rate request and
    // the developer page are paths under it. Empty: those links are not offered.
    std::string storeHost;
    std::string privacyPolicyURL;
    std::string facebookPageURL;
    std::string androidDeveloperID;
    BaseGoogleLink baseGoogleLink = BaseGoogleLink::dev;
    std::string iosDeveloperID;
    std::string iosAPPID;
    std::string macAPPID;
    std::string appShareURLAndroid;
    std::string appShareURLiOS;
    std::string appShareURLMac;
    std::string appShareURLWebGL;
    std::string appShareURLUWP;

    // More games and the house ad. An address starting with "/" is a path on our own server.
    std::string moreGamesSource = "host";  // the list's source: "google" (store page), "ios" (lookup), "host"
    std::string moreGamesListURL;          // our own server's list
    std::string moreGamesLookupURL;        // the store lookup service
    std::string moreGamesSettingsURL;      // the remote settings text; empty: none
    // The house-ad configuration until the backend's title data "crosspromotiondata" gives one.
    std::string crossPromotionData;

    // Build signing: names only. The passwords belong to the packaging step's environment and are never part
    // of a record compiled into the program.
    std::string keystoreFileName;
    std::string keyaliasName;

    // The share link of the platform the game runs as, and those of the others.
    const std::string& appShareURL() const { return appShareURLAndroid; }
    const std::string& iosShareURL() const { return appShareURLiOS; }
    const std::string& macShareURL() const { return appShareURLMac; }
    const std::string& windowsURL() const { return appShareURLUWP; }
};

// The look of one skin (button styles and the like); the interface layer fills it in.
struct UIData {
    std::string name;
};

struct GameSkin {
    GameData gameData;
    UIData uiData;
};

// The password and salt the encrypted ad identifiers were made with (see scripts/encrypt-ad-id.sh).
struct AdIdCipherSettings {
    std::string adsDecryptKey;        // 8 ASCII characters
    std::vector<unsigned char> salt;  // 12 bytes
};

// Everything the settings file holds.
struct GameSkinsSettings {
    std::vector<std::string> gameUIStates;     // the UIScreens member names
    std::vector<std::string> gameWindowTypes;  // the UIWindows member names
    std::vector<GameSkin> skins;               // at least one
    int skinIndex = 0;
    AdIdCipherSettings adIdCipher;
};

// Reads a settings document. Members left out keep the defaults above; a member of the wrong type, an
// unknown enumeration name, a document without skins, a cipher setting of the wrong size, or a storeHost
// that is not an http or https address of a host alone is an error naming the member.
struct GameSkinsParse {
    std::optional<GameSkinsSettings> settings;
    std::string error;
};
GameSkinsParse parseGameSkins(std::string_view json);

// True for "http://" or "https://" followed by a host name (letters, digits, '-' and '.') and an optional
// ":port", with no path, query, user or trailing '/': links are built by appending a path to it.
bool isStoreHost(std::string_view address);

// The settings document compiled into the program.
std::string_view builtInGameSkinsJson();

class GameSkins {
  public:
    // useGameSkinCleaner reads the process state's flag of that name, which forces skin 0.
    GameSkins(GameSkinsSettings settings, std::function<bool()> useGameSkinCleaner);
    GameSkins(const GameSkins&) = delete;
    GameSkins& operator=(const GameSkins&) = delete;

    const std::vector<std::string>& gameUIStates() const { return settings_.gameUIStates; }
    const std::vector<std::string>& gameWindowTypes() const { return settings_.gameWindowTypes; }
    const std::vector<GameSkin>& skins() const { return settings_.skins; }
    int skinIndex() const { return settings_.skinIndex; }
    const AdIdCipherSettings& adIdCipher() const { return settings_.adIdCipher; }

    // 0 while the cleaner flag is set, else skinIndex.
    int currentSkinIndex() const;
    // The skin at min(currentSkinIndex, number of skins - 1) (0 for a negative index).
    const GameData& currentGameData() const { return currentSkin().gameData; }
    const UIData& currentUIData() const { return currentSkin().uiData; }

  private:
    const GameSkin& currentSkin() const;

    GameSkinsSettings settings_;
    std::function<bool()> useGameSkinCleaner_;
};

}  // namespace gr
