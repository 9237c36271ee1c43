/*
 * Hands work from callers to threads through one queue guarded by mutex_. Each accepted item wakes
 * one worker; shutdown wakes them all.
 */
#include "server/backend/worker_pool.h"

namespace gr::server::backend {

WorkerPool::WorkerPool(int threads, std::size_t queueLimit) : queueLimit_(queueLimit) {
    // A count below 1 still starts one thread, or queued work would never run.
    for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

bool WorkerPool::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= queueLimit_) return false;
        queue_.push_back(std::move(work));
    }
    ready_.notify_one();
    return true;
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Stopping alone does not end a thread: it leaves only once the queue is empty.
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs outside the lock, so others can post and take work meanwhile.
        work();
    }
}

}  // namespace gr::server::backend
