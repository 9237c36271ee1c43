/*
 * Schedules one non-additive load of the intro scene; started_ is set before scheduling, so
 * repeated calls add no second load.
 */
#include "ui/menu/ui_boot_scene.h"

#include "app/game.h"
#include "platform/scheduler.h"
#include "ui/menu/menu_services.h"

namespace gr::LumoUiFramework {

void UIBootScene::Start() {
    if (started_) return;
    started_ = true;
    scheduler_.invoke(lifetime_, "LoadIntroScene", loadDelay,
                      [this] { loader_.LoadScene(Game::INTROSCENENAME, false); });
}

}  // namespace gr::LumoUiFramework
