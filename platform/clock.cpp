/*
 * Measures real time, or simulates it, as frame deltas for a Scheduler. RealClock only returns a
 * delta, while VirtualClock calls the scheduler's update itself: advance turns seconds into whole
 * frames and step runs them. The virtual date follows from the frame count. It lives in a shared
 * Wall that the function installed on the scheduler holds only weakly.
 */
#include "platform/clock.h"

#include <cassert>
#include <cmath>

#include "platform/scheduler.h"

namespace gr {

WallClock systemWallClock() {
    return [] { return std::chrono::system_clock::now(); };
}

RealClock::RealClock(double maxDelta) : maxDelta_(maxDelta), start_(Steady::now()), previous_(start_) {}

double RealClock::tick() {
    const auto now = Steady::now();
    double dt = ticked_ ? std::chrono::duration<double>(now - previous_).count() : 0.0;
    ticked_ = true;
    previous_ = now;
    // Written as a negation so that NaN becomes 0 too.
    if (!(dt >= 0.0)) dt = 0.0;
    if (dt > maxDelta_) dt = maxDelta_;
    last_ = dt;
    return dt;
}

double RealClock::sinceStart() const {
    return std::chrono::duration<double>(Steady::now() - start_).count();
}

VirtualClock::VirtualClock(Scheduler& scheduler, double frameTime, WallTime wallStart)
    : scheduler_(scheduler), frameTime_(frameTime), wall_(std::make_shared<Wall>()) {
    assert(frameTime > 0.0 && std::isfinite(frameTime));
    wall_->base = wallStart;
    std::weak_ptr<Wall> weak = wall_;
    // The scheduler may outlive this clock; then its wall clock stays where the clock left it.
    scheduler_.setWallClock([weak, last = wallStart]() mutable {
        if (auto w = weak.lock()) {
            last = w->base + std::chrono::duration_cast<WallTime::duration>(
                                 std::chrono::duration<double>(w->seconds - w->baseSeconds));
        }
        return last;
    });
}

int VirtualClock::advance(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) return 0;
    // At 1/60 s, advance(0.01) gives 0.6 frames, so none run and 0.01 is carried; the next 0.01
    // makes 1.2, which runs one.
    const double pending = carry_ + seconds;
    // The small allowance keeps 1.0 / (1/60) from rounding down to 59 frames.
    auto whole = static_cast<long long>(std::floor(pending / frameTime_ + 1e-9));
    if (whole < 0) whole = 0;
    carry_ = pending - static_cast<double>(whole) * frameTime_;
    // The allowance can round up to a frame not quite due, which leaves a tiny negative remainder.
    if (carry_ < 0.0) carry_ = 0.0;
    step(static_cast<int>(whole));
    return static_cast<int>(whole);
}

void VirtualClock::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        ++frames_;
        // Set before update, so code running in this frame already reads this frame's date.
        wall_->seconds = sinceStart();
        scheduler_.update(frameTime_);
    }
}

void VirtualClock::setWallTime(WallTime t) {
    wall_->base = t;
    wall_->baseSeconds = wall_->seconds;
}

WallTime VirtualClock::wallNow() const {
    return wall_->base + std::chrono::duration_cast<WallTime::duration>(
                             std::chrono::duration<double>(wall_->seconds - wall_->baseSeconds));
}

}  // namespace gr
