// The backend client as the lobby, the table, the HUD and the app services reach it: small adapters from
// their seams to PlayFabManager, and the dialog seam over a scene's dialog layer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_dialogs.h"
#include "backend/play_fab_manager.h"
#include "table/hud/hud_ports.h"
#include "table/lobby/lobby_ports.h"
#include "table/table_ports.h"

namespace gr {

namespace LumoUiFramework {
class DialogBox;
class IntroScreenUIController;
struct UIEnvironment;
}  // namespace LumoUiFramework

// AppDialogs over one scene's dialog layer.
class DialogBoxDialogs final : public AppDialogs {
  public:
    explicit DialogBoxDialogs(LumoUiFramework::DialogBox& box) : box_(box) {}
    void showOneButton(const std::string& title, const std::string& body, const std::string& button,
                       Callback callback, bool keepDialog) override;
    void showTwoButton(const std::string& title, const std::string& body, const std::string& yes,
                       const std::string& no, Callback callback) override;
    void hideLoadingScreen() override;

  private:
    LumoUiFramework::DialogBox& box_;
};

// The sign-in's view over the menu: its dialogs, its splash status line, its login screen and the
// environment's quit. All borrowed; detach the view before the menu goes.
PlayFabView menuPlayFabView(AppDialogs& dialogs, LumoUiFramework::IntroScreenUIController& menu,
                            LumoUiFramework::UIEnvironment& env);

class PlayFabLobbyBackend final : public LobbyBackend {
  public:
    explicit PlayFabLobbyBackend(PlayFabManager& manager) : manager_(manager) {}
    Event<bool>& onPlayfabSetupCompleteEvent() override { return manager_.onPlayfabSetupCompleteEvent; }
    bool setupCompleted() const override { return manager_.loggedInToCurrentSession(); }
    void GetUserData(const std::string& key, std::function<void(std::optional<std::string>)> onDone) override;
    void UpdateUserData(const std::string& key, const std::string& value) override {
        manager_.UpdateUserData(key, value, true);
    }
    void GetLeaderboardAroundPlayer(const std::string& leaderboard, int maxResults,
                                    std::function<void(std::vector<int>)> onDone) override;

  private:
    PlayFabManager& manager_;
};

class PlayFabTableBackend final : public TableBackend {
  public:
    explicit PlayFabTableBackend(PlayFabManager& manager) : manager_(manager) {}
    void getFriendList(std::function<void(std::vector<FriendRecord>)> onDone) override;
    void requestProfilePicture(const std::string& playfabID, const std::string& avatarUrl,
                               std::function<void(const std::string&)> onLoaded) override {
        manager_.GetProfileImage(playfabID, avatarUrl, std::move(onLoaded));
    }
    std::string profileURL() const override { return manager_.profileURL; }
    void submitStatistic(const std::string& name, int value) override { manager_.SubmitStatistic(name, value); }

  private:
    PlayFabManager& manager_;
};

class PlayFabHudBackend final : public HudBackend, public HudAchievements {
  public:
    explicit PlayFabHudBackend(PlayFabManager& manager) : manager_(manager) {}
    Event<int, int>& OnPlayerCoinsUpdatedEvent() override { return manager_.OnPlayerCoinsUpdatedEvent; }
    void AddFriend(const std::string& playfabId, std::function<void(bool)> onDone) override;
    void IncrementAchievement(std::string_view achievementId, int count) override {
        manager_.IncrementAchievement(achievementId, count);
    }

  private:
    PlayFabManager& manager_;
};

}  // namespace gr
