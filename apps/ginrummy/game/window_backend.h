// The game backend of the window: the backend client of the run (over our server's HTTP API, or any other
// BackendClient a test gives), its manager, the redirect and the version gate, and the seams the menu, the
// lobby, the table and the HUD reach it through. It lives for the whole run, across scene changes; the
// shown scene lends it its dialog layer while it is there.
#pragma once

#include <memory>
#include <string>

#include "app/game_redirect.h"
#include "backend/backend_ports.h"
#include "backend/play_fab_manager.h"
#include "platform/backend.h"
#include "platform/event.h"
#include "platform/http_client.h"
#include "platform/lifetime.h"

namespace gr {

class ClientContext;

class WindowBackend {
  public:
    // The delay between the backend's setup and the version check.
    static constexpr double kVersionCheckDelay = 2.0;

    // Over a backend client the caller keeps (tests: the in-process one).
    WindowBackend(ClientContext& context, BackendClient& client, OpenUrl openUrl);
    // Over our server's HTTP API at baseUrl ("http://127.0.0.1:7350"), through http.
    WindowBackend(ClientContext& context, HttpClient& http, const std::string& baseUrl, OpenUrl openUrl);
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;
    ~WindowBackend();

    PlayFabManager& manager() { return *manager_; }
    PlayFabLobbyBackend& lobby() { return lobby_; }
    PlayFabTableBackend& table() { return table_; }
    PlayFabHudBackend& hud() { return hud_; }
    GameRedirectSystem& redirect() { return redirect_; }
    VersionGate& versionGate() { return versionGate_; }

    // The shown scene's dialogs (null when it goes).
    void setDialogs(AppDialogs* dialogs);

  private:
    WindowBackend(ClientContext& context, std::unique_ptr<BackendClient> owned, BackendClient* client,
                  OpenUrl openUrl);

    ClientContext& ctx_;
    std::unique_ptr<BackendClient> ownedClient_;
    std::unique_ptr<PlayFabManager> manager_;
    PlayFabLobbyBackend lobby_;
    PlayFabTableBackend table_;
    PlayFabHudBackend hud_;
    GameRedirectSystem redirect_;
    VersionGate versionGate_;
    Subscription setupComplete_;
    Lifetime lifetime_;
};

}  // namespace gr
