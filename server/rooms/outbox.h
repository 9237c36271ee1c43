// What the rules produce: messages addressed to connections. The rules never touch a socket; whoever drives
// them (the server, the in-process hub) delivers each message to its connection, in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "protocol/messages.h"

namespace gr::server {

using ConnectionId = std::uint64_t;

struct Outgoing {
    ConnectionId to = 0;
    protocol::ServerMessage message;
};
using Outbox = std::vector<Outgoing>;

inline void post(Outbox& out, ConnectionId to, protocol::ServerMessage message) {
    out.push_back({to, std::move(message)});
}

inline void refuse(Outbox& out, ConnectionId to, protocol::Operation operation, protocol::ErrorCode code,
                   std::string why) {
    out.push_back({to, protocol::Failure{operation, code, std::move(why)}});
}

// A token bucket on caller-supplied time: `rate` tokens a second up to `burst`.
class RateLimit {
public:
    RateLimit(double rate, double burst) : rate_(rate), burst_(burst), tokens_(burst) {}
    bool take(double now) {
        if (now > last_) {
            tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
            last_ = now;
        }
        if (tokens_ < 1.0) return false;
        tokens_ -= 1.0;
        return true;
    }

private:
    double rate_;
    double burst_;
    double tokens_;
    double last_ = 0;
};

}  // namespace gr::server
