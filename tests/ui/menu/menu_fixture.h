// The menu scene on a test client: the whole page tree from BuildIntroMenu, a scripted backend, ads,
// scene loader, clipboard and link opener that remember what they were asked, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/menu/fortune_wheel_manager.h"
#include "ui/menu/intro_menu_layout.h"
#include "ui/menu/menu_services.h"
#include "ui/ui_window.h"

namespace gr::LumoUiFramework::testing {

class ScriptedMenuBackend final : public MenuBackend {
public:
    bool loggedIn = false;
    std::vector<LoginType> logins;
    std::vector<std::string> events;
    std::vector<std::pair<std::string, std::string>> userData;
    std::vector<std::string> achievements;
    std::string displayName, avatarUrl, share = "https://example.org/ginrummy";
    std::optional<std::string> gamesPlayed = "7";

    bool loggedInToCurrentSession() const override { return loggedIn; }
    void Login(LoginType type) override { logins.push_back(type); }
    void GetUserData(std::string_view, DataCallback callback) override {
        callback(gamesPlayed.has_value(), gamesPlayed.value_or(""));
    }
    void UpdateUserData(std::string_view key, std::string_view value, bool) override {
        userData.emplace_back(key, value);
    }
    void UpdateDisplayName(std::string_view name) override { displayName = name; }
    void UpdateAvatarUrl(std::string_view url) override { avatarUrl = url; }
    void GetTitleNews(NewsCallback callback) override { callback(false, "", ""); }
    std::string shareMessage() const override { return share; }
    void SendEvent(std::string_view name, std::string_view key, std::string_view value) override {
        events.push_back(std::string(name) + " " + std::string(key) + "=" + std::string(value));
    }
    void IncrementAchievement(std::string_view id, int) override { achievements.emplace_back(id); }
    std::string profilePicture() const override { return "3"; }
};

class ScriptedMenuAds final : public MenuAds {
public:
    bool interstitialReady = true;
    bool rewardReady = true;
    int interstitials = 0, requests = 0, rewardShows = 0;
    RewardCallback pendingReward;
    Event<bool> loaded;

    void requestAds() override { ++requests; }
    bool interstitialAdReady() const override { return interstitialReady; }
    void ShowInterstitial() override { ++interstitials; }
    bool rewardVideoReady() const override { return rewardReady; }
    void ShowRewardVideo(RewardCallback callback) override {
        ++rewardShows;
        pendingReward = std::move(callback);
    }
    Event<bool>& onRewardAdLoadedEvent() override { return loaded; }
};

struct RecordingLinks final : public UrlOpener, public Clipboard, public SceneLoader {
    std::vector<std::string> opened, copied, scenes;
    bool clipboardTakesText = true;  // false: the clipboard refuses, as one without a display does
    bool OpenURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    bool SetText(const std::string& text) override {
        if (!clipboardTakesText) return false;
        copied.push_back(text);
        return true;
    }
    void LoadScene(std::string_view name, bool additive) override {
        scenes.push_back(std::string(name) + (additive ? " +" : ""));
    }
};

// Writes over the stack below the caller's frame. Called right after the menu is built, it overwrites what
// the build left there, so a stored callback that kept a pointer into the build's frame fails at once
// instead of by chance.
[[gnu::noinline]] inline void overwriteDeadStack() {
    volatile unsigned char junk[256 * 1024];
    for (auto& b : junk) b = 0xA5;
}

class MenuTest : public UiTest {
protected:
    explicit MenuTest(GameMode mode = GameMode::Offline) : UiTest(gr::testing::skinsWith(mode)) {
        dialogs = &makeDialogBox();
    }
    // The pages hold subscriptions to the scripted services, so they go first.
    ~MenuTest() override { tree.clear(); }

    // Builds the menu and starts it; withBackend gives the controller the scripted backend.
    void start(bool withBackend) {
        env.loggedInToCurrentSession = [this] { return backend.loggedIn; };
        MenuServices services(*client);
        services.backend = withBackend ? &backend : nullptr;
        services.ads = &menuAds;
        services.sceneLoader = &links;
        services.clipboard = &links;
        services.urlOpener = &links;
        services.storeHost = "https://store.test";
        Node& root = pageLayer.createChild("IntroScreenUIController");
        menu = BuildIntroMenu(root, env, services, dialogs);
        overwriteDeadStack();
        root.setActive(true);
    }
    // Past the splash and the page animations.
    void afterSplash() { advance(menu.controller->splashScreenDisplayDuration + 1.5); }

    bool windowOpen(UIWindows w) const {
        UIWindow* window = menu.controller->GetWindow(w);
        return window != nullptr && window->IsActive();
    }
    std::string dialogBody() { return textOf(dialogs->messageBox()->body); }
    bool dialogShows(LKeys body) {
        return dialogs->showingDialog() && dialogBody() == game().GetLocTxt(body);
    }
    void pressOk() {
        dialogs->messageBox()->OnOkButton();
        advance(1.5);
    }
    void pressNo() {
        dialogs->messageBox()->OnNoButton();
        advance(1.5);
    }
    PlayerPreference& prefs() { return client->PlayerPreference; }

    DialogBox* dialogs = nullptr;
    ScriptedMenuBackend backend;
    ScriptedMenuAds menuAds;
    RecordingLinks links;
    IntroMenu menu;
};

}  // namespace gr::LumoUiFramework::testing
