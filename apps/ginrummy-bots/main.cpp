// ginrummy-bots: computer-played clients playing online matches with stakes against our server over
// loopback, with optional chaos, ending with the coin checks. Exits 0 when no rule broke, 1 when one did,
// 2 on bad options.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "apps/ginrummy-bots/bot_run.h"

namespace {

// The caller picks the stream, so --help prints to stdout and an unknown option to stderr. The
// limits written here, such as 2000 tables and 7200 seconds, repeat the ranges checked in main, so
// a change to one needs the other.
void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: ginrummy-bots [--tables N] [--seconds S] [--seed N] [--chaos] [--server HOST:PORT]\n"
                 "                     [--room-node HOST:PORT]...\n"
                 "                     [--db FILE | --postgres CONNINFO] [--stake N] [--match-points N]\n"
                 "                     [--threads N] [--help]\n"
                 "\n"
                 "  --tables N          tables of two clients each (default 10, at most 2000)\n"
                 "  --seconds S         how long new tables start (default 60, at most 7200); the run then\n"
                 "                      leaves its tables and checks its coins\n"
                 "  --seed N            the seed of every choice, chaos included (default 1)\n"
                 "  --chaos             clients drop their connection, go to the background for 20 or 90 s,\n"
                 "                      hang, let their turns time out, leave mid-deal or quit during a\n"
                 "                      rematch countdown\n"
                 "  --server HOST:PORT  play on this server (loopback only); default: one started in process\n"
                 "  --room-node HOST:PORT  (again for each node) play the tables on these room nodes, spread\n"
                 "                      over them, both seats of a table on one node; sign-in and coins stay\n"
                 "                      with --server (not with --chaos)\n"
                 "  --db FILE           that server's SQLite file, for the ledger check\n"
                 "  --postgres CONNINFO that server's PostgreSQL store, for the ledger check\n"
                 "  --stake N           the stake of every table (default 100)\n"
                 "  --match-points N    the points that end a match (default 100)\n"
                 "  --threads N         driver threads stepping the clients (default 4)\n"
                 "  --help              print this text and exit\n");
}

// Takes the whole text as one decimal number from lo to hi and writes out only on success. "12"
// passes, "12x" fails because parsing stops before the end, and an empty text fails because
// nothing was consumed. A number too large for long long comes back from strtoll as the largest
// one, which is above each hi used here, so it is refused too.
bool number(const char* text, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    gr::bots::RunSettings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Looks one argument ahead without consuming it. An option that takes a value steps i past
        // it; --chaos leaves i alone.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long long n = 0;
        // Serves the options with a plain number. It ends the process itself because a lambda
        // cannot return from main, and it steps i only once the value has passed.
        auto needNumber = [&](long long lo, long long hi) {
            if (!value || !number(value, lo, hi, n)) {
                std::fprintf(stderr, "ginrummy-bots: %s needs a number from %lld to %lld\n", arg.c_str(), lo, hi);
                std::exit(2);
            }
            ++i;
            return n;
        };
        if (arg == "--help") {
            // Stops at once: options after --help are not looked at, while a bad one before it has
            // already ended the run with 2.
            usage(stdout);
            return 0;
        } else if (arg == "--chaos") {
            settings.chaos = true;
        } else if (arg == "--tables") {
            settings.tables = static_cast<int>(needNumber(1, 2000));
        } else if (arg == "--seconds") {
            settings.seconds = static_cast<double>(needNumber(1, 7200));
        } else if (arg == "--seed") {
            settings.seed = static_cast<std::uint64_t>(needNumber(0, 1LL << 62));
        } else if (arg == "--stake") {
            settings.stake = static_cast<int>(needNumber(1, 100000));
        } else if (arg == "--match-points") {
            settings.matchPoints = static_cast<int>(needNumber(1, 500));
        } else if (arg == "--threads") {
            settings.threads = static_cast<int>(needNumber(1, 64));
        } else if (arg == "--server" || arg == "--room-node") {
            // A missing value becomes an empty text, which has no colon and so ends in the same
            // error as a malformed address.
            const std::string text = value ? value : "";
            const auto colon = text.rfind(':');
            long long port = 0;
            if (colon == std::string::npos || !number(text.c_str() + colon + 1, 1, 65535, port)) {
                std::fprintf(stderr, "ginrummy-bots: %s needs HOST:PORT\n", arg.c_str());
                return 2;
            }
            const std::string host = text.substr(0, colon);
            // The bots talk to loopback only.
            if (host != "127.0.0.1" && host != "localhost") {
                std::fprintf(stderr, "ginrummy-bots: %s must be a loopback address (127.0.0.1)\n", arg.c_str());
                return 2;
            }
            const gr::ws::ServerAddress address{"127.0.0.1", static_cast<std::uint16_t>(port)};
            if (arg == "--room-node")
                settings.roomNodes.push_back(address);
            else
                settings.server = address;
            ++i;
        } else if (arg == "--db" || arg == "--postgres") {
            if (!value) {
                std::fprintf(stderr, "ginrummy-bots: %s needs a value\n", arg.c_str());
                return 2;
            }
            (arg == "--db" ? settings.sqlitePath : settings.postgres) = value;
            ++i;
        } else {
            std::fprintf(stderr, "ginrummy-bots: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    // Checked after the loop because the two options can come in either order.
    if (settings.chaos && !settings.roomNodes.empty()) {
        std::fprintf(stderr, "ginrummy-bots: --chaos runs on one server only\n");
        return 2;
    }
    const gr::bots::RunSummary summary = gr::bots::runBots(settings);
    gr::bots::printSummary(std::cout, settings, summary);
    // The summary is printed in both cases, so a run that exits with 1 still shows its figures.
    return summary.ok() ? 0 : 1;
}
