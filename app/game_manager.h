// The client's registry of the objects that outlive scene changes: it counts the launch once per start and
// holds the menu and table controllers while they exist, plus the seats handed to the result panel.
#pragma once

#include <vector>

#include "app/player_preference.h"
#include "platform/log.h"

namespace gr {

class Player;
class GameScene;
class GameSceneUIController;
class PhotonManager;
namespace LumoUiFramework {
class IntroScreenUIController;
}

class GameManager {
  public:
    GameManager(PlayerPreference& preferences, Logger& logger) : preferences_(preferences), logger_(logger) {}
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // Called when a scene brings up its manager. The first call registers it: launchCount rises by one and
    // the platform logger is switched on. Every later call (a scene loaded again) changes nothing and
    // returns false, so launchCount grows by exactly one per start.
    bool Awake();
    bool registered() const { return registered_; }

    // Not owned; set and cleared by the controllers themselves.
    LumoUiFramework::IntroScreenUIController* introScreenUIController = nullptr;
    GameSceneUIController* gameSceneUIController = nullptr;
    // Set by the table when it opens the result panel, read by the panel.
    std::vector<Player*> mPlayers;
    GameScene* mGameComp = nullptr;
    // The newest table's session controller (set by it, cleared when it goes while still the newest).
    PhotonManager* photonManager = nullptr;

  private:
    PlayerPreference& preferences_;
    Logger& logger_;
    bool registered_ = false;
};

}  // namespace gr
