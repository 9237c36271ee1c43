// The backend client against our real server over loopback: an embedded server with the backend mounted,
// clients on the libcurl HTTP client. The window's goals: a sign-in, the statistics and rank, coins kept
// across a restart, and a second client with the same custom id on the same record.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backend/backend_ports.h"
#include "backend/custom_id.h"
#include "backend/http_backend_client.h"
#include "platform/curl/curl_http_client.h"
#include "platform/ws/ws_services.h"
#include "server/backend/backend_http_handler.h"
#include "server/backend/storage.h"
#include "server/net/server_app.h"
#include "tests/backend/manager_fixture.h"

namespace gr {
namespace {

namespace sb = server::backend;
using testing::ManagedClient;

struct Backend {
    sb::SystemBackendClock clock;
    std::shared_ptr<sb::BackendService> service;
    // The server's own backend is left out: the test mounts one whose service it can look into.
    server::net::EmbeddedServer server{withoutBackend(), nullptr};

    static server::net::ServerSettings withoutBackend() {
        server::net::ServerSettings settings = server::net::EmbeddedServer::loopbackSettings(0);
        settings.backend.reset();
        settings.identity = server::net::UserIdentity::NamedByClient;
        return settings;
    }

    Backend() {
        auto storage = sb::openSqliteStorage(":memory:");
        EXPECT_TRUE(storage.ok());
        service = std::make_shared<sb::BackendService>(storage.value(), clock, sb::defaultTitleData());
        sb::BackendHttpConfig config;
        config.workerThreads = 2;
        server.app().router().route("/backend/", std::make_shared<sb::BackendHttpHandler>(service, clock, config));
        const auto error = server.start();
        EXPECT_FALSE(error.has_value()) << error.value_or("");
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
    // A user data value of the client's account as the service holds it.
    template <class Client>
    std::string userData(Client& c, const std::string& key) {
        auto r = service->login({c.m.client.store.getString(kCustomIdKey), false});
        if (!r.ok()) return {};
        const auto it = r->accountData.userData.find(key);
        return it == r->accountData.userData.end() ? std::string() : it->second.value;
    }
};

// One window's client: context, curl, backend client and manager, over a store that survives restarts.
struct WindowClient {
    explicit WindowClient(const std::string& url) : url_(url) { connect(); }

    void restart() {
        m.subs.clear();
        m.manager.reset();
        backend.reset();
        http.reset();
        clock.reset();
        m.client.start();
        connect();
    }
    // Runs frames until done() holds or 10 s of real time have passed (answers come from curl's thread).
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            clock->step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs frames until every request this client sent has been answered (the manager's writes included).
    void settle() {
        for (int i = 0; i < 20; ++i) {
            clock->step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    PlayFabManager& manager() { return *m.manager; }
    ClientContext& context() { return *m.client; }

    ManagedClient m;
    std::optional<VirtualClock> clock;
    std::optional<CurlHttpClient> http;
    std::optional<HttpBackendClient> backend;

  private:
    void connect() {
        clock.emplace(m.client->scheduler);
        http.emplace(m.client->scheduler);
        backend.emplace(*http, url_);
        m.start(*backend);
    }
    std::string url_;
};

bool signIn(WindowClient& c) {
    c.manager().Login(LoginType::Guest);
    const bool done = c.runUntil([&] { return !c.m.setups.empty() || (!c.m.logins.empty() && !c.m.logins[0].success); });
    c.settle();
    return done && !c.m.setups.empty() && c.m.setups[0];
}

TEST(BackendEndToEnd, RecordAndRankSurviveARestartAndAreSharedByTheSameCustomId) {
    Backend backend;
    WindowClient a(backend.url());
    a.m.signedUp("Robin", 4);
    ASSERT_TRUE(signIn(a));
    EXPECT_TRUE(a.m.logins.at(0).isNew);
    EXPECT_EQ(a.context().PlayerProfile.totalCoins(), 1000);
    a.context().PlayerProfile.AddCoins(150);
    a.context().PlayerProfile.setGamesWon(3);
    a.manager().SubmitStatistic("HighScoreLeaderboard", 3);
    // Every write acknowledged before the window goes.
    ASSERT_TRUE(a.runUntil([&] {
        const auto& log = a.m.client.logger;
        return log.contains("AddCoins 150 backend balance 1150") &&
               log.contains("HighScoreLeaderboard SubmitStats Success") && backend.userData(a, "gamesWon") == "3";
    }));

    a.restart();
    ASSERT_TRUE(signIn(a));
    EXPECT_FALSE(a.m.logins.at(0).isNew);
    EXPECT_EQ(a.context().PlayerProfile.totalCoins(), 1150);
    std::vector<int> rank;
    PlayFabLobbyBackend lobby(a.manager());
    lobby.GetLeaderboardAroundPlayer("HighScoreLeaderboard", 1, [&](std::vector<int> p) { rank = std::move(p); });
    ASSERT_TRUE(a.runUntil([&] { return !rank.empty(); }));
    EXPECT_EQ(rank, std::vector<int>{0});

    WindowClient b(backend.url());
    b.m.client.store.setString(kCustomIdKey, a.m.client.store.getString(kCustomIdKey));
    b.m.signedUp("Robin", 4);
    ASSERT_TRUE(signIn(b));
    EXPECT_EQ(b.context().PlayerProfile.playFabID, a.context().PlayerProfile.playFabID);
    EXPECT_EQ(b.context().PlayerProfile.totalCoins(), 1150);
    std::optional<std::string> won;
    b.manager().GetUserData("gamesWon", [&](bool ok, const std::string& v) { won = ok ? v : "missing"; });
    ASSERT_TRUE(b.runUntil([&] { return won.has_value(); }));
    EXPECT_EQ(won, "3");
}

TEST(BackendEndToEnd, AStoppedServerLeavesASignedInDeviceOnItsLocalRecord) {
    std::string url;
    std::string customId;
    {
        Backend backend;
        url = backend.url();
        WindowClient a(url);
        a.m.signedUp("Robin", 1);
        ASSERT_TRUE(signIn(a));
        customId = a.m.client.store.getString(kCustomIdKey);
        EXPECT_TRUE(a.context().PlayerPreference.isLoggedIn());
    }
    // The same device after the server went away: the local record carries on.
    WindowClient a(url);
    a.m.client.store.setString(kCustomIdKey, customId);
    a.context().PlayerPreference.setIsLoggedIn(true);
    a.context().PlayerPreference.setCoins(1000);
    a.manager().Login(LoginType::Guest);
    ASSERT_TRUE(a.runUntil([&] { return !a.m.setups.empty(); }));
    EXPECT_EQ(a.m.setups, std::vector<bool>{false});
    EXPECT_EQ(a.context().PlayerProfile.totalCoins(), 1000);
}

// A signed-in window's server connections present its ticket; the server, with its own backend, seats the
// player as that account whatever id the connection names.
TEST(BackendEndToEnd, ASignedInWindowIsSeatedAsItsAccount) {
    server::net::EmbeddedServer server{server::net::EmbeddedServer::loopbackSettings(0), nullptr};
    ASSERT_FALSE(server.start().has_value());
    WindowClient a("http://127.0.0.1:" + std::to_string(server.port()));
    a.m.signedUp("Robin", 4);
    ASSERT_TRUE(signIn(a));
    const std::string ticket = a.context().PlayerProfile.sessionTicket();
    ASSERT_FALSE(ticket.empty());
    ASSERT_FALSE(a.context().PlayerProfile.playFabID.empty());

    auto room = ws::makeRoomService(a.context().scheduler, ws::ServerAddress{"127.0.0.1", server.port()});
    Lifetime life;
    room->onJoinedLobby.subscribe(life, [&] { room->createRoom("robin", RoomOptions{}); });
    room->connect(RoomConnectSettings{"v4.1", "someone-else", "Robin", true, ticket});
    ASSERT_TRUE(a.runUntil([&] { return room->inRoom(); }));
    ASSERT_EQ(room->seats().size(), 1u);
    EXPECT_EQ(room->seats()[0].userId, a.context().PlayerProfile.playFabID);
}

}  // namespace
}  // namespace gr
