// End to end: ginrummy-server started on an ephemeral loopback port and two game clients without a window
// over real WebSocket connections play a whole seeded match. The match as the master saw it is compared
// with the transcript kept in the repository; the same match over the in-process hub gives it too.
#if defined(GR_SERVER_PROGRAM) && defined(GR_GOLDEN_DIR)

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "apps/ginrummy/game/online_match.h"
#include "platform/inproc/inproc_hub.h"
#include "platform/service_client/room_client.h"
#include "platform/ws/ws_transport.h"

namespace gr {
namespace {

constexpr std::uint64_t kSeed = 2024;
const std::string kGolden = std::string(GR_GOLDEN_DIR) + "/online_match.txt";

// ginrummy-server as a child process on a free loopback port, stopped by its pid.
class ServerProcess {
public:
    ServerProcess() {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(pipeFds[1], STDERR_FILENO);
            close(pipeFds[0]);
            std::string program = GR_SERVER_PROGRAM;
            char listen[] = "--listen";
            char address[] = "127.0.0.1:0";
            char quiet[] = "--quiet";
            char* argv[] = {program.data(), listen, address, quiet, nullptr};
            execv(program.c_str(), argv);
            _exit(127);
        }
        close(pipeFds[1]);
        out_ = pipeFds[0];
        readPort();
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) close(out_);
    }
    std::optional<std::uint16_t> port() const { return port_; }

private:
    // Reads the server's log until it names its port, for at most ten seconds.
    void readPort() {
        if (pid_ <= 0) return;
        fcntl(out_, F_SETFL, O_NONBLOCK);
        std::string text;
        const auto start = std::chrono::steady_clock::now();
        const std::string marker = "listening on 127.0.0.1:";
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            char buffer[256];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n > 0) text.append(buffer, static_cast<size_t>(n));
            const auto at = text.find(marker);
            const auto end = at == std::string::npos ? std::string::npos : text.find('\n', at);
            if (end != std::string::npos) {
                port_ = static_cast<std::uint16_t>(std::stoi(text.substr(at + marker.size(), end - at - marker.size())));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::optional<std::uint16_t> port_;
};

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
    ServerProcess server;
    ASSERT_TRUE(server.port().has_value()) << "ginrummy-server did not start";
    const ws::ServerAddress address{"127.0.0.1", *server.port()};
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
