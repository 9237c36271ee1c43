// The per-client scheduler: everything time-driven on the client's one thread. Each update(dt) runs one frame
// in a fixed order: work posted from other threads, frame updates by order number, delayed and repeating
// calls that are due, routines, then tweens. All work belongs to an owner (a Lifetime) and is skipped or
// dropped once the owner is gone; no raw pointer to an owner is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/lifetime.h"
#include "platform/routine.h"
#include "platform/tween.h"

namespace gr {

// Suggested order numbers for frame updates; lower runs first, equal orders run in registration order.
namespace UpdateOrder {
inline constexpr int Input = -100;
inline constexpr int Normal = 0;
inline constexpr int Late = 100;
}  // namespace UpdateOrder

// Names one delayed or repeating call, for Scheduler::cancel.
struct CallId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(CallId, CallId) = default;
};

namespace detail {
struct PostQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
};
}  // namespace detail

// A thread-safe way to hand work to a scheduler from a socket, push or ad thread. Copyable; posting after
// the scheduler is gone does nothing and returns false.
class Poster {
public:
    Poster() = default;
    bool post(std::function<void()> work) const;

private:
    friend class Scheduler;
    explicit Poster(std::weak_ptr<detail::PostQueue> queue) : queue_(std::move(queue)) {}
    std::weak_ptr<detail::PostQueue> queue_;
};

class Scheduler {
public:
    Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    Scheduler(Scheduler&&) = delete;
    Scheduler& operator=(Scheduler&&) = delete;
    ~Scheduler();

    // Runs one frame of `dt` seconds (negative counts as 0). Call from the client's thread only, and never
    // from inside a frame.
    void update(double dt);

    // Frame time: seconds since start (sum of deltas), this frame's delta, frames run.
    double now() const { return frame_.now; }
    double deltaTime() const { return frame_.delta; }
    std::uint64_t frameCount() const { return frame_.frame; }
    const FrameInfo& frameInfo() const { return frame_; }

    // The date and time of day, from the system clock unless another was installed (VirtualClock does).
    WallTime wallNow() const { return wall_(); }
    void setWallClock(WallClock clock);

    // --- Work from other threads (the only locked part) ---
    // Thread-safe. The work runs at the start of the next update, in posting order; work posted while the
    // queue runs waits for the following update.
    void post(std::function<void()> work) const;
    Poster poster() const { return Poster(posted_); }

    // --- Frame updates ---
    // `fn(dt)` runs every frame, ordered by `order` then registration, until the handle is dropped or reset
    // or the owner dies. One registered during the update pass starts with the next frame.
    [[nodiscard]] Subscription onUpdate(const Lifetime& owner, int order, std::function<void(double)> fn);

    // --- Delayed and repeating calls ---
    // Runs `fn` once, in the first frame at least `delay` seconds from now. A call scheduled while due calls
    // run (even with delay 0) waits for the next frame. Due calls run by due time, then scheduling order.
    // Several calls may share a name; cancelling the name cancels all of them.
    CallId invoke(const Lifetime& owner, std::string name, double delay, std::function<void()> fn);
    // Runs `fn` first after `firstDelay`, then every `interval` seconds (at most once a frame; a long frame
    // is caught up over the following frames so the count over time stays exact) until cancelled.
    CallId invokeRepeating(const Lifetime& owner, std::string name, double firstDelay, double interval,
                           std::function<void()> fn);
    // An unnamed one-shot call; cancelled by its id or with cancelAll(owner).
    CallId invokeDelayed(const Lifetime& owner, double delay, std::function<void()> fn);

    // Cancels the owner's calls of that name (only that owner, only that name), including a repeating call
    // that is running now. Returns how many were cancelled.
    std::size_t cancelInvoke(const Lifetime& owner, std::string_view name);
    // Cancels all calls of the owner, named or not.
    std::size_t cancelAll(const Lifetime& owner);
    bool cancel(CallId id);
    bool isInvoking(const Lifetime& owner, std::string_view name) const;
    bool isInvoking(const Lifetime& owner) const;
    // Calls waiting, of living owners.
    std::size_t pendingCalls() const;

    // --- Routines ---
    RoutineHandle start(const Lifetime& owner, Routine routine) {
        return routines_.start(owner, std::move(routine));
    }
    void stopRoutines(const Lifetime& owner) { routines_.stopAll(owner); }
    Routines& routines() { return routines_; }

    // --- Tweens ---
    template <Tweenable T>
    TweenHandle tween(const Lifetime& owner, T from, T to, double duration, Ease ease,
                      std::type_identity_t<std::function<void(T)>> setter,
                      std::function<void()> onComplete = {}, TweenOptions options = {}) {
        return tweens_.tween<T>(owner, from, to, duration, ease, std::move(setter), std::move(onComplete),
                                options);
    }
    std::size_t killTweens(const Lifetime& owner, TweenKill mode = TweenKill::AsOptioned) {
        return tweens_.killTweens(owner, mode);
    }
    Tweens& tweens() { return tweens_; }

private:
    struct UpdateSlot {
        LifetimeWatch owner;
        std::function<void(double)> fn;
        bool removed = false;
    };
    struct UpdateRegistry {
        std::map<std::pair<int, std::uint64_t>, UpdateSlot> slots;
        std::uint64_t next = 1;
        bool running = false;
        void remove(std::pair<int, std::uint64_t> key);
        void compact();
    };
    struct Call {
        std::uint64_t id = 0;
        LifetimeWatch owner;
        std::string name;
        bool named = false;
        double interval = -1.0;  // < 0: one-shot
        std::function<void()> fn;
    };
    using CallKey = std::pair<double, std::uint64_t>;  // (due time, scheduling order)

    CallId schedule(const Lifetime& owner, std::string name, bool named, double delay, double interval,
                    std::function<void()> fn);
    void runPosted();
    void runUpdates();
    void runCalls();
    template <typename Pred>
    std::size_t cancelWhere(Pred pred);

    FrameInfo frame_;
    // frame_.now is kept as a compensated sum so that thirty 1/60 s frames make exactly 0.5 s.
    double timeSum_ = 0.0;
    double timeCompensation_ = 0.0;
    WallClock wall_;
    std::shared_ptr<detail::PostQueue> posted_;
    std::shared_ptr<UpdateRegistry> updates_;
    std::map<CallKey, Call> calls_;
    std::uint64_t nextCallSeq_ = 1;
    std::uint64_t nextCallId_ = 1;
    // The repeating call running now (taken out of calls_), so that cancelling it from inside sticks.
    const Call* runningCall_ = nullptr;
    bool runningCancelled_ = false;
    bool updating_ = false;
    Routines routines_{frame_};
    Tweens tweens_{frame_};
};

}  // namespace gr
