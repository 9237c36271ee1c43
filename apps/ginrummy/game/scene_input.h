// The window's keys for the scene shown: typed text, Backspace and Enter from the input router go to the
// switcher's scene, and the platform's text input is on exactly while the menu has a field taking text
// (checked every frame, since a tap or a page change moves the focus).
#pragma once

#include "apps/ginrummy/game/scene_switcher.h"
#include "platform/event.h"
#include "platform/lifetime.h"
#include "platform/scheduler.h"
#include "platform/sdl/input_router.h"

namespace gr {

// router, scenes and scheduler must outlive it.
class SceneInput {
public:
    SceneInput(InputRouter& router, SceneSwitcher& scenes, Scheduler& scheduler)
        : router_(router),
          text_(router.onText.subscribe([&scenes](const std::string& typed) { scenes.typeText(typed); })),
          backspace_(router.onTextBackspace.subscribe([&scenes] { scenes.backspace(); })),
          submit_(router.onTextSubmit.subscribe([&scenes] { scenes.submit(); })),
          focus_(scheduler.onUpdate(lifetime_, kOrder,
                                    [this, &scenes](double) { router_.setTextInput(scenes.wantsText()); })) {}
    SceneInput(const SceneInput&) = delete;
    SceneInput& operator=(const SceneInput&) = delete;
    ~SceneInput() { router_.setTextInput(false); }

private:
    // After the interface's own updates, so a page shown this frame counts.
    static constexpr int kOrder = 1000;

    Lifetime lifetime_;
    InputRouter& router_;
    Subscription text_, backspace_, submit_, focus_;
};

}  // namespace gr
