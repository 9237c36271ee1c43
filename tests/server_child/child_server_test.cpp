// The child-server starter: the port from the ready line, a stop by pid that ends even a server ignoring
// SIGTERM, a start that fails with its reason, and a scratch folder that goes with the server.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/child/child_server.h"

namespace gr::server {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A stand-in for the program: a shell script run as the launcher; the program's own arguments follow as
// its positional parameters and are ignored.
ChildServerSettings script(const std::string& body) {
    ChildServerSettings settings;
    settings.launcher = {"sh", "-c", body, "stand-in"};
    settings.program = "ginrummy-server";
    settings.readyWithin = 1s;
    return settings;
}

// The empty trap makes the shell ignore SIGTERM, and the endless loop keeps it alive, so only
// SIGKILL can end it.
TEST(ChildServer, StopsAServerThatIgnoresSigtermWithSigkillAfterTheGrace) {
    ChildServer child(script("trap '' TERM; echo 'ginrummy-server listening on 127.0.0.1:4711' >&2; "
                             "while :; do :; done"));
    ASSERT_TRUE(child.ready()) << child.error();
    EXPECT_EQ(child.port(), 4711);
    const pid_t pid = child.pid();
    const auto start = std::chrono::steady_clock::now();
    // -1 stands for an end by signal, with no exit code to report; endedBy() then names the
    // signal.
    EXPECT_EQ(child.stop(300ms), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(child.endedBy(), SIGKILL);
    // Signal 0 only asks whether the process exists. A killed child that nobody waited for would
    // still be found, so the failure proves it was reaped too.
    EXPECT_NE(::kill(pid, 0), 0) << "the process is gone and reaped";
    EXPECT_EQ(child.stop(), -1) << "a second stop changes nothing";
}

TEST(ChildServer, AStartThatNeverSaysItListensFailsWithItsLog) {
    // Three ways to miss the ready line: an early exit, five seconds of silence against the one
    // second script() allows, and a line that ends before its port.
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"exits at once", "echo 'cannot open the store' >&2; exit 3"},
        {"says nothing in time", "sleep 5"},
        {"names no port", "echo 'ginrummy-server listening on 127.0.0.1:' >&2; sleep 5"},
    };
    for (const Case& c : cases) {
        ChildServer child(script(c.body));
        EXPECT_FALSE(child.ready()) << c.name;
        EXPECT_EQ(child.port(), 0) << c.name;
        EXPECT_FALSE(child.error().empty()) << c.name;
        // stop() must also be callable after a failed start, and the log stays readable after it.
        child.stop(100ms);
        if (c.body.starts_with("echo 'cannot")) {
            EXPECT_NE(child.log().find("cannot open the store"), std::string::npos);
        }
    }
}

TEST(ChildServer, TheScratchFolderStandsInTheOptionsAndGoesWithTheServer) {
    // The loop cuts the last part off each argument that holds a slash. Here that is only the --db
    // value, so d becomes the scratch folder. The exec puts sleep in the shell's own process, so
    // SIGTERM reaches it directly.
    ChildServerSettings settings = script(
        "for a; do case $a in */*) d=${a%/*};; esac; done; echo hello > \"$d/state\"; "
        "echo 'ginrummy-server listening on 127.0.0.1:4712' >&2; exec sleep 30");
    settings.options = {"--db", "{dir}/backend.db"};
    settings.scratchPrefix = "gr-child-test-";
    ChildServer child(std::move(settings));
    ASSERT_TRUE(child.ready()) << child.error();
    // The path is copied before stop(), because the check that the folder is gone still needs it.
    const fs::path folder = child.folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(folder / "state")) << "the script saw the folder in its options";
    child.stop();
    EXPECT_EQ(child.endedBy(), SIGTERM);
    EXPECT_FALSE(fs::exists(folder));
}

#ifdef GR_SERVER_PROGRAM
TEST(ChildServer, StartsTheRealProgramOnAFreePortAndStopsItCleanly) {
    ChildServerSettings settings;
    settings.program = GR_SERVER_PROGRAM;
    settings.options = {"--rooms-only"};
    settings.quiet = false;
    ChildServer child(std::move(settings));
    ASSERT_TRUE(child.ready()) << child.error();
    EXPECT_NE(child.port(), 0);
    EXPECT_GT(child.rssKb(), 0);
    // Unlike the scripts, the real program ends by itself when stopped: exit code 0 and no signal
    // in endedBy().
    EXPECT_EQ(child.stop(), 0);
    EXPECT_EQ(child.endedBy(), 0);
    EXPECT_NE(child.log().find("ginrummy-server stopped"), std::string::npos) << child.log();
}
#endif

}  // namespace
}  // namespace gr::server
