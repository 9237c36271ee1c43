// What the lobby reaches outside the menu scene: the backend client's statistics and its set-up event,
// and the session controller's version check. Each is optional at run time (a build or a moment without
// the backend or the session); the lobby then skips what needs it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"

namespace gr {

class LobbyBackend {
public:
    virtual ~LobbyBackend() = default;
    // Raised once the backend has signed in and loaded the record (success or not).
    virtual Event<bool>& onPlayfabSetupCompleteEvent() = 0;
    // Whether the record was already loaded in this run: a lobby shown after the event (the main menu opens
    // in answer to it) reads the statistics at once instead of waiting for an event that has passed.
    virtual bool setupCompleted() const { return false; }
    // The local player's user data value of key; onDone gets nothing when the read failed.
    virtual void GetUserData(const std::string& key,
                             std::function<void(std::optional<std::string> value)> onDone) = 0;
    virtual void UpdateUserData(const std::string& key, const std::string& value) = 0;
    // Up to maxResults entries of the leaderboard around the local player, as 0-based positions.
    virtual void GetLeaderboardAroundPlayer(const std::string& leaderboard, int maxResults,
                                            std::function<void(std::vector<int> positions)> onDone) = 0;
};

class LobbySession {
public:
    virtual ~LobbySession() = default;
    // True when the room service asks for a newer game version (the session shows its own dialog).
    virtual bool CheckIfNewVersionAvailable() = 0;
};

}  // namespace gr
