#include "server/backend/clock.h"

#include <chrono>

namespace gr::server::backend {

namespace {
constexpr std::int64_t kWeekMs = 7LL * 24 * 3600 * 1000;
constexpr std::int64_t kFirstMondayMs = 4LL * 24 * 3600 * 1000;  // 1970-01-05 00:00 UTC

// Floor division, so times before the first Monday still fall in the right week.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
}  // namespace

std::int64_t SystemBackendClock::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t weeklyVersion(std::int64_t nowMs) {
    return floorDiv(nowMs - kFirstMondayMs, kWeekMs);
}

std::int64_t weeklyResetAfter(std::int64_t nowMs) {
    return kFirstMondayMs + (weeklyVersion(nowMs) + 1) * kWeekMs;
}

}  // namespace gr::server::backend
