// The backend's figures over loopback: ginrummy-server runs as its own process pinned to one core (taskset),
// the load comes from this process's threads on other cores, one keep-alive connection each. Figures per
// store: new-account sign-ins, sign-ins of existing accounts (each answers the combined account data) and
// coin changes, as requests per second with the 99th-percentile latency. SQLite is the server's file on
// disk with every write synced; PostgreSQL is a throwaway durable cluster on another core.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "server/child/child_server.h"

namespace gr::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Settings of the load, from the environment when given (a shared machine may have a quieter core).
int setting(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}
const int kConnections = setting("GR_BENCH_CONNECTIONS", 32);
const int kServerCore = setting("GR_BENCH_SERVER_CORE", 1);
const int kDatabaseCore = setting("GR_BENCH_DATABASE_CORE", 2);

// One keep-alive HTTP/1.1 connection to the server, blocking.
class Connection {
public:
    explicit Connection(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
        const int one = 1;
        if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Connection() {
        if (fd_ >= 0) close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The status and body of one POST; status 0 when the connection failed.
    int post(const std::string& path, const std::string& body, const std::string& ticket,
             std::string& answer) {
        if (fd_ < 0) return 0;
        std::string request =
            "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
        if (!ticket.empty()) request += "X-Session-Ticket: " + ticket + "\r\n";
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return 0;
        for (;;) {
            const auto end = buffer_.find("\r\n\r\n");
            if (end != std::string::npos) {
                const auto length = contentLength(buffer_.substr(0, end));
                if (buffer_.size() >= end + 4 + length) {
                    const int status = std::atoi(buffer_.c_str() + 9);
                    answer = buffer_.substr(end + 4, length);
                    buffer_.erase(0, end + 4 + length);
                    return status;
                }
            }
            char chunk[16384];
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return 0;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    static std::size_t contentLength(const std::string& headers) {
        std::string lower = headers;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const auto at = lower.find("content-length:");
        return at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 15, nullptr, 10);
    }

    int fd_ = -1;
    std::string buffer_;
};

std::string member(const std::string& json, const std::string& name) {
    const std::regex pattern("\"" + name + "\":\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(json, m, pattern) ? m[1].str() : std::string();
}

// ginrummy-server in a child process, pinned to one core, with a scratch folder of its own.
server::ChildServerSettings serverSettings(std::vector<std::string> options) {
    std::vector<std::string> all = {"--threads", "1", "--ticket-rate", "100000000", "--sign-in-rate", "100000000"};
    all.insert(all.end(), options.begin(), options.end());
    server::ChildServerSettings settings;
    settings.program = GR_SERVER_PROGRAM;
    settings.options = std::move(all);
    settings.launcher = {"taskset", "-c", std::to_string(kServerCore)};
    settings.scratchPrefix = "gr-bench-backend-";
    return settings;
}

struct Load {
    double perSecond = 0;
    double p99Ms = 0;
    std::size_t failures = 0;
};

// Runs count requests spread over the connections; request(i) gives path, body and ticket of the i-th.
template <class Request>
Load drive(int port, int count, Request&& request) {
    std::atomic<int> next{0};
    std::atomic<std::size_t> failures{0};
    std::vector<std::vector<double>> latencies(kConnections);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(20);  // bounded even on a slow machine
    std::vector<std::thread> threads;
    for (int c = 0; c < kConnections; ++c)
        threads.emplace_back([&, c] {
            Connection connection(port);
            std::string answer;
            for (int i; (i = next++) < count && Clock::now() < deadline;) {
                const auto [path, body, ticket] = request(i);
                const auto t0 = Clock::now();
                if (connection.post(path, body, ticket, answer) != 200) ++failures;
                latencies[static_cast<std::size_t>(c)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    Load load;
    load.failures = failures;
    if (all.empty()) return load;
    std::sort(all.begin(), all.end());
    load.perSecond = static_cast<double>(all.size()) / seconds;
    load.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return load;
}

struct Req {
    std::string path, body, ticket;
};

// The three figures against one running server; customIds prefix keeps runs apart.
void storeFigures(benchmark::State& state, int port, const std::string& prefix, int accounts) {
    std::vector<std::string> tickets(static_cast<std::size_t>(accounts));
    const auto signIns = drive(port, accounts, [&](int i) {
        return Req{"/backend/login", "{\"customId\":\"" + prefix + std::to_string(i) + "\"}", ""};
    });
    // The tickets for the coin figure come from a returning sign-in of each account (the combined read).
    std::mutex mutex;
    std::atomic<int> got{0};
    std::vector<std::thread> threads;
    const auto reads = drive(port, accounts, [&](int i) {
        return Req{"/backend/login",
                   "{\"customId\":\"" + prefix + std::to_string(i) + "\",\"createAccount\":false}", ""};
    });
    // Fetch the tickets outside the timed figures.
    {
        std::atomic<int> next{0};
        for (int c = 0; c < 8; ++c)
            threads.emplace_back([&] {
                Connection connection(port);
                std::string answer;
                for (int i; (i = next++) < accounts;) {
                    connection.post("/backend/login", "{\"customId\":\"" + prefix + std::to_string(i) + "\"}",
                                    "", answer);
                    std::lock_guard lock(mutex);
                    tickets[static_cast<std::size_t>(i)] = member(answer, "sessionTicket");
                    ++got;
                }
            });
        for (auto& t : threads) t.join();
    }
    const int changes = accounts * 2;
    const auto coins = drive(port, changes, [&](int i) {
        const bool add = i % 2 == 0;
        return Req{add ? "/backend/currency/add" : "/backend/currency/subtract",
                   "{\"currency\":\"CN\",\"amount\":" + std::to_string(add ? 10 : 5) +
                       ",\"requestId\":\"bench-" + std::to_string(i) + "-req\"}",
                   tickets[static_cast<std::size_t>(i % accounts)]};
    });
    state.counters["sign_ins_per_second"] = signIns.perSecond;
    state.counters["sign_in_p99_ms"] = signIns.p99Ms;
    state.counters["combined_reads_per_second"] = reads.perSecond;
    state.counters["combined_read_p99_ms"] = reads.p99Ms;
    state.counters["coin_changes_per_second"] = coins.perSecond;
    state.counters["coin_change_p99_ms"] = coins.p99Ms;
    state.counters["failed_requests"] =
        static_cast<double>(signIns.failures + reads.failures + coins.failures);
}

void backendSqlite(benchmark::State& state) {
    for (auto _ : state) {
        // The database file lives in the server's scratch folder, removed with it.
        server::ChildServer server(serverSettings({"--db", "{dir}/backend.db"}));
        if (!server.ready()) {
            state.SkipWithError("ginrummy-server did not start");
            break;
        }
        storeFigures(state, server.port(), "sq-", 20000);
    }
}

void backendPostgres(benchmark::State& state) {
    for (auto _ : state) {
        const std::string stateFile =
            (fs::temp_directory_path() / ("gr-bench-pg-" + std::to_string(getpid()))).string();
        const std::string start = std::string(GR_PG_CLUSTER_SCRIPT) + " start " + stateFile +
                                  " --durable --owner " + std::to_string(getpid());
        if (std::system(start.c_str()) != 0) {
            state.SkipWithError("no PostgreSQL cluster (is the postgresql package installed?)");
            break;
        }
        std::string conninfo, pid;
        {
            std::ifstream in(stateFile);
            std::string line;
            std::smatch m;
            const std::regex info("^PG_CONNINFO=\"(.*)\"$"), pidLine("^PG_PID=([0-9]+)$");
            while (std::getline(in, line)) {
                if (std::regex_match(line, m, info)) conninfo = m[1];
                if (std::regex_match(line, m, pidLine)) pid = m[1];
            }
        }
        // The database on a core of its own; its backends, forked later, inherit the mask.
        std::system(("taskset -p -c " + std::to_string(kDatabaseCore) + " " + pid + " >/dev/null").c_str());
        {
            server::ChildServer server(serverSettings({"--postgres", conninfo}));
            if (!server.ready()) {
                state.SkipWithError("ginrummy-server did not start on PostgreSQL");
            } else {
                storeFigures(state, server.port(), "pg-", 10000);
            }
        }
        std::system((std::string(GR_PG_CLUSTER_SCRIPT) + " stop " + stateFile).c_str());
    }
}

}  // namespace
}  // namespace gr::bench

// One run each: the load itself is the measurement, the figures are the counters.
BENCHMARK(gr::bench::backendSqlite)
    ->Name("backend_sqlite")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(gr::bench::backendPostgres)
    ->Name("backend_postgres")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
