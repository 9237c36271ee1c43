// Time sources that drive a client's Scheduler. The window uses RealClock (steady time, one delta per frame);
// tests use VirtualClock, which steps whole fixed frames so a 15 s countdown runs in microseconds and always
// the same way. Wall-clock dates (daily rewards, timestamps) come from an injectable WallClock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace gr {

class Scheduler;

// Where the current frame stands; kept by the Scheduler and read by routines and tweens.
struct FrameInfo {
    double now = 0.0;         // seconds since the scheduler started: the sum of all frame deltas
    double delta = 0.0;       // this frame's delta in seconds
    std::uint64_t frame = 0;  // frames run so far; 0 before the first update
};

using WallTime = std::chrono::system_clock::time_point;
// The date and time of day; injectable so daily timers can be tested.
using WallClock = std::function<WallTime()>;
WallClock systemWallClock();

// Frame deltas from the steady clock for the game window.
class RealClock {
public:
    // A stall longer than maxDelta (a debugger stop, a window drag) counts as maxDelta so that animations and
    // routines do not jump; longer gaps such as the app being paused are handled by the pause events instead.
    explicit RealClock(double maxDelta = 0.25);

    // Seconds since the previous tick (0 on the first), clamped to [0, maxDelta].
    double tick();
    // The delta the last tick returned.
    double frameTime() const { return last_; }
    // Seconds of steady time since construction, unclamped.
    double sinceStart() const;

private:
    using Steady = std::chrono::steady_clock;
    double maxDelta_;
    Steady::time_point start_;
    Steady::time_point previous_;
    bool ticked_ = false;
    double last_ = 0.0;
};

// Deterministic clock for tests: advance(seconds) runs the scheduler for whole frames of a fixed frame time;
// a partial frame carries over to the next advance, so advance(1.0) at the default 1/60 s is exactly 60
// frames and advance(0.01) twice is one frame. It also installs a virtual wall clock on the scheduler that
// starts at `wallStart` and moves with the frames.
class VirtualClock {
public:
    static constexpr double kDefaultFrameTime = 1.0 / 60.0;

    explicit VirtualClock(Scheduler& scheduler, double frameTime = kDefaultFrameTime,
                          WallTime wallStart = WallTime(std::chrono::hours(24 * 20000)));
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // Runs as many whole frames as fit in the carried remainder plus `seconds`; returns the number run.
    // Negative or non-finite seconds run nothing.
    int advance(double seconds);
    // Runs exactly `frames` frames.
    void step(int frames = 1);

    double frameTime() const { return frameTime_; }
    // Frames run through this clock and the virtual time they add up to (frames x frame time, no drift).
    std::uint64_t frames() const { return frames_; }
    double sinceStart() const { return static_cast<double>(frames_) * frameTime_; }

    // Moves the virtual date without running frames (a day change for daily timers).
    void setWallTime(WallTime t);
    WallTime wallNow() const;

private:
    struct Wall {
        WallTime base;
        double baseSeconds = 0.0;  // sinceStart() when base was set
        double seconds = 0.0;      // sinceStart() now
    };
    Scheduler& scheduler_;
    double frameTime_;
    double carry_ = 0.0;
    std::uint64_t frames_ = 0;
    std::shared_ptr<Wall> wall_;
};

}  // namespace gr
