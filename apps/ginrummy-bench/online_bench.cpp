// Whole two-seat online matches per second: two windowless game clients meet at random and play a seeded
// match to the match points with the scripted player, through the table, result panel and session
// controller the window runs. Over the in-process hub on the virtual clock, and over loopback WebSockets
// to the server started in this process (the clients' time runs as fast as the calls are delivered).
#include <benchmark/benchmark.h>

#include <memory>

#include "apps/ginrummy/game/online_match.h"
#include "platform/inproc/inproc_hub.h"
#include "platform/service_client/room_client.h"
#include "platform/ws/ws_transport.h"
#include "server/net/server_app.h"

namespace gr::bench {
namespace {

void onlineMatchesOverHub(benchmark::State& state) {
    std::uint64_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto hubScheduler = std::make_unique<Scheduler>();
        auto hubClock = std::make_unique<VirtualClock>(*hubScheduler);
        auto hub = std::make_unique<inproc::InprocHub>(*hubScheduler);
        std::vector<std::shared_ptr<inproc::InprocLink>> links;  // each client's line lives as long as it
        state.ResumeTiming();
        const OnlineMatchResult result = playOnlineMatch(
            [&](Scheduler& s) -> std::unique_ptr<RoomService> {
                auto client = hub->roomService(s);
                links.push_back(client.link);
                return std::move(client.client);
            },
            seed++, MatchPacing{.betweenFrames = [&] { hubClock->step(); }});
        if (!result.finished || !result.sameOnBothScreens) {
            state.SkipWithError("an online match did not end alike on both screens");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void onlineMatchesOverLoopback(benchmark::State& state) {
    server::net::ServerSettings settings = server::net::EmbeddedServer::loopbackSettings(0);
    // The clients' time runs far ahead of real time here: the per-connection message bound would hold
    // them back, which is not what this figure is about.
    settings.net.maxCallsPerSecond = 1 << 30;
    server::net::EmbeddedServer server(settings, nullptr);
    if (auto error = server.start()) {
        state.SkipWithError(error->c_str());
        return;
    }
    const ws::ServerAddress address{"127.0.0.1", server.port()};
    RoomClientTiming timing;
    timing.pingInterval = 60;
    timing.missedPingsAllowed = 1 << 20;
    MatchPacing pacing;
    pacing.deliverBeforeNextFrame = true;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        const OnlineMatchResult result = playOnlineMatch(
            [&](Scheduler& s) {
                return std::make_unique<RoomClient>(s, ws::wsTransportFactory(s, address, ws::kRoomsPath), timing);
            },
            seed++, pacing);
        if (!result.finished || !result.sameOnBothScreens) {
            state.SkipWithError(("an online match did not end alike on both screens: " + result.status).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace
}  // namespace gr::bench

BENCHMARK(gr::bench::onlineMatchesOverHub)->Name("online_match_two_seats_hub")->Unit(benchmark::kMillisecond);
BENCHMARK(gr::bench::onlineMatchesOverLoopback)
    ->Name("online_match_two_seats_loopback")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
