/*
 * Runs coroutines on a scheduler whose time comes from a virtual clock, so each resumption falls
 * on a predictable frame at 60 frames per second. A routine runs at once up to its first wait, and
 * later frames resume it. It ends by finishing, by an escaping exception, by its handle, by the
 * death of its owner or with the scheduler. The tests observe this through a log stamped with
 * frame numbers and through counters raised when a coroutine frame is destroyed.
 */
#include "platform/routine.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scheduler.h"

namespace gr {
namespace {

// Counts destructions so a test can see that a routine's frame was destroyed.
struct Tracker {
    int* destroyed;
    explicit Tracker(int* d) : destroyed(d) {}
    // A copy would raise the counter a second time for the same coroutine frame, so copying is
    // forbidden.
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;
    ~Tracker() { ++*destroyed; }
};

class RoutineTest : public testing::Test {
public:
    // Declared before the scheduler: routines still running at the end write to them while it is destroyed.
    int destroyed = 0, steps = 0;
    std::vector<std::string> log;
    Scheduler sched;
    VirtualClock clock{sched};
    Lifetime owner;

    // Stamps the step with the current frame, so one comparison of the log checks both order and
    // timing.
    void mark(const std::string& step) { log.push_back(step + "@" + std::to_string(sched.frameCount())); }
};

Routine halfFrameSecond(RoutineTest* t) {
    t->log.push_back("start");
    co_await wait(0.5);
    t->log.push_back("after 0.5 @" + std::to_string(t->sched.frameCount()));
    co_await nextFrame();
    t->log.push_back("after frame @" + std::to_string(t->sched.frameCount()));
    co_await wait(1.0);
    t->log.push_back("after 1.0 @" + std::to_string(t->sched.frameCount()));
}

TEST_F(RoutineTest, WaitsReachEachStepOnTheRightFrame) {
    auto handle = sched.start(owner, halfFrameSecond(this));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));  // runs at once up to its first wait
    EXPECT_TRUE(handle.running());
    // 0.49 s is 29.4 frames, so only 29 have run and the wait of 30 frames is still pending.
    clock.advance(0.49);
    EXPECT_EQ(log.size(), 1u);
    clock.advance(3.0);
    // 30 frames = 0.5 s; the next frame; then 1.0 s after frame 31 is frame 91.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "after 0.5 @30", "after frame @31", "after 1.0 @91"}));
    EXPECT_FALSE(handle.running());
    EXPECT_EQ(sched.routines().count(), 0u);
}

Routine zeroWaits(RoutineTest* t) {
    for (int i = 0; i < 3; ++i) {
        co_await wait(0.0);
        t->mark("zero");
    }
}

TEST_F(RoutineTest, AZeroWaitStillWaitsOneFrame) {
    sched.start(owner, zeroWaits(this));
    // Two frames more than the three waits need, to show that nothing runs after the end.
    clock.step(5);
    EXPECT_EQ(log, (std::vector<std::string>{"zero@1", "zero@2", "zero@3"}));
}

// The loop has no exit, so the local tracker can be counted only when the suspended frame is
// destroyed from outside. The counters are passed as pointers and must outlive the routine.
Routine holdsTracker(int* destroyed, int* steps) {
    Tracker local(destroyed);
    for (;;) {
        co_await wait(0.25);
        ++*steps;
    }
}

TEST_F(RoutineTest, StoppingDestroysTheFrameWithoutResumingIt) {
    auto handle = sched.start(owner, holdsTracker(&destroyed, &steps));
    // 0.25 s is 15 frames and 0.6 s is 36, so the routine wakes at frames 15 and 30 and is then
    // suspended towards 45.
    clock.advance(0.6);
    EXPECT_EQ(steps, 2);
    handle.stop();
    EXPECT_EQ(destroyed, 1);  // at once, not at the next frame
    EXPECT_FALSE(handle.running());
    clock.advance(2.0);
    EXPECT_EQ(steps, 2);
    handle.stop();  // a second stop is harmless
    EXPECT_EQ(destroyed, 1);
}

TEST_F(RoutineTest, OwnerDeathDestroysTheFrameWithoutResumingIt) {
    // Held in an optional so that the owner can die in the middle of the test.
    std::optional<Lifetime> host(std::in_place);
    auto handle = sched.start(*host, holdsTracker(&destroyed, &steps));
    clock.advance(0.3);
    EXPECT_EQ(steps, 1);
    host.reset();
    EXPECT_FALSE(handle.running());
    clock.advance(1.0);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(RoutineTest, StopRoutinesStopsOnlyThatOwners) {
    Lifetime other;
    int mine = 0, theirs = 0;
    sched.start(owner, holdsTracker(&destroyed, &mine));
    sched.start(owner, holdsTracker(&destroyed, &mine));
    sched.start(other, holdsTracker(&destroyed, &theirs));
    EXPECT_EQ(sched.routines().count(owner), 2u);
    sched.stopRoutines(owner);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(sched.routines().count(owner), 0u);
    // 30 frames, enough for two steps of the routine that survives, while the stopped ones stay at
    // zero.
    clock.advance(0.5);
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(theirs, 2);
}

TEST_F(RoutineTest, DestroyingTheSchedulerDestroysSuspendedFrames) {
    {
        Scheduler s;
        s.start(owner, holdsTracker(&destroyed, &steps));
        s.start(owner, holdsTracker(&destroyed, &steps));
    }
    EXPECT_EQ(destroyed, 2);
}

Routine dealCard(RoutineTest* t, int card, int* destroyed) {
    Tracker local(destroyed);
    t->mark("deal " + std::to_string(card));
    co_await wait(0.1);
}

Routine deal(RoutineTest* t, int* destroyed) {
    Tracker local(destroyed);
    // Each co_await finishes one card before the next begins, so the waits add up instead of
    // overlapping.
    for (int card = 0; card < 3; ++card) co_await dealCard(t, card, destroyed);
    t->mark("dealt");
}

TEST_F(RoutineTest, NestedRoutinesRunInsideTheirParent) {
    sched.start(owner, deal(this, &destroyed));
    clock.advance(1.0);
    // 0.1 s is 6 frames at 60 per second.
    EXPECT_EQ(log, (std::vector<std::string>{"deal 0@0", "deal 1@6", "deal 2@12", "dealt@18"}));
    // Three nested routines and their parent, each with its own tracker.
    EXPECT_EQ(destroyed, 4);
}

TEST_F(RoutineTest, StoppingAParentDestroysTheNestedRoutineItAwaits) {
    auto handle = sched.start(owner, deal(this, &destroyed));
    // 0.12 s is 7 whole frames. The second card was dealt at frame 6 and waits until 12, so only
    // the first card's frame is gone by now.
    clock.advance(0.12);  // inside the second card's wait
    EXPECT_EQ(destroyed, 1);
    handle.stop();
    EXPECT_EQ(destroyed, 3);  // the awaited child and the parent
    clock.advance(1.0);
    EXPECT_EQ(log.size(), 2u);
}

Routine throwsAfterAFrame() {
    co_await nextFrame();
    throw std::runtime_error("bad step");
}

Routine catchesNested(RoutineTest* t) {
    try {
        // The exception is thrown a frame later, when the nested routine resumes, yet it arrives
        // here as if from an ordinary call, so the surrounding try can catch it.
        co_await throwsAfterAFrame();
    } catch (const std::runtime_error& e) {
        t->mark(std::string("caught ") + e.what());
    }
}

TEST_F(RoutineTest, ExceptionOfANestedRoutineComesOutOfTheCoAwait) {
    sched.start(owner, catchesNested(this));
    clock.step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"caught bad step@1"}));
}

TEST_F(RoutineTest, ExceptionEscapingARoutineComesOutOfUpdateAndEndsIt) {
    auto handle = sched.start(owner, throwsAfterAFrame());
    // With no parent to catch it, the exception travels through the scheduler to whoever steps the
    // clock. The routine is removed all the same, so the following steps do not throw again.
    EXPECT_THROW(clock.step(), std::runtime_error);
    EXPECT_FALSE(handle.running());
    EXPECT_NO_THROW(clock.step(3));
}

Routine waitsForFlag(RoutineTest* t, const bool* flag) {
    co_await waitUntil([flag] { return *flag; });
    t->mark("flag");
}

TEST_F(RoutineTest, WaitUntilChecksEachFrameAndPassesAtOnceWhenAlreadyTrue) {
    bool flag = false;
    sched.start(owner, waitsForFlag(this, &flag));
    clock.step(10);
    EXPECT_TRUE(log.empty());
    flag = true;
    clock.step();
    EXPECT_EQ(log, (std::vector<std::string>{"flag@11"}));

    log.clear();
    // No step follows this start: the condition already holds, so the routine passes it without
    // suspending, and the frame number is still 11.
    sched.start(owner, waitsForFlag(this, &flag));
    EXPECT_EQ(log, (std::vector<std::string>{"flag@11"}));
}

Routine stopsItself(RoutineTest* t, RoutineHandle* self, int* destroyed) {
    Tracker local(destroyed);
    co_await nextFrame();
    self->stop();
    t->mark("after stop");  // a stop from inside takes effect at the next suspension
    co_await nextFrame();
    t->mark("never");
}

TEST_F(RoutineTest, RoutineStoppingItselfEndsAtItsNextSuspension) {
    // Declared before the start because the routine keeps its address. The routine first uses it
    // after nextFrame(), by which time the assignment below has filled it in.
    RoutineHandle self;
    self = sched.start(owner, stopsItself(this, &self, &destroyed));
    clock.step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"after stop@1"}));
    EXPECT_EQ(destroyed, 1);
}

Routine startsAnother(RoutineTest* t) {
    co_await nextFrame();
    t->mark("parent");
    // Started during frame 1, so its first zero wait ends in frame 2, not in the frame already
    // under way. In that frame the parent resumes first, which gives the order the test expects.
    t->sched.start(t->owner, zeroWaits(t));
    co_await nextFrame();
    t->mark("parent again");
}

TEST_F(RoutineTest, RoutineStartedFromARoutineBeginsAtOnceAndWaitsFromThere) {
    sched.start(owner, startsAnother(this));
    clock.step(4);
    EXPECT_EQ(log, (std::vector<std::string>{"parent@1", "parent again@2", "zero@2", "zero@3", "zero@4"}));
}

Routine startsTwoAndWaits(RoutineTest* t) {
    // Both routines start inside the parent's first run and so proceed side by side: waiting for a
    // does not delay b.
    auto a = t->sched.start(t->owner, zeroWaits(t));
    auto b = t->sched.start(t->owner, halfFrameSecond(t));
    co_await waitForRoutine(a);
    t->mark("a done");
    co_await waitForRoutine(b);
    t->mark("both done");
    co_await waitForRoutine(b);  // already over: goes on at once
    t->mark("again");
}

TEST_F(RoutineTest, ARoutineCanWaitForRoutinesItStarted) {
    sched.start(owner, startsTwoAndWaits(this));
    // 120 frames, beyond the 92 needed. The second routine ends in frame 91, again after the
    // parent's check, so the parent goes on in 92.
    clock.advance(2.0);
    // zeroWaits ends in frame 3 after the parent's check, so the parent sees it in frame 4.
    EXPECT_EQ(log,
              (std::vector<std::string>{"start", "zero@1", "zero@2", "zero@3", "a done@4", "after 0.5 @30",
                                        "after frame @31", "after 1.0 @91", "both done@92", "again@92"}));
}

TEST_F(RoutineTest, ARoutineThatEndsBeforeWaitingLeavesNothingBehind) {
    auto quick = [](int* d) -> Routine {
        Tracker local(d);
        co_return;
    };
    // The body ends during start(), so the handle comes back already finished and the scheduler
    // keeps no entry for it.
    auto handle = sched.start(owner, quick(&destroyed));
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(handle.running());
    EXPECT_EQ(sched.routines().count(), 0u);
    // Starting an empty Routine is allowed and yields a handle that is not running.
    EXPECT_FALSE(sched.start(owner, Routine{}).running());
}

TEST_F(RoutineTest, AnUnstartedRoutineIsDestroyedWithItsObject) {
    { auto r = holdsTracker(&destroyed, &steps); }
    // Parameters are copied into the frame; the Tracker local was never constructed, so nothing to count,
    // but the frame must not leak (checked by the sanitizer builds) and no step ran.
    EXPECT_EQ(destroyed, 0);
    // Calling a coroutine function only builds its frame; without start() the body does not begin.
    EXPECT_EQ(steps, 0);
}

}  // namespace
}  // namespace gr
