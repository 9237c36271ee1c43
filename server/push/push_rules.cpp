/*
 * Registers push devices and delivers notifications to them, at once or from a queue. A device is
 * found by its key in devices_, and keyOf_ leads from a push id to that key. A post goes to each
 * connection of a device, waits in the device's queue when it has none, or is offered to the relay
 * when the id is unknown here. Registering drains the queue, so a device with connections has
 * nothing queued. Replies go into the caller's Outbox, and time comes in as now.
 */
#include "server/push/push_rules.h"

#include <utility>

namespace gr::server {

using protocol::ErrorCode;
using protocol::Operation;

PushRules::PushRules(std::function<std::string()> newPushId, PushLimits limits)
    : newPushId_(std::move(newPushId)), limits_(limits) {}

void PushRules::receive(ConnectionId from, const protocol::ClientMessage& message, double now, Outbox& out) {
    if (const auto* reg = std::get_if<protocol::PushRegister>(&message)) {
        registerDevice(from, *reg, now, out);
    } else if (const auto* posting = std::get_if<protocol::PushPost>(&message)) {
        postNotification(from, *posting, now, out);
    } else if (const auto* ping = std::get_if<protocol::Ping>(&message)) {
        post(out, from, protocol::Pong{ping->token});
    } else {
        refuse(out, from, Operation::Other, ErrorCode::InvalidRequest, "not a push message");
    }
}

// Ties the connection to the device with this key, creating the device on first sight. A known key
// gets its old push id back, and several connections may share one device.
void PushRules::registerDevice(ConnectionId from, const protocol::PushRegister& message, double now,
                               Outbox& out) {
    const auto& key = message.deviceKey;
    if (key.size() < limits_.minDeviceKeyBytes || key.size() > limits_.maxDeviceKeyBytes) {
        refuse(out, from, Operation::PushRegister, ErrorCode::InvalidRequest, "device key too short or too long");
        return;
    }
    auto [conn, fresh] = connections_.try_emplace(from, Connection{{}, RateLimit(limits_.postsPerSecond,
                                                                                 limits_.postsPerSecond * 2)});
    // An empty key marks a connection that has not registered. The entry stays even when the
    // device limit refuses it below, so it can try again later.
    if (!conn->second.deviceKey.empty()) {
        refuse(out, from, Operation::PushRegister, ErrorCode::InvalidRequest, "already registered");
        return;
    }
    auto it = devices_.find(key);
    if (it == devices_.end()) {
        if (devices_.size() >= limits_.maxDevices) {
            refuse(out, from, Operation::PushRegister, ErrorCode::LimitReached, "no room for more devices");
            return;
        }
        std::string pushId = newPushId_();
        while (pushId.empty() || keyOf_.contains(pushId)) pushId = newPushId_();
        // The id is copied here before the next line moves it into the device. Both maps must gain
        // their entry together, since deliver and waiting use devices_.at, which throws on a
        // missing key.
        keyOf_.emplace(pushId, key);
        it = devices_.emplace(key, Device{std::move(pushId), {}, {}}).first;
    }
    conn->second.deviceKey = key;
    Device& device = it->second;
    device.connections.insert(from);
    // Posted ahead of the queued notifications, so the client learns its push id first.
    post(out, from, protocol::PushRegistered{device.pushId});
    // Expired entries may still be queued at this point and must not be sent.
    dropOld(device, now);
    for (auto& waiting : device.queue) {
        waiting.notification.queued = true;
        post(out, from, std::move(waiting.notification));
    }
    device.queue.clear();
}

void PushRules::postNotification(ConnectionId from, const protocol::PushPost& message, double now,
                                 Outbox& out) {
    // The answer to the post carries the error: the client learns why from the result it waits for.
    auto fail = [&](std::string why) {
        post(out, from, protocol::PushPostResult{message.requestId, false, std::move(why)});
    };
    auto conn = connections_.find(from);
    if (conn == connections_.end() || conn->second.deviceKey.empty())
        return fail("register the device first");
    if (message.pushIds.empty() || message.pushIds.size() > limits_.maxRecipients)
        return fail("no recipients or too many");
    if (message.contents.empty()) return fail("no contents");
    if (!fits(message.contents, message.data)) return fail("notification too large");
    // Asked last, so a post refused by the checks above does not reach the rate limit.
    if (!conn->second.posts.take(now)) return fail("too many notifications per second");

    const protocol::PushNotification notification{message.contents, message.data, false};
    std::size_t reached = 0;
    std::set<std::string> seen;
    PushRelay elsewhere{{}, message.contents, message.data};
    for (const auto& pushId : message.pushIds) {
        // A repeated id is delivered and counted once, though repeats do count towards
        // maxRecipients.
        if (!seen.insert(pushId).second) continue;
        if (deliver(pushId, notification, now, out))
            ++reached;
        else
            elsewhere.pushIds.push_back(pushId);
    }
    // Push ids held by no device here may belong to another node's devices; while the other nodes cannot be
    // reached, they count as unknown.
    if (!elsewhere.pushIds.empty() && relay_ && relay_(elsewhere)) reached += elsewhere.pushIds.size();
    if (reached == 0) {
        post(out, from, protocol::PushPostResult{message.requestId, false, "no such push id"});
        return;
    }
    post(out, from, protocol::PushPostResult{message.requestId, true, {}});
}

// Returns false only for an unknown push id; a queued notification counts as delivered.
bool PushRules::deliver(const std::string& pushId, const protocol::PushNotification& notification, double now,
                        Outbox& out) {
    auto key = keyOf_.find(pushId);
    if (key == keyOf_.end()) return false;
    Device& device = devices_.at(key->second);
    if (!device.connections.empty()) {
        for (ConnectionId to : device.connections) post(out, to, notification);
        return true;
    }
    dropOld(device, now);
    // A full queue gives up its oldest entry: with room for two, n1 and n2 become n2 and n3.
    if (device.queue.size() >= limits_.maxQueuedPerDevice) device.queue.pop_front();
    device.queue.push_back({notification, now});
    return true;
}

// Counts key and value bytes of both maps: contents en=Hi and data k=12 make 4 + 3 = 7.
bool PushRules::fits(const protocol::TextMap& contents,
                     const protocol::TextMap& data) const {
    std::size_t bytes = 0;
    for (const auto* map : {&contents, &data})
        for (const auto& [key, value] : *map) bytes += key.size() + value.size();
    return bytes <= limits_.maxNotificationBytes;
}

// Unknown ids are ignored rather than relayed again, so a notification cannot circle between
// nodes. Nothing is answered, even when the relay is dropped for its size.
void PushRules::fromOtherNode(const PushRelay& relay, double now, Outbox& out) {
    if (relay.contents.empty() || relay.pushIds.size() > limits_.maxRecipients || !fits(relay.contents, relay.data))
        return;
    const protocol::PushNotification notification{relay.contents, relay.data, false};
    std::set<std::string> seen;
    for (const auto& pushId : relay.pushIds)
        if (seen.insert(pushId).second) deliver(pushId, notification, now, out);
}

void PushRules::dropOld(Device& device, double now) const {
    // Entries are appended as they are posted, so the front is the oldest and the loop can stop at
    // the first one young enough. With a limit of 60 seconds, a post made at 100 is kept at 160
    // and dropped at 161.
    while (!device.queue.empty() && now - device.queue.front().postedAt > limits_.maxQueuedSeconds)
        device.queue.pop_front();
}

// The device keeps its push id, so once its last connection is gone, later posts are queued for
// it. An unknown connection is ignored.
void PushRules::close(ConnectionId connection) {
    auto conn = connections_.find(connection);
    if (conn == connections_.end()) return;
    if (auto it = devices_.find(conn->second.deviceKey); it != devices_.end())
        it->second.connections.erase(connection);
    connections_.erase(conn);
}

// Clears old entries of devices that nobody posts to or registers, which the other calls to
// dropOld would not reach.
void PushRules::expire(double now) {
    for (auto& [key, device] : devices_) dropOld(device, now);
}

// Includes expired entries not yet dropped; an unknown id gives 0, like an empty queue.
std::size_t PushRules::waiting(const std::string& pushId) const {
    auto key = keyOf_.find(pushId);
    if (key == keyOf_.end()) return 0;
    return devices_.at(key->second).queue.size();
}

}  // namespace gr::server
