// The backend in the real ginrummy-server over loopback sockets: several players in one test, a killed
// server that keeps every acknowledged coin change, and the title data reloaded on SIGHUP.
#include <signal.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/server_backend/backend_fixture.h"
#include "tests/server_backend/server_process.h"

namespace gr::server::backend::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class RealServer : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string and not
        // a temporary's c_str(). Each test gets a directory of its own.
        std::string pattern = (fs::temp_directory_path() / "gr-server-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    // Servers are locals of the test body, so they have been destroyed by the time their directory
    // is removed.
    void TearDown() override { fs::remove_all(dir); }

    // Two servers started with these options in one test open the same database file, which is how
    // a restart finds the earlier record. The high ticket rate keeps the long request loops from
    // being answered with 429.
    std::vector<std::string> sqlite() const {
        return {"--db", (dir / "backend.db").string(), "--ticket-rate", "100000"};
    }
    // Uses EXPECT because a failing ASSERT returns without a value, which a function returning a
    // string cannot do.
    static std::string signIn(int port, const std::string& customId, std::string* playerId = nullptr) {
        const auto a = httpPost(port, "/backend/login", json{{"customId", customId}}.dump());
        EXPECT_EQ(a.status, 200) << a.body.dump();
        if (playerId) *playerId = a.body.value("playerId", "");
        return a.body.value("sessionTicket", "");
    }

    fs::path dir;
};

TEST_F(RealServer, TwoPlayersFollowAndSeeOnlyWhatIsPublic) {
    ServerProcess server(sqlite());
    ASSERT_TRUE(server.ready());
    std::string aliceId, bobId;
    const std::string alice = signIn(server.port(), "e2e-alice", &aliceId);
    const std::string bob = signIn(server.port(), "e2e-bob", &bobId);
    ASSERT_EQ(
        httpPost(server.port(), "/backend/profile/display-name", R"({"displayName":"Bob"})", bob).status,
        200);
    ASSERT_EQ(httpPost(server.port(), "/backend/user-data/update",
                       R"({"data":{"pushid":"bob-device"},"permission":"public"})", bob)
                  .status,
              200);
    // No permission is named here, and the check further down expects the entry to be hidden:
    // leaving it out means private.
    ASSERT_EQ(
        httpPost(server.port(), "/backend/user-data/update", R"({"data":{"achievements":"{}"}})", bob).status,
        200);

    EXPECT_EQ(
        httpPost(server.port(), "/backend/friends/add", json{{"friendPlayerId", bobId}}.dump(), alice).status,
        200);
    const auto friends = httpPost(server.port(), "/backend/friends/list", "{}", alice);
    ASSERT_EQ(friends.status, 200);
    ASSERT_EQ(friends.body["friends"].size(), 1u);
    EXPECT_EQ(friends.body["friends"][0]["displayName"], "Bob");

    // No keys are named, so this asks for whatever Alice may see. The private entry is left out of
    // the answer; the call as a whole is not refused.
    const auto seen =
        httpPost(server.port(), "/backend/user-data/get", json{{"playerId", bobId}}.dump(), alice);
    ASSERT_EQ(seen.status, 200);
    EXPECT_EQ(seen.body["data"]["pushid"]["value"], "bob-device");
    EXPECT_FALSE(seen.body["data"].contains("achievements"));
    EXPECT_EQ(httpPost(server.port(), "/backend/currency/get", "{}", std::string(43, 'x')).status, 401);
}

TEST_F(RealServer, EveryAcknowledgedCoinChangeSurvivesSigkill) {
    std::vector<std::string> acknowledged;
    std::string ticket;
    {
        ServerProcess server(sqlite());
        ASSERT_TRUE(server.ready());
        ticket = signIn(server.port(), "crash-e2e");
        for (int i = 0; i < 150; ++i) {
            const std::string id = "e2e-coin-" + std::to_string(1000 + i);
            const auto a =
                httpPost(server.port(), "/backend/currency/add",
                         json{{"currency", "CN"}, {"amount", 3}, {"requestId", id}}.dump(), ticket);
            // Stops at the first request that is not answered with 200, so the list holds only ids
            // the server has confirmed.
            ASSERT_EQ(a.status, 200) << a.body.dump();
            acknowledged.push_back(id);
        }
        // SIGKILL cannot be caught, so no shutdown code gets to run and only what was already
        // stored can survive. The check after it makes sure the process died of this signal and
        // did not exit by itself.
        server.kill(SIGKILL);
        ASSERT_TRUE(server.killedBy(SIGKILL));
    }
    // Same options, hence the same database file. The port may be another one, so the calls below
    // ask this process for it.
    ServerProcess again(sqlite());
    ASSERT_TRUE(again.ready());
    ticket = signIn(again.port(), "crash-e2e");
    const auto balance = [&] {
        return httpPost(again.port(), "/backend/currency/get", "{}", ticket).body["balances"]["CN"];
    };
    // 1000 + 450 = 1450. Had the replay below paid again, the second check would find 1900.
    EXPECT_EQ(balance(), 1000 + 3 * 150);
    // Sending every acknowledged request again changes nothing: each one is in the ledger.
    for (const auto& id : acknowledged)
        ASSERT_EQ(httpPost(again.port(), "/backend/currency/add",
                           json{{"currency", "CN"}, {"amount", 3}, {"requestId", id}}.dump(), ticket)
                      .status,
                  200);
    EXPECT_EQ(balance(), 1000 + 3 * 150);
}

TEST_F(RealServer, TitleDataComesFromTheFileAndSighupReloadsIt) {
    const fs::path file = dir / "title.json";
    // The temporary stream closes at the end of the statement, so the whole text is in the file
    // before the server is started or signalled.
    std::ofstream(file) << R"({"titleData":{"photongameversion":"3"},"news":[]})";
    ServerProcess server({"--db", (dir / "b.db").string(), "--title-data", file.string()});
    ASSERT_TRUE(server.ready());
    const std::string ticket = signIn(server.port(), "reader");
    const auto version = [&] {
        return httpPost(server.port(), "/backend/title-data/get", R"({"keys":["photongameversion"]})", ticket)
            .body["data"]["photongameversion"];
    };
    EXPECT_EQ(version(), "3");
    std::ofstream(file) << R"({"titleData":{"photongameversion":"4"}})";
    server.signal(SIGHUP);
    // The reload happens on the server's own thread: ask until it shows, a bounded number of times.
    json seen;
    // The condition does the work: each pass makes one request and stores its answer. Any answer
    // other than the old value ends the loop, so the check after it decides whether the reload was
    // right.
    for (int i = 0; i < 20000 && (seen = version()) == "3"; ++i) {
    }
    EXPECT_EQ(seen, "4");
    // A broken file keeps what is in force.
    std::ofstream(file) << "{broken";
    server.signal(SIGHUP);
    std::ofstream(file) << R"({"titleData":{"photongameversion":"5"}})";
    server.signal(SIGHUP);
    // Waits for the step from 4 to 5. If broken text replaced the data, some other value could
    // turn up, end the loop and fail the check.
    for (int i = 0; i < 20000 && (seen = version()) == "4"; ++i) {
    }
    EXPECT_EQ(seen, "5");
}

TEST_F(RealServer, KeepsTheRecordInPostgres) {
    const std::string conninfo = freshPostgresSchema();
    ASSERT_FALSE(conninfo.empty());
    {
        // The inner block destroys the first process before the second one starts, so the balance
        // read at the end has to come from the database.
        ServerProcess server({"--postgres", conninfo});
        ASSERT_TRUE(server.ready());
        const std::string ticket = signIn(server.port(), "pg-player");
        ASSERT_EQ(httpPost(server.port(), "/backend/currency/subtract",
                           R"({"currency":"CN","amount":100,"requestId":"stake-00001"})", ticket)
                      .status,
                  200);
    }
    ServerProcess again({"--postgres", conninfo});
    ASSERT_TRUE(again.ready());
    const std::string ticket = signIn(again.port(), "pg-player");
    // 1000 starting coins less the stake of 100.
    EXPECT_EQ(httpPost(again.port(), "/backend/currency/get", "{}", ticket).body["balances"]["CN"], 900);
}

TEST_F(RealServer, AnUnreachableDatabaseStopsTheStart) {
    // A host that begins with a slash is taken by libpq as a directory of Unix sockets. This one
    // lies in the test's fresh directory and was never created, so no server can answer there, and
    // the timeout bounds the attempt.
    ServerProcess server(
        {"--postgres", "host=" + (dir / "no-server-here").string() + " dbname=none connect_timeout=2"});
    EXPECT_FALSE(server.ready());
}

TEST_F(RealServer, AnUnreadableTitleDataFileStopsTheStart) {
    // The file exists and can be opened; it is its content that does not parse.
    std::ofstream(dir / "bad.json") << "{not json";
    ServerProcess server({"--db", (dir / "b.db").string(), "--title-data", (dir / "bad.json").string()});
    EXPECT_FALSE(server.ready());
}

}  // namespace
}  // namespace gr::server::backend::testing
