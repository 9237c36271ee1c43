// ginrummy-load: the server's figures under load, as "name value unit" lines. It starts ginrummy-server
// pinned to one core (taskset) on a loopback port, drives it from client threads pinned to other cores,
// and measures: routed calls per second through two-seat rooms and the latency at half that rate and at
// 100,000 calls/s; the latency of 2,000 clients in 1,000 rooms sending one call every 2 s; the idle
// connections one server core holds and the server memory each takes; random joins per second. Every
// phase is bounded in time and stops by itself; nothing leaves 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "load_loop.h"
#include "server/child/child_server.h"

namespace gr::load {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr std::int64_t kPingEveryUs = 4'000'000;  // inside the server's default survival time

// Two fields are settled after parsing: a negative clientCores becomes a count in main, and a
// negative idle becomes one in idleFigures. By default 1000 pairs make 2000 connections, spread
// over six client threads.
struct Options {
    std::string serverBinary;
    int serverCore = 0;
    int serverNice = 0;
    int clientNice = 0;
    int serverThreads = 1;  // below 0 gives the server's core to it first on a busy machine (needs the right)
    int firstClientCore = 1;
    int clientCores = -1;  // -1: every core after the first client core
    int clientThreads = 6;
    double seconds = 5;
    int pairs = 1000;
    int idle = -1;  // -1: as many as the file limits allow
    int joinPairs = 500;
    int window = 8;  // calls each client keeps on their way in the saturation phase
    std::vector<double> extraRates;  // more open-loop rates to measure the latency at
};

void line(const char* name, double value, const char* unit) {
    // Six significant digits: 123456.7 prints as 123457 and 1234567 as 1.23457e+06. The flush lets
    // a reader on a pipe see each figure as soon as it is measured.
    std::printf("%s %.6g %s\n", name, value, unit);
    std::fflush(stdout);
}

// The server as a child process pinned to its core (and niced, when asked).
server::ChildServerSettings serverSettings(const Options& o) {
    std::vector<std::string> launcher = {"taskset", "-c", std::to_string(o.serverCore)};
    // The nice prefix goes in front: with nice 5 and core 0 the launcher reads nice -n 5 taskset
    // -c 0. Each tool replaces itself with the command after it, so both settings hold for the
    // server.
    if (o.serverNice != 0) launcher.insert(launcher.begin(), {"nice", "-n", std::to_string(o.serverNice)});
    server::ChildServerSettings settings;
    settings.program = o.serverBinary;
    settings.options = {"--threads", std::to_string(o.serverThreads), "--rooms-only"};
    settings.launcher = std::move(launcher);
    return settings;
}

// Written by pairFigures and read by the loop threads. Closed answers each call with a new one,
// Rate sends on a timetable, and Quiet sends no calls and resets the timetable for the next
// measure.
enum class Phase { Setup, Closed, Rate, Quiet };

// Pairs in two-seat rooms created and joined by name; what they send depends on the phase.
class PairLoad final : public Behavior {
public:
    // One counter and one sample list per loop thread, picked by Connection::lane, so recording
    // needs no lock.
    explicit PairLoad(int lanes) : received_(lanes), samples_(lanes) {}

    std::atomic<Phase> phase{Phase::Setup};
    std::atomic<bool> measuring{false};
    std::atomic<std::int64_t> intervalUs{0};
    int window = 8;
    // One flag per pair, set by the creator's thread and read by the joiner's, which may be
    // another one. It has to be given its full size before any loop starts, since the handlers
    // index it unchecked.
    std::vector<std::atomic<bool>> roomReady = std::vector<std::atomic<bool>>(0);
    std::atomic<int> seated{0};
    std::atomic<int> failures{0};

    void opened(Connection& c) override {
        c.loop->send(c, protocol::Hello{protocol::kProtocolRevision, "load", "load-" + std::to_string(c.index), "load"});
        c.pingAt = nowMicros() + kPingEveryUs;
    }
    void received(Connection& c, const protocol::ServerMessage& m) override {
        if (std::holds_alternative<protocol::Welcome>(m)) {
            // The states are 0 before the welcome, 1 welcomed, 2 join asked for and 3 seated.
            // Connections 2k and 2k + 1 form pair k: the even one creates the room, the odd one
            // waits in state 1 until tick sees the room ready.
            c.state = 1;
            if (c.index % 2 == 0) {
                protocol::RoomOptions options;
                options.maxSeats = 2;
                c.loop->send(c, protocol::CreateRoom{"load-" + std::to_string(c.index / 2), options});
            }
        } else if (std::holds_alternative<protocol::RoomJoined>(m)) {
            c.state = 3;
            // Only the creator's join raises the flag, so its partner does not ask for a room that
            // is not there yet.
            if (c.index % 2 == 0) roomReady[static_cast<std::size_t>(c.index / 2)] = true;
            seated.fetch_add(1);
        } else if (const auto* f = std::get_if<protocol::Failure>(&m)) {
            // A call refused for the per-connection rate goes again later, so the window stays whole.
            if (f->operation == protocol::Operation::Call) ++c.inFlight;
            failures.fetch_add(1, std::memory_order_relaxed);
        } else if (const auto* call = std::get_if<protocol::CallDelivered>(&m)) {
            received_[static_cast<std::size_t>(c.lane)].value.fetch_add(1, std::memory_order_relaxed);
            const Phase p = phase.load(std::memory_order_relaxed);
            if (p == Phase::Closed) {
                // Each delivery sends one call back, which keeps the number in circulation
                // constant. With a window of 8, both clients of a pair start 8 calls, so 16 travel
                // between them.
                sendCall(c);
            } else if (p == Phase::Rate && measuring.load(std::memory_order_relaxed) && !call->args.empty()) {
                if (const auto* sent = std::get_if<std::int32_t>(&call->args[0])) {
                    // Sender and receiver share this process's clock, so the difference is the
                    // one-way time through the server. The stamp keeps 31 bits and wraps after
                    // about 36 minutes; a call in flight across the wrap gives a negative
                    // difference and is dropped below.
                    const std::int64_t latency = (nowMicros() & 0x7FFFFFFF) - *sent;
                    if (latency >= 0) samples_[static_cast<std::size_t>(c.lane)].push_back(static_cast<std::uint32_t>(latency));
                }
            }
        }
    }
    void tick(Connection& c, std::int64_t now) override {
        if (c.state == 1 && c.index % 2 == 1 && roomReady[static_cast<std::size_t>(c.index / 2)]) {
            // Moves on before sending, so the next tick does not ask to join a second time.
            c.state = 2;
            c.loop->send(c, protocol::JoinRoom{"load-" + std::to_string(c.index / 2)});
        }
        if (now >= c.pingAt) {
            c.pingAt = now + kPingEveryUs;
            c.loop->send(c, protocol::Ping{static_cast<std::uint64_t>(now)});
        }
        if (c.state != 3) return;
        const Phase p = phase.load(std::memory_order_relaxed);
        if (p == Phase::Closed && c.nextAt == 0) {
            // Any value but 0 marks the window as started. From here deliveries keep it going, and
            // tick only resends what was refused.
            c.nextAt = 1;
            for (int i = 0; i < window; ++i) sendCall(c);
        } else if (p == Phase::Closed && c.inFlight > 0 && now >= c.nextAt) {
            // In this class inFlight counts refused calls still owed, not calls on their way. One
            // is resent at most every 2000 us, so a client repeats no more than 500 a second.
            --c.inFlight;
            sendCall(c);
            c.nextAt = now + 2000;  // within the rules' call rate
        } else if (p == Phase::Rate) {
            const std::int64_t interval = intervalUs.load(std::memory_order_relaxed);
            // Spreads the first calls over one interval so the clients do not all send together.
            // With an interval of 20,000 us, client 3 starts 3 * 7919 % 20000 = 3757 us from now.
            if (c.nextAt == 0) c.nextAt = now + (c.index * 7919LL) % std::max<std::int64_t>(interval, 1);
            // At most a few late calls at once, so a stall does not turn into a burst.
            for (int sent = 0; now >= c.nextAt && sent < 4; ++sent) {
                sendCall(c);
                c.nextAt += interval;
            }
            // Still late after four calls, so the missed slots are given up. With an interval of
            // 1000 us, a client due at 10,000 and ticked at 20,500 sends four, reaches 14,000 and
            // is set to 21,500.
            if (now >= c.nextAt) c.nextAt = now + interval;
        } else if (p == Phase::Quiet) {
            // The zero makes the next Closed phase open a new window and the next Rate phase
            // spread its clients again.
            c.nextAt = 0;
            c.inFlight = 0;
        }
    }

    std::uint64_t receivedCalls() const {
        std::uint64_t sum = 0;
        for (const auto& r : received_) sum += r.value.load();
        return sum;
    }
    // Call after the lanes have stopped recording.
    std::vector<std::uint32_t> takeSamples() {
        // The lists are plain vectors that the loop threads append to, hence the need for them to
        // be still. They are emptied here, so each measure sees only its own samples, and sorted
        // as percentileMs requires.
        std::vector<std::uint32_t> all;
        for (auto& s : samples_) {
            all.insert(all.end(), s.begin(), s.end());
            s.clear();
        }
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    void sendCall(Connection& c) {
        // The only argument is the send time in microseconds, cut to 31 bits to fit a non-negative
        // int32; received subtracts it on the other side.
        c.loop->send(c, protocol::SendCall{"onLoad", protocol::TargetGroup::Others, 0,
                                           {static_cast<std::int32_t>(nowMicros() & 0x7FFFFFFF)}, false});
    }
    // A cache line each, so loop threads counting at full speed do not slow each other down by
    // sharing one.
    struct alignas(64) Counter {
        std::atomic<std::uint64_t> value{0};
    };
    std::vector<Counter> received_;
    std::vector<std::vector<std::uint32_t>> samples_;
};

// Creators hold a two-seat room each; joiners join one at random, leave and join again.
class JoinLoad final : public Behavior {
public:
    // Connections below this index create rooms and the others join them. Set it before the loops
    // start, since the handlers read it without synchronization.
    int creators = 0;
    std::atomic<bool> running{false};
    std::atomic<int> roomsReady{0};
    std::atomic<std::uint64_t> joins{0};

    void opened(Connection& c) override {
        c.loop->send(c, protocol::Hello{protocol::kProtocolRevision, "load-join", "join-" + std::to_string(c.index), "j"});
        c.pingAt = nowMicros() + kPingEveryUs;
    }
    void received(Connection& c, const protocol::ServerMessage& m) override {
        if (std::holds_alternative<protocol::Welcome>(m)) {
            c.state = 1;
            if (c.index < creators) {
                protocol::RoomOptions options;
                options.maxSeats = 2;
                options.properties["kind"] = std::string("join");
                c.loop->send(c, protocol::CreateRoom{"join-" + std::to_string(c.index), options});
            }
        } else if (std::holds_alternative<protocol::RoomJoined>(m)) {
            if (c.index < creators) {
                roomsReady.fetch_add(1);
                // A state that tick does not act on: creators stay in their rooms and from now on
                // only ping.
                c.state = 9;
            } else {
                joins.fetch_add(1, std::memory_order_relaxed);
                // Leaving frees the seat at once. The joiner may ask again only after RoomLeft has
                // put it back in state 1, so each counted join is a full round of join and leave.
                c.loop->send(c, protocol::LeaveRoom{});
                c.state = 3;
            }
        } else if (std::holds_alternative<protocol::RoomLeft>(m)) {
            c.state = 1;
        } else if (const auto* f = std::get_if<protocol::Failure>(&m)) {
            // A joiner that found no room tries again on its next tick.
            if (f->operation == protocol::Operation::JoinRandomRoom) c.state = 1;
        }
    }
    void tick(Connection& c, std::int64_t now) override {
        if (now >= c.pingAt) {
            c.pingAt = now + kPingEveryUs;
            c.loop->send(c, protocol::Ping{static_cast<std::uint64_t>(now)});
        }
        if (c.index >= creators && c.state == 1 && running.load(std::memory_order_relaxed)) {
            // State 2 keeps one request outstanding per joiner. As rounds start from a tick, a
            // joiner begins at most about 1000 a second.
            c.state = 2;
            c.loop->send(c, protocol::JoinRandomRoom{{{"kind", std::string("join")}}, 2});
        }
    }
};

// Greets and then only pings.
class IdleLoad final : public Behavior {
public:
    // Counted on the loop threads and polled by idleFigures; it is not lowered when a connection
    // ends later.
    std::atomic<int> welcomed{0};
    void opened(Connection& c) override {
        c.loop->send(c, protocol::Hello{protocol::kProtocolRevision, "load-idle", "idle-" + std::to_string(c.index), "i"});
        c.pingAt = nowMicros() + kPingEveryUs;
    }
    void received(Connection&, const protocol::ServerMessage& m) override {
        if (std::holds_alternative<protocol::Welcome>(m)) welcomed.fetch_add(1);
    }
    void tick(Connection& c, std::int64_t now) override {
        if (now >= c.pingAt) {
            c.pingAt = now + kPingEveryUs;
            c.loop->send(c, protocol::Ping{static_cast<std::uint64_t>(now)});
        }
    }
};

// The client threads of one measure. The loops keep a reference to the Behavior, so it has to be
// declared before the Lanes and outlive them.
struct Lanes {
    std::vector<std::unique_ptr<Loop>> loops;
    Lanes(sockaddr_in server, Behavior& behavior, const Options& o, int connections) {
        for (int i = 0; i < o.clientThreads; ++i)
            loops.push_back(std::make_unique<Loop>(server, behavior, o.firstClientCore, o.clientCores, o.clientNice));
        for (int i = 0; i < connections; ++i) {
            Loop& loop = *loops[static_cast<std::size_t>(i % o.clientThreads)];
            // Connections are dealt out in turn: with six threads, 0, 6 and 12 share lane 0. The
            // lane is set right after add, which is early enough because no loop runs yet.
            loop.add(i).lane = i % o.clientThreads;
        }
        // Started only after every connection is added, as connections_ may not change under a
        // running loop without post.
        for (auto& l : loops) l->start();
    }
    ~Lanes() {
        // Stops every loop before the first one is destroyed, so no handler runs while the sockets
        // are being closed.
        for (auto& l : loops) l->stop();
    }
    std::size_t ended() const {
        std::size_t n = 0;
        for (const auto& l : loops) n += l->endedCount();
        return n;
    }
};

// Polls every 20 ms up to the bound. The last check after the deadline catches a condition that
// came true during the final sleep.
template <typename Pred>
bool waitFor(Pred pred, std::chrono::seconds bound) {
    const auto until = Clock::now() + bound;
    while (Clock::now() < until) {
        if (pred()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return pred();
}

// Expects ascending microseconds and returns milliseconds, or -1 when there are no samples. For
// 200 samples, p = 0.99 picks index 198; the min keeps p = 1 on the last element.
double percentileMs(const std::vector<std::uint32_t>& sorted, double p) {
    if (sorted.empty()) return -1;
    const std::size_t at = std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())));
    return sorted[at] / 1000.0;
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

std::size_t raiseFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The soft limit may be raised up to the hard one without special rights. Reading it back
    // gives what is really in force, even if the change was refused.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    return static_cast<std::size_t>(limit.rlim_cur);
}

void idleFigures(server::ChildServer& server, sockaddr_in address, const Options& o, std::size_t fileLimit) {
    // The server keeps 64 descriptors for itself, this process a few more for its loops.
    const int count = o.idle >= 0 ? o.idle : static_cast<int>(fileLimit) - 64 - 2 * o.clientThreads - 64;
    IdleLoad idle;
    // Taken before the first client connects, so the difference from the later reading is the
    // growth caused by the connections.
    const long before = server.rssKb();
    {
        Lanes lanes(address, idle, o, count);
        // Ended connections count as settled too; otherwise one refused connection would hold the
        // wait for its full 90 s.
        waitFor([&] { return idle.welcomed.load() + static_cast<int>(lanes.ended()) >= count; }, 90s);
        // Lets memory use settle after the last welcome before it is read.
        sleepSeconds(2);
        const long after = server.rssKb();
        const int held = idle.welcomed.load();
        line("server_idle_connections_held", held, "connections");
        line("server_idle_connections_tried", count, "connections");
        // The readings are in KB: a growth of 40,000 KB over 10,000 connections gives 4096 bytes
        // each. With none held there is nothing to divide by, so the line is left out.
        if (held > 0) line("server_memory_per_idle_connection", (after - before) * 1024.0 / held, "bytes");
    }
    sleepSeconds(2);  // the server lets them go
}

void pairFigures(sockaddr_in address, const Options& o) {
    PairLoad load(o.clientThreads);
    load.window = o.window;
    // Done before the Lanes start their threads. Assigning a whole new vector works where resizing
    // would not, because atomics cannot be moved.
    load.roomReady = std::vector<std::atomic<bool>>(static_cast<std::size_t>(o.pairs));
    Lanes lanes(address, load, o, 2 * o.pairs);
    // A shortfall is reported but does not stop the run; the rates below are worked out from the
    // seats really filled.
    if (!waitFor([&] { return load.seated.load() == 2 * o.pairs; }, 60s)) {
        std::fprintf(stderr, "ginrummy-load: only %d of %d seats filled\n", load.seated.load(), 2 * o.pairs);
    }
    const int clients = load.seated.load();
    line("server_load_clients", clients, "clients");

    // Saturation: every client keeps a window of calls on its way to its partner.
    load.phase = Phase::Closed;
    // Gives every client time to open its window, so the start of the phase is not measured.
    sleepSeconds(1);
    const std::uint64_t start = load.receivedCalls();
    const auto t0 = Clock::now();
    sleepSeconds(o.seconds);
    // Divides by the time that really passed, because a sleep can last longer than asked.
    const double rate = static_cast<double>(load.receivedCalls() - start) /
                        std::chrono::duration<double>(Clock::now() - t0).count();
    line("server_routed_calls_per_second", rate, "per_second");
    line("server_routed_calls_window", o.window, "calls_per_client");
    line("server_calls_refused_for_rate", load.failures.load(), "calls");
    load.phase = Phase::Quiet;
    // Lets calls on their way drain and gives each tick a chance to clear nextAt. Without that,
    // the Rate phase would find an old value there and skip the spreading of first calls.
    sleepSeconds(1);

    // Runs one measure at a fixed total rate and returns the rate that really arrived, which shows
    // whether the wanted load was reached. Below one call a second it prints nothing and returns
    // 0. A null p50Name leaves out the median.
    auto latencyAt = [&](double totalRate, double seconds, const char* p50Name, const char* p99Name) {
        if (totalRate < 1) return 0.0;
        // The gap between two calls of one client: 2000 clients at 100,000 calls a second gives
        // 20,000 us each. It is stored before the phase changes, so the clients find the new gap
        // when they start.
        load.intervalUs = static_cast<std::int64_t>(1e6 * clients / totalRate);
        load.phase = Phase::Rate;
        // The rate runs for a second before samples are kept, so the start is not among them.
        sleepSeconds(1);
        load.measuring = true;
        const std::uint64_t s0 = load.receivedCalls();
        const auto m0 = Clock::now();
        sleepSeconds(seconds);
        load.measuring = false;
        const double achieved = static_cast<double>(load.receivedCalls() - s0) /
                                std::chrono::duration<double>(Clock::now() - m0).count();
        load.phase = Phase::Quiet;
        // Lets handlers that had already seen measuring as true finish appending before the
        // samples are taken.
        sleepSeconds(0.5);
        std::vector<std::uint32_t> samples = load.takeSamples();
        if (p50Name) line(p50Name, percentileMs(samples, 0.50), "ms");
        line(p99Name, percentileMs(samples, 0.99), "ms");
        return achieved;
    };
    // Follows from the saturation figure just measured, so this latency is taken at a load the
    // server has shown it can carry.
    const double half = rate / 2;
    const double achievedHalf = latencyAt(half, o.seconds, "server_latency_p50_at_half_rate", "server_latency_p99_at_half_rate");
    line("server_half_rate_calls_per_second", achievedHalf, "per_second");
    const double achieved100k = latencyAt(100000, o.seconds, nullptr, "server_latency_p99_at_100k_calls_per_second");
    line("server_100k_rate_achieved_calls_per_second", achieved100k, "per_second");
    for (double r : o.extraRates) {
        const std::string p50 = "server_latency_p50_at_" + std::to_string(static_cast<long>(r)) + "_calls_per_second";
        const std::string p99 = "server_latency_p99_at_" + std::to_string(static_cast<long>(r)) + "_calls_per_second";
        latencyAt(r, o.seconds, p50.c_str(), p99.c_str());
    }
    // 2,000 clients in 1,000 rooms, one call every 2 s each.
    if (clients >= 2000) {
        // 2000 clients at 1000 calls a second in total is one call every 2,000,000 us each. So
        // slow a rate needs a longer measure: 10 s gives about five calls per client, or 10,000
        // samples.
        const double achievedSlow = latencyAt(clients / 2.0, std::max(10.0, 2 * o.seconds), "server_latency_p50_2000_clients",
                                              "server_latency_p99_2000_clients");
        line("server_2000_clients_calls_per_second", achievedSlow, "per_second");
    }
}

void joinFigures(sockaddr_in address, const Options& o) {
    JoinLoad load;
    load.creators = o.joinPairs;
    // Half of the connections create and half join. Each room has one seat free beside its
    // creator, so with all rooms standing there are as many free seats as joiners.
    Lanes lanes(address, load, o, 2 * o.joinPairs);
    waitFor([&] { return load.roomsReady.load() == o.joinPairs; }, 60s);
    // Held back until the rooms exist, so early joiners do not spend the measure on failures.
    // After 60 s it starts with whatever rooms there are.
    load.running = true;
    sleepSeconds(1);
    const std::uint64_t start = load.joins.load();
    const auto t0 = Clock::now();
    sleepSeconds(o.seconds);
    line("server_random_joins_per_second",
         static_cast<double>(load.joins.load() - start) / std::chrono::duration<double>(Clock::now() - t0).count(),
         "per_second");
    load.running = false;
}

void printUsage(std::FILE* out) {
    std::fputs(
        "usage: ginrummy-load [--server-binary PATH] [--server-core N] [--server-threads N] [--server-nice N]\n"
        "                     [--client-nice N]\n"
        "                     [--client-cores FIRST:COUNT]\n"
        "                     [--client-threads N] [--latency-at CALLS_PER_SECOND]...\n"
        "                     [--seconds S] [--pairs N] [--idle N] [--join-pairs N] [--window N] [--help]\n"
        "\n"
        "Starts ginrummy-server pinned to one core on a loopback port and prints its figures, one\n"
        "'name value unit' line each. Defaults: the server beside this program on core 0, six client\n"
        "threads sharing every other core, 5 s per measure, 1000 pairs with 8 calls on their way per client\n"
        "when saturating, idle connections up to the file limit, 500 join pairs.\n",
        out);
}

}  // namespace
}  // namespace gr::load

int main(int argc, char** argv) {
    using namespace gr::load;
    Options o;
    std::error_code ec;
    // The default server path starts from this program's own file: /b/ginrummy-load/ginrummy-load
    // leads to /b/ginrummy-server/ginrummy-server. If the link cannot be read, the path is empty
    // and the default becomes relative to the working directory.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    o.serverBinary = (self.parent_path().parent_path() / "ginrummy-server" / "ginrummy-server").string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A missing value becomes an empty string, which stoi and stod refuse with an exception,
        // so numeric options end in the "bad value" message below. Most numbers out of range are
        // moved to the nearest limit instead: --seconds 0.2 runs as 1.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        try {
            if (arg == "--help") {
                printUsage(stdout);
                return 0;
            } else if (arg == "--server-binary") {
                o.serverBinary = next();
            } else if (arg == "--server-threads") {
                o.serverThreads = std::clamp(std::stoi(next()), 1, 64);
            } else if (arg == "--client-nice") {
                o.clientNice = std::clamp(std::stoi(next()), -20, 19);
            } else if (arg == "--server-nice") {
                o.serverNice = std::clamp(std::stoi(next()), -20, 19);
            } else if (arg == "--server-core") {
                o.serverCore = std::stoi(next());
            } else if (arg == "--client-cores") {
                const std::string v = next();
                o.firstClientCore = std::stoi(v.substr(0, v.find(':')));
                o.clientCores = std::max(1, std::stoi(v.substr(v.find(':') + 1)));
            } else if (arg == "--client-threads") {
                o.clientThreads = std::clamp(std::stoi(next()), 1, 64);
            } else if (arg == "--seconds") {
                o.seconds = std::clamp(std::stod(next()), 1.0, 60.0);
            } else if (arg == "--pairs") {
                o.pairs = std::clamp(std::stoi(next()), 1, 5000);
            } else if (arg == "--idle") {
                o.idle = std::clamp(std::stoi(next()), 0, 1000000);
            } else if (arg == "--latency-at") {
                o.extraRates.push_back(std::clamp(std::stod(next()), 100.0, 2e6));
            } else if (arg == "--window") {
                o.window = std::clamp(std::stoi(next()), 1, 256);
            } else if (arg == "--join-pairs") {
                o.joinPairs = std::clamp(std::stoi(next()), 1, 5000);
            } else {
                printUsage(stderr);
                return 2;
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "ginrummy-load: bad value for %s\n", arg.c_str());
            return 2;
        }
    }
    // A write to a closed pipe or socket then fails with an error instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    if (o.clientCores < 0)
        o.clientCores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - o.firstClientCore);
    // Clients on the server's core would take time from the very thing being measured. Server core
    // 3 with client cores 2:4, which are 2 to 5, is refused; the default core 0 with clients from
    // 1 up passes.
    if (o.serverCore >= o.firstClientCore && o.serverCore < o.firstClientCore + o.clientCores) {
        std::fprintf(stderr, "ginrummy-load: the server's core %d is among the client cores\n", o.serverCore);
        return 2;
    }
    // Comes before the server starts, because a child inherits the limits of its parent and both
    // ends need one descriptor per connection.
    const std::size_t fileLimit = raiseFileLimit();
    gr::server::ChildServer server(serverSettings(o));
    if (!server.ready()) {
        std::fprintf(stderr, "ginrummy-load: cannot start %s under taskset: %s\n", o.serverBinary.c_str(),
                     server.error().c_str());
        return 1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    line("machine_cores", std::thread::hardware_concurrency(), "cores");
    line("server_cores", 1, "cores");
    // The idle measure goes first, so its memory baseline is that of a server that has not yet
    // carried the other loads. Each measure closes its own clients before the next one begins.
    idleFigures(server, address, o, fileLimit);
    pairFigures(address, o);
    joinFigures(address, o);
    server.stop();
    return 0;
}
