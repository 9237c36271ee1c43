/*
 * Keeps one chat connection at a time over a transport made by the factory, moving from
 * Disconnected through Connecting to Connected. connect opens the transport, transportOpened sends
 * the login, and the server's ChatReady completes it and starts the pings; later frames are
 * decoded and raised as events. Notices caused by the caller's own connect and disconnect are put
 * off through the scheduler, while those caused by the transport are raised at once.
 */
#include "platform/service_client/chat_client.h"

#include <utility>

#include "protocol/codec.h"

namespace gr {

namespace {
constexpr double kChatPingInterval = 5.0;
}

ChatClient::ChatClient(Scheduler& scheduler, TransportFactory makeTransport)
    : scheduler_(scheduler), makeTransport_(std::move(makeTransport)) {}

// The body runs before the members are destroyed, so the transport is closed while the object it
// was opened with is still whole.
ChatClient::~ChatClient() {
    if (transport_) transport_->close();
}

bool ChatClient::connect(const ChatConnectSettings& settings) {
    if (state_ != ChatClientState::Disconnected) return false;
    settings_ = settings;
    // Set before the transport opens, so a callback arriving during open() already finds the
    // client connecting.
    state_ = ChatClientState::Connecting;
    // Told on the next frame: no event runs inside an operation.
    scheduler_.invokeDelayed(lifetime_, 0, [this] {
        // Checked again on delivery, since the state may have moved on by then; a late Connecting
        // notice would mislead handlers.
        if (state_ == ChatClientState::Connecting) onStateChanged.raise(ChatClientState::Connecting);
    });
    transport_ = makeTransport_();
    transport_->open(*this);
    return true;
}

void ChatClient::disconnect() {
    if (state_ == ChatClientState::Disconnected) return;
    if (transport_) transport_->close();
    transport_.reset();
    scheduler_.cancelInvoke(lifetime_, "ping");
    // Changes at once although the events come later, so send() refuses from here on.
    state_ = ChatClientState::Disconnected;
    scheduler_.invokeDelayed(lifetime_, 0, [this] {
        onStateChanged.raise(ChatClientState::Disconnected);
        onDisconnected.raise();
    });
}

// True means the message was handed to the transport, not that the server accepted it. Nothing is
// queued: outside Connected the message is dropped and the caller gets false.
bool ChatClient::send(const protocol::ClientMessage& message) {
    if (state_ != ChatClientState::Connected || !transport_) return false;
    transport_->send(protocol::encode(message));
    return true;
}

bool ChatClient::subscribe(const std::vector<std::string>& channels) {
    return send(protocol::ChatSubscribe{channels});
}
bool ChatClient::unsubscribe(const std::vector<std::string>& channels) {
    return send(protocol::ChatUnsubscribe{channels});
}
bool ChatClient::publish(const std::string& channel, const std::string& message) {
    return send(protocol::ChatPublish{channel, message});
}
bool ChatClient::sendPrivateMessage(const std::string& toUserId, const std::string& message) {
    return send(protocol::ChatSendPrivate{toUserId, message});
}
// The flag tells "no message given" apart from an empty message, which the other overload sends
// with true.
bool ChatClient::setOnlineStatus(int status) { return send(protocol::ChatSetStatus{status, false, {}}); }
bool ChatClient::setOnlineStatus(int status, const std::string& message) {
    return send(protocol::ChatSetStatus{status, true, message});
}
bool ChatClient::addFriends(const std::vector<std::string>& userIds) { return send(protocol::ChatFollow{userIds}); }
bool ChatClient::removeFriends(const std::vector<std::string>& userIds) {
    return send(protocol::ChatUnfollow{userIds});
}

// Stores the state before raising, so handlers that query the client see the new value. A handler
// may destroy the client, so nothing here touches a member after the raise.
void ChatClient::setState(ChatClientState state) {
    if (state_ == state) return;
    state_ = state;
    onStateChanged.raise(state);
}

void ChatClient::transportOpened() {
    // Goes straight to the transport, because send() refuses until the login is complete.
    transport_->send(protocol::encode(
        protocol::ChatAuthenticate{settings_.appVersion, settings_.auth.userId, settings_.auth.parameters,
                                   settings_.auth.sessionTicket}));
}

void ChatClient::end() {
    // Makes repeated calls harmless: whichever of a bad frame, a server notice or a closed
    // transport comes first raises the events, and later ones do nothing.
    if (state_ == ChatClientState::Disconnected) return;
    if (transport_) transport_->close();
    transport_.reset();
    scheduler_.cancelInvoke(lifetime_, "ping");
    // A handler may destroy this client; the second notice checks it is still here.
    const LifetimeWatch alive = lifetime_.watch();
    setState(ChatClientState::Disconnected);
    if (alive.alive()) onDisconnected.raise();
}

void ChatClient::transportClosed(TransportEnd) {
    // Dropped first, so end() finds no transport and does not close one that has already ended.
    transport_.reset();
    end();
}

void ChatClient::sendPing() { send(protocol::Ping{0}); }

void ChatClient::transportFrame(std::string_view frame) {
    auto decoded = protocol::decodeServerMessage(frame);
    // A frame that cannot be decoded ends the connection rather than being skipped.
    if (!decoded) {
        end();
        return;
    }
    // A return inside the lambda leaves only the visit. Message types without a branch here are
    // ignored.
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, protocol::ChatReady>) {
                // A ChatReady outside the login is ignored, so it cannot start the pings or raise
                // the connected events again.
                if (state_ != ChatClientState::Connecting) return;
                userId_ = m.userId;
                // Started before the events are raised, so a handler that disconnects also cancels
                // the pings.
                scheduler_.invokeRepeating(lifetime_, "ping", kChatPingInterval, kChatPingInterval,
                                           [this] { sendPing(); });
                const LifetimeWatch alive = lifetime_.watch();
                setState(ChatClientState::Connected);
                if (alive.alive()) onConnected.raise();
            } else if constexpr (std::is_same_v<M, protocol::Failure>) {
                // Only a refused login ends the connection; other failures are just reported. The
                // error is raised before end(), so handlers learn the cause ahead of the
                // disconnect, and the watch covers a handler that destroys the client.
                if (m.operation == protocol::Operation::ChatAuthenticate && state_ == ChatClientState::Connecting) {
                    const LifetimeWatch alive = lifetime_.watch();
                    onError.raise(ChatError{m.code, m.message});
                    if (alive.alive()) end();
                    return;
                }
                onError.raise(ChatError{m.code, m.message});
            } else if constexpr (std::is_same_v<M, protocol::ChatSubscribed>) {
                onSubscribed.raise(m.channels, m.results);
            } else if constexpr (std::is_same_v<M, protocol::ChatUnsubscribed>) {
                onUnsubscribed.raise(m.channels);
            } else if constexpr (std::is_same_v<M, protocol::ChatChannelMessages>) {
                onChannelMessages.raise(m.channel, m.senders, m.messages);
            } else if constexpr (std::is_same_v<M, protocol::ChatPrivateMessage>) {
                onPrivateMessage.raise(m.sender, m.message, m.channel);
            } else if constexpr (std::is_same_v<M, protocol::ChatStatusUpdate>) {
                onStatusUpdate.raise(m.user, m.status, m.gotMessage, m.message);
            } else if constexpr (std::is_same_v<M, protocol::Disconnected>) {
                end();
            }
        },
        decoded.value());
}

}  // namespace gr
