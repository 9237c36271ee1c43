// Feeds any bytes to the backend's HTTP handler as a request over an in-memory store: any path, with or
// without a valid ticket, any body. Every request gets exactly one JSON answer with a known status.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/backend/backend_http_handler.h"

namespace {

using namespace gr::server;
using namespace gr::server::backend;

// Aborts instead of using assert, so a broken rule stops the fuzzer in builds with NDEBUG as well.
void check(bool ok) {
    if (!ok) std::abort();
}

// The first input byte picks an entry by its index, so adding or reordering paths changes what a
// saved input means.
const char* const kPaths[] = {
    "/backend/login",
    "/backend/logout",
    "/backend/account/get",
    "/backend/profile/display-name",
    "/backend/profile/avatar-url",
    "/backend/user-data/get",
    "/backend/user-data/update",
    "/backend/currency/add",
    "/backend/currency/subtract",
    "/backend/currency/get",
    "/backend/statistics/update",
    "/backend/statistics/get",
    "/backend/leaderboard/top",
    "/backend/leaderboard/around-player",
    "/backend/leaderboard/friends",
    "/backend/friends/list",
    "/backend/friends/add",
    "/backend/friends/remove",
    "/backend/title-data/get",
    "/backend/news/get",
    "/backend/events/write",
};

// One service with two accounts: the ticket belongs to the first, and the second gives bodies a
// real foreign player id to name.
struct World {
    ManualBackendClock clock{1767225600000};
    std::shared_ptr<BackendService> service;
    std::unique_ptr<BackendHttpHandler> handler;
    std::string ticket;
    std::string otherId;

    World() {
        service = std::make_shared<BackendService>(openSqliteStorage(":memory:").value(), clock,
                                                   defaultTitleData());
        BackendHttpConfig config;
        config.workerThreads = 1;
        config.signInBurst = 1e12;
        config.ticketBurst = 1e12;
        handler = std::make_unique<BackendHttpHandler>(service, clock, config);
        ticket = service->login({"fuzz-self", true}).value().sessionTicket;
        otherId = service->login({"fuzz-other", true}).value().playerId;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept for the whole run, so data written by one input is still
    // there for the next.
    static World world;
    if (size < 2) return 0;
    const std::size_t pathCount = sizeof kPaths / sizeof kPaths[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    HttpRequest request;
    request.method = data[1] & 0x80 ? "GET" : "POST";
    request.peerAddress = "127.0.0.1";
    // With 21 paths the remainder runs from 0 to 21, and 21 selects the raw target: bytes 21 and
    // 43 do so, while byte 22 picks the first path again.
    if (data[0] % (pathCount + 1) == pathCount) {
        // A raw target: the bytes up to the first newline.
        const auto newline = rest.find('\n');
        request.target = std::string(rest.substr(0, newline));
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    } else {
        request.target = kPaths[data[0] % (pathCount + 1)];
    }
    if (data[1] & 1) request.headers["x-session-ticket"] = world.ticket;
    // Bit 2 wins over bit 1 when both are set. The 43 bytes used as a ticket are not cut from
    // rest, so they also begin the body.
    if (data[1] & 2) request.headers["x-session-ticket"] = std::string(rest.substr(0, 43));
    // Each replacement below searches again from the start, so the loop relies on the player id
    // not containing "$O" itself.
    request.body = std::string(rest);
    // Bodies may name the other player so that cross-player paths are reached.
    for (std::size_t at; (at = request.body.find("$O")) != std::string::npos;)
        request.body.replace(at, 2, world.otherId);

    const HttpResponse response = world.handler->handleNow(request);
    // A redirect or any other status outside 200 and 400 to 599 counts as a failure.
    check(response.status == 200 || (response.status >= 400 && response.status < 600));
    const auto body = nlohmann::json::parse(response.body, nullptr, false);
    // A body that does not parse becomes a discarded value, which is not an object, so this also
    // catches broken JSON.
    check(body.is_object());
    check(response.status == 200 || body.contains("error"));
    // Time moves by input and not by the wall clock, which keeps a replayed sequence of inputs
    // repeatable.
    world.clock.advanceMs(1);
    return 0;
}
