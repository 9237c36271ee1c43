// The first page of the program: waits loadDelay seconds so the window can draw once, then loads the menu
// scene "IntroScene" through the scene loader.
#pragma once

#include "platform/lifetime.h"

namespace gr {
class Scheduler;
}

namespace gr::LumoUiFramework {

class SceneLoader;

class UIBootScene {
public:
    // Both borrowed; the load is dropped when the boot page goes first.
    UIBootScene(Scheduler& scheduler, SceneLoader& loader) : scheduler_(scheduler), loader_(loader) {}

    double loadDelay = 1.0;

    // Schedules the load; a second call does nothing.
    void Start();
    bool started() const { return started_; }

private:
    Scheduler& scheduler_;
    SceneLoader& loader_;
    bool started_ = false;
    Lifetime lifetime_;
};

}  // namespace gr::LumoUiFramework
