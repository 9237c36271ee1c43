/*
 * Keeps one token bucket per key under a single mutex and refills it from the elapsed time only
 * when that key asks again, so no timer is needed.
 */
#include "server/backend/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace gr::server::backend {

RateLimiter::RateLimiter(const BackendClock& clock, double rate, double burst, std::size_t maxKeys)
    : clock_(clock), rate_(rate), burst_(burst), maxKeys_(maxKeys) {}

bool RateLimiter::allow(const std::string& key, int* retryAfterSeconds) {
    const std::int64_t now = clock_.nowMs();
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= maxKeys_ && !buckets_.contains(key)) {
        // Full buckets carry no information: forget them first so that many keys cannot grow the map.
        std::erase_if(buckets_, [&](const auto& entry) {
            return entry.second.tokens + rate_ * static_cast<double>(now - entry.second.atMs) / 1000.0 >=
                   burst_;
        });
        if (buckets_.size() >= maxKeys_) buckets_.clear();
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        // With rate 2 and burst 5, a bucket at 0.5 tokens holds 1.0 after 250 ms and passes; a
        // clock stepping back adds nothing.
        b.tokens = std::min(
            burst_, b.tokens + rate_ * static_cast<double>(std::max<std::int64_t>(0, now - b.atMs)) / 1000.0);
        b.atMs = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    // At 0.5 tokens and rate 0.2 the wait is 2.5 seconds, reported as 3.
    if (retryAfterSeconds)
        *retryAfterSeconds = std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / rate_)));
    return false;
}

}  // namespace gr::server::backend
