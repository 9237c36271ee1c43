// Two ginrummy-server processes over one PostgreSQL database answer any player alike: a ticket from one
// works on the other, coin changes through both add up in the ledger, friends, rate limits and the title
// data are the same on both.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include "tests/server_backend/backend_fixture.h"
#include "tests/server_backend/server_process.h"

namespace gr::server::backend::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test gets its own temporary directory and a fresh PostgreSQL schema, then starts real
// server processes that share that schema through the connection string from options(). Tests wait
// for ready() before sending any HTTP request, sign in through one process, and check the effect
// through the other. Since the processes have only the database in common, an answer that agrees
// on both sides must have travelled through it.
class TwoProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gr-two-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of a named string,
        // and dir is set from that string only after the call has succeeded.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        conninfo = freshPostgresSchema();
        ASSERT_FALSE(conninfo.empty()) << "no PostgreSQL test cluster";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Puts the shared connection string first and the caller's extra flags after it, so two
    // processes can differ in flags but not in database.
    std::vector<std::string> options(std::vector<std::string> more = {}) const {
        std::vector<std::string> out{"--postgres", conninfo};
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }
    // Uses EXPECT rather than ASSERT because a fatal assertion can't be used in a function that
    // returns a value; after a failed login the body is still returned and the test goes on.
    static json login(int port, const std::string& customId) {
        const auto a = httpPost(port, "/backend/login", json{{"customId", customId}}.dump());
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body;
    }

    fs::path dir;
    std::string conninfo;
};

TEST_F(TwoProcesses, ATicketFromOneWorksOnTheOtherAndLogoutEndsItOnBoth) {
    ServerProcess a(options()), b(options());
    ASSERT_TRUE(a.ready() && b.ready());
    const json session = login(a.port(), "traveller");
    const std::string ticket = session.value("sessionTicket", "");
    const auto info = httpPost(b.port(), "/backend/account/get", "{}", ticket);
    ASSERT_EQ(info.status, 200) << info.body.dump();
    EXPECT_EQ(info.body["accountInfo"]["playerId"], session["playerId"]);

    // The logout goes through b and the check through a, so a session that a remembered on its own
    // would show up as a 200 here.
    ASSERT_EQ(httpPost(b.port(), "/backend/logout", "{}", ticket).status, 200);
    EXPECT_EQ(httpPost(a.port(), "/backend/account/get", "{}", ticket).status, 401);
}

TEST_F(TwoProcesses, CoinChangesThroughBothAddUpInTheLedger) {
    // Each thread sends 80 requests back to back on the same ticket, so the limit is raised far
    // above that; a 429 would otherwise be counted as a failed change.
    ServerProcess a(options({"--ticket-rate", "100000"})), b(options({"--ticket-rate", "100000"}));
    ASSERT_TRUE(a.ready() && b.ready());
    const json session = login(a.port(), "spender");
    const std::string ticket = session.value("sessionTicket", "");
    const std::string playerId = session.value("playerId", "");

    // Both processes change the same balance at once; each also sends one request id the other sends too,
    // which must count once.
    constexpr int kChanges = 40;
    // For i = 0 this subtracts 5, for i = 1 and 2 it adds 7, and so on. The tag keeps the two
    // sides' own ids apart ("change-a-0", "change-b-0"), while "shared-change-0" is the same from
    // both. The repeat must also be answered with 200, because any other status counts as a
    // failure.
    auto run = [&](int port, const std::string& tag, int* failures) {
        for (int i = 0; i < kChanges; ++i) {
            const bool add = i % 3 != 0;
            const auto answer = httpPost(port, add ? "/backend/currency/add" : "/backend/currency/subtract",
                                         json{{"currency", "CN"}, {"amount", add ? 7 : 5},
                                              {"requestId", "change-" + tag + "-" + std::to_string(i)}}
                                             .dump(),
                                         ticket);
            if (answer.status != 200) ++*failures;
            const auto twice = httpPost(port, "/backend/currency/add",
                                        json{{"currency", "CN"}, {"amount", 11}, {"requestId", "shared-change-" + std::to_string(i)}}.dump(),
                                        ticket);
            if (twice.status != 200) ++*failures;
        }
    };
    // One counter per thread, read only after both joins, so no locking is needed.
    int failuresA = 0, failuresB = 0;
    std::thread ta(run, a.port(), "a", &failuresA), tb(run, b.port(), "b", &failuresB);
    ta.join();
    tb.join();
    ASSERT_EQ(failuresA + failuresB, 0);

    int adds = 0, subtracts = 0;
    for (int i = 0; i < kChanges; ++i) (i % 3 != 0 ? adds : subtracts)++;
    // With 40 rounds there are 26 adds and 14 subtracts, so each side nets 182 - 70 = 112. Both
    // sides give 224, the shared ids 11 * 40 = 440 once, and with the opening 1000 the balance is
    // 1664.
    const std::int64_t expected = 1000 + 2 * (7 * adds - 5 * subtracts) + 11 * kChanges;
    EXPECT_EQ(httpPost(b.port(), "/backend/currency/get", "{}", ticket).body["balances"]["CN"], expected);
    EXPECT_EQ(httpPost(a.port(), "/backend/currency/get", "{}", ticket).body["balances"]["CN"], expected);

    pqxx::connection conn(conninfo);
    pqxx::read_transaction t(conn);
    // PostgreSQL's SUM over BIGINT yields NUMERIC, hence the cast back to an integer. The query
    // doesn't filter by currency, so it matches the CN balance only while this player's ledger
    // holds nothing but CN.
    const auto sum = t.exec_params1("SELECT SUM(change)::BIGINT, COUNT(*) FROM ledger WHERE player_id = $1", playerId);
    EXPECT_EQ(sum[0].as<std::int64_t>(), expected);
    // That is 1 + 80 + 40 = 121 rows; a shared id applied twice would raise both this count and
    // the sum.
    EXPECT_EQ(sum[1].as<int>(), 1 + 3 * kChanges);  // the opening deposit, each side's own, the shared ones once
}

TEST_F(TwoProcesses, AFriendAddedThroughOneIsSeenThroughTheOther) {
    ServerProcess a(options()), b(options());
    ASSERT_TRUE(a.ready() && b.ready());
    const json ann = login(a.port(), "ann");
    // Bob's account is created through b, so the add sent to a must find a player that a never
    // signed in.
    const json bob = login(b.port(), "bob");
    ASSERT_EQ(httpPost(a.port(), "/backend/friends/add", json{{"friendPlayerId", bob["playerId"]}}.dump(),
                       ann.value("sessionTicket", ""))
                  .status,
              200);
    const auto friends = httpPost(b.port(), "/backend/friends/list", "{}", ann.value("sessionTicket", ""));
    ASSERT_EQ(friends.status, 200) << friends.body.dump();
    ASSERT_EQ(friends.body["friends"].size(), 1u);
    EXPECT_EQ(friends.body["friends"][0]["playerId"], bob["playerId"]);
}

TEST_F(TwoProcesses, ASessionsRequestsAreCountedTogether) {
    // One request a second with bursts of two, on each process: counted apart, four would pass.
    ServerProcess a(options({"--ticket-rate", "1"})), b(options({"--ticket-rate", "1"}));
    ASSERT_TRUE(a.ready() && b.ready());
    const std::string ticket = login(a.port(), "hasty").value("sessionTicket", "");
    // One request on each side uses up the joint burst of two, so the next one is refused on
    // whichever process it reaches. The requests have to follow each other quickly, as the
    // allowance refills at one a second.
    EXPECT_EQ(httpPost(a.port(), "/backend/currency/get", "{}", ticket).status, 200);
    EXPECT_EQ(httpPost(b.port(), "/backend/currency/get", "{}", ticket).status, 200);
    const auto limited = httpPost(a.port(), "/backend/currency/get", "{}", ticket);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.body.value("error", ""), "TooManyRequests");
    EXPECT_EQ(httpPost(b.port(), "/backend/currency/get", "{}", ticket).status, 429);
}

TEST_F(TwoProcesses, TheTitleDataReloadedOnOneIsServedByBoth) {
    const fs::path file = dir / "title.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a starts and reads it.
    std::ofstream(file) << R"({"titleData":{"photongameversion":"3"},"news":[]})";
    ServerProcess a(options({"--title-data", file.string()}));
    // Waiting for a here matters: b has no file and can only serve what a has already put in
    // force.
    ASSERT_TRUE(a.ready());
    ServerProcess b(options());  // no file of its own: it serves what is in force
    ASSERT_TRUE(b.ready());
    const std::string ticket = login(b.port(), "reader").value("sessionTicket", "");
    // The plain auto return type copies the value out of the temporary answer; returning a
    // reference would leave it dangling.
    const auto version = [&](int port) {
        return httpPost(port, "/backend/title-data/get", R"({"keys":["photongameversion"]})", ticket)
            .body["data"]["photongameversion"];
    };
    EXPECT_EQ(version(b.port()), "3");

    // The rewrite is finished and closed before the signal goes out, so the reload can't see a
    // half-written file.
    std::ofstream(file) << R"({"titleData":{"photongameversion":"4"}})";
    a.signal(SIGHUP);
    // The reload happens on a's own thread: ask b until it shows, a bounded number of times.
    json seen;
    // Each pass is a full HTTP round trip. The loop stops at the first answer other than "3",
    // whatever it is, and the check below then insists on "4".
    for (int i = 0; i < 20000 && (seen = version(b.port())) == "3"; ++i) {
    }
    EXPECT_EQ(seen, "4");
    EXPECT_EQ(version(a.port()), "4");
}

}  // namespace
}  // namespace gr::server::backend::testing
