/*
 * Checks the scheduler's timing, ordering and lifetime rules without waiting for real time. Most
 * tests register work on a Scheduler, move a VirtualClock by seconds or frames, and compare what
 * ran, or on which frame, with values worked out by hand. Work is tied to a Lifetime owner, so
 * many tests end that owner, a subscription or the scheduler itself at an awkward moment. Only the
 * RealClock test reads real time, and only one test uses a second thread.
 */
#include "platform/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace gr {
namespace {

// The clock refers to sched, so sched has to be declared first. owner comes last and is therefore
// destroyed first, while the scheduler still exists.
class SchedulerTest : public testing::Test {
protected:
    Scheduler sched;
    VirtualClock clock{sched};
    Lifetime owner;
};

// --- virtual clock ---

TEST_F(SchedulerTest, VirtualClockStepsWholeFramesAndCarriesTheRest) {
    EXPECT_EQ(clock.advance(1.0), 60);
    EXPECT_EQ(sched.frameCount(), 60u);
    EXPECT_NEAR(sched.now(), 1.0, 1e-9);
    EXPECT_EQ(clock.advance(0.01), 0);  // less than a frame: carried
    EXPECT_EQ(clock.advance(0.01), 1);  // 0.02 s: one frame, 0.0033 s carried
    // The carried 0.00333 s plus 0.01327 s makes 0.0166 s, just short of a frame of 0.01667 s. The
    // next 0.0002 s crosses it.
    EXPECT_EQ(clock.advance(1.0 / 60.0 - 0.0034), 0);
    EXPECT_EQ(clock.advance(0.0002), 1);
    // Negative and NaN steps add no frames, so the total stays at 60 + 1 + 1 = 62.
    EXPECT_EQ(clock.advance(-1.0), 0);
    EXPECT_EQ(clock.advance(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(clock.frames(), 62u);
    EXPECT_DOUBLE_EQ(sched.deltaTime(), 1.0 / 60.0);
}

TEST_F(SchedulerTest, LongRunsStayOnTheFrameGrid) {
    clock.step(30);
    // EXPECT_EQ is meant here: a sum that lands slightly below 0.5 would push a half-second wait
    // to the next frame.
    EXPECT_EQ(sched.now(), 0.5);  // exactly: half-second waits and tweens end on frame 30, not 31
    clock.step(30);
    EXPECT_EQ(sched.now(), 1.0);
    // One hour is 3600 * 60 = 216000 frames, of which 60 have already run.
    clock.step(216000 - 60);
    EXPECT_EQ(clock.frames(), 216000u);
    EXPECT_NEAR(sched.now(), 3600.0, 1e-9);
    EXPECT_DOUBLE_EQ(clock.sinceStart(), 216000.0 / 60.0);
}

// The same script on two clients, advanced in different chunks, sees the same calls on the same frames.
TEST(VirtualClock, IsDeterministicWhateverTheChunking) {
    // Each run builds its own scheduler, clock and owner, so nothing carries over between
    // chunkings.
    auto run = [](double chunk, int chunks) {
        Scheduler s;
        VirtualClock c(s);
        Lifetime o;
        std::vector<std::uint64_t> frames;
        s.invokeRepeating(o, "tick", 0.3, 0.7, [&] { frames.push_back(s.frameCount()); });
        // The added million marks the single call, so the list also records its place among the
        // ticks: frame 75 becomes 1000075.
        s.invoke(o, "once", 1.25, [&] { frames.push_back(1000000 + s.frameCount()); });
        for (int i = 0; i < chunks; ++i) c.advance(chunk);
        return frames;
    };
    const auto whole = run(5.0, 1);
    // All three runs cover five seconds. The last tick is due at 4.5 s and the next at 5.2 s, so
    // rounding in the sum of 500 small steps cannot add or lose a call at the end.
    EXPECT_EQ(whole, run(0.01, 500));
    EXPECT_EQ(whole, run(0.5, 10));
    ASSERT_GE(whole.size(), 3u);
    // 0.3 * 60 = 18, and the second tick comes 0.7 s later, at 1.0 * 60 = 60.
    EXPECT_EQ(whole[0], 18u);  // 0.3 s
    EXPECT_EQ(whole[1], 60u);  // 1.0 s
}

TEST_F(SchedulerTest, VirtualWallClockMovesWithFramesAndCanBeSet) {
    const WallTime start = sched.wallNow();
    clock.advance(2.0);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(sched.wallNow() - start).count(), 2000);
    const WallTime nextDay = start + std::chrono::hours(24);
    // Setting the wall time moves the calendar only; later frames count on from the new value.
    clock.setWallTime(nextDay);
    EXPECT_EQ(sched.wallNow(), nextDay);
    clock.advance(0.5);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(sched.wallNow() - nextDay).count(), 500);
    EXPECT_EQ(clock.wallNow(), sched.wallNow());
}

// Real ticks depend on the machine, so only the limits are checked. The first tick has no earlier
// one to measure from and gives zero.
TEST(RealClock, FirstTickIsZeroAndLaterTicksStayWithinTheClamp) {
    RealClock c(0.05);
    EXPECT_EQ(c.tick(), 0.0);
    for (int i = 0; i < 3; ++i) {
        const double dt = c.tick();
        EXPECT_GE(dt, 0.0);
        EXPECT_LE(dt, 0.05);
        EXPECT_EQ(c.frameTime(), dt);
    }
    EXPECT_GE(c.sinceStart(), 0.0);
}

// --- order within a frame ---

Routine logEachFrame(std::vector<std::string>& log) {
    for (;;) {
        co_await nextFrame();
        log.push_back("routine");
    }
}

// The work is registered in an order unlike the expected one, so the result can only come from the
// phases of the frame. The two update handles are kept in variables because dropping one ends its
// subscription.
TEST_F(SchedulerTest, AFrameRunsPostedThenUpdatesThenCallsThenRoutinesThenTweens) {
    std::vector<std::string> log;
    sched.start(owner, logEachFrame(log));
    sched.tween<float>(owner, 0.f, 1.f, 10.0, Ease::Linear, [&](float) { log.push_back("tween"); });
    sched.invoke(owner, "call", 0.0, [&] { log.push_back("call"); });
    auto late = sched.onUpdate(owner, UpdateOrder::Late, [&](double) { log.push_back("late update"); });
    auto early = sched.onUpdate(owner, UpdateOrder::Input, [&](double) { log.push_back("early update"); });
    sched.post([&] { log.push_back("posted"); });
    clock.step();
    EXPECT_EQ(
        log, (std::vector<std::string>{"posted", "early update", "late update", "call", "routine", "tween"}));
}

// --- frame updates ---

TEST_F(SchedulerTest, UpdatesRunByOrderThenRegistrationUntilHandleOrOwnerGoes) {
    std::vector<int> ran;
    // An optional lets the test end this owner's life at a chosen point.
    std::optional<Lifetime> shortLived(std::in_place);
    auto a = sched.onUpdate(owner, 5, [&](double) { ran.push_back(1); });
    auto b = sched.onUpdate(owner, -5, [&](double) { ran.push_back(2); });
    auto c = sched.onUpdate(*shortLived, 5, [&](double) { ran.push_back(3); });
    auto d = sched.onUpdate(owner, 5, [&](double dt) {
        EXPECT_DOUBLE_EQ(dt, 1.0 / 60.0);
        ran.push_back(4);
    });
    clock.step();
    // Order -5 runs first; the three at order 5 follow in the order they were registered.
    EXPECT_EQ(ran, (std::vector<int>{2, 1, 3, 4}));

    ran.clear();
    // Two ways to stop an update: its owner dies, or its handle is reset.
    shortLived.reset();
    b.reset();
    clock.step();
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
    { auto dropped = std::move(a); }
    // The block above moved handle a into a local that has ended, which unsubscribes just like
    // reset().
    ran.clear();
    clock.step();
    EXPECT_EQ(ran, (std::vector<int>{4}));
}

TEST_F(SchedulerTest, UpdatesAddedOrRemovedDuringThePassTakeEffectCorrectly) {
    std::vector<int> ran;
    // Declared ahead of the callbacks that capture them by reference.
    Subscription added, victim;
    auto first = sched.onUpdate(owner, 0, [&](double) {
        ran.push_back(1);
        // The guard registers the new update once only. Although its order, 10, is still ahead in
        // this pass, it first runs in the next frame.
        if (!added.active()) added = sched.onUpdate(owner, 10, [&](double) { ran.push_back(3); });
        victim.reset();  // removed before its turn: not called
    });
    victim = sched.onUpdate(owner, 1, [&](double) { ran.push_back(2); });
    clock.step();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    ran.clear();
    clock.step();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(SchedulerTest, UpdateHandleMayOutliveTheScheduler) {
    Subscription handle;
    {
        Scheduler s;
        // The owner outlives this scheduler, so the handle is still held when the scheduler is
        // destroyed.
        handle = s.onUpdate(owner, 0, [](double) {});
    }
    handle.reset();  // must not touch the destroyed scheduler
    EXPECT_FALSE(handle.active());
}

// --- delayed calls ---

TEST_F(SchedulerTest, DelayedCallRunsOnTheFirstFrameAtOrAfterItsDelay) {
    std::uint64_t at = 0;
    sched.invoke(owner, "half", 0.5, [&] { at = sched.frameCount(); });
    EXPECT_TRUE(sched.isInvoking(owner, "half"));
    // 0.49 s is 29 whole frames and the call is due on frame 30, so nothing has run yet.
    clock.advance(0.49);
    EXPECT_EQ(at, 0u);
    clock.advance(0.1);
    // The clock has moved on to frame 35 by now; the recorded number shows that the call ran on
    // time at 30.
    EXPECT_EQ(at, 30u);
    EXPECT_FALSE(sched.isInvoking(owner, "half"));
    EXPECT_EQ(sched.pendingCalls(), 0u);
}

TEST_F(SchedulerTest, CancelInvokeHitsOnlyThatNameOfThatOwner) {
    Lifetime other;
    std::vector<std::string> ran;
    sched.invoke(owner, "Hide", 1.0, [&] { ran.push_back("owner Hide"); });
    sched.invoke(owner, "Hide", 2.0, [&] { ran.push_back("owner Hide 2"); });
    sched.invoke(owner, "Show", 1.0, [&] { ran.push_back("owner Show"); });
    sched.invoke(other, "Hide", 1.0, [&] { ran.push_back("other Hide"); });
    sched.invokeDelayed(owner, 1.0, [&] { ran.push_back("owner anonymous"); });

    // One name may stand for several pending calls, and cancelling it drops them all and returns
    // how many there were.
    EXPECT_EQ(sched.cancelInvoke(owner, "Hide"), 2u);
    EXPECT_EQ(sched.cancelInvoke(owner, "Hide"), 0u);
    EXPECT_EQ(sched.cancelInvoke(owner, "Missing"), 0u);
    EXPECT_FALSE(sched.isInvoking(owner, "Hide"));
    EXPECT_TRUE(sched.isInvoking(other, "Hide"));
    EXPECT_TRUE(sched.isInvoking(owner, "Show"));
    clock.advance(3.0);
    // All three were due at 1.0 s, so they ran in the order in which they were scheduled.
    EXPECT_EQ(ran, (std::vector<std::string>{"owner Show", "other Hide", "owner anonymous"}));
}

TEST_F(SchedulerTest, CancelAllAndCancelByIdIncludeAnonymousCalls) {
    int ran = 0;
    Lifetime other;
    // Each callback adds a different power of ten, so the final sum tells exactly which ones ran.
    sched.invokeDelayed(owner, 0.1, [&] { ran += 1; });
    sched.invoke(owner, "named", 0.1, [&] { ran += 10; });
    const CallId keep = sched.invokeDelayed(other, 0.1, [&] { ran += 100; });
    const CallId drop = sched.invokeDelayed(other, 0.1, [&] { ran += 1000; });
    EXPECT_TRUE(sched.isInvoking(owner));
    EXPECT_EQ(sched.cancelAll(owner), 2u);
    EXPECT_FALSE(sched.isInvoking(owner));
    EXPECT_TRUE(sched.cancel(drop));
    // An id works once: cancelling it again, or cancelling a default CallId, returns false.
    EXPECT_FALSE(sched.cancel(drop));
    EXPECT_FALSE(sched.cancel(CallId{}));
    EXPECT_NE(keep, drop);
    clock.advance(1.0);
    EXPECT_EQ(ran, 100);
}

TEST_F(SchedulerTest, CallOfADestroyedOwnerIsSkipped) {
    int ran = 0;
    {
        Lifetime gone;
        sched.invoke(gone, "later", 0.2, [&] { ++ran; });
        sched.invokeRepeating(gone, "tick", 0.1, 0.1, [&] { ++ran; });
        EXPECT_EQ(sched.pendingCalls(), 2u);
    }
    // The dead owner's calls stop counting at once, without waiting for a frame.
    EXPECT_EQ(sched.pendingCalls(), 0u);
    // A new owner may reuse the dead one's address; it must not see the dead one's calls.
    Lifetime fresh;
    EXPECT_FALSE(sched.isInvoking(fresh, "later"));
    clock.advance(1.0);
    EXPECT_EQ(ran, 0);
}

TEST_F(SchedulerTest, CallsDueInOneFrameRunByDueTimeThenSchedulingOrder) {
    std::vector<int> order;
    sched.invoke(owner, "c", 0.010, [&] { order.push_back(3); });
    sched.invoke(owner, "a", 0.005, [&] { order.push_back(1); });
    sched.invoke(owner, "d", 0.010, [&] { order.push_back(4); });
    sched.invokeDelayed(owner, 0.005, [&] { order.push_back(2); });
    sched.invoke(owner, "e", 0.5, [&] { order.push_back(5); });
    clock.step();  // 1/60 s: the first four are due in this frame
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SchedulerTest, CallScheduledFromACallWithNoDelayRunsNextFrame) {
    std::vector<std::uint64_t> frames;
    std::function<void()> again = [&] {
        frames.push_back(sched.frameCount());
        // The callback schedules itself again through a reference, so again must outlive the
        // pending calls. The size check ends the chain after three.
        if (frames.size() < 3) sched.invoke(owner, "again", 0.0, again);
    };
    sched.invoke(owner, "again", 0.0, again);
    clock.step();
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{1}));
    clock.step(5);
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 2, 3}));
}

// Both calls are due within the first frame (1 ms and 2 ms), so a cancelled call must be skipped
// even when its turn has almost come.
TEST_F(SchedulerTest, CallCanCancelALaterCallOfTheSameFrame) {
    std::vector<int> ran;
    sched.invoke(owner, "first", 0.001, [&] {
        ran.push_back(1);
        sched.cancelInvoke(owner, "second");
    });
    sched.invoke(owner, "second", 0.002, [&] { ran.push_back(2); });
    clock.step();
    EXPECT_EQ(ran, (std::vector<int>{1}));
}

TEST_F(SchedulerTest, RepeatingCallCountsOverTime) {
    struct Case {
        double firstDelay, interval, seconds;
        int expected;
    };
    // The third row counts (2.0 - 0.5) / 0.25 + 1 = 7 calls, both ends included. In the last row
    // the first delay is longer than the time run.
    const Case cases[] = {
        {1.0, 1.0, 10.0, 10},  // the once-a-second countdown
        {0.0, 1.0, 10.0, 11},  // first at once, then each second up to and including 10 s
        {0.5, 0.25, 2.0, 7},   // 0.5, 0.75, ... 2.0
        {2.0, 1.0, 1.9, 0},
    };
    for (const auto& c : cases) {
        Scheduler s;
        VirtualClock vc(s);
        Lifetime o;
        int count = 0;
        s.invokeRepeating(o, "tick", c.firstDelay, c.interval, [&] { ++count; });
        vc.advance(c.seconds);
        EXPECT_EQ(count, c.expected) << c.firstDelay << " / " << c.interval << " over " << c.seconds;
    }
}

TEST_F(SchedulerTest, RepeatingCallCatchesUpAfterALongFrameOncePerFrame) {
    int count = 0;
    sched.invokeRepeating(owner, "tick", 1.0, 1.0, [&] { ++count; });
    // The scheduler is updated directly because the virtual clock would split five seconds into
    // 300 frames and there would be no stall.
    sched.update(5.0);  // a five-second stall
    EXPECT_EQ(count, 1);
    for (int i = 0; i < 10; ++i) sched.update(0.001);
    // Calls were due at 1, 2, 3, 4 and 5 s. The stall ran one and the next four updates ran the
    // rest; the sixth is due at 6 s, and time is only at 5.01 s.
    EXPECT_EQ(count, 5);
}

TEST_F(SchedulerTest, RepeatingCallCanCancelItselfAndIsInvokingSeesIt) {
    int count = 0;
    bool invokingInside = false;
    sched.invokeRepeating(owner, "countdown", 1.0, 1.0, [&] {
        // While its callback runs, a repeating call still counts as pending, which is why
        // cancelling it from inside returns 1.
        invokingInside = sched.isInvoking(owner, "countdown");
        if (++count == 3) {
            EXPECT_EQ(sched.cancelInvoke(owner, "countdown"), 1u);
        }
    });
    clock.advance(10.0);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(invokingInside);
    EXPECT_FALSE(sched.isInvoking(owner, "countdown"));
}

TEST_F(SchedulerTest, RepeatingCallStopsWhenItsOwnerDiesInsideIt) {
    int count = 0;
    std::optional<Lifetime> host(std::in_place);
    sched.invokeRepeating(*host, "tick", 0.1, 0.1, [&] {
        // The owner goes while the scheduler is in the middle of this call. The call must not be
        // queued again: two seconds would otherwise give about twenty runs.
        if (++count == 2) host.reset();
    });
    clock.advance(2.0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sched.pendingCalls(), 0u);
}

TEST_F(SchedulerTest, ACallThatThrowsLeavesTheSchedulerWorking) {
    int count = 0;
    sched.invokeRepeating(owner, "flaky", 0.1, 0.1, [&] {
        // The exception passes through the scheduler and the clock to the caller, so both must be
        // left in a state that can run further frames.
        if (++count == 2) throw std::runtime_error("flaky");
    });
    auto update = sched.onUpdate(owner, 0, [](double) {});
    EXPECT_THROW(clock.advance(0.5), std::runtime_error);
    // The failed repeating call was dropped; cancelling and new calls work as before.
    EXPECT_EQ(sched.cancelInvoke(owner, "flaky"), 0u);
    int later = 0;
    sched.invoke(owner, "later", 0.1, [&] { ++later; });
    clock.advance(0.5);
    EXPECT_EQ(later, 1);
    // The second run threw and no third followed, although another half second has passed.
    EXPECT_EQ(count, 2);
}

// --- posted work ---

TEST_F(SchedulerTest, WorkPostedFromAnotherThreadRunsOnTheNextUpdateOnTheSchedulersThread) {
    std::vector<int> ran;
    std::thread::id ranOn;
    // The worker posts through this handle and also through the scheduler itself; both paths must
    // keep the order of posting.
    const Poster poster = sched.poster();
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            poster.post([&ran, &ranOn, i] {
                ran.push_back(i);
                ranOn = std::this_thread::get_id();
            });
        }
        sched.post([&ran] { ran.push_back(100); });
    });
    // After the join everything has been posted, so from here on only this thread touches ran, and
    // it needs no lock.
    worker.join();
    EXPECT_TRUE(ran.empty());  // nothing runs until the scheduler's own update
    clock.step();
    // 0 to 99 came through the poster and 100 through sched.post.
    ASSERT_EQ(ran.size(), 101u);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(SchedulerTest, WorkPostedWhilePostedWorkRunsWaitsAFrame) {
    int ran = 0;
    sched.post([&] {
        ++ran;
        // Work posted from posted work waits for the next frame, so a callback that keeps posting
        // itself cannot hold up a frame forever.
        sched.post([&] { ran += 10; });
    });
    clock.step();
    EXPECT_EQ(ran, 1);
    clock.step();
    EXPECT_EQ(ran, 11);
}

TEST(Poster, PostingAfterTheSchedulerIsGoneIsRefused) {
    // A default Poster belongs to no scheduler and refuses work, just like one whose scheduler has
    // been destroyed.
    Poster poster;
    EXPECT_FALSE(poster.post([] {}));
    {
        Scheduler s;
        poster = s.poster();
        EXPECT_TRUE(poster.post([] {}));
    }
    std::atomic<bool> ran{false};
    EXPECT_FALSE(poster.post([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(Scheduler, TwoClientsInOneProcessKeepTheirOwnTime) {
    Scheduler a, b;
    // The second clock uses frames of 1/30 s, so one second is 60 frames for a and 30 for b.
    VirtualClock ca(a), cb(b, 1.0 / 30.0);
    // One owner serves both schedulers, and the same call name in each stays separate.
    Lifetime o;
    int ranA = 0, ranB = 0;
    a.invoke(o, "x", 1.0, [&] { ++ranA; });
    b.invoke(o, "x", 1.0, [&] { ++ranB; });
    ca.advance(1.0);
    EXPECT_EQ(ranA, 1);
    EXPECT_EQ(ranB, 0);
    cb.advance(1.0);
    EXPECT_EQ(ranB, 1);
    EXPECT_EQ(a.frameCount(), 60u);
    EXPECT_EQ(b.frameCount(), 30u);
}

}  // namespace
}  // namespace gr
