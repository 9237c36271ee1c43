// ginrummy-server: the room, chat and push services on a WebSocket and the plain-HTTP services on the same
// port, on loopback unless told otherwise. Stops cleanly on SIGINT or SIGTERM.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "server/files/files_handler.h"
#include "server/net/server_app.h"

namespace {

// The caller picks the stream: stdout when the text was asked for with --help, stderr when it
// follows an unknown option. The default port in the text is filled in from kDefaultPort, so it
// follows that constant, while the other defaults are written out by hand and have to be kept in
// step.
void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: ginrummy-server [--listen ADDRESS:PORT] [--threads N] [--max-connections N] [--quiet]\n"
                 "                       [--db FILE | --postgres CONNINFO] [--title-data FILE] [--files DIR]\n"
                 "                       [--rooms-only] [--redis HOST:PORT [--node NAME] [--advertise HOST:PORT]]\n"
                 "                       [--help]\n"
                 "\n"
                 "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:%u; port 0 picks a free one)\n"
                 "  --threads N            worker threads (default: one per hardware thread)\n"
                 "  --max-connections N    connections held at once; more are refused (default: what the\n"
                 "                         process's file limit allows)\n"
                 "  --quiet                no line per connection opened or closed\n"
                 "  --db FILE              the backend's SQLite file (default: backend.db in the game's data\n"
                 "                         folder, $XDG_DATA_HOME/ginrummy or ~/.local/share/ginrummy)\n"
                 "  --postgres CONNINFO    keep the backend in PostgreSQL instead (a libpq connection string,\n"
                 "                         e.g. \"host=/run/postgresql dbname=ginrummy\")\n"
                 "  --title-data FILE      the title data and news (JSON); read again on SIGHUP (default: the\n"
                 "                         shipped defaults)\n"
                 "  --ticket-rate N        backend requests a second per session ticket, bursts of 2N (default 20)\n"
                 "  --sign-in-rate N       backend sign-ins a second per address, bursts of 4N (default 5)\n"
                 "  --files DIR            the folder served under /files/ (default: the sample set built in)\n"
                 "  --backend-workers N    threads that wait on the backend's store (default 32)\n"
                 "  --rooms-only           no backend: the room, chat and push services believe the user id\n"
                 "                         each client names (for testing and measuring the rooms alone;\n"
                 "                         otherwise a user id comes from the client's session ticket)\n"
                 "  --redis HOST:PORT      serve rooms beside other nodes: share the room directory through the\n"
                 "                         Redis at that address (default: a node alone, no Redis)\n"
                 "  --node NAME            this node's name among the others (letters, digits, - _ .; default\n"
                 "                         \"node\")\n"
                 "  --advertise HOST:PORT  where clients reach this node when another node sends them here\n"
                 "                         (default: the --listen address with the port bound)\n"
                 "  --help                 print this text and exit\n"
                 "\n"
                 "WebSocket services: /rooms, /chat, /push. HTTP: /status, /backend/ and the mounted services.\n",
                 static_cast<unsigned>(gr::server::net::kDefaultPort));
}

// Accepts the text only if strtol consumes all of it and the value lies within low and high, both
// included. With 1 to 1024, "12" gives 12, while "12x", "0" and "1025" give nothing. Digits too
// long for a long are clamped by strtol to its extremes, which the range check then turns down,
// since each caller's bounds lie well inside them.
std::optional<long> number(std::string_view text, long low, long high) {
    char* end = nullptr;
    std::string s(text);
    long value = std::strtol(s.c_str(), &end, 10);
    // The empty test is needed on its own: for an empty string strtol returns 0 with end at the
    // terminator, which would pass as a valid 0 wherever low is 0, as it is for the port.
    if (s.empty() || *end != '\0' || value < low || value > high) return std::nullopt;
    return value;
}

// Raises the open-file limit as far as allowed; returns the descriptors usable for connections.
std::size_t raiseFileLimit() {
    rlimit limit{};
    // If the limit can't be read, a fixed 1000 connections is assumed.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1000;
    if (limit.rlim_cur < limit.rlim_max) {
        // An unprivileged process may raise its soft limit up to the hard one, but not beyond it.
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        // Read back rather than assumed, so if the raise is refused the result still rests on the
        // limit really in force.
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Room for the listener, the log, the threads' own descriptors and a margin.
    return limit.rlim_cur > 64 ? static_cast<std::size_t>(limit.rlim_cur - 64) : 16;
}

}  // namespace

// Runs in a fixed order: parse the options, check their combinations, fill in the defaults that
// depend on them, block the signals, start the server, then wait for a signal. Exit code 2 means a
// bad command line or no place for the database, 1 means the server could not start, and 0 means a
// clean stop or --help.
int main(int argc, char** argv) {
    gr::server::net::ServerSettings settings;
    // Set before the options are read, so that --max-connections can replace it. The file limit
    // itself is raised either way.
    settings.net.maxConnections = raiseFileLimit();
    // Filled in before parsing because several options write through settings.backend. It may only
    // be emptied after the loop, once --rooms-only is known.
    settings.backend = gr::server::backend::BackendSettings{};
    std::optional<std::string> dbFile;
    bool roomsOnly = false;
    // Records that --db, --postgres or --title-data was given, for the check against --rooms-only
    // after the loop.
    bool backendOption = false;
    std::optional<gr::server::cluster::RedisAddress> redis;
    std::optional<std::string> nodeName;
    std::optional<std::string> advertise;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop doesn't
        // read it again as an option. Returns nothing when the option is the last argument.
        // Whatever follows is taken, even if it starts with dashes.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
        if (arg == "--help") {
            printUsage(stdout);
            return 0;
        } else if (arg == "--quiet") {
            settings.net.logConnections = false;
        } else if (arg == "--listen") {
            auto v = value();
            // The last colon separates the port, so an IPv6 address keeps its own: "[::1]:8080"
            // splits into "[::1]" and 8080. A missing value counts as no colon, which keeps the
            // next line from touching an empty optional.
            const std::size_t colon = v ? v->rfind(':') : std::string_view::npos;
            auto port = colon == std::string_view::npos ? std::nullopt : number(v->substr(colon + 1), 0, 65535);
            // A colon in first place, as in ":8080", means the address is missing and is refused.
            // Port 0 passes.
            if (!port || colon == 0) {
                std::fprintf(stderr, "ginrummy-server: --listen needs ADDRESS:PORT\n");
                return 2;
            }
            std::string_view host = v->substr(0, colon);
            // Brackets only set an IPv6 address apart from the port, so they are dropped here. The
            // later comparison with "::" relies on that.
            if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
            settings.net.address = std::string(host);
            settings.net.port = static_cast<std::uint16_t>(*port);
        } else if (arg == "--files") {
            auto v = value();
            if (!v || v->empty()) {
                std::fprintf(stderr, "ginrummy-server: --files needs a folder\n");
                return 2;
            }
            // The folder is checked while parsing, so a bad one ends the program with its reason
            // before anything starts.
            if (auto error = gr::server::FilesHandler::checkFolder(std::string(*v))) {
                std::fprintf(stderr, "ginrummy-server: --files: %s\n", error->c_str());
                return 2;
            }
            settings.filesFolder = std::string(*v);
        } else if (arg == "--threads") {
            auto v = value();
            auto n = v ? number(*v, 1, 1024) : std::nullopt;
            if (!n) {
                std::fprintf(stderr, "ginrummy-server: --threads needs a number from 1 to 1024\n");
                return 2;
            }
            settings.net.threads = static_cast<int>(*n);
        } else if (arg == "--max-connections") {
            auto v = value();
            auto n = v ? number(*v, 1, 10000000) : std::nullopt;
            if (!n) {
                std::fprintf(stderr, "ginrummy-server: --max-connections needs a positive number\n");
                return 2;
            }
            settings.net.maxConnections = static_cast<std::size_t>(*n);
        } else if (arg == "--backend-workers") {
            auto v = value();
            auto n = v ? number(*v, 1, 1024) : std::nullopt;
            if (!n) {
                std::fprintf(stderr, "ginrummy-server: --backend-workers needs a number from 1 to 1024\n");
                return 2;
            }
            settings.backend->http.workerThreads = static_cast<int>(*n);
            // The PostgreSQL connections follow the worker count up to 64: 32 workers get 32
            // connections, 200 workers get 64. Without this option both fields keep their own
            // defaults.
            settings.backend->postgresConnections = static_cast<int>(std::min<long>(*n, 64));
        } else if (arg == "--ticket-rate" || arg == "--sign-in-rate") {
            // Read before value() moves i on, after which argv[i] would be the value and the error
            // message would name the wrong thing.
            const char* option = argv[i];
            auto v = value();
            auto n = v ? number(*v, 1, 100000000) : std::nullopt;
            if (!n) {
                std::fprintf(stderr, "ginrummy-server: %s needs a positive number\n", option);
                return 2;
            }
            auto& http = settings.backend->http;
            if (arg == "--ticket-rate") {
                http.ticketRate = static_cast<double>(*n);
                // The burst is always set together with the rate, so the two keep their ratio: 20
                // requests a second allow 40 at once, and for sign-ins below, 5 a second allow 20.
                http.ticketBurst = 2.0 * static_cast<double>(*n);
            } else {
                http.signInRate = static_cast<double>(*n);
                http.signInBurst = 4.0 * static_cast<double>(*n);
            }
        } else if (arg == "--rooms-only") {
            roomsOnly = true;
        } else if (arg == "--redis" || arg == "--node" || arg == "--advertise") {
            const char* option = argv[i];
            auto v = value();
            if (!v || v->empty()) {
                std::fprintf(stderr, "ginrummy-server: %s needs a value\n", option);
                return 2;
            }
            const std::string text(*v);
            if (arg == "--redis") {
                auto address = gr::server::cluster::parseRedisAddress(text);
                if (!address) {
                    std::fprintf(stderr, "ginrummy-server: --redis needs HOST:PORT\n");
                    return 2;
                }
                redis = *address;
            } else if (arg == "--node") {
                if (auto why = gr::server::cluster::checkNodeName(text)) {
                    std::fprintf(stderr, "ginrummy-server: --node: %s\n", why->c_str());
                    return 2;
                }
                nodeName = text;
            } else {
                // The Redis address parser serves here only to check the HOST:PORT form; the text
                // itself is what gets stored.
                if (!gr::server::cluster::parseRedisAddress(text)) {
                    std::fprintf(stderr, "ginrummy-server: --advertise needs HOST:PORT\n");
                    return 2;
                }
                advertise = text;
            }
        } else if (arg == "--db" || arg == "--postgres" || arg == "--title-data") {
            backendOption = true;
            const char* option = argv[i];
            auto v = value();
            if (!v || v->empty()) {
                std::fprintf(stderr, "ginrummy-server: %s needs a value\n", option);
                return 2;
            }
            if (arg == "--db")
                dbFile = std::string(*v);
            else if (arg == "--postgres")
                settings.backend->postgres = std::string(*v);
            else
                settings.backend->titleDataFile = std::string(*v);
        } else {
            std::fprintf(stderr, "ginrummy-server: unknown option %s\n", argv[i]);
            printUsage(stderr);
            return 2;
        }
    }

    // Checked after the loop, so the options may come in any order.
    if (!redis && (nodeName || advertise)) {
        std::fprintf(stderr, "ginrummy-server: --node and --advertise need --redis\n");
        return 2;
    }
    if (redis) {
        // A wildcard address is good for listening but is no address a client could be sent to, so
        // the one to advertise has to be given.
        if (!advertise && (settings.net.address == "0.0.0.0" || settings.net.address == "::")) {
            std::fprintf(stderr, "ginrummy-server: listening on every address, --redis needs --advertise\n");
            return 2;
        }
        gr::server::cluster::ClusterSettings cluster;
        cluster.redis = *redis;
        cluster.node = nodeName.value_or("node");
        // Left empty when not given: the port may still be unknown here, since port 0 is only
        // resolved on binding.
        cluster.advertise = advertise.value_or("");
        settings.cluster = cluster;
    }
    if (roomsOnly && backendOption) {
        std::fprintf(stderr, "ginrummy-server: --rooms-only runs no backend: drop --db, --postgres, --title-data\n");
        return 2;
    }
    if (roomsOnly) {
        // From here on an empty settings.backend means there is no backend, so the code below
        // tests it before use. User ids then come from the clients themselves, as no session
        // tickets are issued to take them from.
        settings.backend.reset();
        settings.identity = gr::server::net::UserIdentity::NamedByClient;
    } else if (dbFile && !settings.backend->postgres.empty()) {
        std::fprintf(stderr, "ginrummy-server: give --db or --postgres, not both\n");
        return 2;
    }
    // Only the SQLite store needs a file, so the data folder is neither looked up nor required
    // with --postgres or --rooms-only.
    if (settings.backend && settings.backend->postgres.empty()) {
        if (!dbFile) {
            const auto file = gr::server::backend::defaultDatabaseFile(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
            if (!file) {
                std::fprintf(stderr, "ginrummy-server: no data folder (set HOME or XDG_DATA_HOME, or pass --db)\n");
                return 2;
            }
            dbFile = file->string();
        }
        settings.backend->sqlitePath = *dbFile;
    }

    // The signals are taken by sigwait below; blocked before any thread starts so none of them gets one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed raises SIGPIPE, which would end the process by
    // default. Ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    gr::StderrLogger log;
    gr::server::net::ServerApp server(settings, log);
    // Threads inherit the signal mask of the thread that creates them, so this has to stay below
    // the blocking above.
    if (auto error = server.start()) {
        std::fprintf(stderr, "ginrummy-server: %s\n", error->c_str());
        return 1;
    }
    // The port is asked of the server, not taken from the settings, which may hold 0.
    log.log("ginrummy-server listening on " + settings.net.address + ":" + std::to_string(server.port()));

    int signal = 0;
    // SIGHUP reloads the title data and keeps serving; the others stop.
    while (sigwait(&stopSignals, &signal) == 0 && signal == SIGHUP)
        if (auto* backend = server.backend()) backend->reloadTitleData();
    log.log(std::string("ginrummy-server stopping (") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + ")");
    // The signals are still blocked at this point, so a second SIGINT stays pending instead of
    // cutting the shutdown short.
    server.stop();
    log.log("ginrummy-server stopped");
    return 0;
}
