// Switches the game window between the boot page, the menu scene ("IntroScene") and the table
// ("GameScene" with "GameSceneHUD"): the scene loading seams land here, and the change happens on the next
// frame, so the handler that asked for it is never destroyed under itself. Leaving a scene destroys its
// layers, controllers and everything scheduled for them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "apps/ginrummy/game/menu_screen.h"
#include "apps/ginrummy/game/table_screen.h"
#include "platform/lifetime.h"
#include "table/lobby/scene_loader.h"
#include "ui/menu/menu_services.h"
#include "ui/menu/ui_boot_scene.h"

namespace gr {

enum class WindowScene { None, Boot, Menu, Table };

inline constexpr const char* kBootLayer = "Boot";
inline constexpr int kBootLayerOrder = 0;

// The first page the window shows: the game's title over the felt with a fan of aces, while the boot
// scene waits its loadDelay and then loads the menu through the scene loader.
class BootScreen {
public:
    BootScreen(ClientContext& context, SceneTree& tree, LumoUiFramework::SceneLoader& loader);
    BootScreen(const BootScreen&) = delete;
    BootScreen& operator=(const BootScreen&) = delete;
    ~BootScreen();

    LumoUiFramework::UIBootScene& boot() { return boot_; }
    // The page's title text.
    const Node& title() const { return *title_; }

private:
    SceneTree& tree_;
    Node* title_ = nullptr;
    LumoUiFramework::UIBootScene boot_;
};

struct SceneSwitcherServices {
    ClientContext& context;
    SceneTree& tree;
    TableAds* tableAds = nullptr;
    LumoUiFramework::UIAds* uiAds = nullptr;
    LumoUiFramework::MenuAds* menuAds = nullptr;
    LumoUiFramework::Clipboard* clipboard = nullptr;
    LumoUiFramework::UrlOpener* urlOpener = nullptr;
    SoundManager* sound = nullptr;
    // The run's game backend (none: the menu plays offline).
    WindowBackend* backend = nullptr;
    // The menu's quit question answered: the application ends.
    std::function<void()> onQuit;
    // Makes a table's room service client: the lobby's online and friends play; none: offline play only.
    std::function<std::unique_ptr<RoomService>(Scheduler&)> makeRoomService = nullptr;
    PhotonSettings photonSettings = {};
    WindowPromo* promo = nullptr;
    // The run's chat connection and push invitations, for the tables' invite panels.
    PhotonChat* chat = nullptr;
    OneSignalManager* push = nullptr;
};

class SceneSwitcher final : public SceneLoader, public LumoUiFramework::SceneLoader {
public:
    explicit SceneSwitcher(SceneSwitcherServices services);
    SceneSwitcher(const SceneSwitcher&) = delete;
    SceneSwitcher& operator=(const SceneSwitcher&) = delete;
    ~SceneSwitcher() override;

    // Builds the scene now (at start, before the first frame); the one shown before goes first. The
    // window opens on Boot, which loads the menu after its delay.
    void open(WindowScene scene);

    // The table's seam: "IntroScene" opens the menu; "GameScene" (Single) opens a fresh table, and the
    // additive "GameSceneHUD" comes with it. Other names are logged and ignored.
    void LoadScene(const std::string& sceneName, LoadSceneMode mode) override;
    // The menu's seam, the same names.
    void LoadScene(std::string_view name, bool additive) override;

    // The application goes to the background or comes back: the table shown hears of it.
    void OnApplicationPause(bool paused) {
        if (table_) table_->OnApplicationPause(paused);
    }
    // The window's back key and text input, for the scene shown.
    void onBackKey();
    void typeText(const std::string& text);
    void backspace();
    void submit();
    // True while the menu has a field that takes typed text.
    bool wantsText() const;

    WindowScene current() const { return current_; }
    // The scene asked for, until the next frame builds it.
    std::optional<WindowScene> pending() const { return pending_; }
    BootScreen* boot() const { return boot_.get(); }
    MenuScreen* menu() const { return menu_.get(); }
    TableScreen* table() const { return table_.get(); }
    // The social layer is made after the switcher (it shows itself through the switcher's scenes).
    void setSocial(PhotonChat* chat, OneSignalManager* push) {
        services_.chat = chat;
        services_.push = push;
    }
    // How many scenes have been built.
    int scenesBuilt() const { return built_; }

private:
    void request(WindowScene scene);
    void close();

    SceneSwitcherServices services_;
    WindowScene current_ = WindowScene::None;
    std::optional<WindowScene> pending_;
    std::unique_ptr<BootScreen> boot_;
    std::unique_ptr<MenuScreen> menu_;
    std::unique_ptr<TableScreen> table_;
    int built_ = 0;
    // A menu of this run went on to its main menu: the next menu starts there (coming back from a table).
    bool menuReached_ = false;
    // Work a scene leaves behind that must outlive it (the interstitial asked for after a quit); kept apart
    // from lifetime_, whose calls a new request cancels.
    Lifetime persistent_;
    // Declared last: the deferred switch stops before the scenes go.
    Lifetime lifetime_;
};

}  // namespace gr
