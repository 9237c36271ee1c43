// Several clients over one in-process backend, each with its own context, scheduler and backend client,
// stepped together frame by frame on one virtual time line.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "backend/custom_id.h"
#include "backend/inproc/inproc_backend.h"
#include "tests/backend/manager_fixture.h"

namespace gr::testing {

struct Player {
    explicit Player(InProcessBackend& shared, GameSkinsSettings skins = skinsWith(GameMode::Online))
        : backendService(shared), m(std::move(skins)) {
        connect();
    }

    // The program started again over the same preference store (and so the same custom id).
    void restart() {
        m.subs.clear();
        m.manager.reset();
        backend.reset();
        clock.reset();
        m.client.start();
        connect();
    }

    PlayFabManager& manager() { return *m.manager; }
    ClientContext& context() { return *m.client; }
    std::string customId() { return m.client.store.getString(kCustomIdKey); }

    InProcessBackend& backendService;
    ManagedClient m;
    std::optional<VirtualClock> clock;
    std::optional<InProcessBackendClient> backend;

  private:
    void connect() {
        clock.emplace(m.client->scheduler);
        backend.emplace(backendService, m.client->scheduler);
        m.start(*backend);
    }
};

class InProcessTest : public ::testing::Test {
  protected:
    Player& add(GameSkinsSettings skins = skinsWith(GameMode::Online)) {
        players.push_back(std::make_unique<Player>(shared, std::move(skins)));
        return *players.back();
    }
    // Every client runs the same frames, one after another within each frame.
    void advance(double seconds) {
        const int frames = static_cast<int>(seconds / VirtualClock::kDefaultFrameTime + 0.5);
        for (int i = 0; i < std::max(frames, 1); ++i)
            for (auto& p : players) p->clock->step(1);
    }
    // Signs the player in as a guest who chose name and avatar, and lets every answer arrive.
    void signIn(Player& p, const std::string& name = "Robin", int avatar = 3) {
        p.m.signedUp(name, avatar);
        p.manager().Login(LoginType::Guest);
        advance(0.5);
    }
    // The record as the service holds it, read through a sign-in of its own.
    server::backend::LoginAnswer record(Player& p) {
        auto r = shared.service().login({p.customId(), false});
        EXPECT_TRUE(r.ok());
        return r.ok() ? r.value() : server::backend::LoginAnswer{};
    }
    std::int64_t balance(Player& p) { return record(p).accountData.currency["CN"]; }

    InProcessBackend shared;
    std::vector<std::unique_ptr<Player>> players;
};

}  // namespace gr::testing
