#include "platform/sdl/main_loop.h"

namespace gr {

MainLoopStats runMainLoop(GameWindow& window, Scheduler& scheduler, RealClock& clock,
                          MainLoopOptions options) {
    MainLoopStats stats;
    while (!options.maxFrames || stats.frames < *options.maxFrames) {
        const double frameStart = clock.sinceStart();
        if (!window.pollEvents()) break;
        scheduler.update(clock.tick());
        ++stats.frames;
        const bool drew = window.renderIfChanged();
        if (drew) {
            ++stats.drawn;
            if (!stats.firstFrameSeconds) {
                stats.firstFrameSeconds = clock.sinceStart();
                if (options.afterFirstFrame) options.afterFirstFrame();
            }
        }
        // A present with vsync has already waited for the display; otherwise keep to the frame rate,
        // waking early for input.
        if (!drew || !window.vsync())
            window.waitForEvent(options.frameTime - (clock.sinceStart() - frameStart));
    }
    return stats;
}

}  // namespace gr
