// Several clients of the real server in one test: each has its own Scheduler, stepped here by the real time
// that passed, until what the test waits for has happened (or a bound of a few seconds).
#pragma once

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/scheduler.h"

namespace gr::server::net::testing {

class ClientPump {
public:
    void add(Scheduler& scheduler) { schedulers_.push_back(&scheduler); }

    // Runs frames until done() holds; false when it did not within the bound.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        for (;;) {
            if (done()) return true;
            const auto now = std::chrono::steady_clock::now();
            if (now - start > bound) return false;
            const double dt = std::chrono::duration<double>(now - last).count();
            last = now;
            for (Scheduler* s : schedulers_) s->update(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Runs frames for a while, for checking that something does not happen.
    void settle(std::chrono::milliseconds time) {
        until([] { return false; }, time);
    }

private:
    std::vector<Scheduler*> schedulers_;
};

}  // namespace gr::server::net::testing
