/*
 * Opens the stores that the parameterised backend tests run on, and puts the service and the HTTP
 * handler on top. SQLite tests get an in-memory database; PostgreSQL tests get a new schema in one
 * cluster shared by the whole process, found through an environment variable or started here.
 * BackendTest::SetUp must have built the service before signIn or the HTTP set-up can use it, and
 * post then passes each request straight to the handler.
 */
#include "tests/server_backend/backend_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pqxx/pqxx>
#include <regex>

namespace gr::server::backend::testing {

namespace {

// The cluster this program started itself (when CTest did not start one for it), stopped at exit.
class OwnCluster {
public:
    // Returns the path of the state file the script was given, or an empty string when the script
    // exits with an error; started_ then stays false, so the destructor stops nothing.
    std::string start() {
        state_ = (std::filesystem::temp_directory_path() / ("gr-pg-" + std::to_string(getpid()) + ".state"))
                     .string();
        const std::string command =
            std::string(GR_PG_CLUSTER_SCRIPT) + " start " + state_ + " --owner " + std::to_string(getpid());
        if (std::system(command.c_str()) != 0) return {};
        started_ = true;
        return state_;
    }
    ~OwnCluster() {
        if (started_) std::system((std::string(GR_PG_CLUSTER_SCRIPT) + " stop " + state_).c_str());
    }

private:
    std::string state_;
    bool started_ = false;
};

// Takes the first line of the form PG_CONNINFO="..." and returns the part between the outer
// quotes. A file that cannot be opened yields no lines and so an empty string.
std::string conninfoFrom(const std::string& stateFile) {
    std::ifstream in(stateFile);
    std::string line;
    const std::regex pattern("^PG_CONNINFO=\"(.*)\"$");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, pattern)) return m[1];
    return {};
}

const std::string& clusterConninfo() {
    // Declared as a static so that a cluster started here outlives every test and is stopped when
    // the process exits.
    static OwnCluster own;
    static const std::string conninfo = [] {
        const char* state = std::getenv("GR_TEST_POSTGRES_STATE");
        std::string file = state && *state ? state : "";
        // A state path from the environment counts only if the file can be opened; otherwise this
        // process starts its own cluster.
        if (file.empty() || !std::ifstream(file)) file = own.start();
        return file.empty() ? std::string() : conninfoFrom(file);
    }();
    return conninfo;
}

}  // namespace

std::string storeName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
}

std::string freshPostgresSchema() {
    const std::string& base = clusterConninfo();
    if (base.empty()) return {};
    static std::atomic<int> counter{0};
    // Process id plus counter keeps names apart between parallel test programs and within one:
    // process 4711 makes t4711_1, then t4711_2.
    const std::string schema = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    pqxx::connection conn(base);
    pqxx::work t(conn);
    t.exec("CREATE SCHEMA " + schema);
    // Without the commit the transaction would roll back when destroyed and the schema would be
    // gone.
    t.commit();
    // The search path makes unqualified table names resolve to the new schema on every connection
    // opened with this string.
    return base + " options='-c search_path=" + schema + "'";
}

std::shared_ptr<Storage> openStore(Store store) {
    if (store == Store::Sqlite) {
        auto opened = openSqliteStorage(":memory:");
        return opened ? opened.value() : nullptr;
    }
    const std::string conninfo = freshPostgresSchema();
    if (conninfo.empty()) return nullptr;
    auto opened = openPostgresStorage(conninfo, 8);
    if (!opened) ADD_FAILURE() << opened.error().message;
    return opened ? opened.value() : nullptr;
}

void BackendTest::SetUp() {
    storage = openStore(GetParam());
    ASSERT_NE(storage, nullptr) << "the test store did not open (PostgreSQL needs the postgresql package)";
    service = std::make_shared<BackendService>(storage, clock, defaultTitleData());
}

LoginAnswer BackendTest::signIn(const std::string& customId) {
    auto answer = service->login({customId, true});
    EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error().message);
    return answer.ok() ? answer.value() : LoginAnswer{};
}

void BackendHttpTest::SetUp() {
    BackendTest::SetUp();
    config.workerThreads = 1;
    config.signInBurst = 1000;
    config.ticketBurst = 1000;
    handler = std::make_unique<BackendHttpHandler>(service, clock, config);
}

BackendHttpTest::Answer BackendHttpTest::post(const std::string& path, const std::string& body,
                                              const std::string& ticket, const std::string& peer) {
    HttpRequest request{"POST", path, {{"content-type", "application/json"}}, body, peer};
    if (!ticket.empty()) request.headers["x-session-ticket"] = ticket;
    const HttpResponse response = handler->handleNow(request);
    // Parsing with exceptions off turns a body that is not JSON into a discarded value, which the
    // next line reports with the raw text.
    Answer answer{response.status, nlohmann::json::parse(response.body, nullptr, false), response.headers};
    EXPECT_FALSE(answer.body.is_discarded()) << "not JSON: " << response.body;
    return answer;
}

}  // namespace gr::server::backend::testing
