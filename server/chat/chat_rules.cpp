/*
 * Applies the chat rules for one node: each client message updates who is connected, subscribed
 * and followed, and the answers go to the caller's Outbox. receive routes messages once a
 * connection has authenticated, and close removes what that connection left behind. Membership is
 * held from both sides, in each client's own sets and in channels_ and followers_, so both must
 * change together. Users on other nodes are known through remote_, which fromOtherNode fills,
 * while publishPresence_ and publishPrivate_ carry local events out.
 */
#include "server/chat/chat_rules.h"

#include <utility>

namespace gr::server {

using protocol::ErrorCode;
using protocol::Operation;

ChatRules::ChatRules(ChatLimits limits) : limits_(limits) {}

void ChatRules::receive(ConnectionId from, const protocol::ClientMessage& message, double now, Outbox& out) {
    // Handled before the lookup, because it is the one message a connection may send without an
    // entry in clients_.
    if (const auto* auth = std::get_if<protocol::ChatAuthenticate>(&message)) {
        authenticate(from, *auth, out);
        return;
    }
    auto it = clients_.find(from);
    if (it == clients_.end()) {
        refuse(out, from, Operation::ChatAuthenticate, ErrorCode::NotConnected, "authenticate first");
        return;
    }
    // No handler below adds to or removes from clients_, so this reference holds for the whole
    // visit.
    Client& client = it->second;
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, protocol::ChatSubscribe>) subscribe(from, client, m, out);
            else if constexpr (std::is_same_v<M, protocol::ChatUnsubscribe>) unsubscribe(from, client, m.channels, out);
            else if constexpr (std::is_same_v<M, protocol::ChatPublish>) publish(from, client, m, now, out);
            else if constexpr (std::is_same_v<M, protocol::ChatSendPrivate>) sendPrivate(from, client, m, now, out);
            else if constexpr (std::is_same_v<M, protocol::ChatSetStatus>) setStatus(client, m, out);
            else if constexpr (std::is_same_v<M, protocol::ChatFollow>) follow(from, client, m.users, out);
            else if constexpr (std::is_same_v<M, protocol::ChatUnfollow>) unfollow(from, client, m.users);
            else if constexpr (std::is_same_v<M, protocol::Ping>) post(out, from, protocol::Pong{m.token});
            else refuse(out, from, Operation::Other, ErrorCode::InvalidRequest, "not a chat message");
        },
        message);
}

// Every check comes before the first change, so a refused connection leaves no entry behind and
// may try again.
void ChatRules::authenticate(ConnectionId from, const protocol::ChatAuthenticate& message, Outbox& out) {
    if (clients_.contains(from)) {
        refuse(out, from, Operation::ChatAuthenticate, ErrorCode::InvalidRequest, "already authenticated");
        return;
    }
    if (!fits(message.userId)) {
        refuse(out, from, Operation::ChatAuthenticate, ErrorCode::InvalidRequest, "user id empty or too long");
        return;
    }
    if (message.parameters.size() > limits_.maxParameters) {
        refuse(out, from, Operation::ChatAuthenticate, ErrorCode::InvalidRequest, "too many parameters");
        return;
    }
    for (const auto& [key, value] : message.parameters) {
        if (key.size() > limits_.maxParameterBytes || value.size() > limits_.maxParameterBytes) {
            refuse(out, from, Operation::ChatAuthenticate, ErrorCode::InvalidRequest, "parameter too long");
            return;
        }
    }
    // The rate limit belongs to the connection, and publish and sendPrivate both draw on it, so
    // switching between them gains no extra messages.
    clients_.emplace(from, Client{message.userId, {}, {}, RateLimit(limits_.messagesPerSecond,
                                                                     limits_.messagesPerSecond * 2)});
    // The first connection creates the user; later ones join the entry and share its status.
    User& user = users_[message.userId];
    user.connections.insert(from);
    post(out, from, protocol::ChatReady{message.userId});
    // Only the first connection changes what other nodes need to know, namely that the user is now
    // here.
    if (user.connections.size() == 1) publishPresence(message.userId);
}

// Answers with one result per requested channel, in the order asked, so the two lists match by
// index. A channel already held succeeds even at the limit. With a limit of 2 and "a" held, asking
// for a, b, c gives true, true, false.
void ChatRules::subscribe(ConnectionId from, Client& client, const protocol::ChatSubscribe& message, Outbox& out) {
    protocol::ChatSubscribed answer;
    for (const auto& channel : message.channels) {
        bool ok = fits(channel) &&
                  (client.channels.contains(channel) || client.channels.size() < limits_.maxChannelsPerConnection);
        if (ok) {
            client.channels.insert(channel);
            channels_[channel].insert(from);
        }
        answer.channels.push_back(channel);
        answer.results.push_back(ok);
    }
    post(out, from, std::move(answer));
}

// The answer names only the channels really left: one that was not held, or is named twice, is not
// listed again. It is sent even when the list is empty.
void ChatRules::unsubscribe(ConnectionId from, Client& client, const std::vector<std::string>& channels,
                            Outbox& out) {
    protocol::ChatUnsubscribed answer;
    for (const auto& channel : channels) {
        if (client.channels.erase(channel) == 0) continue;
        auto it = channels_.find(channel);
        if (it != channels_.end()) {
            it->second.erase(from);
            // Dropping the empty set keeps channels_ from growing with every name ever used.
            if (it->second.empty()) channels_.erase(it);
        }
        answer.channels.push_back(channel);
    }
    post(out, from, std::move(answer));
}

void ChatRules::publish(ConnectionId from, Client& client, const protocol::ChatPublish& message, double now,
                        Outbox& out) {
    if (!client.channels.contains(message.channel)) {
        refuse(out, from, Operation::ChatPublish, ErrorCode::InvalidRequest, "not subscribed to that channel");
        return;
    }
    if (message.message.size() > limits_.maxMessageBytes) {
        refuse(out, from, Operation::ChatPublish, ErrorCode::LimitReached, "message too long");
        return;
    }
    // Taken last, so a message refused for another reason does not use up the sender's rate.
    if (!client.messages.take(now)) {
        refuse(out, from, Operation::ChatPublish, ErrorCode::RateLimited, "too many messages per second");
        return;
    }
    const protocol::ChatChannelMessages delivery{message.channel, {client.userId}, {message.message}};
    // The sender is subscribed, so the channel already has its entry and the sender gets the
    // message back too. Unlike sendPrivate, this passes nothing to other nodes.
    for (ConnectionId to : channels_[message.channel]) post(out, to, delivery);
}

void ChatRules::sendPrivate(ConnectionId from, Client& client, const protocol::ChatSendPrivate& message,
                            double now, Outbox& out) {
    if (!fits(message.to)) {
        refuse(out, from, Operation::ChatPrivateMessage, ErrorCode::InvalidRequest, "addressee empty or too long");
        return;
    }
    if (message.message.size() > limits_.maxMessageBytes) {
        refuse(out, from, Operation::ChatPrivateMessage, ErrorCode::LimitReached, "message too long");
        return;
    }
    if (!client.messages.take(now)) {
        refuse(out, from, Operation::ChatPrivateMessage, ErrorCode::RateLimited, "too many messages per second");
        return;
    }
    // Ordering the two ids gives both directions one conversation name: bob to amy and amy to bob
    // are both "amy:bob".
    const std::string& a = std::min(client.userId, message.to);
    const std::string& b = std::max(client.userId, message.to);
    const protocol::ChatPrivateMessage delivery{client.userId, message.message, a + ":" + b};
    // An addressee with no connection here causes no refusal; the sender's connections still get
    // their copy.
    deliverPrivate(delivery, client.userId, message.to, out);
    // The other nodes give it to the connections they hold of either side.
    if (publishPrivate_) publishPrivate_(ChatPrivate{client.userId, message.to, message.message, delivery.channel});
}

void ChatRules::deliverPrivate(const protocol::ChatPrivateMessage& delivery, const std::string& from,
                               const std::string& to, Outbox& out) const {
    // The sender's own connections get their copy; the addressee's, when online. A message to oneself
    // arrives once per connection.
    std::set<ConnectionId> targets;
    // This copies the set, so adding the addressee's connections leaves the sender's entry in
    // users_ as it was.
    if (auto it = users_.find(from); it != users_.end()) targets = it->second.connections;
    if (auto it = users_.find(to); it != users_.end())
        targets.insert(it->second.connections.begin(), it->second.connections.end());
    for (ConnectionId target : targets) post(out, target, delivery);
}

// The status belongs to the user, so the last one set from any of their connections counts. A
// message over the limit is dropped without a refusal, while the new status number still takes
// effect.
void ChatRules::setStatus(Client& client, const protocol::ChatSetStatus& message, Outbox& out) {
    User& user = users_[client.userId];
    user.status = message.status;
    user.hasMessage = message.hasMessage && message.message.size() <= limits_.maxMessageBytes;
    user.message = user.hasMessage ? message.message : std::string();
    // Must follow the changes above, since both calls read the user's entry afresh. Followers are
    // told even if the status is the same as before.
    tellFollowers(client.userId, out);
    publishPresence(client.userId);
}

// Reaching the limit ends the whole request but keeps what was added before. With a limit of 3 and
// two followed, asking for three new users adds the first, refuses at the second and never looks
// at the third.
void ChatRules::follow(ConnectionId from, Client& client, const std::vector<std::string>& users, Outbox& out) {
    for (const auto& userId : users) {
        if (!fits(userId) || client.following.contains(userId)) continue;
        if (client.following.size() >= limits_.maxFollowedPerConnection) {
            refuse(out, from, Operation::ChatFollow, ErrorCode::LimitReached, "following too many users");
            return;
        }
        client.following.insert(userId);
        // The user followed need not be online: followers_ is keyed by id alone, so the entry
        // waits for them.
        followers_[userId].insert(from);
        // Sends the present status at once, as the follower would otherwise know nothing until the
        // next update.
        post(out, from, statusOf(userId));
    }
}

// Sends no answer. close uses it too, for a client already taken out of clients_, so it works only
// on the client it is given.
void ChatRules::unfollow(ConnectionId from, Client& client, const std::vector<std::string>& users) {
    for (const auto& userId : users) {
        if (client.following.erase(userId) == 0) continue;
        auto it = followers_.find(userId);
        if (it == followers_.end()) continue;
        it->second.erase(from);
        if (it->second.empty()) followers_.erase(it);
    }
}

// Connections on this node come first: while the user has one here, what other nodes told is not
// used. A user known nowhere gets status 0 and no message.
protocol::ChatStatusUpdate ChatRules::statusOf(const std::string& userId) const {
    auto it = users_.find(userId);
    if (it != users_.end() && !it->second.connections.empty())
        return {userId, it->second.status, it->second.hasMessage, it->second.message};
    // Connected elsewhere only: what its node told last.
    if (auto r = remote_.find(userId); r != remote_.end() && !r->second.empty()) {
        // seq is counted on this node as news arrives, so the latest is the last received and no
        // clocks are compared. If one node's entry has seq 4 and another's 7, the second is used;
        // once that is erased, the first counts again. The map is not empty here, so latest is
        // set.
        const RemotePresence* latest = nullptr;
        for (const auto& [node, presence] : r->second)
            if (!latest || presence.seq > latest->seq) latest = &presence;
        return {userId, latest->presence.status, latest->presence.hasMessage, latest->presence.message};
    }
    return {userId, 0, false, {}};
}

// The caller must take the earlier status before changing anything, or the two would be equal and
// followers would hear nothing.
void ChatRules::tellFollowersIfChanged(const std::string& userId, const protocol::ChatStatusUpdate& before,
                                       Outbox& out) const {
    const auto after = statusOf(userId);
    if (after.status != before.status || after.gotMessage != before.gotMessage || after.message != before.message)
        tellFollowers(userId, out);
}

// Tells only of this node's own connections, reading users_ at the time of the call, so changes
// must be made first. Offline here means no connection on this node; the receiver removes only
// this node's entry, and the user may still be online elsewhere.
void ChatRules::publishPresence(const std::string& userId) const {
    if (!publishPresence_) return;
    auto it = users_.find(userId);
    if (it == users_.end() || it->second.connections.empty()) {
        publishPresence_(ChatPresence{userId, false, 0, false, {}});
        return;
    }
    publishPresence_(ChatPresence{userId, true, it->second.status, it->second.hasMessage, it->second.message});
}

// Either function may be empty: each is tested before it is called, and without them the node
// works alone. Presence from before this call is not sent here.
void ChatRules::connectNodes(std::function<void(const ChatPresence&)> presence,
                             std::function<void(const ChatPrivate&)> privateMessage) {
    publishPresence_ = std::move(presence);
    publishPrivate_ = std::move(privateMessage);
}

void ChatRules::fromOtherNode(const std::string& node, const ChatPresence& presence, Outbox& out) {
    // Data from other nodes meets the same length limits as a client's, but a failure is dropped
    // without an answer.
    if (!fits(presence.userId) || node.empty() || presence.message.size() > limits_.maxMessageBytes) return;
    const auto before = statusOf(presence.userId);
    if (presence.online) {
        // Replaces what this node said before and takes a new number, which makes it the latest
        // word on the user.
        remote_[presence.userId][node] = RemotePresence{presence, ++remoteSeq_};
    } else if (auto it = remote_.find(presence.userId); it != remote_.end()) {
        it->second.erase(node);
        if (it->second.empty()) remote_.erase(it);
    }
    // For a user who is also connected here both statuses come from users_, so followers are not
    // told.
    tellFollowersIfChanged(presence.userId, before, out);
}

void ChatRules::fromOtherNode(const ChatPrivate& message, Outbox& out) {
    if (!fits(message.from) || !fits(message.to) || message.message.size() > limits_.maxMessageBytes) return;
    // The conversation's name is made here again rather than taken from the other node.
    const std::string& a = std::min(message.from, message.to);
    const std::string& b = std::max(message.from, message.to);
    // Only delivers to connections here and does not publish again, otherwise nodes would pass the
    // same message back and forth.
    deliverPrivate(protocol::ChatPrivateMessage{message.from, message.message, a + ":" + b}, message.from,
                   message.to, out);
}

// Gathers the ids first, because fromOtherNode erases from remote_ and would upset a loop still
// walking it. Going through that call also tells followers whose view of the user changes.
void ChatRules::forgetNode(const std::string& node, Outbox& out) {
    std::vector<std::string> users;
    for (const auto& [userId, nodes] : remote_)
        if (nodes.contains(node)) users.push_back(userId);
    for (const auto& userId : users) fromOtherNode(node, ChatPresence{userId, false, 0, false, {}}, out);
}

// The names are copied first for the same reason. Nodes go one by one, so followers of a user
// known from two of them may see the remaining node's status before the offline one.
void ChatRules::forgetOtherNodes(Outbox& out) {
    std::set<std::string> nodes;
    for (const auto& [userId, byNode] : remote_)
        for (const auto& [node, presence] : byNode) nodes.insert(node);
    for (const auto& node : nodes) forgetNode(node, out);
}

// Leaves out users known only from other nodes, as each node speaks for its own connections.
std::vector<ChatPresence> ChatRules::localPresence() const {
    std::vector<ChatPresence> out;
    for (const auto& [userId, user] : users_)
        if (!user.connections.empty())
            out.push_back({userId, true, user.status, user.hasMessage, user.message});
    return out;
}

void ChatRules::tellFollowers(const std::string& userId, Outbox& out) const {
    auto it = followers_.find(userId);
    if (it == followers_.end()) return;
    const auto update = statusOf(userId);
    for (ConnectionId to : it->second) post(out, to, update);
}

void ChatRules::close(ConnectionId connection, Outbox& out) {
    auto it = clients_.find(connection);
    if (it == clients_.end()) return;
    // Moved out before the erase, because the sets and the user id are still needed below.
    Client client = std::move(it->second);
    clients_.erase(it);
    for (const auto& channel : client.channels) {
        auto c = channels_.find(channel);
        if (c == channels_.end()) continue;
        c->second.erase(connection);
        if (c->second.empty()) channels_.erase(c);
    }
    // unfollow erases from client.following as it goes, so it gets a copy of the names to walk.
    unfollow(connection, client, {client.following.begin(), client.following.end()});
    auto u = users_.find(client.userId);
    if (u == users_.end()) return;
    u->second.connections.erase(connection);
    // While another connection of the user remains, the status stays and nobody is told.
    if (u->second.connections.empty()) {
        u->second.status = 0;
        // The entry must go before followers are told, so that statusOf falls back to the other
        // nodes or to offline. The status and its message are lost with it.
        users_.erase(u);
        tellFollowers(client.userId, out);  // offline, or as the user's other node last told
        publishPresence(client.userId);
    }
}

// Uses find, since indexing would add an empty entry for each unknown name.
std::size_t ChatRules::subscribers(const std::string& channel) const {
    auto it = channels_.find(channel);
    return it == channels_.end() ? 0 : it->second.size();
}

int ChatRules::status(const std::string& userId) const { return statusOf(userId).status; }

}  // namespace gr::server
