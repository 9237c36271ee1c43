#include "promo/ad_notice_thread.h"

#include <utility>

namespace gr {

AdNoticeThread::AdNoticeThread() : thread_([this] { run(); }) {}

AdNoticeThread::~AdNoticeThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void AdNoticeThread::send(std::function<void()> notice) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(notice));
    }
    wake_.notify_one();
}

void AdNoticeThread::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void AdNoticeThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) break;  // stopping, and everything sent has run
        auto notice = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        // A notice that throws must not take the thread down; the listener side logs its own faults.
        try {
            if (notice) notice();
        } catch (...) {
        }
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

}  // namespace gr
