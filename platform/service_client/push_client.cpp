/*
 * Keeps a device registered with the push service over a transport that is replaced after a loss.
 * initialize() stores the settings and connects; the opened transport sends the registration and
 * starts the ping, and the server's answer sets registered_, without which posts are turned down.
 * Posts with a callback wait in pending_ under their request number until a result frame or the
 * end of the connection answers them. A close clears the connection's state, fails those posts and
 * then plans the next connect, unless the ticket was refused.
 */
#include "platform/service_client/push_client.h"

#include <algorithm>
#include <random>
#include <utility>

#include "protocol/codec.h"

namespace gr {

namespace {
constexpr double kPushPingInterval = 5.0;
constexpr double kReconnectDelay = 5.0;
constexpr double kMaxReconnectDelay = 60.0;
}  // namespace

std::string newPushDeviceKey() {
    std::random_device entropy;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    // Each digit carries four bits, so 32 digits make a 128-bit key.
    for (int i = 0; i < 32; ++i) key += kHex[entropy() % 16];
    return key;
}

PushClient::PushClient(Scheduler& scheduler, TransportFactory makeTransport)
    : scheduler_(scheduler), makeTransport_(std::move(makeTransport)) {}

PushClient::~PushClient() {
    if (transport_) transport_->close();
}

void PushClient::initialize(const PushInitSettings& settings) {
    // A ticket the server refused stays refused; another one (a fresh sign-in) is tried at once.
    if (ticketRefused_ && settings.sessionTicket != settings_.sessionTicket) {
        ticketRefused_ = false;
        failedAttempts_ = 0;
        scheduler_.cancelInvoke(lifetime_, "reconnect");
    }
    // Stored after the comparison above, which needs the previous ticket.
    settings_ = settings;
    if (settings_.deviceKey.empty()) settings_.deviceKey = newPushDeviceKey();
    connect();
}

void PushClient::connect() {
    // There is one transport at a time. Settings that arrive while it exists go out with the next
    // registration.
    if (transport_ || ticketRefused_) return;
    transport_ = makeTransport_();
    transport_->open(*this);
}

void PushClient::setLanguage(const std::string& language, std::function<void()> onDone) {
    language_ = language;
    if (onDone) scheduler_.invokeDelayed(lifetime_, 0, std::move(onDone));
}

void PushClient::requestPermission(std::function<void(bool authorized)> onAnswer) {
    // A desktop session may always show its own in-game notices.
    permission_ = true;
    if (onAnswer) scheduler_.invokeDelayed(lifetime_, 0, [onAnswer = std::move(onAnswer)] { onAnswer(true); });
}

void PushClient::postNotification(const PushRequest& request, std::function<void(bool accepted)> onResult) {
    if (!registered_ || !transport_) {
        // A post before registration is not queued for later; its callback gets false by way of
        // the scheduler.
        if (onResult) scheduler_.invokeDelayed(lifetime_, 0, [onResult = std::move(onResult)] { onResult(false); });
        return;
    }
    // Without a callback no entry is made, and the result frame for this number is then ignored.
    const std::uint32_t id = nextRequest_++;
    if (onResult) pending_.emplace(id, std::move(onResult));
    transport_->send(protocol::encode(protocol::PushPost{id, request.contents, request.data, request.includePlayerIds}));
}

void PushClient::transportOpened() {
    open_ = true;
    transport_->send(protocol::encode(protocol::PushRegister{settings_.deviceKey, settings_.sessionTicket}));
    scheduler_.invokeRepeating(lifetime_, "ping", kPushPingInterval, kPushPingInterval, [this] { sendPing(); });
}

void PushClient::sendPing() {
    if (transport_ && open_) transport_->send(protocol::encode(protocol::Ping{0}));
}

void PushClient::failPending() {
    // The callbacks run from a local map, so they may change pending_ or even destroy the client
    // without disturbing the loop.
    auto pending = std::move(pending_);
    pending_.clear();
    const LifetimeWatch alive = lifetime_.watch();
    for (auto& [id, callback] : pending)
        if (alive.alive()) callback(false);
}

void PushClient::transportClosed(TransportEnd) {
    // The state is cleared before the callbacks run, so a post made from one of them is turned
    // down rather than sent on the dead connection.
    transport_.reset();
    open_ = false;
    registered_ = false;
    scheduler_.cancelInvoke(lifetime_, "ping");
    const LifetimeWatch alive = lifetime_.watch();
    failPending();
    if (!alive.alive()) return;  // a result callback closed the client
    if (ticketRefused_) return;  // only a new ticket helps
    // A device keeps trying, less often the longer the server is away: notifications wait there for it.
    double delay = kReconnectDelay;
    // With 0, 1, 2 and 3 earlier failures the wait is 5, 10, 20 and 40 s. A fourth makes 80, which
    // ends the loop and is cut to 60 below.
    for (int i = 0; i < failedAttempts_ && delay < kMaxReconnectDelay; ++i) delay *= 2;
    ++failedAttempts_;
    scheduler_.cancelInvoke(lifetime_, "reconnect");
    scheduler_.invoke(lifetime_, "reconnect", std::min(delay, kMaxReconnectDelay), [this] { connect(); });
}

void PushClient::transportFrame(std::string_view frame) {
    auto decoded = protocol::decodeServerMessage(frame);
    if (!decoded) {
        // An unreadable frame counts as a lost connection: waiting posts fail and a reconnect is
        // planned.
        if (transport_) transport_->close();
        transportClosed(TransportEnd::Lost);
        return;
    }
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, protocol::PushRegistered>) {
                registered_ = true;
                failedAttempts_ = 0;
                // pushId_ survives a lost connection, so registering again under the same id
                // raises nothing.
                const bool changed = pushId_ != m.pushId;
                pushId_ = m.pushId;
                if (changed) onSubscriptionChanged.raise(pushId_);
            } else if constexpr (std::is_same_v<M, protocol::PushPostResult>) {
                auto it = pending_.find(m.requestId);
                if (it == pending_.end()) return;
                // Taken out of the map before the call, since the callback may post again or
                // destroy the client.
                auto callback = std::move(it->second);
                pending_.erase(it);
                callback(m.accepted);
            } else if constexpr (std::is_same_v<M, protocol::PushNotification>) {
                // A notification that arrives while these conditions fail is dropped, not kept for
                // later.
                if (!enabled_ || (consentRequired_ && !permission_)) return;
                PushNotice notice{m.contents, m.data};
                delivered_.push_back(notice);
                if (m.queued) onNotificationOpened.raise(notice);
                else onNotificationWillShow.raise(notice);
            } else if constexpr (std::is_same_v<M, protocol::Failure>) {
                if (m.operation == protocol::Operation::PushRegister && m.code == protocol::ErrorCode::NotAuthenticated)
                    ticketRefused_ = true;
            } else if constexpr (std::is_same_v<M, protocol::Disconnected>) {
                if (m.cause == protocol::DisconnectCause::NotAuthenticated) ticketRefused_ = true;
            }
        },
        decoded.value());
}

}  // namespace gr
