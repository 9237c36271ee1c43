// The window's main loop: real time drives the client's scheduler once a frame, the tree is drawn only when
// its frame would differ, and the loop waits for the display's vsync (or sleeps out the rest of a 60 Hz
// frame when there was nothing to draw). Each time it comes to rest it hands freed heap pages back. Ends when the window closes or after a given number of frames.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/scheduler.h"
#include "platform/sdl/game_window.h"

namespace gr {

struct MainLoopOptions {
    std::optional<std::uint64_t> maxFrames;  // stop after this many frames (scripted runs)
    double frameTime = 1.0 / 60.0;
    // A window at rest, with no input and no frame drawn whole for `restAfter` seconds (only a small
    // looping animation changing), wakes at this pace: half the work of keeping still, every pose of a
    // clip of up to 30 frames a second still shown. Any input or larger change brings the full pace back.
    double restFrameTime = 1.0 / 30.0;
    double restAfter = 1.0;
    // Runs once, right after the first frame is shown: start-up work that need not delay the window.
    std::function<void()> afterFirstFrame;
};

struct MainLoopStats {
    std::uint64_t frames = 0;                 // scheduler updates run
    std::uint64_t drawn = 0;                  // frames actually drawn and presented
    std::optional<double> firstFrameSeconds;  // clock time when the first frame was presented
};

MainLoopStats runMainLoop(GameWindow& window, Scheduler& scheduler, RealClock& clock,
                          MainLoopOptions options = {});

}  // namespace gr
