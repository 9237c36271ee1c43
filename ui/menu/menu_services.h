// The seams the menu scene reaches the rest of the client through: the game backend (sign-in, profile,
// title data, news, analytics), the ads it shows, the scene loader, the clipboard the share text goes to,
// and the system's opener for links. Each is an interface so the menu runs on scripted ones in tests; a
// missing one (null) means the feature is not there in this build.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/app_enums.h"
#include "platform/event.h"

namespace gr {
class ClientContext;
class SoundManager;
}  // namespace gr

namespace gr::LumoUiFramework {

// What the menu asks of the game backend client. The guest sign-up fields live here because the sign-in
// reads them.
class MenuBackend {
public:
    using DataCallback = std::function<void(bool success, const std::string& value)>;
    using NewsCallback = std::function<void(bool success, const std::string& title, const std::string& body)>;

    virtual ~MenuBackend() = default;

    // -1 until the player chose an avatar.
    int guestAvatarIndex = -1;
    std::string guestname;
    // The avatar "address" of a guest: the avatar index as text.
    std::string profileURL;

    // True after a successful sign-in in this run.
    virtual bool loggedInToCurrentSession() const = 0;
    // Starts a sign-in; the result arrives through onLoginEvent and, once the record is loaded,
    // onPlayfabSetupCompleteEvent.
    virtual void Login(LoginType type) = 0;
    // The player's own user data entry key (read back as text).
    virtual void GetUserData(std::string_view key, DataCallback callback) = 0;
    virtual void UpdateUserData(std::string_view key, std::string_view value, bool isPrivate) = 0;
    virtual void UpdateDisplayName(std::string_view name) = 0;
    virtual void UpdateAvatarUrl(std::string_view url) = 0;
    // The newest title news item.
    virtual void GetTitleNews(NewsCallback callback) = 0;
    // The message of the title data "shareurl" read at sign-in; empty when there was none.
    virtual std::string shareMessage() const = 0;
    // An analytics event with one key/value body.
    virtual void SendEvent(std::string_view name, std::string_view key, std::string_view value) = 0;
    virtual void IncrementAchievement(std::string_view achievementId, int count) = 0;
    // The profile picture's name for the picture source; empty while none is known.
    virtual std::string profilePicture() const = 0;

    // (previous balance, new balance) of the backend currency.
    Event<int, int> OnPlayerCoinsUpdatedEvent;
    // The profile picture's name once it has arrived.
    Event<const std::string&> onProfilePictureEvent;
    // (success, login type, new account, error text)
    Event<bool, LoginType, bool, const std::string&> onLoginEvent;
    Event<bool> onPlayfabSetupCompleteEvent;
};

// The ads the menu shows.
class MenuAds {
public:
    using RewardCallback = std::function<void(bool completed, int reward)>;
    virtual ~MenuAds() = default;
    virtual void requestAds() = 0;
    virtual bool interstitialAdReady() const = 0;
    virtual void ShowInterstitial() = 0;
    virtual bool rewardVideoReady() const = 0;
    // callback gets one call for a show that starts; nothing is shown (and no call made) when none is ready.
    virtual void ShowRewardVideo(RewardCallback callback) = 0;
    // Raised with the readiness when a rewarded video has loaded.
    virtual Event<bool>& onRewardAdLoadedEvent() = 0;
};

// Scene loading.
class SceneLoader {
public:
    virtual ~SceneLoader() = default;
    // Loads the scene by name; additive keeps the loaded ones.
    virtual void LoadScene(std::string_view name, bool additive) = 0;
};

// Where shared text goes on a desktop: the system clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // False when the text could not be placed.
    virtual bool SetText(const std::string& text) = 0;
};

// Opens an address with the system's handler.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the address was refused or the opener could not start.
    virtual bool OpenURL(const std::string& url) = 0;
};

// Everything the menu controller works with besides its environment; all borrowed.
struct MenuServices {
    explicit MenuServices(ClientContext& clientContext) : context(clientContext) {}
    ClientContext& context;
    MenuBackend* backend = nullptr;
    MenuAds* ads = nullptr;
    SceneLoader* sceneLoader = nullptr;
    Clipboard* clipboard = nullptr;
    UrlOpener* urlOpener = nullptr;
    SoundManager* sound = nullptr;
    // The house-ad check and the session's new-version check, run when the menu is ready (optional).
    std::function<void()> checkForHouseAd;
    std::function<void()> checkNewVersion;
    // The application's version text and product name, as shown in the menu and the rate request.
    std::string applicationVersion = "1.0";
    std::string productName = "Gin Rummy";
    // The application store's address (scheme and host); the rate and developer links are paths under it.
    // Empty: those links are not offered.
    std::string storeHost;
    // The player reached the main menu earlier in this run (the menu comes back from a table): the start
    // goes straight to the main menu, as with a signed-in session. The online windows still check the
    // backend's session.
    bool reenterMainMenu = false;
};

}  // namespace gr::LumoUiFramework
