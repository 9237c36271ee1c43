// ginrummy-server as a child process on a free loopback port, for the tests, the bench and the load program:
// starts the program (behind an optional launcher such as taskset or nice) in a process group of its own,
// learns its port from its "listening on 127.0.0.1:PORT" line, keeps reading its log so it never blocks on
// a full pipe, and stops it by its pid's group: SIGTERM, then SIGKILL when it does not end within the grace
// time. A scratch folder asked for
// is made before the start and removed, with everything the server wrote into it, after the stop.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace gr::server {

struct ChildServerSettings {
    std::string program;                // the ginrummy-server executable
    std::vector<std::string> options;   // after "--listen 127.0.0.1:0"
    std::vector<std::string> launcher;  // run before the program ({"taskset", "-c", "1"}); searched on PATH
    bool quiet = true;                  // "--quiet": no line per connection
    std::chrono::milliseconds readyWithin{10000};
    // The lines before the ready line go to this process's stderr: a start-up failure explains itself.
    bool echoStartLines = false;
    // The server is sent SIGTERM when this process dies, however it ends.
    bool endsWithParent = true;
    // Makes a fresh folder under the system's temporary folder whose name starts with this (empty: none);
    // "{dir}" in the options stands for it.
    std::string scratchPrefix;
};

class ChildServer {
public:
    explicit ChildServer(ChildServerSettings settings);
    ~ChildServer();  // stop()
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    bool ready() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Why it is not ready (empty when it is).
    const std::string& error() const { return error_; }
    // The scratch folder (empty without one).
    const std::filesystem::path& folder() const { return folder_; }

    // Sends the signal and goes on at once.
    void signal(int signal) const;
    // Sends the signal and waits for the end; the exit code, or -1 when a signal ended it.
    int kill(int signal);
    // SIGTERM, then SIGKILL after `grace`; the exit code, or -1 when a signal ended it. Reads the log to
    // its end and removes the scratch folder. Idempotent.
    int stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
    // The signal that ended it (0 while it runs or when it exited).
    int endedBy() const { return endedBy_; }
    // Everything the server wrote to stderr so far (the last megabyte of it).
    std::string log() const;
    // Waits until the log holds `text`; false when it did not within the bound.
    bool waitForLog(std::string_view text, std::chrono::milliseconds bound) const;
    // The server's resident memory in kB (0 when unknown).
    long rssKb() const;

private:
    void readLog(int fd);
    void reap(bool wait);
    void signalGroup(int signal) const;

    ChildServerSettings settings_;
    pid_t pid_ = -1;
    pid_t group_ = -1;  // the child's process group, until the stop has ended all of it
    std::uint16_t port_ = 0;
    std::string error_;
    std::filesystem::path folder_;
    int exitCode_ = -1;
    int endedBy_ = 0;
    std::thread reader_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string log_;
    bool logEnded_ = false;
};

}  // namespace gr::server
