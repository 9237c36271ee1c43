// Token buckets by key (a ticket's hash, a peer address): `rate` requests a second on average, bursts of
// `burst`. Time comes from the backend clock, so tests move it by hand.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/backend/clock.h"

namespace gr::server::backend {

class RateLimiter {
public:
    RateLimiter(const BackendClock& clock, double rate, double burst, std::size_t maxKeys = 100000);

    // True when the request may go on; otherwise retryAfterSeconds says when one token is back.
    bool allow(const std::string& key, int* retryAfterSeconds = nullptr);

private:
    struct Bucket {
        double tokens;
        std::int64_t atMs;
    };

    const BackendClock& clock_;
    const double rate_;
    const double burst_;
    const std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace gr::server::backend
