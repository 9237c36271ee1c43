// One computer-played client of the bot run: its own context, scheduler, backend client (libcurl, over the
// server's HTTP API), session controller and room client (WebSocket), a scripted player on the table and a
// headless HUD and dialog layer that answer like a player tapping OK. It signs in, takes a stake at an
// online table, plays the match to its end (or to the fallback, the refund or the way out), leaves, and
// checks its coins on the backend before the next table. It is stepped by one driver thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "apps/ginrummy-bots/counting_backend.h"
#include "platform/ws/ws_link.h"

namespace gr::bots {

// What a chaos client does once at a table (at a seeded moment).
enum class Chaos {
    None,
    DropSocket,       // the room connection breaks: both ends reset, no goodbye from either side
    Background20,     // the application goes to the background for 20 s
    Background90,     // ... for 90 s: past the server's survival time, so the server cuts it
    StopAcking,       // the client hangs for 45 s with no pause notice: no acknowledgements, no pings
    TimeOut,          // nobody plays the local seat for 40 s: its turns time out
    LeaveMidDeal,     // the player leaves while the cards are dealt
    QuitInCountdown,  // asks for a new match at the end and quits during its countdown
    BrokenFrame,      // the client sends one malformed message: the server cuts it, a lost connection here
};
const char* chaosName(Chaos chaos);

// Move latency across clients of one process: a discard's send time on the mover's screen, matched with its
// arrival on the other screen of the same room (same steady clock).
class MoveClock {
public:
    void sent(const std::string& key);
    // Seconds since the oldest unmatched send of key; none when there was none.
    std::optional<double> arrived(const std::string& key);

private:
    std::mutex mutex_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> sent_;
};

struct BotSettings {
    ws::ServerAddress server;
    // Where this client's room connections go (a relay port of its own under chaos); none: the server.
    std::optional<ws::ServerAddress> roomServer;
    // Breaks this client's room connections as a network would (resets both ends); none without chaos.
    std::function<void()> cutConnection;
    // Sends one malformed message on this client's room connection; none without chaos.
    std::function<void()> breakFrame;
    // Shared by every client of the run, for the move latency; none: not measured.
    std::shared_ptr<MoveClock> moves;
    int stake = 100;
    int matchPoints = 100;
    bool chaos = false;
    double chaosShare = 0.35;  // the share of tables where a chaos client does something
    // A table with no move, call or end for this long (while the client is not frozen by its own chaos) is
    // reported as left waiting; every wait of the game is shorter (the turn time, the fallback wait, the
    // acknowledgement watchdog, the server's survival time).
    double hangLimit = 150;
    // How long after its last failure a coin change counts as given up by the manager (its retries are
    // 1 + 2 + 4 + 8 + 16 s apart).
    double coinGiveUp = 40;
};

// One seat's account of one table.
struct TableRecord {
    std::string room;  // the room's name; empty when the table never got a room
    int stake = 0;     // coins taken at the table
    int pots = 0;      // coins paid to this seat as the pot
    int refunds = 0;   // stakes given back
    int seats = 2;
    bool withComputer = false;  // the table fell back to computer seats (at the start or when a seat left)
    bool finished = false;      // the match reached its match points on this screen
    bool hung = false;          // waited longer than the hang limit
    Chaos chaos = Chaos::None;
    double seconds = 0;    // from the table's start to its end
    double startedAt = 0;  // on the run's clock
};

struct BotCounts {
    int signIns = 0, signInFailures = 0;
    int tables = 0, matchesFinished = 0, fallbacks = 0, refunds = 0, hung = 0, broke = 0;
    int tablesInRoom = 0;       // tables that got a room on the server (none: the service refused every seat)
    int coinMismatches = 0;     // the backend's balance differed from the client's after a table
    int lostCoinChanges = 0;    // coin changes the manager gave up on
    int chaosDone = 0;
    int brokenFrameTables = 0;  // tables where this client sent a malformed message
    int brokenFrameLost = 0;    // ... and then saw its connection lost (the server cut it)
    int errors = 0;
};

class BotClient {
public:
    BotClient(const BotSettings& settings, int index, std::uint64_t seed);
    ~BotClient();
    BotClient(const BotClient&) = delete;
    BotClient& operator=(const BotClient&) = delete;

    // One frame of dt seconds at time now (seconds on the run's clock).
    void frame(double dt, double now);
    // No new table; the one running is left at once.
    void stop(double now);
    // Stopped with no table and every coin change answered or given up.
    bool done() const;

    const BotCounts& counts() const { return counts_; }
    const std::vector<TableRecord>& tables() const { return tables_; }
    const std::vector<AckedChange>& acked() const;
    const std::string& playerId() const { return playerId_; }
    int startBalance() const { return startBalance_; }
    // The client's own balance now.
    int balance() const;
    // The backend's balance as the last check read it.
    std::optional<int> checkedBalance() const { return checkedBalance_; }
    // Round trips of the room connection in milliseconds, sampled every few seconds at a table.
    std::vector<int> takePings();
    // Move latencies seen here, in milliseconds.
    std::vector<double> takeMoveLatencies();
    // Lines saying what broke, for the summary.
    const std::vector<std::string>& problems() const { return problems_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    BotCounts counts_;
    std::vector<TableRecord> tables_;
    std::string playerId_;
    int startBalance_ = 0;
    std::optional<int> checkedBalance_;
    std::vector<std::string> problems_;
};

}  // namespace gr::bots
