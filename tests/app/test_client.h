// A client for tests: a context on an in-memory store, a recording logger and audio, and a network the test
// switches; plus a scripted backend record that remembers what it was asked.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/context.h"
#include "app/player_record_backend.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/store/map_preference_store.h"

namespace gr::testing {

// The compiled-in settings with the first skin's mode and logging set as a test needs.
inline GameSkinsSettings skinsWith(GameMode mode, bool useLogs = true) {
    GameSkinsSettings settings = ClientContext::builtInGameSkins();
    settings.skins.at(0).gameData.gameMode = mode;
    settings.skins.at(0).gameData.useLogs = useLogs;
    return settings;
}

struct TestClient {
    MemoryPreferenceStore store;
    RecordingLogger logger;
    ScriptedNetwork network{true};
    RecordingAudio audio;
    std::unique_ptr<ClientContext> context;

    explicit TestClient(GameSkinsSettings skins = skinsWith(GameMode::Online), std::uint64_t seed = 7) {
        start(std::move(skins), seed);
    }

    // A new start over the same store (the program run again), counting the launch.
    void start(GameSkinsSettings skins = skinsWith(GameMode::Online), std::uint64_t seed = 7) {
        context.reset();
        context = std::make_unique<ClientContext>(ClientServices{.preferences = store,
                                                                 .logger = logger,
                                                                 .network = network,
                                                                 .audio = audio,
                                                                 .randomSeed = seed,
                                                                 .displaySize = std::nullopt,
                                                                 .gameSkins = std::move(skins)});
        context->GameManager.Awake();
    }

    ClientContext& operator*() { return *context; }
    ClientContext* operator->() { return context.get(); }
};

class FakeBackend final : public PlayerRecordBackend {
  public:
    struct UserData {
        std::string key, value;
        bool isPrivate = false;
        friend bool operator==(const UserData&, const UserData&) = default;
    };

    bool loggedIn = false;
    bool currency = false;
    int balance = 0;
    std::vector<int> added, subtracted, initialised;
    std::vector<UserData> userData;
    std::vector<std::pair<std::string, int>> achievements;

    bool loggedInToCurrentSession() const override { return loggedIn; }
    bool hasCurrency() const override { return currency; }
    int currencyBalance() const override { return balance; }
    void InitCurrency(int value) override {
        currency = true;
        balance = value < 0 ? 0 : value;
        initialised.push_back(value);
    }
    void AddCoins(int amount) override { added.push_back(amount); }
    void SubtractCoins(int amount) override { subtracted.push_back(amount); }
    void UpdateUserData(std::string_view key, std::string_view value, bool isPrivate) override {
        userData.push_back({std::string(key), std::string(value), isPrivate});
    }
    void IncrementAchievement(std::string_view id, int count) override {
        achievements.emplace_back(std::string(id), count);
    }
};

}  // namespace gr::testing
