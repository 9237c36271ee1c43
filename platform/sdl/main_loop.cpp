#include "platform/sdl/main_loop.h"

#include <algorithm>

#include "platform/sdl/heap_policy.h"

namespace gr {

MainLoopStats runMainLoop(GameWindow& window, Scheduler& scheduler, RealClock& clock,
                          MainLoopOptions options) {
    MainLoopStats stats;
    double lastActivity = clock.sinceStart();
    std::uint64_t events = window.eventsHandled(), wholeDraws = window.wholeDraws();
    bool wasResting = false;
    while (!options.maxFrames || stats.frames < *options.maxFrames) {
        const double frameStart = clock.sinceStart();
        if (!window.pollEvents()) break;
        scheduler.update(clock.tick());
        ++stats.frames;
        const bool drew = window.renderIfChanged();
        if (window.eventsHandled() != events || window.wholeDraws() != wholeDraws) {
            events = window.eventsHandled();
            wholeDraws = window.wholeDraws();
            lastActivity = clock.sinceStart();
        }
        const bool resting = clock.sinceStart() - lastActivity > options.restAfter;
        // What the busy part (a page opening, a match) freed goes back once the window settles.
        if (resting && !wasResting) returnFreeHeap();
        wasResting = resting;
        const double frameTime =
            resting ? std::max(options.frameTime, options.restFrameTime) : options.frameTime;
        if (drew) {
            ++stats.drawn;
            if (!stats.firstFrameSeconds) {
                stats.firstFrameSeconds = clock.sinceStart();
                if (options.afterFirstFrame) options.afterFirstFrame();
            }
        }
        // A present with vsync has already waited for the display; otherwise keep to the frame rate,
        // waking early for input.
        if (!drew || !window.vsync()) window.waitForEvent(frameTime - (clock.sinceStart() - frameStart));
    }
    return stats;
}

}  // namespace gr
