/*
 * Does the once-per-start work, with registered_ guarding against a second launch count.
 */
#include "app/game_manager.h"

namespace gr {

bool GameManager::Awake() {
    if (registered_) return false;
    registered_ = true;
    preferences_.setLaunchCount(preferences_.launchCount() + 1);
    logger_.setEnabled(true);
    return true;
}

}  // namespace gr
