// ginrummy-server as a child process on a loopback port, and a plain blocking HTTP client for it: the
// backend tests' way to reach the real program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/child/child_server.h"

namespace gr::server::backend::testing {

using server::ChildServer;
using server::ChildServerSettings;

// The shared child starter, with the program under test and its start-up lines shown in the test's output.
class ServerProcess : public ChildServer {
public:
    // Starts the program with these extra options on 127.0.0.1 and a free port; waits for its ready line.
    explicit ServerProcess(std::vector<std::string> options);
    bool killedBy(int signal) const { return endedBy() == signal; }
};

struct HttpAnswer {
    int status = 0;  // 0 when the exchange failed
    nlohmann::json body;
};

// One POST with its own connection; the body of the answer parsed as JSON.
HttpAnswer httpPost(int port, const std::string& path, const std::string& body,
                    const std::string& ticket = "");

}  // namespace gr::server::backend::testing
