/*
 * Builds the backend manager over a client it either owns or borrows, and hands that one manager
 * to the lobby, table and HUD ports. A successful setup feeds the redirect its configuration and
 * schedules the version check.
 */
#include "apps/ginrummy/game/window_backend.h"

#include "app/context.h"
#include "backend/http_backend_client.h"

namespace gr {

WindowBackend::WindowBackend(ClientContext& context, BackendClient& client, OpenUrl openUrl)
    : WindowBackend(context, nullptr, &client, std::move(openUrl)) {}

WindowBackend::WindowBackend(ClientContext& context, HttpClient& http, const std::string& baseUrl, OpenUrl openUrl)
    : WindowBackend(context, std::make_unique<HttpBackendClient>(http, baseUrl), nullptr, std::move(openUrl)) {}

// Exactly one of owned and client is set. ownedClient_ is declared before manager_, so it is
// already filled when the manager takes its reference and is destroyed after it.
WindowBackend::WindowBackend(ClientContext& context, std::unique_ptr<BackendClient> owned, BackendClient* client,
                             OpenUrl openUrl)
    : ctx_(context),
      ownedClient_(std::move(owned)),
      manager_(std::make_unique<PlayFabManager>(context, client != nullptr ? *client : *ownedClient_)),
      lobby_(*manager_),
      table_(*manager_),
      hud_(*manager_),
      redirect_(context.Game, context.scheduler, nullptr, openUrl, context.storeHost()),
      versionGate_(context.Game, nullptr, openUrl, context.storeHost(), context.currentGameData().bundleIdentifier) {
    setupComplete_ = manager_->onPlayfabSetupCompleteEvent.subscribe([this](bool success) {
        if (!success) return;
        redirect_.Init(manager_->gameRedirectConfig);
        // A repeated setup replaces the pending check, so one check runs, 2 s after the latest
        // success.
        ctx_.scheduler.cancelInvoke(lifetime_, "CheckIfNewVersionAvailable");
        ctx_.scheduler.invoke(lifetime_, "CheckIfNewVersionAvailable", kVersionCheckDelay,
                              [this] { versionGate_.CheckIfNewVersionAvailable(); });
    });
}

WindowBackend::~WindowBackend() {
    // The pending check captures this, so it is dropped before the members go.
    ctx_.scheduler.cancelAll(lifetime_);
}

void WindowBackend::setDialogs(AppDialogs* dialogs) {
    redirect_.setDialogs(dialogs);
    versionGate_.setDialogs(dialogs);
}

}  // namespace gr
