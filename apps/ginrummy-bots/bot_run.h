// A whole bot run: the server (ours in process on a loopback port, or one at an address), N tables of two
// computer-played clients on a few driver threads, bounded in time, then the coin checks and a summary.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "apps/ginrummy-bots/bot_client.h"
#include "apps/ginrummy-bots/coin_ledger.h"

namespace gr::bots {

struct RunSettings {
    int tables = 10;
    double seconds = 60;
    std::uint64_t seed = 1;
    bool chaos = false;
    int stake = 100;
    int matchPoints = 100;
    int threads = 4;  // driver threads stepping the clients
    // The server to play on; none: one started in this process on a free loopback port.
    std::optional<ws::ServerAddress> server;
    // Room nodes to play the tables on instead of that server (several nodes side by side): the tables are
    // spread over them, both seats of a table on the same node; sign-in and coins stay with `server`.
    std::vector<ws::ServerAddress> roomNodes;
    // The store of that server, for the ledger check (SQLite file or libpq connection string); the
    // in-process server's own SQLite file is checked without being named.
    std::string sqlitePath;
    std::string postgres;
    // The longest the run waits after its time for tables to be left and coin changes to be answered.
    double drainSeconds = 75;
};

struct RunSummary {
    BotCounts counts;
    LedgerReport ledger;
    bool ledgerChecked = false;
    int clients = 0;
    std::int64_t coinsIn = 0, coinsOut = 0;  // stakes taken; pots and refunds paid
    int acknowledgedChanges = 0;
    int connectionsCut = 0;  // connections reset by the chaos relay
    int brokenFrames = 0;    // malformed messages the chaos relay slipped into clients' streams
    int pingP50 = 0, pingP99 = 0;  // room connection round trips as the client measures them, ms
    // A discard from the mover's screen to the other screen of its room: the session, the room client,
    // the server and the receiving client's frame (clients step every 20 ms), ms.
    int moves = 0;
    double moveP50 = 0, moveP99 = 0;
    double longestTable = 0;       // seconds, from a table's start to its end
    int unfinishedAtStop = 0;      // clients still draining when the drain time ran out
    std::vector<std::string> problems;
    std::string setupError;
    // No broken rule: nothing hung, no coin lost or differing, the ledger adds up.
    bool ok() const;
};

RunSummary runBots(const RunSettings& settings);
void printSummary(std::ostream& out, const RunSettings& settings, const RunSummary& summary);

}  // namespace gr::bots
