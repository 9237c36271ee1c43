// The push notification service as the session sees it: the device registers and learns its push id, posts
// a notification (visible contents per language plus additional data) to push ids, and hears of the
// notifications sent to it. A device that is connected gets a notification at once; one that is not gets it
// the next time it connects (the server keeps a bounded queue, for a bounded time).
//
// Threading: operations are called on the client's own thread; every callback and event runs on that
// thread, from the client's Scheduler. Notifications that arrive on a network thread are posted there first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "protocol/messages.h"

namespace gr {

// A notification as delivered: the visible text per language ("en") and the additional data.
struct PushNotice {
    protocol::TextMap contents;
    protocol::TextMap data;
};

// A request to post: contents, additional data and the push ids to reach.
struct PushRequest {
    protocol::TextMap contents;
    protocol::TextMap data;
    std::vector<std::string> includePlayerIds;
};

struct PushInitSettings {
    std::string appId;      // the push application; one application per server
    std::string deviceKey;  // this device's own secret (kept in its preferences); the same key keeps its push id
    std::string sessionTicket{};  // the backend's sign-in ticket; a server with a backend requires a valid one
};

class PushService {
public:
    PushService() = default;
    PushService(const PushService&) = delete;
    PushService& operator=(const PushService&) = delete;
    virtual ~PushService() = default;

    // Whether notifications wait for the user's privacy consent (stored; a desktop build has no consent
    // prompt of its own, so the game sets it false).
    virtual void setRequiresPrivacyConsent(bool required) = 0;
    // Connects and registers the device; the push id becomes known (onSubscriptionChanged) and notifications
    // queued for it are delivered.
    virtual void initialize(const PushInitSettings& settings) = 0;
    // Forgets notifications already delivered to this device (the queue on the server is not touched).
    virtual void clearAllNotifications() = 0;
    // While disabled, received notifications are dropped without events.
    virtual void setPushEnabled(bool enabled) = 0;
    // The language used to pick the visible text; onDone runs once it is set.
    virtual void setLanguage(const std::string& language, std::function<void()> onDone) = 0;
    virtual bool permissionGranted() const = 0;
    // Asks the user for permission (a desktop build grants it) and reports the answer.
    virtual void requestPermission(std::function<void(bool authorized)> onAnswer) = 0;
    // The device's push id, empty until registered.
    virtual std::string pushSubscriptionId() const = 0;
    // Posts a notification; onResult(accepted) when the server has answered. Not connected: false at once.
    virtual void postNotification(const PushRequest& request, std::function<void(bool accepted)> onResult) = 0;

    // ---- Events (raised on the client's Scheduler thread)
    Event<const std::string&> onSubscriptionChanged;       // the push id, once registered
    Event<const PushNotice&> onNotificationWillShow;       // received while the game is in front
    // Opened by the user. A desktop build has no system tray: notifications that were queued while the
    // device was away arrive on the next connect and are reported here, as if opened from the tray.
    Event<const PushNotice&> onNotificationOpened;
};

}  // namespace gr
