// The menu scene as the game window shows it: the menu's pages under their controller on a layer of the
// client's tree with a dialog layer above, the lobby's play buttons and windows on its main menu, and the
// focus of its text fields, which take the window's typed text, Backspace and Enter. With the run's game
// backend the menu signs in and shows the backend record; without one it runs in the offline mode.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/context.h"
#include "apps/ginrummy/game/window_backend.h"
#include "platform/event.h"
#include "platform/scene/scene_tree.h"
#include "promo/ads_manager.h"
#include "promo/pebble_ads.h"
#include "table/lobby/intro_scene_ex.h"
#include "session/version_check.h"
#include "table/lobby/lobby_layout.h"
#include "table/lobby/scene_loader.h"
#include "table/table_ports.h"
#include "ui/dialog_box.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/menu/intro_menu_layout.h"
#include "ui/menu/menu_services.h"
#include "ui/menu/ui_input_field.h"
#include "ui/ui_data.h"
#include "ui/ui_environment.h"

namespace gr {

class PhotonChat;
class SoundManager;
class WindowPromo;

inline constexpr const char* kMenuLayer = "Menu";
inline constexpr const char* kMenuDialogLayer = "MenuDialogs";
inline constexpr int kMenuLayerOrder = 0;
inline constexpr int kMenuDialogLayerOrder = 100;

// The menu's ads over the client's ad manager.
class MenuAdsAdapter final : public LumoUiFramework::MenuAds {
public:
    explicit MenuAdsAdapter(AdsManager& manager) : manager_(manager) {}
    void requestAds() override { manager_.requestAds(); }
    bool interstitialAdReady() const override { return manager_.interstitialAdReady(); }
    void ShowInterstitial() override { manager_.ShowInterstitial(); }
    bool rewardVideoReady() const override { return manager_.rewardVideoReady(); }
    void ShowRewardVideo(RewardCallback callback) override {
        // Nothing is shown, and no call is made, when no video is ready.
        if (!manager_.rewardVideoReady()) return;
        manager_.ShowRewardVideo(std::move(callback));
    }
    Event<bool>& onRewardAdLoadedEvent() override { return manager_.onRewardAdLoadedEvent; }

private:
    AdsManager& manager_;
};

// The desktop clipboard through SDL (needs the video subsystem; without it the text is refused).
class SdlClipboard final : public LumoUiFramework::Clipboard {
public:
    bool SetText(const std::string& text) override;
};

struct MenuScreenServices {
    ClientContext& context;
    SceneTree& tree;
    LumoUiFramework::SceneLoader& scenes;
    SceneLoader& tableScenes;                 // the lobby's way to the table
    TableAds* tableAds = nullptr;             // the lobby's free-coins video
    LumoUiFramework::MenuAds* ads = nullptr;  // none: no interstitial or reward video in the menu
    LumoUiFramework::UIAds* uiAds = nullptr;
    LumoUiFramework::Clipboard* clipboard = nullptr;
    LumoUiFramework::UrlOpener* urlOpener = nullptr;
    SoundManager* sound = nullptr;
    // The run's game backend; none: the menu runs on the local record in the offline mode.
    WindowBackend* backend = nullptr;
    // The menu's quit question answered: the application ends.
    std::function<void()> onQuit;
    // The house ad and the More Games window; none: the button opens the store's developer page.
    WindowPromo* promo = nullptr;
    // The player reached the main menu earlier in this run: the menu opens on it (coming back from a
    // table), without the splash.
    bool reenterMainMenu = false;
    // The room service is there: the lobby's online buttons check the game version and open online tables.
    bool onlinePlay = false;
    // The run's chat connection: the friends window's online marks (none: every friend shows offline).
    PhotonChat* chat = nullptr;
};

class MenuScreen {
public:
    // Builds the layers and the pages; the menu starts at once (the splash first, or the main menu when
    // reenterMainMenu).
    explicit MenuScreen(const MenuScreenServices& services);
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;
    ~MenuScreen();

    // The window's back key, handled by the menu's controller.
    void onBackKey();
    // The house-ad check the backend set-up schedules (nothing without the promotion).
    void checkForHouseAd();

    // The field typed text goes to: the one last tapped while it is still shown and editable, else the
    // only shown editable field; none when no field (or more than one, untapped) is shown.
    LumoUiFramework::UIInputField* focusedField() const;
    // Typed text, Backspace and Enter for the focused field (nothing without one). Enter submits the page
    // the field belongs to (the guest name, the profile name) and drops the focus.
    void typeText(const std::string& text);
    void backspace();
    void submit();

    LumoUiFramework::IntroScreenUIController& controller() const { return *menu_.controller; }
    LumoUiFramework::DialogBox& dialogBox() const { return *dialogBox_; }
    LumoUiFramework::UIEnvironment& environment() { return env_; }
    IntroSceneEx& lobby() const { return *lobby_; }
    const LobbyLayout& lobbyLayout() const { return lobbyLayout_; }

private:
    // Where the lobby's panel (its centre) and the two menu buttons beside it go on the main menu.
    static constexpr Vec2 kLobbyPanelPosition{640, 290};
    static constexpr Vec2 kFreeCoinsPosition{200, 370};
    static constexpr Vec2 kSpinAndWinPosition{1080, 370};

    // The free-coins button's chips, playing "FreeChips" / "DisableFreeChips" as the menu and the lobby ask.
    void addFreeChipsAnimation(Node& mainMenu);
    // The header's coin, playing "com_coin_add" / "com_coin_deduct" once when the balance changes.
    void addCoinAnimation(Node& mainMenu);
    void arrangeMainMenu(Node& mainMenu);
    // The More Games and house-ad windows, and the badge and icon of the More Games button.
    void addPromotion(Node& root, WindowPromo& promo, LumoUiFramework::UrlOpener* opener,
                      LumoUiFramework::MenuBackend* backend);
    void focusOnTap(Node* field);
    static LumoUiFramework::UIInputField* editable(Node* field);

    ClientContext& ctx_;
    SceneTree& tree_;
    LumoUiFramework::UIEnvironment env_;
    std::unique_ptr<LumoUiFramework::UIData> styles_;
    LumoUiFramework::DialogBox* dialogBox_ = nullptr;
    WindowBackend* backend_ = nullptr;
    std::unique_ptr<AppDialogs> backendDialogs_;
    LumoUiFramework::IntroMenu menu_;
    IntroSceneEx* lobby_ = nullptr;
    std::unique_ptr<NewVersionCheck> versionCheck_;
    LobbyLayout lobbyLayout_;
    std::vector<Node*> fields_;
    Node* tapped_ = nullptr;
    std::unique_ptr<PebbleAds> pebbleAds_;
};

}  // namespace gr
