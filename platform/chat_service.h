// The realtime chat service as the session sees it: authenticate with a user id and named values, channels
// (subscribe, publish, leave), the online status of followed users, and private messages. The server stamps
// every channel and private message with the sender's user id; a client cannot send as someone else.
//
// Threading: operations are called on the client's own thread and every event is raised on that thread,
// from the client's Scheduler; the client services itself there every frame, so there is nothing to pump.
// No event is raised from inside an operation.
#pragma once

#include <string>
#include <vector>

#include "platform/event.h"
#include "protocol/messages.h"

namespace gr {

using ChatErrorCode = protocol::ErrorCode;

// The only status value the game sets or tests; 0 is offline.
inline constexpr int kChatStatusOffline = 0;
inline constexpr int kChatStatusOnline = 2;

enum class ChatClientState { Disconnected, Connecting, Connected };

struct ChatAuthValues {
    std::string userId;  // believed only by a rooms-alone server
    protocol::TextMap parameters;  // named values, e.g. "username"
    std::string sessionTicket{};  // the backend's sign-in ticket; a server with a backend takes the user id from it
};

struct ChatConnectSettings {
    std::string appId;       // the chat application; kept for logs, one application per server
    std::string appVersion;  // the game's version, for the server's logs
    ChatAuthValues auth;
};

struct ChatError {
    ChatErrorCode code = ChatErrorCode::Other;
    std::string message;
};

class ChatService {
public:
    ChatService() = default;
    ChatService(const ChatService&) = delete;
    ChatService& operator=(const ChatService&) = delete;
    virtual ~ChatService() = default;

    // Starts connecting; onConnected or onDisconnected follows. False when not Disconnected.
    virtual bool connect(const ChatConnectSettings& settings) = 0;
    virtual void disconnect() = 0;
    virtual ChatClientState state() const = 0;
    // The authenticated user id (empty until connected).
    virtual std::string userId() const = 0;

    // Each returns false (and sends nothing) when not connected.
    // onSubscribed follows with a result per channel (false: refused, e.g. the channel limit).
    virtual bool subscribe(const std::vector<std::string>& channels) = 0;
    virtual bool unsubscribe(const std::vector<std::string>& channels) = 0;
    // Every subscriber of the channel, the sender included, gets it through onChannelMessages. Needs a
    // subscription to the channel.
    virtual bool publish(const std::string& channel, const std::string& message) = 0;
    // The addressee gets it through onPrivateMessage when connected (dropped otherwise); the sender gets its
    // own copy the same way.
    virtual bool sendPrivateMessage(const std::string& toUserId, const std::string& message) = 0;
    // Sets the own status; followers get onStatusUpdate. Disconnecting sets it to offline.
    virtual bool setOnlineStatus(int status) = 0;
    virtual bool setOnlineStatus(int status, const std::string& message) = 0;
    // Follows users' status: for each newly followed user the current status arrives at once through
    // onStatusUpdate (offline for users not connected), then every change.
    virtual bool addFriends(const std::vector<std::string>& userIds) = 0;
    virtual bool removeFriends(const std::vector<std::string>& userIds) = 0;

    // ---- Events (raised on the client's Scheduler thread)
    Event<> onConnected;
    Event<> onDisconnected;
    Event<ChatClientState> onStateChanged;
    // channels, results (same order)
    Event<const std::vector<std::string>&, const std::vector<bool>&> onSubscribed;
    Event<const std::vector<std::string>&> onUnsubscribed;
    // channel, senders (user ids), messages: senders[i] sent messages[i]
    Event<const std::string&, const std::vector<std::string>&, const std::vector<std::string>&>
        onChannelMessages;
    // sender (user id), message, channel name of the private pair
    Event<const std::string&, const std::string&, const std::string&> onPrivateMessage;
    // user, status, got-message flag, message
    Event<const std::string&, int, bool, const std::string&> onStatusUpdate;
    Event<const ChatError&> onError;
};

}  // namespace gr
