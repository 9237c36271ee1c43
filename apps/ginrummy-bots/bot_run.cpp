/*
 * Runs two computer clients per table against a server, either one started inside the process or
 * one named in the settings, and reports how the games and coins came out. runBots prepares the
 * server and, under chaos, the relay, then spreads the clients over driver threads that step them
 * until the time is up and they have drained. Each client belongs to one thread; only the latency
 * samples, the count of undrained clients and the move clock are shared while they run. After the
 * join the counts are added up, the clients are destroyed and the store is checked against what
 * they recorded. printSummary writes the result, with RunSummary::ok as the verdict.
 */
#include "apps/ginrummy-bots/bot_run.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <thread>

#include "apps/ginrummy-bots/chaos_relay.h"
#include "server/net/server_app.h"

namespace gr::bots {

namespace {

using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// A folder of its own for the in-process server's SQLite file, removed with the run.
struct TempFolder {
    // mkdtemp writes the final name over the XXXXXX in place, so it needs a modifiable string. The
    // path stays empty when it fails, and the destructor then removes nothing.
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ginrummy-bots-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

template <class T>
T percentile(std::vector<T> values, double p) {
    if (values.empty()) return T{};
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

}  // namespace

// Errors, refunds, fallbacks and failed sign-ins do not break a run by themselves, but at least
// one sign-in must have worked. A ledger that was not checked does not count against the run
// either, whereas a store that failed to open does, through setupError.
bool RunSummary::ok() const {
    // A run whose tables never reached a room tested nothing: the room service refused them all.
    const bool played = counts.tables == 0 || counts.tablesInRoom > 0;
    return setupError.empty() && counts.signIns > 0 && played && counts.hung == 0 && counts.coinMismatches == 0 &&
           counts.lostCoinChanges == 0 && (!ledgerChecked || ledger.ok()) && unfinishedAtStop == 0;
}

RunSummary runBots(const RunSettings& settings) {
    RunSummary summary;
    // Declared before the embedded server so that it is destroyed after it: the folder goes only
    // once the server object is gone, on the early returns too.
    TempFolder folder;
    std::unique_ptr<server::net::EmbeddedServer> embedded;
    ws::ServerAddress address;
    std::string sqlitePath = settings.sqlitePath;
    if (settings.server) {
        address = *settings.server;
    } else {
        server::net::ServerSettings server = server::net::EmbeddedServer::loopbackSettings(0);
        sqlitePath = folder.path + "/backend.db";
        server.backend->sqlitePath = sqlitePath;
        // Every bot signs in from the same loopback address.
        server.backend->http.signInRate = 10000;
        server.backend->http.signInBurst = 10000;
        // Only ever raises the limit: 100 tables ask for at least 100 * 8 + 64 = 864 connections,
        // and a larger default stays.
        server.net.maxConnections = std::max<std::size_t>(server.net.maxConnections,
                                                          static_cast<std::size_t>(settings.tables) * 8 + 64);
        embedded = std::make_unique<server::net::EmbeddedServer>(std::move(server), nullptr);
        if (const auto error = embedded->start()) {
            summary.setupError = "the server did not start: " + *error;
            return summary;
        }
        address = {"127.0.0.1", embedded->port()};
    }

    BotSettings bot;
    bot.server = address;
    bot.stake = settings.stake;
    bot.matchPoints = settings.matchPoints;
    bot.chaos = settings.chaos;
    // One clock for the whole run, since a move is sent by one client and arrives at another,
    // possibly on a different driver thread. MoveClock has its own mutex for this.
    bot.moves = std::make_shared<MoveClock>();

    const int clients = settings.tables * 2;
    std::unique_ptr<ChaosRelay> relay;
    if (settings.chaos) {
        relay = std::make_unique<ChaosRelay>(address.port, clients);
        if (relay->error()) {
            summary.setupError = *relay->error();
            return summary;
        }
    }
    // No more threads than clients, and at least one: 16 threads asked for 3 tables become 6. The
    // inner max keeps the upper bound from falling below the lower one when there are no tables,
    // which std::clamp requires.
    const int threads = std::clamp(settings.threads, 1, std::max(1, clients));
    summary.clients = clients;
    // Sized once before the threads start and not resized while they run, so each driver can fill
    // its own element without a lock.
    std::vector<std::vector<std::unique_ptr<BotClient>>> shards(static_cast<std::size_t>(threads));
    std::mutex merge;
    std::vector<int> pings;
    std::vector<double> latencies;
    std::atomic<int> undrained{0};
    const auto start = Steady::now();
    std::vector<std::thread> drivers;
    for (int d = 0; d < threads; ++d) {
        drivers.emplace_back([&, d] {
            auto& mine = shards[static_cast<std::size_t>(d)];
            // Deals the clients out in turn: with 8 clients and 3 threads, thread 0 gets 0, 3 and
            // 6, thread 1 gets 1, 4 and 7, and thread 2 gets 2 and 5.
            for (int i = d; i < clients; i += threads) {
                BotSettings own = bot;
                // The relay wins over the room nodes, so a chaos run does not use roomNodes. The
                // lambdas hold a reference to relay, which therefore has to outlive the clients.
                if (relay) {
                    own.roomServer = ws::ServerAddress{"127.0.0.1", relay->port(i)};
                    own.cutConnection = [&relay, i] { relay->cut(i); };
                    own.breakFrame = [&relay, i] { relay->breakFrame(i); };
                } else if (!settings.roomNodes.empty()) {
                    // Clients 2k and 2k + 1 get the same node: with two nodes, clients 0 and 1 use
                    // the first, 2 and 3 the second, 4 and 5 the first again.
                    own.roomServer = settings.roomNodes[static_cast<std::size_t>(i / 2) % settings.roomNodes.size()];
                }
                // Gives every client its own repeatable seed: run seed 2 and client 5 make
                // 2000011. The wide factor keeps the ranges of neighbouring run seeds apart.
                mine.push_back(std::make_unique<BotClient>(own, i, settings.seed * 1000003 + static_cast<std::uint64_t>(i)));
            }
            std::vector<int> localPings;
            std::vector<double> localLatencies;
            // Taken after the clients are built, so their construction time does not land in the
            // first frame's dt.
            double last = secondsSince(start);
            bool stopped = false;
            auto nextFrame = Steady::now();
            for (;;) {
                const double now = secondsSince(start);
                // A stalled thread gives its clients a step of at most a quarter of a second,
                // while now still moves on by the full time.
                const double dt = std::min(0.25, now - last);
                last = now;
                // Stopping happens once per thread. The frames go on afterwards, because the
                // clients need them to leave their tables and settle their coin changes before
                // done() holds.
                if (!stopped && now >= settings.seconds) {
                    stopped = true;
                    for (auto& b : mine) b->stop(now);
                }
                bool allDone = stopped;
                for (auto& b : mine) {
                    b->frame(dt, now);
                    if (stopped && !b->done()) allDone = false;
                    auto p = b->takePings();
                    localPings.insert(localPings.end(), p.begin(), p.end());
                    auto m = b->takeMoveLatencies();
                    localLatencies.insert(localLatencies.end(), m.begin(), m.end());
                }
                if (allDone) break;
                // The drain has a limit, so a client that never finishes cannot keep the run
                // alive. Those left over are counted and make ok() false.
                if (stopped && now > settings.seconds + settings.drainSeconds) {
                    for (auto& b : mine)
                        if (!b->done()) ++undrained;
                    break;
                }
                // Aims at 50 frames a second on a fixed schedule. A thread that falls behind
                // starts the schedule anew from the current time instead of running a burst of
                // frames to catch up.
                nextFrame += std::chrono::milliseconds(20);
                if (nextFrame > Steady::now())
                    std::this_thread::sleep_until(nextFrame);
                else
                    nextFrame = Steady::now();
            }
            // Samples are gathered locally and merged once at the end, so the drivers do not
            // contend for the lock on every frame.
            std::lock_guard lock(merge);
            pings.insert(pings.end(), localPings.begin(), localPings.end());
            latencies.insert(latencies.end(), localLatencies.begin(), localLatencies.end());
        });
    }
    for (auto& t : drivers) t.join();
    summary.unfinishedAtStop = undrained.load();

    // All drivers have been joined, so the clients can be read here without locks.
    std::vector<AccountUse> accounts;
    for (auto& shard : shards)
        for (auto& b : shard) {
            const BotCounts& c = b->counts();
            BotCounts& s = summary.counts;
            s.signIns += c.signIns;
            s.signInFailures += c.signInFailures;
            s.tables += c.tables;
            s.tablesInRoom += c.tablesInRoom;
            s.matchesFinished += c.matchesFinished;
            s.fallbacks += c.fallbacks;
            s.refunds += c.refunds;
            s.hung += c.hung;
            s.broke += c.broke;
            s.coinMismatches += c.coinMismatches;
            s.lostCoinChanges += c.lostCoinChanges;
            s.chaosDone += c.chaosDone;
            s.brokenFrameTables += c.brokenFrameTables;
            s.brokenFrameLost += c.brokenFrameLost;
            s.errors += c.errors;
            for (const TableRecord& t : b->tables()) {
                summary.coinsIn += t.stake;
                // Every coin a table gave back, won or refunded, counts as out.
                summary.coinsOut += t.pots + t.refunds;
                summary.longestTable = std::max(summary.longestTable, t.seconds);
            }
            summary.acknowledgedChanges += static_cast<int>(b->acked().size());
            for (const std::string& p : b->problems())
                if (summary.problems.size() < 40) summary.problems.push_back(p);
            accounts.push_back({b->playerId(), b->acked(), b->tables()});
        }
    summary.pingP50 = percentile(pings, 0.50);
    summary.pingP99 = percentile(pings, 0.99);
    summary.moves = static_cast<int>(latencies.size());
    summary.moveP50 = percentile(latencies, 0.50);
    summary.moveP99 = percentile(latencies, 0.99);
    // The clients go (and with them their sockets and threads) before the store is read.
    shards.clear();
    // Read before the relay is reset below, and after the clients are gone, so nothing can call
    // its cut or breakFrame any more.
    if (relay) {
        summary.connectionsCut = relay->cuts();
        summary.brokenFrames = relay->brokenFrames();
    }
    relay.reset();

    std::shared_ptr<server::backend::Storage> storage;
    // PostgreSQL is preferred when both stores are named. With neither, the ledger stays unchecked
    // and printSummary says so.
    if (!settings.postgres.empty()) {
        auto opened = server::backend::openPostgresStorage(settings.postgres, 2);
        if (opened.ok()) storage = opened.value();
        else summary.setupError = "the PostgreSQL store did not open for the check";
    } else if (!sqlitePath.empty()) {
        auto opened = server::backend::openSqliteStorage(sqlitePath);
        if (opened.ok()) storage = opened.value();
        else summary.setupError = "the SQLite store did not open for the check";
    }
    if (storage) {
        summary.ledger = checkLedger(*storage, accounts, settings.stake);
        summary.ledgerChecked = true;
    }
    if (embedded) embedded->stop();
    return summary;
}

// Writes one name and value per line, then the problem lines, and the result last.
void printSummary(std::ostream& out, const RunSettings& settings, const RunSummary& s) {
    const BotCounts& c = s.counts;
    out << "tables " << settings.tables << "\n"
        << "clients " << s.clients << "\n"
        << "seconds " << settings.seconds << "\n"
        << "seed " << settings.seed << "\n"
        << "chaos " << (settings.chaos ? "on" : "off") << "\n"
        << "room_nodes " << std::max<std::size_t>(1, settings.roomNodes.size()) << "\n"
        << "sign_ins " << c.signIns << "\n"
        << "sign_in_failures " << c.signInFailures << "\n"
        << "tables_played " << c.tables << "\n"
        << "tables_in_a_room " << c.tablesInRoom << "\n"
        << "matches_finished " << c.matchesFinished << "\n"
        << "fallbacks " << c.fallbacks << "\n"
        << "refunds " << c.refunds << "\n"
        << "chaos_events " << c.chaosDone << "\n"
        << "connections_cut " << s.connectionsCut << "\n"
        << "broken_frames_sent " << s.brokenFrames << "\n"
        << "broken_frame_tables " << c.brokenFrameTables << "\n"
        << "broken_frame_connections_lost " << c.brokenFrameLost << "\n"
        << "tables_hanging " << c.hung << "\n"
        << "longest_table " << static_cast<int>(s.longestTable) << " s\n"
        << "clients_out_of_coins " << c.broke << "\n"
        << "coins_in " << s.coinsIn << "\n"
        << "coins_out " << s.coinsOut << "\n"
        << "coin_mismatches " << c.coinMismatches << "\n"
        << "lost_coin_changes " << c.lostCoinChanges << "\n"
        << "acknowledged_coin_changes " << s.acknowledgedChanges << "\n"
        << "moves_timed " << s.moves << "\n"
        << "move_latency_p50 " << s.moveP50 << " ms\n"
        << "move_latency_p99 " << s.moveP99 << " ms\n"
        << "room_ping_p50 " << s.pingP50 << " ms\n"
        << "room_ping_p99 " << s.pingP99 << " ms\n"
        << "errors " << c.errors << "\n"
        << "clients_not_drained " << s.unfinishedAtStop << "\n";
    // The ledger figures appear only after a check, so zeros are not mistaken for a passed one.
    if (s.ledgerChecked) {
        const LedgerReport& l = s.ledger;
        out << "ledger_accounts " << l.accounts << "\n"
            << "ledger_mismatches " << l.ledgerMismatches << "\n"
            << "acknowledged_changes_lost " << l.lostAcknowledged << "\n"
            << "rooms_all_people " << l.roomsAllPeople << "\n"
            << "rooms_with_computer " << l.roomsWithComputer << "\n"
            << "room_rule_breaks " << l.roomRuleBreaks << "\n"
            << "house_share " << l.houseShare << " coins\n";
        for (const std::string& p : l.problems) out << "problem: " << p << "\n";
    } else {
        out << "ledger not checked (no store named)\n";
    }
    for (const std::string& p : s.problems) out << "problem: " << p << "\n";
    if (!s.setupError.empty()) out << "problem: " << s.setupError << "\n";
    // Names the reason for a BROKEN result that the counts alone would leave unexplained; ok()
    // fails on the same condition.
    if (c.tables > 0 && c.tablesInRoom == 0) out << "problem: no table got a room on the server\n";
    out << "result " << (s.ok() ? "ok" : "BROKEN") << "\n";
}

}  // namespace gr::bots
