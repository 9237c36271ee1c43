// A fixed set of threads that run posted work in order of arrival, with a bound on what may wait.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gr::server::backend {

class WorkerPool {
public:
    WorkerPool(int threads, std::size_t queueLimit);
    ~WorkerPool();  // runs what is already queued, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False (and work is dropped) when the queue is full or the pool is stopping.
    bool post(std::function<void()> work);

private:
    void run();

    const std::size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace gr::server::backend
