// The thread a simulated ad network reports on, as a real network's library does. Notices run one after
// another in the order they were sent. Tests either wait for the thread to fall idle or use inline delivery.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace gr {

// Hands a notice to whatever thread delivers it.
using NoticeDispatch = std::function<void(std::function<void()>)>;

class AdNoticeThread {
public:
    AdNoticeThread();
    AdNoticeThread(const AdNoticeThread&) = delete;
    AdNoticeThread& operator=(const AdNoticeThread&) = delete;
    // Runs what was sent before, then joins.
    ~AdNoticeThread();

    // Thread-safe.
    void send(std::function<void()> notice);
    // Blocks until every notice sent so far has run.
    void waitIdle();
    // A dispatch for a network; valid while this thread object lives.
    NoticeDispatch dispatch() {
        return [this](std::function<void()> notice) { send(std::move(notice)); };
    }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the members above exist
};

// Delivery on the caller's own thread, for tests that want no second thread.
inline NoticeDispatch inlineDispatch() {
    return [](std::function<void()> notice) { notice(); };
}

}  // namespace gr
