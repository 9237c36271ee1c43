// Stepwise routines (the deal, the computer's turn, the result panel) written as C++20 coroutines that
// return Routine and wait between steps with `co_await wait(0.5)`, `co_await nextFrame()`,
// `co_await waitUntil(pred)` or `co_await sub()` for a nested routine. A routine is bound to an owner: when
// it is stopped or its owner dies, its frame (and those of the routines it awaits) is destroyed without being
// resumed again, so its locals' destructors run and nothing leaks.
//
//     Routine deal(Table& t) {
//         for (int i = 0; i < 10; ++i) { t.giveCard(i); co_await wait(0.1); }
//         co_await t.flipStock();          // a nested Routine
//     }
//     scheduler.start(table.lifetime, deal(table));
//
// Write routines as functions or member functions: a lambda coroutine's captures live in the lambda object,
// not in the frame, and are gone once that temporary is.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/clock.h"
#include "platform/lifetime.h"

namespace gr {

namespace detail {
struct RoutineRecord;
}

// The return type of a routine coroutine. It does nothing until started with Routines::start (or
// Scheduler::start) or awaited from a running routine; it owns its coroutine frame until then.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        detail::RoutineRecord* record = nullptr;  // the started routine this frame runs under
        std::coroutine_handle<> continuation;     // the routine awaiting this one, if nested
        std::exception_ptr error;

        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    // Awaiting a nested routine runs it at once, inside the awaiting routine; the parent resumes when it
    // ends, and an exception it threw comes out of the co_await.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const;
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

private:
    friend class Routines;
    explicit Routine(Handle h) : handle_(h) {}
    void reset() {
        if (handle_) std::exchange(handle_, nullptr).destroy();
    }
    Handle handle_;
};

// Awaitables for use inside a running routine only (they reach the scheduler through the routine).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Resumes in the first frame, after the current one, whose time is at least `seconds` later than now.
// wait(0) and negative waits resume in the next frame.
inline WaitSeconds wait(double seconds) {
    return WaitSeconds{seconds};
}
// Resumes in the next frame.
inline WaitFrame nextFrame() {
    return WaitFrame{};
}
// Goes on at once if `predicate` is already true; otherwise checks it once per frame from the next one.
inline WaitUntil waitUntil(std::function<bool()> predicate) {
    return WaitUntil{std::move(predicate)};
}

namespace detail {
struct RoutineRegistry;
}

// Names a started routine. Copyable and safe to keep after the routine ended or its scheduler is gone;
// dropping it does not stop the routine (the owner's lifetime does that).
class RoutineHandle {
public:
    RoutineHandle() = default;
    // True until the routine finishes, is stopped or is dropped because its owner died.
    bool running() const;
    // Stops the routine: its frame is destroyed now, or, when called from inside the routine itself, as soon
    // as it next suspends (it is not resumed again).
    void stop() const;

private:
    friend class Routines;
    RoutineHandle(std::weak_ptr<detail::RoutineRegistry> registry, std::uint64_t id)
        : registry_(std::move(registry)), id_(id) {}
    std::weak_ptr<detail::RoutineRegistry> registry_;
    std::uint64_t id_ = 0;
};

// Goes on once the routine behind `routine` has ended (at once if it already has): a routine may start others
// and wait for all of them.
inline WaitUntil waitForRoutine(RoutineHandle routine) {
    return waitUntil([routine] { return !routine.running(); });
}

// The routines of one scheduler. Resumed once per frame in start order by update().
class Routines {
public:
    explicit Routines(const FrameInfo& frame);
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;
    ~Routines();

    // Runs `routine` at once up to its first wait, then from update(). An exception escaping the routine
    // comes out of the call that was running it (this one or update()) and ends the routine.
    RoutineHandle start(const Lifetime& owner, Routine routine);
    // Stops every routine of `owner`.
    void stopAll(const Lifetime& owner);
    // Number of routines of `owner` still running.
    std::size_t count(const Lifetime& owner) const;
    std::size_t count() const;

    // Resumes each routine whose wait is over; drops those whose owner has died.
    void update();

private:
    std::shared_ptr<detail::RoutineRegistry> registry_;
};

namespace detail {

struct RoutineRecord {
    enum class Wake { Frame, Time, Until };

    std::uint64_t id = 0;
    LifetimeWatch owner;
    Routine::Handle root;
    std::coroutine_handle<> current;  // the innermost suspended frame, resumed on wake
    const FrameInfo* frame = nullptr;
    Wake wake = Wake::Frame;
    double wakeAt = 0.0;
    std::function<bool()> until;
    std::uint64_t suspendedFrame = 0;
    bool running = false;
    bool stopped = false;

    RoutineRecord() = default;
    RoutineRecord(const RoutineRecord&) = delete;
    RoutineRecord& operator=(const RoutineRecord&) = delete;
    ~RoutineRecord() {
        if (root) root.destroy();
    }
    void suspend(std::coroutine_handle<> h, Wake w) {
        current = h;
        wake = w;
        suspendedFrame = frame->frame;
    }
};

struct RoutineRegistry {
    const FrameInfo* frame = nullptr;
    std::map<std::uint64_t, std::unique_ptr<RoutineRecord>> records;
    std::uint64_t next = 1;

    RoutineRecord* find(std::uint64_t id) {
        auto it = records.find(id);
        return it == records.end() ? nullptr : it->second.get();
    }
    void stop(std::uint64_t id);
    // Resumes the record once and drops it if it ended; rethrows what the routine threw.
    void resume(std::uint64_t id);
};

}  // namespace detail

}  // namespace gr
