// Debian's redis-server as a child process on a free loopback port, in a temporary folder of its own, with
// nothing persisted. Stopped by its pid (SIGTERM, then SIGKILL) and its folder removed when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace gr::server::cluster::testing {

// True when the redis-server program is installed (tests skip with a clear message otherwise).
bool redisServerInstalled();

class RedisServer {
public:
    // Starts it and waits for it to answer PING (at most `startTimeout`); ready() says whether it did.
    explicit RedisServer(std::chrono::milliseconds startTimeout = std::chrono::seconds(10));
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    bool ready() const { return ready_; }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::string& why() const { return why_; }

    // Stops it (SIGTERM, then SIGKILL after a grace period) and waits for it; the folder stays until the
    // object goes, so start() brings it back on the same port (a Redis outage and its return).
    void stop();
    bool start(std::chrono::milliseconds startTimeout = std::chrono::seconds(10));

private:
    bool launch();
    bool waitForPing(std::chrono::milliseconds timeout);

    std::string folder_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
    std::string why_;
};

}  // namespace gr::server::cluster::testing
