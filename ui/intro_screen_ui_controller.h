// The main menu scene's page controller: the start (splash, the decision between the main menu and the
// login page, the language choice, guest sign-up), the main menu with its header and the prompts that run
// when it opens, the menu's windows and rewards, and the back key, which steps back through the menu's
// screens, closes an open window or dialog, and on the login page or the main menu asks whether to quit.
// Without menu services attached only the page handling and the back key work.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_enums.h"
#include "app/lkeys.h"
#include "platform/event.h"
#include "platform/tween.h"
#include "ui/menu/menu_services.h"
#include "ui/ui_controller.h"

namespace gr::LumoUiFramework {

class DialogBox;
class FlashPlayer;
class FortuneWheelManager;

// The room-code input of the private-table window, which the lobby builds; the menu fills it for an
// invitation.
class RoomCodeInput {
public:
    virtual ~RoomCodeInput() = default;
    virtual std::string RoomCode() const = 0;
    virtual void SetRoomCode(const std::string& code) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual bool IsReadOnly() const = 0;
};

// The reward of a watched video on box: FREECOINS / "you got r coins" / OK. The r coins are added to the
// player record once when the dialog closes by any path (button, back key, a later forced close). When
// another dialog is open, so this one would be dropped, or there is no dialog layer, they are added at once:
// the video was watched. The record outlives the pages, so a dialog closed after its menu has gone still
// pays.
void ShowFreeCoinsReward(DialogBox* box, ClientContext& context, int reward);

// One avatar button of the guest sign-up or edit window.
struct UIGuestAvatar {
    Node* button = nullptr;
    Node* avatarSprite = nullptr;
    Node* bgSprite = nullptr;
    int index = 0;
};

class IntroScreenUIController : public UIController {
public:
    // How long the "Loading ad" overlay shows before the exit interstitial.
    static constexpr double kExitAdDelay = 1.5;
    static constexpr const char* kLoadingAdText = "Loading ad, please wait...";
    static constexpr double kRateDelay = 3.0;
    static constexpr double kLaunchInterstitialDelay = 2.0;
    static constexpr double kLaunchInterstitialShowDelay = 1.5;
    static constexpr double kHouseAdDelay = 1.0;
    static constexpr float kAvatarScrollStart = 0.3f;

    using UIController::UIController;
    ~IntroScreenUIController() override;

    // Gives the controller its services; call before the controller's node is first shown.
    void attach(MenuServices services);
    bool attached() const { return services_.has_value(); }
    // The build mode the menu runs in: Online only with a backend to sign in with.
    GameMode gameMode() const;

    // --- Page nodes (set when the scene is built; any may be null) ---
    double splashScreenDisplayDuration = 2.0;
    Node* splashScreenStatusLabel = nullptr;
    Node* loginButtons = nullptr;
    Node* selectLangButtons = nullptr;
    std::vector<UIGuestAvatar> guestAvatars;
    Node* guestAvatarParent = nullptr;
    Color guestAvatarSelectedColor{1.0f, 0.8f, 0.2f, 1.0f};
    Color guestAvatarDeselectedColor{1.0f, 1.0f, 1.0f, 0.35f};
    Node* guestNameInputField = nullptr;
    float avatarScroll = 0;            // the avatar list's horizontal scroll, 0..1
    Node* avatarScrollView = nullptr;  // the list's content, moved by the scroll inside its clipping parent
    Node* mainMenuProfileNameLabel = nullptr;
    Node* versionLabel = nullptr;
    Node* mainMenuCoinsLabel = nullptr;
    Node* mainMenuProfileImage = nullptr;
    Node* mainMenuProfileLevelSlider = nullptr;
    Node* inviteFriendsButton = nullptr;
    Node* shareOnFacebookButton = nullptr;
    Node* achievementsButton = nullptr;
    Node* storeButton = nullptr;
    Node* friendsButton = nullptr;
    Node* playerProfileButton = nullptr;
    Node* leaderboardButton = nullptr;
    // The free-coins button's and the coin counter's players (optional), and the sequence each was last
    // asked to play ("FreeChips" / "DisableFreeChips", "com_coin_add" / "com_coin_deduct").
    FlashPlayer* freeChipsAnimation = nullptr;
    FlashPlayer* chipsAnimation = nullptr;
    std::string freeChipsSequence;
    std::string chipsSequence;
    // Profile and edit windows.
    Node* profileWindowPlayerProfileSprite = nullptr;
    Node* profileWindowPlayerNameLabel = nullptr;
    Node* profileWindowPlayerLevelLabel = nullptr;
    Node* profileWindowPlayerCoinsLabel = nullptr;
    Node* profileWindowGamePlayedStatsLabel = nullptr;
    float profileWindowProfileLevelSlider = 0;
    Node* profileLoader = nullptr;
    Node* updateProfileButton = nullptr;
    Node* updateGuestAvatarParent = nullptr;
    Node* updateGuestNameInputField = nullptr;
    std::vector<UIGuestAvatar> updateGuestAvatars;
    float updateAvatarScroll = 0;
    Node* updateAvatarScrollView = nullptr;
    int tmpGuestAvatarIndex = -1;
    // Settings: tick marks and the six language buttons in the order en, fr, it, de, pt, es.
    Node* toggleMusicTickMark = nullptr;
    Node* toggleSFXTickMark = nullptr;
    Node* langButtonEnglish = nullptr;
    Node* langButtonFrench = nullptr;
    Node* langButtonItalian = nullptr;
    Node* langButtondeutsch = nullptr;
    Node* langButtonPortugues = nullptr;
    Node* langButtonSpanish = nullptr;
    Color langSelectedColor{1.0f, 0.85f, 0.2f, 1.0f};
    Color langDeselectedColor = Color::white();
    Node* titleNewsTitleText = nullptr;
    Node* titleNewsBodyText = nullptr;
    RoomCodeInput* mRoomCodeField = nullptr;  // the lobby's, when it is there
    FortuneWheelManager* freeRewardManager = nullptr;

    // Used when there is no backend client to hold the guest's avatar choice.
    int guestAvatarIndex() const;

    // --- Start ---
    void InitApp() override;
    void CloseSplashScreen();
    void OnPlayfabSetupComplete(bool success);
    void OnLogin(bool success, LoginType type, bool isNewAccount, const std::string& error);
    void ContinueToMainMenu();
    // Whether this menu went on to its main menu (the scene that follows a table may start there).
    bool reachedMainMenu() const { return reachedMainMenu_; }
    void ShowLoginScreenButtons();
    void ChangeLanguage(LanguageCode langCode);
    void ShowGuestLoginWindow();
    // The sign-up window's cross and the back key over it: closes it, and a player not signed in yet lands
    // on the login page, from which the window opens again (the splash under it offers nothing to do).
    void CloseGuestLoginWindow();
    void SelectAvatar(Node* spriteBG, int index);
    // A pointer drag of dx canvas units across the guest (or, with update, the profile edit) avatar list:
    // moves the list with the pointer, within its content, and stops the list's opening slide.
    void DragAvatars(bool update, float dx);
    void SubmitUserName();
    void SubmitUserName(const std::string& name);
    void LoginToFacebook();
    void LoadGameScene();
    // (previous balance, current balance)
    void OnPlayerCoinsUpdated(int prevBalance, int curBalance);
    void OnRewardAdLoaded(bool loaded);

    // --- Windows of the main menu ---
    void ShowPlayerProfileWindow();
    void ShowUpdateProfileWindow();
    void CloseUpdateProfileWindow();
    void SubmitUpdateUserName();
    void SelectUpdateAvatar(Node* spriteBG, int index);
    void UpdateProfile(const std::string& name);
    void LogOutFromPlayfab();
    void onShowRewardAd();
    void ShowRewardAd();
    void ShowFreeRewardWindow();
    void Rate();
    void RateNow();
    void ShareOnFacebook();
    void ShowSettingsScreen();
    void UpdateSelectedLangColor();
    void ToggleMusic();
    void ToggleSFX();
    void ShowTitleNewsWindow();
    void onNewsItemClick(const std::string& contentText);
    void ShowStoreWindow();
    void ShowFriendsWindow();
    void closeFriendWindow();
    void ShowLeaderboardWindow();
    void ShowAchievementsWindow();
    void ShowFacebookInviteWindow();
    void ShowGameRulesWindow();
    void ShowHowToPlayWindow();
    void ShowMoreGamesWindow();
    void ShowTermsOfUse();
    void ShowFacebookPage();
    void onJoinPrivateRoom();

    // Ignored while a page animates or the loading overlay shows; closes a dialog through its cancel path;
    // above the main menu closes the windows or goes one screen back; on the login page or the main menu
    // closes the windows or asks to quit; nothing on the splash.
    void HandleBack() override;

    // The quit question (after the exit interstitial when it is ready); quit ends the application.
    void AskToQuit();
    void ShowQuitQuestion();

    // Text of a label, or the typed value of an input field node ("" for none); setText sets either.
    static std::string textOf(const Node* node);
    static void setText(Node* node, const std::string& text);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    ClientContext& context() const;
    std::string loc(LKeys key) const;
    void alert(LKeys body);
    void paintAvatars(std::vector<UIGuestAvatar>& avatars, const UIGuestAvatar* selected);
    // Paints the pressed avatar of avatars (by its background, else by index) selected, the rest not, and
    // keeps index as the chosen avatar in the session and the store.
    void chooseAvatar(std::vector<UIGuestAvatar>& avatars, Node* spriteBG, int index);
    void rebuildUpdateAvatars();
    void scrollAvatars(float& scroll, Node* content);
    static void applyScroll(Node* content, float scroll);
    void SetupGuestAvatars();
    std::string localProfilePicture() const;
    void refreshMenuPicture();
    // Lays the shown feature buttons out again, centred, once the build mode has hidden some.
    void arrangeFeatureButtons();
    void showLaunchInterstitial();
    void setFreeChips(const char* sequence);
    void sendEvent(std::string_view name, std::string_view key, std::string_view value);
    void incrementAchievement(std::string_view id);
    bool openLink(const std::string& url);
    bool onlineFeatureGate();
    int& avatarIndexSlot();
    bool reachable() const;

    std::optional<MenuServices> services_;
    int localGuestAvatarIndex_ = -1;
    bool reachedMainMenu_ = false;
    std::vector<Subscription> activeSubscriptions_;
    Subscription setupComplete_;
    TweenHandle coinTween_;
    TweenHandle avatarSlide_;
    TweenHandle updateAvatarSlide_;
    TweenHandle xpTween_;
};

}  // namespace gr::LumoUiFramework
