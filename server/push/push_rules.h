// The push service's rules without I/O: a device registers with its own secret key and gets a push id (the
// same key gets the same id back); a notification posted to push ids reaches a connected device at once and
// waits for one that is away, in a queue bounded in size and in age. Time comes in as an argument.
//
// One caller at a time: the server runs all push work on one push strand. A server drives it: for each
// decoded push message, rules.receive(connection, message, now, outbox), then delivers the outbox; when a
// connection closes, rules.close(connection); every minute or so, rules.expire(now).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/messages.h"
#include "server/rooms/outbox.h"

namespace gr::server {

// A notification for push ids this node does not hold, carried to the other nodes (several nodes side by
// side): the node holding a push id delivers it or queues it for the device's next connect.
struct PushRelay {
    std::vector<std::string> pushIds;
    protocol::TextMap contents;
    protocol::TextMap data;
};

struct PushLimits {
    std::size_t maxQueuedPerDevice = 32;   // the oldest waiting notification gives way
    double maxQueuedSeconds = 3 * 24 * 3600;
    std::size_t minDeviceKeyBytes = 16;
    std::size_t maxDeviceKeyBytes = 128;
    std::size_t maxRecipients = 100;
    std::size_t maxNotificationBytes = 4096;  // contents and data together
    std::size_t maxDevices = 1000000;
    double postsPerSecond = 5;               // per connection, burst twice that
};

class PushRules {
public:
    // `newPushId` makes a fresh push id that no one can guess (the server draws it from a secure random
    // source; tests count). Ids it returns twice are drawn again.
    PushRules(std::function<std::string()> newPushId, PushLimits limits = {});

    void receive(ConnectionId from, const protocol::ClientMessage& message, double now, Outbox& out);
    void close(ConnectionId connection);
    // Drops waiting notifications older than the queue's age limit.
    void expire(double now);

    // Several nodes: `relay` carries notifications for push ids unknown here to the other nodes and answers
    // whether they can be reached now (called on the push strand; it must not block).
    void connectNodes(std::function<bool(const PushRelay&)> relay) { relay_ = std::move(relay); }
    // A notification another node relayed: delivered to the devices of those push ids held here.
    void fromOtherNode(const PushRelay& relay, double now, Outbox& out);

    std::size_t waiting(const std::string& pushId) const;
    std::size_t devices() const { return devices_.size(); }

private:
    struct Waiting {
        protocol::PushNotification notification;
        double postedAt = 0;
    };
    struct Device {
        std::string pushId;
        std::set<ConnectionId> connections;
        std::deque<Waiting> queue;
    };
    struct Connection {
        std::string deviceKey;  // empty until registered
        RateLimit posts;
    };

    void registerDevice(ConnectionId from, const protocol::PushRegister& message, double now, Outbox& out);
    void postNotification(ConnectionId from, const protocol::PushPost& message, double now, Outbox& out);
    void dropOld(Device& device, double now) const;
    // Delivers to a device held here or queues for it; false when the push id is not held here.
    bool deliver(const std::string& pushId, const protocol::PushNotification& notification, double now, Outbox& out);
    bool fits(const protocol::TextMap& contents, const protocol::TextMap& data) const;

    std::function<std::string()> newPushId_;
    PushLimits limits_;
    std::unordered_map<std::string, Device> devices_;  // by device key
    std::unordered_map<std::string, std::string> keyOf_;  // push id -> device key
    std::unordered_map<ConnectionId, Connection> connections_;
    std::function<bool(const PushRelay&)> relay_;
};

}  // namespace gr::server
