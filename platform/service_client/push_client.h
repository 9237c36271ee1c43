// The push service client over any transport: registers the device with its key, learns its push id,
// posts notifications and raises the received ones on the client's Scheduler.
//
// A lost connection is made again, after 5 s and then twice as long each time up to a minute, until a
// registration succeeds. A server that refuses the session ticket is not asked again with it: the client
// waits until initialize() brings another ticket (the caller's next sign-in).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/lifetime.h"
#include "platform/push_service.h"
#include "platform/scheduler.h"
#include "platform/service_client/room_client.h"
#include "platform/service_client/transport.h"

namespace gr {

// A fresh device key from the system's entropy source, for a device that has none yet.
std::string newPushDeviceKey();

class PushClient final : public PushService, private TransportSink {
public:
    PushClient(Scheduler& scheduler, TransportFactory makeTransport);
    ~PushClient() override;

    void setRequiresPrivacyConsent(bool required) override { consentRequired_ = required; }
    void initialize(const PushInitSettings& settings) override;
    void clearAllNotifications() override { delivered_.clear(); }
    void setPushEnabled(bool enabled) override { enabled_ = enabled; }
    void setLanguage(const std::string& language, std::function<void()> onDone) override;
    bool permissionGranted() const override { return permission_; }
    void requestPermission(std::function<void(bool authorized)> onAnswer) override;
    std::string pushSubscriptionId() const override { return pushId_; }
    void postNotification(const PushRequest& request, std::function<void(bool accepted)> onResult) override;

    // Notifications received since the last clearAllNotifications (what a tray would show).
    const std::vector<PushNotice>& delivered() const { return delivered_; }
    bool connected() const { return open_; }
    // Whether the server refused the current session ticket (the client then waits for another).
    bool ticketRefused() const { return ticketRefused_; }

private:
    void transportOpened() override;
    void transportFrame(std::string_view frame) override;
    void transportClosed(TransportEnd end) override;
    void failPending();
    void sendPing();
    void connect();

    Scheduler& scheduler_;
    TransportFactory makeTransport_;
    std::unique_ptr<ServiceTransport> transport_;
    PushInitSettings settings_;
    bool open_ = false;
    bool registered_ = false;  // PushRegistered seen on this connection
    bool ticketRefused_ = false;  // the server said settings_.sessionTicket is no good
    int failedAttempts_ = 0;      // connections since the last registration
    bool consentRequired_ = false;
    bool enabled_ = true;
    bool permission_ = false;
    std::string language_ = "en";
    std::string pushId_;
    std::uint32_t nextRequest_ = 1;
    std::map<std::uint32_t, std::function<void(bool)>> pending_;
    std::vector<PushNotice> delivered_;
    Lifetime lifetime_;
};

}  // namespace gr
