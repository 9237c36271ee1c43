// Wall-clock time for the backend (ticket expiry, the weekly reset, record times). Tests pass a clock they
// move by hand, so expiry and resets are checked without waiting.
#pragma once

#include <atomic>
#include <cstdint>

namespace gr::server::backend {

class BackendClock {
public:
    virtual ~BackendClock() = default;
    virtual std::int64_t nowMs() const = 0;  // ms since 1970-01-01 UTC
};

class SystemBackendClock final : public BackendClock {
public:
    std::int64_t nowMs() const override;
};

// A clock that stands still until it is moved; safe to read from the worker threads.
class ManualBackendClock final : public BackendClock {
public:
    explicit ManualBackendClock(std::int64_t startMs) : now_(startMs) {}
    std::int64_t nowMs() const override { return now_.load(); }
    void advanceMs(std::int64_t ms) { now_ += ms; }
    void setMs(std::int64_t ms) { now_ = ms; }

private:
    std::atomic<std::int64_t> now_;
};

// The weekly statistic resets every Monday 00:00 UTC; its version counts the weeks since Monday 1970-01-05.
std::int64_t weeklyVersion(std::int64_t nowMs);
std::int64_t weeklyResetAfter(std::int64_t nowMs);  // the next reset strictly after nowMs

}  // namespace gr::server::backend
