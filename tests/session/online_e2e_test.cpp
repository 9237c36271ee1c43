// End to end: ginrummy-server started on an ephemeral loopback port and two game clients without a window
// over real WebSocket connections play a whole seeded match. The match as the master saw it is compared
// with the transcript kept in the repository; the same match over the in-process hub gives it too.
#if defined(GR_SERVER_PROGRAM) && defined(GR_GOLDEN_DIR)

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "apps/ginrummy/game/online_match.h"
#include "platform/inproc/inproc_hub.h"
#include "platform/service_client/room_client.h"
#include "platform/ws/ws_transport.h"
#include "server/child/child_server.h"

namespace gr {
namespace {

constexpr std::uint64_t kSeed = 2024;
const std::string kGolden = std::string(GR_GOLDEN_DIR) + "/online_match.txt";

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::string readGolden() {
    std::ifstream in(kGolden);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OnlineEndToEnd, AWholeSeededMatchOverTheServerMatchesTheGoldenTranscript) {
    // These windowless seats sign in to no backend: the rooms name their players.
    server::ChildServerSettings settings;
    settings.program = GR_SERVER_PROGRAM;
    settings.options = {"--rooms-only"};
    server::ChildServer server(std::move(settings));
    ASSERT_TRUE(server.ready()) << server.error();
    const ws::ServerAddress address{"127.0.0.1", server.port()};
    // The clients run on virtual time, a hundred times faster than real time at most (the server's message
    // rate per connection holds), so their own liveness check would count a slow machine as a lost
    // connection; the calls themselves are delivered before the game's time moves on.
    RoomClientTiming timing;
    timing.missedPingsAllowed = 1 << 20;
    timing.pingInterval = 60;
    MatchPacing pacing;
    pacing.deliverBeforeNextFrame = true;
    pacing.maxSpeed = 100;
    const OnlineMatchResult result = playOnlineMatch(
        [&](Scheduler& s) {
            return std::make_unique<RoomClient>(s, ws::wsTransportFactory(s, address, ws::kRoomsPath), timing);
        },
        kSeed, pacing);
    ASSERT_TRUE(result.finished) << "the match ended on both screens: " << result.status;
    EXPECT_TRUE(result.sameOnBothScreens);
    EXPECT_GE(result.rounds, 2);
    const std::string transcript = joined(result.transcript);
    if (std::getenv("GR_WRITE_GOLDEN") != nullptr) {
        std::ofstream(kGolden) << transcript;
        GTEST_SKIP() << "golden transcript written";
    }
    EXPECT_EQ(transcript, readGolden()) << "the match's messages changed; if that is meant, run "
                                           "scripts/golden_transcript.sh and review the difference";
}

TEST(OnlineEndToEnd, TheSameMatchOverTheInProcessHubGivesTheSameTranscript) {
    Scheduler hubScheduler;
    VirtualClock hubClock(hubScheduler);
    inproc::InprocHub hub(hubScheduler);
    std::vector<std::shared_ptr<inproc::InprocLink>> links;
    const OnlineMatchResult result = playOnlineMatch(
        [&](Scheduler& s) -> std::unique_ptr<RoomService> {
            auto client = hub.roomService(s);
            links.push_back(client.link);
            return std::move(client.client);
        },
        kSeed, MatchPacing{.betweenFrames = [&] { hubClock.step(); }});
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.sameOnBothScreens);
    if (std::getenv("GR_WRITE_GOLDEN") != nullptr) GTEST_SKIP();
    EXPECT_EQ(joined(result.transcript), readGolden());
}

}  // namespace
}  // namespace gr

#endif
