// The chat service's rules without I/O: authentication by the user id the server vouches for, channels
// (subscribe, publish, leave), the online status of followed users and private messages. The sender of
// every channel and private message is stamped from the connection's authenticated user id.
//
// One caller at a time: the server runs all chat work on one chat strand (the rules are one shared
// object, since channels and followers span connections). Time comes in as an argument (rate limits).
// A server drives it: for each decoded chat message, rules.receive(connection, message, now, outbox), then
// delivers the outbox; when a connection closes, rules.close(connection, outbox) and delivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/messages.h"
#include "server/rooms/outbox.h"

namespace gr::server {

// What the chat service of one node tells the others (several nodes side by side): a user's presence on
// the sending node, and a private message its sender's node stamped with the sender's authenticated id.
struct ChatPresence {
    std::string userId;
    bool online = false;  // the user holds a chat connection on the sending node
    int status = 0;
    bool hasMessage = false;
    std::string message;
};
struct ChatPrivate {
    std::string from;
    std::string to;
    std::string message;
    std::string channel;
};

struct ChatLimits {
    std::size_t maxChannelsPerConnection = 32;
    std::size_t maxFollowedPerConnection = 500;
    std::size_t maxNameBytes = 128;        // user ids, channel names
    std::size_t maxMessageBytes = 4096;
    std::size_t maxParameters = 16;
    std::size_t maxParameterBytes = 256;
    double messagesPerSecond = 20;         // publishes and private messages per connection, burst twice that
};

class ChatRules {
public:
    explicit ChatRules(ChatLimits limits = {});

    // Chat messages only; anything else gets an InvalidRequest failure.
    void receive(ConnectionId from, const protocol::ClientMessage& message, double now, Outbox& out);
    // The connection is gone: it leaves its channels, stops following, and its user goes offline when this
    // was its last connection.
    void close(ConnectionId connection, Outbox& out);

    // Several nodes: `publish` carries what this node's users do to the other nodes (called on the chat
    // strand; it must not block). Without it the rules serve this node alone.
    void connectNodes(std::function<void(const ChatPresence&)> presence, std::function<void(const ChatPrivate&)> privateMessage);
    // What another node told: its users' presence reaches this node's followers, its private messages the
    // addressee's and the sender's connections here. Checked against the same limits as a client's.
    void fromOtherNode(const std::string& node, const ChatPresence& presence, Outbox& out);
    void fromOtherNode(const ChatPrivate& message, Outbox& out);
    // Another node is gone (or this node lost touch with the others): what it told is forgotten.
    void forgetNode(const std::string& node, Outbox& out);
    void forgetOtherNodes(Outbox& out);
    // The presence of every user connected here, for a node that asks (one that joined or came back).
    std::vector<ChatPresence> localPresence() const;

    bool authenticated(ConnectionId connection) const { return clients_.contains(connection); }
    std::size_t subscribers(const std::string& channel) const;
    // The status followers see: the last one set, offline when no connection of the user is left.
    int status(const std::string& userId) const;

private:
    struct Client {
        std::string userId;
        std::set<std::string> channels;
        std::set<std::string> following;
        RateLimit messages;
    };
    struct User {
        std::set<ConnectionId> connections;
        int status = 0;
        bool hasMessage = false;
        std::string message;
    };

    void authenticate(ConnectionId from, const protocol::ChatAuthenticate& message, Outbox& out);
    void subscribe(ConnectionId from, Client& client, const protocol::ChatSubscribe& message, Outbox& out);
    void unsubscribe(ConnectionId from, Client& client, const std::vector<std::string>& channels, Outbox& out);
    void publish(ConnectionId from, Client& client, const protocol::ChatPublish& message, double now,
                 Outbox& out);
    void sendPrivate(ConnectionId from, Client& client, const protocol::ChatSendPrivate& message, double now,
                     Outbox& out);
    void setStatus(Client& client, const protocol::ChatSetStatus& message, Outbox& out);
    void follow(ConnectionId from, Client& client, const std::vector<std::string>& users, Outbox& out);
    void unfollow(ConnectionId from, Client& client, const std::vector<std::string>& users);
    void tellFollowers(const std::string& userId, Outbox& out) const;
    void tellFollowersIfChanged(const std::string& userId, const protocol::ChatStatusUpdate& before, Outbox& out) const;
    void publishPresence(const std::string& userId) const;
    void deliverPrivate(const protocol::ChatPrivateMessage& delivery, const std::string& from, const std::string& to,
                        Outbox& out) const;
    protocol::ChatStatusUpdate statusOf(const std::string& userId) const;
    bool fits(const std::string& name) const { return !name.empty() && name.size() <= limits_.maxNameBytes; }

    ChatLimits limits_;
    std::unordered_map<ConnectionId, Client> clients_;
    std::map<std::string, std::set<ConnectionId>> channels_;
    std::map<std::string, User> users_;
    std::map<std::string, std::set<ConnectionId>> followers_;  // user id -> connections following it
    // Users connected to other nodes, by user id and node, as those nodes last told; the latest told wins.
    struct RemotePresence {
        ChatPresence presence;
        std::uint64_t seq = 0;
    };
    std::map<std::string, std::map<std::string, RemotePresence>> remote_;
    std::uint64_t remoteSeq_ = 0;
    std::function<void(const ChatPresence&)> publishPresence_;
    std::function<void(const ChatPrivate&)> publishPrivate_;
};

}  // namespace gr::server
