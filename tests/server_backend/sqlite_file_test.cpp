// What only the SQLite file store shows: the schema survives a reopen, a newer schema is refused, tickets
// are kept only as hashes, and acknowledged coin changes survive the process being killed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "server/backend/tickets.h"
#include "tests/server_backend/backend_fixture.h"

namespace gr::server::backend::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test a database path inside its own temporary directory, so whatever SQLite writes
// next to the database is removed with it. The manual clock starts at kStartMs.
class SqliteFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gr-backend-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = (dir / "backend.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Reads the whole directory and not just backend.db, because SQLite may keep recent data in a
    // journal or write-ahead log beside the main file.
    std::string bytesOfAllFiles() const {
        std::string all;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }

    ManualBackendClock clock{kStartMs};
    fs::path dir;
    std::string path;
};

TEST_F(SqliteFile, RecordsSurviveAReopen) {
    std::string id;
    {
        BackendService service(openSqliteStorage(path).value(), clock, defaultTitleData());
        const auto a = service.login({"alice", true}).value();
        id = a.playerId;
        ASSERT_TRUE(service.changeCurrency(a.sessionTicket, {CurrencyOperation::Add, "CN", 5, "reopen-001"}));
    }
    // The first service went out of scope above, so this one can know the account only from the
    // file.
    BackendService service(openSqliteStorage(path).value(), clock, defaultTitleData());
    const auto again = service.login({"alice", true}).value();
    EXPECT_FALSE(again.newlyCreated);
    EXPECT_EQ(again.playerId, id);
    // The opening 1000 plus the 5 added before the reopen.
    EXPECT_EQ(again.accountData.currency.at("CN"), 1005);
}

TEST_F(SqliteFile, ADatabaseFromANewerServerIsRefused) {
    { ASSERT_TRUE(openSqliteStorage(path)); }
    // The open above has created the schema and closed again, so the plain SQLite handle finds the
    // schema_version table to insert into.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO schema_version(version) VALUES(99)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const auto reopened = openSqliteStorage(path);
    ASSERT_FALSE(reopened);
    EXPECT_EQ(reopened.error().code, ErrorCode::ServiceUnavailable);
}

TEST_F(SqliteFile, TicketsAreStoredOnlyAsHashes) {
    std::string ticket;
    {
        BackendService service(openSqliteStorage(path).value(), clock, defaultTitleData());
        ticket = service.login({"alice", true}).value().sessionTicket;
    }
    const std::string bytes = bytesOfAllFiles();
    EXPECT_EQ(bytes.find(ticket), std::string::npos);
    // Finding the hash proves that the scan really covered the stored session; without it, the
    // check above would also pass on an empty read.
    EXPECT_NE(bytes.find(ticketHash(ticket)), std::string::npos);
}

// The child signs in and adds coins as fast as it can, reporting each acknowledged request id on a pipe.
[[noreturn]] void coinWriter(const std::string& path, int out) {
    // The distinct _exit codes tell which step failed. _exit also skips the exit handlers and
    // stdio buffers the child inherited from the test process.
    SystemBackendClock wall;
    auto storage = openSqliteStorage(path);
    if (!storage) _exit(2);
    BackendService service(storage.value(), wall, defaultTitleData());
    const auto login = service.login({"crash", true});
    if (!login) _exit(3);
    for (int i = 0; i < 100000; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "crash-%06d", i);
        // The id is written to the pipe only after the change has returned success, so a line the
        // parent reads always stands for an acknowledged change.
        if (!service.changeCurrency(login->sessionTicket, {CurrencyOperation::Add, "CN", 1, id})) _exit(4);
        char line[40];
        const int n = std::snprintf(line, sizeof line, "%s\n", id);
        if (write(out, line, static_cast<std::size_t>(n)) != n) _exit(5);
    }
    _exit(0);
}

TEST_F(SqliteFile, EveryAcknowledgedCoinChangeSurvivesSigkill) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The parent opens no storage until the child is dead, since an SQLite connection must not be
    // carried across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        coinWriter(path, fds[1]);
    }
    // While the parent held its own write end, fgets would never see end of file if the child
    // exited early, and the loop below would hang.
    close(fds[1]);
    std::vector<std::string> acknowledged;
    {
        FILE* in = fdopen(fds[0], "r");
        char line[64];
        while (acknowledged.size() < 300 && std::fgets(line, sizeof line, in))
            acknowledged.emplace_back(line, std::strlen(line) - 1);
        // Killed mid-stream: writes after the last one read may or may not have landed.
        kill(child, SIGKILL);
        int status = 0;
        // Reaping the child before the reopen ensures that it has let go of the database. The read
        // end stays open until then, so the child can't die of SIGPIPE instead, and an exit
        // through one of its own codes fails the check below.
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        std::fclose(in);
    }
    ASSERT_EQ(acknowledged.size(), 300u);

    auto storage = openSqliteStorage(path).value();
    std::string id;
    std::int64_t balance = 0, sum = 0;
    std::size_t missing = 0;
    // Balance, ledger sum and request lookups come from one read call, so they describe the same
    // state.
    storage->read([&](StorageTxn& txn) {
        id = txn.accountByCustomId("crash")->playerId;
        balance = txn.balances(id).at("CN");
        sum = txn.ledgerSum(id, "CN");
        for (const auto& request : acknowledged)
            if (!txn.ledgerByRequest(id, "CN", request)) ++missing;
    });
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(balance, sum);
    // Only a lower bound: with 300 ids read the balance is at least 1300, but if the child had
    // committed 305 changes before it died, 1305 is just as correct.
    EXPECT_GE(balance, 1000 + static_cast<std::int64_t>(acknowledged.size()));
}

}  // namespace
}  // namespace gr::server::backend::testing
