// Two remote switches from the backend's title data that steer installed copies without an update: the
// redirect configuration, which can suspend this game and send players to another application in the store
// (optionally with no way on), and the published game version, which makes the game ask for an update
// when a newer one exists.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/lifetime.h"

namespace gr {

class AppDialogs;
class Game;
class Scheduler;

// Opens an address with the system's handler; false when it was refused.
using OpenUrl = std::function<bool(const std::string& url)>;

// The store's details page of an application: host + "/store/apps/details?id=" + the id, the id
// percent-encoded so a configured value cannot change the address's path or add members to its query.
std::string storeDetailsUrl(std::string_view storeHost, std::string_view appId);

struct RedirectConfig {
    bool suspended = false;
    bool forceupdate = false;
    std::string targetapp;
};

// The "android" member of the configuration; missing or mistyped keys read as false / empty, and text that
// is not JSON reads as no redirect.
RedirectConfig parseRedirectConfig(std::string_view json);

class GameRedirectSystem {
  public:
    // How long after the back key its handler runs.
    static constexpr double kBackKeyDelay = 0.01;

    // dialogs may be null (then nothing is shown); storeHost is the store's scheme and host.
    GameRedirectSystem(Game& game, Scheduler& scheduler, AppDialogs* dialogs, OpenUrl openUrl,
                       std::string storeHost);

    void setDialogs(AppDialogs* dialogs) { dialogs_ = dialogs; }

    // Runs on a successful backend setup with the configuration text; nothing when it is empty.
    void Init(const std::string& configText);
    void ProcessJson(const std::string& jsonText);
    void DownloadNow();
    void DownloadLater();
    void HandleBackButton();
    // The back key was pressed this frame: unless the redirect is forced, HandleBackButton runs a moment
    // later (a pending run is replaced).
    void onBackKey();

    bool showingRedirectDilaog = false;
    std::string targetAppID;
    bool forceupdate = false;
    bool suspended = false;

  private:
    Game& game_;
    Scheduler& scheduler_;
    AppDialogs* dialogs_;
    OpenUrl openUrl_;
    std::string storeHost_;
    Lifetime lifetime_;
};

// The published version against the installed one.
class VersionGate {
  public:
    // ownAppId is this application's store id (the update button opens its page).
    VersionGate(Game& game, AppDialogs* dialogs, OpenUrl openUrl, std::string storeHost, std::string ownAppId);

    void setDialogs(AppDialogs* dialogs) { dialogs_ = dialogs; }

    // True when the backend publishes a newer version than the installed one; then a dialog offers the
    // update. Before the title data has been read (the remote version is negative) it is false and silent.
    bool CheckIfNewVersionAvailable();

  private:
    Game& game_;
    AppDialogs* dialogs_;
    OpenUrl openUrl_;
    std::string storeHost_;
    std::string ownAppId_;
};

}  // namespace gr
