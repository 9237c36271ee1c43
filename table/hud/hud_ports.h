// What the gameplay HUD reaches beyond the table: the session controller (ping, leaving the room, the
// friend-added notice), the backend (coin balance event, friend requests), achievements, the social share
// and the table chat. Each may be absent (an offline table has no session controller, a build without the
// backend has no friends); the HUD then skips what needs it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/event.h"

namespace gr {

class HudSession {
public:
    virtual ~HudSession() = default;
    // Raised every 5 s with the round-trip time in milliseconds.
    virtual Event<int>& onPhotonPingBroadcastEvent() = 0;
    // Leaving the room service: the pause screen's quit uses the first, the other paths the second.
    virtual void DisconnectFromPhoton() = 0;
    virtual void disconnectFormPhoton() = 0;
    // Tells the room member actorNumber that localName now follows them.
    virtual void notifyFriendAdded(const std::string& localName, int actorNumber) = 0;
};

class HudBackend {
public:
    virtual ~HudBackend() = default;
    // The backend currency's balance changes (old balance, new balance).
    virtual Event<int, int>& OnPlayerCoinsUpdatedEvent() = 0;
    // Adds the player with that backend id as a friend; onDone(true) on success.
    virtual void AddFriend(const std::string& playfabId, std::function<void(bool success)> onDone) = 0;
};

class HudAchievements {
public:
    virtual ~HudAchievements() = default;
    virtual void IncrementAchievement(std::string_view achievementId, int count) = 0;
};

class SocialShare {
public:
    virtual ~SocialShare() = default;
    virtual void Share() = 0;
};

class HudChat {
public:
    virtual ~HudChat() = default;
    // own: the line came from this seat (a name may be shared by two players).
    virtual void OnMessageRecieved(const std::string& sender, const std::string& message, bool own) = 0;
};

}  // namespace gr
