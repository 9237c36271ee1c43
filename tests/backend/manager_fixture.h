// One client's PlayFabManager in a test: a test client context, a dialog layer that records, the view the
// sign-in shows itself on, and the events the manager raised.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backend/play_fab_manager.h"
#include "platform/clock.h"
#include "tests/app/recording_dialogs.h"
#include "tests/app/test_client.h"

namespace gr::testing {

struct LoginSeen {
    bool success;
    LoginType type;
    bool isNew;
    std::string error;
};

// The manager of one client over a backend client the test gives.
struct ManagedClient {
    explicit ManagedClient(GameSkinsSettings skins = skinsWith(GameMode::Online)) : client(std::move(skins)) {}
    ManagedClient(BackendClient& backend, GameSkinsSettings skins = skinsWith(GameMode::Online))
        : client(std::move(skins)) {
        start(backend);
    }

    // Makes the manager over backend (again, after the program's restart over the same store).
    void start(BackendClient& backend) {
        subs.clear();
        dialogs.shown.clear();
        splashStatus.clear();
        logins.clear();
        setups.clear();
        coinEvents.clear();
        loginScreens = quits = 0;
        manager.reset();
        manager = std::make_unique<PlayFabManager>(*client, backend);
        hook();
    }

    void hook() {
        PlayFabView view;
        view.dialogs = &dialogs;
        view.setSplashStatus = [this](const std::string& s) { splashStatus.push_back(s); };
        view.showLoginScreen = [this] { ++loginScreens; };
        view.quitApplication = [this] { ++quits; };
        manager->attachView(view);
        subs.push_back(manager->onLoginEvent.subscribe([this](bool ok, LoginType t, bool isNew, const std::string& e) {
            logins.push_back({ok, t, isNew, e});
        }));
        subs.push_back(manager->onPlayfabSetupCompleteEvent.subscribe([this](bool ok) { setups.push_back(ok); }));
        subs.push_back(manager->OnPlayerCoinsUpdatedEvent.subscribe(
            [this](int prev, int cur) { coinEvents.emplace_back(prev, cur); }));
    }

    // A player who chose a name and an avatar on the sign-up window.
    void signedUp(const std::string& name, int avatar) {
        client->PlayerPreference.setPlayerName(name);
        client->PlayerPreference.setAvatarIndex(avatar);
        manager->guestAvatarIndex = avatar;
    }

    TestClient client;
    std::unique_ptr<PlayFabManager> manager;
    RecordingDialogs dialogs;
    std::vector<std::string> splashStatus;
    int loginScreens = 0, quits = 0;
    std::vector<LoginSeen> logins;
    std::vector<bool> setups;
    std::vector<std::pair<int, int>> coinEvents;
    std::vector<Subscription> subs;
};

}  // namespace gr::testing
