/*
 * Runs tweens on a virtual clock and checks the values handed to their setters, the frames they
 * arrive in and how often completion is reported. The fixture joins a scheduler, a clock that
 * drives it and an owner; a test starts tweens on the scheduler, moves the clock by frames or
 * seconds, then compares what the callbacks wrote into local variables. Because time moves only
 * through the clock, frame counts and end values can be compared exactly. Further cases cover
 * kills, dead owners, tweens started or killed from callbacks, and a routine that awaits tweens.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/scheduler.h"

namespace gr {
namespace {

class TweenTest : public testing::Test {
public:
    // The clock is built on the scheduler, so the scheduler must stay declared first; members are
    // constructed in this order and destroyed in reverse.
    Scheduler sched;
    VirtualClock clock{sched};
    Lifetime owner;
};

TEST_F(TweenTest, EndValuesAreReachedExactlyForEveryValueType) {
    // Durations and curves chosen so that plain interpolation at the last frame would not land on `to`.
    float f = 0;
    double d = 0;
    int coins = 0;
    Vec2 v2;
    Vec3 v3;
    Color c;
    int completed = 0;
    auto done = [&] { ++completed; };
    sched.tween<float>(
        owner, 0.1f, 0.7f, 0.37, Ease::InOutCirc, [&](float x) { f = x; }, done);
    sched.tween<double>(
        owner, -3.3, 1e9 / 7, 0.41, Ease::OutBack, [&](double x) { d = x; }, done);
    sched.tween<int>(
        owner, 250, 1337, 1.1, Ease::OutCubic, [&](int x) { coins = x; }, done);
    sched.tween<Vec2>(
        owner, {1.1f, 2.2f}, {640.3f, -16.5f}, 0.29, Ease::InCubic, [&](Vec2 p) { v2 = p; }, done);
    sched.tween<Vec3>(
        owner, {}, {0.3f, 180.1f, -90.7f}, 0.5, Ease::InOutBack, [&](Vec3 r) { v3 = r; }, done);
    sched.tween<Color>(
        owner, Color::white(), Color::rgb(0x336699), 0.33, Ease::Linear, [&](Color k) { c = k; }, done);
    clock.advance(2.0);
    // Compared exactly, not with a tolerance. At 60 frames per second 0.37 s is 22.2 frames, so
    // the end of this tween falls between two frames.
    EXPECT_EQ(f, 0.7f);
    EXPECT_EQ(d, 1e9 / 7);
    EXPECT_EQ(coins, 1337);
    EXPECT_EQ(v2, (Vec2{640.3f, -16.5f}));
    EXPECT_EQ(v3, (Vec3{0.3f, 180.1f, -90.7f}));
    EXPECT_EQ(c, Color::rgb(0x336699));
    EXPECT_EQ(completed, 6);
    EXPECT_EQ(sched.tweens().count(), 0u);
}

TEST_F(TweenTest, SetterFollowsTheCurveOnTheFrameClockAndCompletesOnce) {
    std::vector<double> values;
    int completed = 0;
    // 0.5 s at 60 frames per second: 30 frames, the last one gives exactly `to`.
    sched.tween<double>(
        owner, 10.0, 20.0, 0.5, Ease::InCubic, [&](double x) { values.push_back(x); },
        [&] {
            ++completed;
            EXPECT_EQ(values.back(), 20.0);  // the end value is set before onComplete
        });
    clock.step();
    EXPECT_EQ(values.size(), 1u);  // a tween starts moving with the frame after its creation
    clock.step(14);
    ASSERT_EQ(values.size(), 15u);
    // Fifteen of 30 frames have run, so progress is 0.5 and the cubic gives 0.5 * 0.5 * 0.5 =
    // 0.125, a value of 11.25.
    EXPECT_NEAR(values.back(), 10.0 + 10.0 * 0.125, 1e-9);  // half way along an in-cubic curve
    clock.advance(1.0);
    // The clock ran 60 more frames, but only 15 were left in the tween; the setter must stay quiet
    // after the end.
    EXPECT_EQ(values.size(), 30u);
    EXPECT_EQ(completed, 1);
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
}

TEST_F(TweenTest, CoinCountUpGivesWholeNondecreasingCounts) {
    std::vector<int> counts;
    sched.tween<int>(owner, 0, 7, 1.0, Ease::Linear, [&](int x) { counts.push_back(x); });
    clock.advance(1.0);
    ASSERT_EQ(counts.size(), 60u);
    EXPECT_EQ(counts.back(), 7);
    EXPECT_EQ(counts[39], 5);  // 4.67 at two thirds rounds to the nearest count, not down
    // Repeats are expected, since 60 frames share the eight counts from 0 to 7, so only a step
    // backwards is an error.
    for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_GE(counts[i], counts[i - 1]);
}

TEST_F(TweenTest, BackCurvesOvershootOnTheWayButEndOnTarget) {
    // The overshoot is gone by the last frame, so the highest value is tracked apart from the
    // final one.
    float peak = 0, last = 0;
    sched.tween<float>(owner, 0.f, 1.f, 0.5, Ease::OutBack, [&](float x) {
        peak = std::max(peak, x);
        last = x;
    });
    clock.advance(1.0);
    EXPECT_GT(peak, 1.05f);
    EXPECT_EQ(last, 1.f);
}

TEST_F(TweenTest, StartDelayHoldsTheSetterBack) {
    std::vector<std::uint64_t> frames;
    TweenOptions options;
    options.delay = 0.5;
    sched.tween<float>(
        owner, 0.f, 1.f, 0.25, Ease::Linear, [&](float) { frames.push_back(sched.frameCount()); }, {},
        options);
    // 0.49 s is 29.4 frames, short of frame 30 where the delay ends.
    clock.advance(0.49);
    EXPECT_TRUE(frames.empty());
    clock.advance(1.0);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), 30u);
    EXPECT_EQ(frames.back(), 45u);  // 0.5 + 0.25 s
}

TEST_F(TweenTest, ZeroDurationSetsTheEndOnTheNextFrame) {
    float x = 0;
    int completed = 0;
    sched.tween<float>(
        owner, 0.f, 5.f, 0.0, Ease::Linear, [&](float v) { x = v; }, [&] { ++completed; });
    // Even without a duration the setter does not run inside tween(); the value changes with the
    // next frame.
    EXPECT_EQ(x, 0.f);
    clock.step();
    EXPECT_EQ(x, 5.f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, KillModesDecideWhetherTheEndIsSet) {
    struct Case {
        bool completeOnKill;
        TweenKill mode;
        bool ends;
    };
    // Complete and Discard override completeOnKill, while AsOptioned leaves the decision to it.
    const Case cases[] = {
        {false, TweenKill::AsOptioned, false},
        {true, TweenKill::AsOptioned, true},
        {false, TweenKill::Complete, true},
        {true, TweenKill::Discard, false},
    };
    for (const auto& c : cases) {
        Scheduler s;
        VirtualClock vc(s);
        Lifetime o, other;
        float x = 0, y = 0;
        int completed = 0;
        TweenOptions options;
        options.completeOnKill = c.completeOnKill;
        s.tween<float>(
            o, 0.f, 10.f, 1.0, Ease::Linear, [&](float v) { x = v; }, [&] { ++completed; }, options);
        s.tween<float>(other, 0.f, 10.f, 1.0, Ease::Linear, [&](float v) { y = v; });
        vc.advance(0.5);
        EXPECT_EQ(s.killTweens(o, c.mode), 1u);
        // The first kill already took the owner's only tween, so a repeated kill counts none.
        EXPECT_EQ(s.killTweens(o, c.mode), 0u);
        // Read after the kill, so in the discarding cases any movement during the next 2 s shows
        // up as a difference.
        const float atKill = x;
        vc.advance(2.0);
        SCOPED_TRACE(testing::Message()
                     << "completeOnKill " << c.completeOnKill << " mode " << static_cast<int>(c.mode));
        EXPECT_EQ(x, c.ends ? 10.f : atKill);
        EXPECT_EQ(completed, c.ends ? 1 : 0);
        EXPECT_EQ(y, 10.f);  // the other owner's tween was untouched
    }
}

TEST_F(TweenTest, TweensOfADeadOwnerStopSilently) {
    // Held in an optional so the owner's life can end in the middle of the test.
    std::optional<Lifetime> host(std::in_place);
    int calls = 0, completed = 0;
    TweenOptions options;
    // Set to show that the owner's death is not treated as a kill: the end value and onComplete
    // are still left out.
    options.completeOnKill = true;
    auto handle = sched.tween<float>(
        *host, 0.f, 1.f, 1.0, Ease::Linear, [&](float) { ++calls; }, [&] { ++completed; }, options);
    clock.advance(0.1);
    const int before = calls;
    EXPECT_TRUE(handle.active());
    host.reset();
    EXPECT_FALSE(handle.active());
    clock.advance(2.0);
    EXPECT_EQ(calls, before);
    EXPECT_EQ(completed, 0);
    handle.kill(TweenKill::Complete);  // nothing left to complete for a dead owner
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, ATweenCanKillItselfFromItsSetter) {
    std::vector<float> values;
    int completed = 0;
    // Declared before the tween because the setter captures it by reference. It is assigned by the
    // time the setter first runs, which is on a later frame.
    TweenHandle self;
    self = sched.tween<float>(
        owner, 0.f, 1.f, 1.0, Ease::Linear,
        [&](float v) {
            values.push_back(v);
            // The test is for exactly 3, so the end value set by the kill, which makes the size 4,
            // does not kill again.
            if (values.size() == 3) self.kill(TweenKill::Complete);
        },
        [&] { ++completed; });
    clock.advance(2.0);
    ASSERT_EQ(values.size(), 4u);  // three steps, then the end value from the kill
    EXPECT_EQ(values.back(), 1.f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(self.active());
}

TEST_F(TweenTest, OnCompleteMayChainTheNextTween) {
    std::vector<float> ends;
    sched.tween<float>(
        owner, 0.f, 1.f, 0.1, Ease::Linear, [](float) {},
        [&] {
            ends.push_back(1.f);
            // Started from inside the first tween's completion; both take 0.1 s, so the pair fits
            // well within the second that the clock runs.
            sched.tween<float>(
                owner, 1.f, 2.f, 0.1, Ease::Linear, [](float) {}, [&] { ends.push_back(2.f); });
        });
    clock.advance(1.0);
    EXPECT_EQ(ends, (std::vector<float>{1.f, 2.f}));
}

// The value type is deduced from `from` and `to`; a plain lambda works as the setter.
Routine slideThenFade(TweenTest* t, Vec2* pos, float* alpha, std::vector<std::uint64_t>* steps) {
    // The parameters are pointers, which the coroutine copies into its frame; what they point to
    // must outlive the routine.
    co_await waitForTween(t->sched.tween(t->owner, Vec2{0, 0}, Vec2{60, 16.5f}, 0.25, Ease::OutCubic,
                                         [pos](Vec2 p) { *pos = p; }));
    steps->push_back(t->sched.frameCount());
    // Created in frame 16, the fade first moves in frame 17 and takes 30 frames, ending in frame
    // 46. The routine resumes one frame later and records 47.
    auto fade = t->sched.tween(t->owner, 1.f, 0.f, 0.5, Ease::Linear, [alpha](float a) { *alpha = a; });
    co_await waitForTween(fade);
    steps->push_back(t->sched.frameCount());
}

TEST_F(TweenTest, ARoutineCanWaitForItsTweensInSequence) {
    Vec2 pos;
    float alpha = 1;
    std::vector<std::uint64_t> steps;
    sched.start(owner, slideThenFade(this, &pos, &alpha, &steps));
    clock.advance(2.0);
    // The slide ends in the tween pass of frame 15; the routine sees it in frame 16, and so on.
    EXPECT_EQ(steps, (std::vector<std::uint64_t>{16, 47}));
    EXPECT_EQ(pos, (Vec2{60, 16.5f}));
    EXPECT_EQ(alpha, 0.f);
}

TEST_F(TweenTest, HandlesAreSafeAfterTheSchedulerIsGone) {
    // Outlives the scheduler in the inner block, so active() and kill() are called with no
    // scheduler behind the handle.
    TweenHandle handle;
    {
        Scheduler s;
        handle = s.tween<float>(owner, 0.f, 1.f, 1.0, Ease::Linear, [](float) {});
        EXPECT_TRUE(handle.active());
        EXPECT_TRUE(s.tweens().isTweening(owner));
    }
    EXPECT_FALSE(handle.active());
    handle.kill();
}

}  // namespace
}  // namespace gr
