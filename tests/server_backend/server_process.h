// ginrummy-server as a child process on a loopback port, and a plain blocking HTTP client for it: the
// backend tests' way to reach the real program.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gr::server::backend::testing {

class ServerProcess {
public:
    // Starts the program with these extra options on 127.0.0.1 and a free port; waits for its ready line.
    explicit ServerProcess(std::vector<std::string> options);
    ~ServerProcess();  // SIGTERM, then waits
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ready() const { return port_ != 0; }
    int port() const { return port_; }
    void kill(int signal);    // and waits for it to end
    void signal(int signal);  // and goes on at once
    bool killedBy(int signal) const { return killedBy_ == signal; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int killedBy_ = 0;
};

struct HttpAnswer {
    int status = 0;  // 0 when the exchange failed
    nlohmann::json body;
};

// One POST with its own connection; the body of the answer parsed as JSON.
HttpAnswer httpPost(int port, const std::string& path, const std::string& body,
                    const std::string& ticket = "");

}  // namespace gr::server::backend::testing
