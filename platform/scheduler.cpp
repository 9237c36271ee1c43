/*
 * Drives one frame at a time from a mutex-guarded queue of posted work, a map of update slots
 * sorted by order and registration, and a map of calls sorted by due time and scheduling order.
 * update() advances the clock first, so everything in the frame sees the same time. Each pass over
 * these stores fixes its batch or its number limit before running callbacks, which may therefore
 * add or cancel work while the pass is under way. Owners are held as watches and tested right
 * before an update handler or call runs.
 */
#include "platform/scheduler.h"

#include <cassert>
#include <cmath>

namespace gr {

namespace {
// Tolerance for comparing accumulated frame time with due times (see routine waits).
constexpr double kTimeEpsilon = 1e-7;

// A watch on a dead owner matches nobody, even if its key equals that of the living owner passed
// in.
bool sameOwner(const LifetimeWatch& w, const Lifetime& owner) {
    return w.alive() && w.key() == owner.key();
}

// Runs f_ when the scope is left, also while an exception unwinds. f_ must not throw, since a
// destructor that throws ends the program.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { f_(); }

private:
    F f_;
};

// NaN, infinite and negative times become 0. This keeps NaN out of the sorted call keys, and an
// interval of -1 given to invokeRepeating cannot pass for the one-shot marker.
double sanitize(double seconds) {
    return std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}
}  // namespace

// The locked pointer keeps the queue alive for the push even if the scheduler goes away meanwhile
// on its own thread. True means queued, not that the work has run.
bool Poster::post(std::function<void()> work) const {
    auto queue = queue_.lock();
    if (!queue) return false;
    std::lock_guard lock(queue->mutex);
    queue->items.push_back(std::move(work));
    return true;
}

Scheduler::Scheduler()
    : wall_(systemWallClock()),
      posted_(std::make_shared<detail::PostQueue>()),
      updates_(std::make_shared<UpdateRegistry>()) {}

Scheduler::~Scheduler() = default;

void Scheduler::setWallClock(WallClock clock) {
    wall_ = clock ? std::move(clock) : systemWallClock();
}

void Scheduler::update(double dt) {
    assert(!updating_ && "Scheduler::update called from inside a frame");
    // Work that throws ends the frame early and the exception leaves update(); the next frame runs normally.
    updating_ = true;
    const ScopeExit endFrame([this] { updating_ = false; });
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    ++frame_.frame;
    frame_.delta = dt;
    const double sum = timeSum_ + dt;
    // Keeps the low bits that rounding dropped from sum, subtracting from the larger operand
    // first. With timeSum_ 1e16 and dt 1, sum stays 1e16 and the lost 1 is added to the
    // compensation instead.
    timeCompensation_ += std::abs(timeSum_) >= dt ? (timeSum_ - sum) + dt : (dt - sum) + timeSum_;
    timeSum_ = sum;
    frame_.now = timeSum_ + timeCompensation_;
    runPosted();
    runUpdates();
    runCalls();
    routines_.update();
    tweens_.update();
}

// --- posted work ---

void Scheduler::post(std::function<void()> work) const {
    std::lock_guard lock(posted_->mutex);
    posted_->items.push_back(std::move(work));
}

void Scheduler::runPosted() {
    std::vector<std::function<void()>> batch;
    {
        // The lock covers only the swap. Work runs unlocked, so it can post again without
        // deadlock, and what it posts lands in the emptied queue for the next frame.
        std::lock_guard lock(posted_->mutex);
        batch.swap(posted_->items);
    }
    for (auto& work : batch)
        if (work) work();
}

// --- frame updates ---

void Scheduler::UpdateRegistry::remove(std::pair<int, std::uint64_t> key) {
    // The key may already be gone, because compact() drops slots of dead owners. During a pass the
    // slot is only marked, since erasing it could destroy the handler that is executing or the
    // iterator's current element.
    auto it = slots.find(key);
    if (it == slots.end()) return;
    if (running)
        it->second.removed = true;
    else
        slots.erase(it);
}

void Scheduler::UpdateRegistry::compact() {
    std::erase_if(slots, [](const auto& kv) { return kv.second.removed || !kv.second.owner.alive(); });
}

Subscription Scheduler::onUpdate(const Lifetime& owner, int order, std::function<void(double)> fn) {
    // The growing second number keeps keys unique and sorts equal orders by registration. The
    // handle holds the registry weakly, so resetting it after the scheduler is gone does nothing.
    const auto key = std::make_pair(order, updates_->next++);
    updates_->slots.emplace(key, UpdateSlot{owner.watch(), std::move(fn), false});
    std::weak_ptr<UpdateRegistry> weak = updates_;
    return Subscription([weak, key] {
        if (auto registry = weak.lock()) registry->remove(key);
    });
}

void Scheduler::runUpdates() {
    auto registry = updates_;  // a handler may drop the last handle or the scheduler's owner
    // Slots added during the pass get numbers from limit up. If next is 5 here, a handler's new
    // slot is number 5 and is skipped even when its order sorts it further along the map.
    const std::uint64_t limit = registry->next;
    registry->running = true;
    const ScopeExit endPass([&registry] {
        registry->running = false;
        registry->compact();
    });
    // Map iterators stay valid while handlers add slots; removals are only marked until the pass ends.
    for (auto it = registry->slots.begin(); it != registry->slots.end(); ++it) {
        auto& slot = it->second;
        if (it->first.second >= limit || slot.removed || !slot.owner.alive()) continue;
        slot.fn(frame_.delta);
    }
}

// --- delayed calls ---

CallId Scheduler::schedule(const Lifetime& owner, std::string name, bool named, double delay, double interval,
                           std::function<void()> fn) {
    Call call;
    call.id = nextCallId_++;
    call.owner = owner.watch();
    call.name = std::move(name);
    call.named = named;
    call.interval = interval;
    call.fn = std::move(fn);
    const CallId id{call.id};
    // The due time counts from the frame's time. With delay 0, a call made by posted work or an
    // update handler still runs this frame, as runCalls() comes later; one made by a routine waits
    // for the next.
    calls_.emplace(CallKey{frame_.now + sanitize(delay), nextCallSeq_++}, std::move(call));
    return id;
}

CallId Scheduler::invoke(const Lifetime& owner, std::string name, double delay, std::function<void()> fn) {
    return schedule(owner, std::move(name), true, delay, -1.0, std::move(fn));
}

CallId Scheduler::invokeRepeating(const Lifetime& owner, std::string name, double firstDelay, double interval,
                                  std::function<void()> fn) {
    return schedule(owner, std::move(name), true, firstDelay, sanitize(interval), std::move(fn));
}

CallId Scheduler::invokeDelayed(const Lifetime& owner, double delay, std::function<void()> fn) {
    return schedule(owner, {}, false, delay, -1.0, std::move(fn));
}

// A running repeating call has been taken out of calls_, so it is matched separately and flagged,
// and counted only the first time. A one-shot that cancels itself finds nothing to cancel.
template <typename Pred>
std::size_t Scheduler::cancelWhere(Pred pred) {
    std::size_t n = std::erase_if(calls_, [&](const auto& kv) { return pred(kv.second); });
    if (runningCall_ && !runningCancelled_ && pred(*runningCall_)) {
        runningCancelled_ = true;
        ++n;
    }
    return n;
}

std::size_t Scheduler::cancelInvoke(const Lifetime& owner, std::string_view name) {
    return cancelWhere([&](const Call& c) { return c.named && c.name == name && sameOwner(c.owner, owner); });
}

std::size_t Scheduler::cancelAll(const Lifetime& owner) {
    return cancelWhere([&](const Call& c) { return sameOwner(c.owner, owner); });
}

bool Scheduler::cancel(CallId id) {
    return id && cancelWhere([&](const Call& c) { return c.id == id.value; }) > 0;
}

bool Scheduler::isInvoking(const Lifetime& owner, std::string_view name) const {
    auto match = [&](const Call& c) { return c.named && c.name == name && sameOwner(c.owner, owner); };
    if (runningCall_ && !runningCancelled_ && match(*runningCall_)) return true;
    for (const auto& [key, c] : calls_)
        if (match(c)) return true;
    return false;
}

bool Scheduler::isInvoking(const Lifetime& owner) const {
    if (runningCall_ && !runningCancelled_ && sameOwner(runningCall_->owner, owner)) return true;
    for (const auto& [key, c] : calls_)
        if (sameOwner(c.owner, owner)) return true;
    return false;
}

// Calls of dead owners stay in calls_ until they fall due, so they have to be filtered out here.
std::size_t Scheduler::pendingCalls() const {
    std::size_t n = 0;
    for (const auto& [key, c] : calls_)
        if (c.owner.alive()) ++n;
    return n;
}

void Scheduler::runCalls() {
    // Only calls that were scheduled before this pass and are due now; calls scheduled by them wait a frame.
    const std::uint64_t limit = nextCallSeq_;
    // Keys are collected rather than iterators, because a callback may erase any other due call
    // before its turn.
    std::vector<CallKey> due;
    for (const auto& [key, call] : calls_) {
        if (key.first > frame_.now + kTimeEpsilon) break;
        if (key.second < limit) due.push_back(key);
    }
    for (const auto& key : due) {
        auto it = calls_.find(key);
        if (it == calls_.end()) continue;  // cancelled by an earlier call
        // Extracting the node keeps the call and its function alive outside the map, so a callback
        // that cancels its own name or owner does not destroy itself. Unless re-inserted below,
        // the call is freed at the end of this iteration.
        auto node = calls_.extract(it);
        Call& call = node.mapped();
        if (!call.owner.alive()) continue;
        if (call.interval < 0.0) {
            call.fn();
            continue;
        }
        runningCall_ = &call;
        runningCancelled_ = false;
        {
            const ScopeExit endCall([this] { runningCall_ = nullptr; });
            call.fn();
        }
        if (runningCancelled_ || !call.owner.alive()) continue;
        // Re-queued with a fresh order number, so it cannot run twice in one frame.
        node.key() = CallKey{key.first + call.interval, nextCallSeq_++};
        // The next due time builds on the old one, not on now. A call due at 1.0 with interval 0.1
        // that runs at 1.35 is re-queued for 1.1, so it runs again next frame until it has caught
        // up.
        calls_.insert(std::move(node));
    }
}

}  // namespace gr
