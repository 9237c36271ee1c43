/*
 * Drives coroutines frame by frame from a registry of records keyed by increasing id. Starting a
 * routine moves its frame into a record and runs it to its first wait; each wait stores in that
 * record the frame to resume and the wake condition, which the per-frame update tests. Nested
 * routines share the record of the routine awaiting them, so one record stands for the whole
 * chain. Stopping a routine that is executing only marks it, and the code that was running it
 * drops the record once control returns.
 */
#include "platform/routine.h"

#include <cassert>
#include <vector>

namespace gr {

namespace {

// Tolerance for comparing accumulated frame time with a wake time, so that thirty deltas of 1/60 s count as
// the half second they are meant to be.
constexpr double kTimeEpsilon = 1e-7;

detail::RoutineRecord& recordOf(Routine::Handle h) {
    assert(h.promise().record && "routine awaitables work only inside a started routine");
    return *h.promise().record;
}

}  // namespace

// A nested routine hands control straight back to its parent. A root has no continuation, so the
// no-op handle returns control to whoever called resume(), which then finds root.done() true.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    if (auto parent = h.promise().continuation) return parent;
    return std::noop_coroutine();
}

// Sharing the record lets a wait inside the child make the child's frame the one to resume; the
// parent goes on only through the continuation.
std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
    child.promise().record = parent.promise().record;
    child.promise().continuation = parent;
    return child;
}

// An empty Routine is ready at once and arrives here with a null child, hence the first test.
void Routine::Awaiter::await_resume() const {
    if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& r = recordOf(h);
    r.suspend(h, detail::RoutineRecord::Wake::Time);
    r.wakeAt = r.frame->now + seconds;
}

void WaitFrame::await_suspend(Routine::Handle h) const {
    recordOf(h).suspend(h, detail::RoutineRecord::Wake::Frame);
}

void WaitUntil::await_suspend(Routine::Handle h) {
    auto& r = recordOf(h);
    r.suspend(h, detail::RoutineRecord::Wake::Until);
    r.until = std::move(predicate);
}

bool RoutineHandle::running() const {
    auto registry = registry_.lock();
    if (!registry) return false;
    auto* r = registry->find(id_);
    // A routine that stopped itself counts as ended here even while it still executes up to its
    // next suspension.
    return r && !r->stopped && r->owner.alive();
}

void RoutineHandle::stop() const {
    if (auto registry = registry_.lock()) registry->stop(id_);
}

namespace detail {

void RoutineRegistry::stop(std::uint64_t id) {
    auto it = records.find(id);
    if (it == records.end()) return;
    // Destroying a frame that is executing is undefined behaviour, so a running record stays in
    // the map until resume() or update() drops it.
    if (it->second->running) {
        it->second->stopped = true;
        return;
    }
    // Take the record out before destroying it: the frame's destructors may start or stop routines.
    auto node = records.extract(it);
}

void RoutineRegistry::resume(std::uint64_t id) {
    RoutineRecord* r = find(id);
    assert(r && !r->running);
    r->running = true;
    r->until = nullptr;
    r->current.resume();
    r->running = false;
    if (!r->root.done() && !r->stopped && r->owner.alive()) return;
    auto node = records.extract(id);
    // The exception is held in the promise, inside the frame, so it is copied out before the
    // record is destroyed. The frame's locals are thus gone before the caller sees the exception.
    std::exception_ptr error = r->root.done() ? r->root.promise().error : nullptr;
    node = {};
    if (error) std::rethrow_exception(error);
}

}  // namespace detail

Routines::Routines(const FrameInfo& frame) : registry_(std::make_shared<detail::RoutineRegistry>()) {
    registry_->frame = &frame;
}

Routines::~Routines() {
    // Frames are destroyed one by one with the registry still whole, since their destructors may call back.
    while (!registry_->records.empty()) {
        auto node = registry_->records.extract(registry_->records.begin());
    }
}

RoutineHandle Routines::start(const Lifetime& owner, Routine routine) {
    if (routine.done()) return {};
    auto record = std::make_unique<detail::RoutineRecord>();
    const std::uint64_t id = registry_->next++;
    record->id = id;
    record->owner = owner.watch();
    record->frame = registry_->frame;
    // The record now owns the frame; without the exchange, the parameter's destructor would
    // destroy it too.
    record->root = std::exchange(routine.handle_, nullptr);
    record->root.promise().record = record.get();
    record->current = record->root;
    record->suspendedFrame = registry_->frame->frame;
    registry_->records.emplace(id, std::move(record));
    RoutineHandle handle(registry_, id);
    registry_->resume(id);
    return handle;
}

void Routines::stopAll(const Lifetime& owner) {
    // Ids are gathered first because stop() erases from the map being walked.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, r] : registry_->records)
        if (r->owner.alive() && r->owner.key() == owner.key()) ids.push_back(id);
    for (auto id : ids) registry_->stop(id);
}

std::size_t Routines::count(const Lifetime& owner) const {
    std::size_t n = 0;
    for (const auto& [id, r] : registry_->records)
        if (!r->stopped && r->owner.alive() && r->owner.key() == owner.key()) ++n;
    return n;
}

std::size_t Routines::count() const {
    std::size_t n = 0;
    for (const auto& [id, r] : registry_->records)
        if (!r->stopped && r->owner.alive()) ++n;
    return n;
}

void Routines::update() {
    using Wake = detail::RoutineRecord::Wake;
    auto registry = registry_;
    const FrameInfo& frame = *registry->frame;
    // Works on a snapshot, in start order, as routines may start or stop others during the pass.
    // One started meanwhile has already taken its first step and waits for the next update.
    std::vector<std::uint64_t> ids;
    ids.reserve(registry->records.size());
    for (const auto& [id, r] : registry->records) ids.push_back(id);

    for (auto id : ids) {
        auto* r = registry->find(id);
        if (!r) continue;
        if (r->stopped || !r->owner.alive()) {
            registry->stop(id);
            continue;
        }
        if (r->suspendedFrame >= frame.frame) continue;  // suspended during this frame: next one
        bool ready = false;
        switch (r->wake) {
            case Wake::Frame:
                ready = true;
                break;
            case Wake::Time:
                // With wakeAt 0.5 and an accumulated time of 0.49999999, the tolerance makes the
                // wait end in this frame, not one later.
                ready = frame.now + kTimeEpsilon >= r->wakeAt;
                break;
            case Wake::Until: {
                r->running = true;  // the predicate may try to stop this routine
                ready = r->until && r->until();
                // The record is still there: while running is set, stop() only marks it.
                r = registry->find(id);
                r->running = false;
                if (r->stopped || !r->owner.alive()) {
                    registry->stop(id);
                    continue;
                }
                break;
            }
        }
        if (ready) registry->resume(id);
    }
}

}  // namespace gr
