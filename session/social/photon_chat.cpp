/*
 * Keeps one chat connection alive for a signed-in player and builds friend presence and friend
 * requests on it. A completed backend sign-in creates the client, its connected event joins the
 * friends channel, and the confirmed subscription sets the online status and loads the backend
 * friends, whose later status reports update the list. A non-null client means the connection is
 * started, so every path that gives up must reset it before a new start can work. Requests and
 * answers travel as private messages and are matched against two sets of player ids, one for each
 * direction.
 */
#include "session/social/photon_chat.h"

#include <algorithm>
#include <cctype>

#include "backend/play_fab_manager.h"
#include "platform/scene/text_markup.h"

namespace gr {

// For example "A|B|accepted" gives the text "A|B" and the keyword "ACCEPTED". Without a bar both
// parts come back empty, and a message ending in a bar has an empty keyword too, so callers need
// to test only the keyword.
PrivateMessageParts splitPrivateMessage(const std::string& message) {
    // The keyword is after the last '|', so a name holding a '|' stays whole.
    const auto bar = message.rfind('|');
    if (bar == std::string::npos) return {};
    PrivateMessageParts parts{message.substr(0, bar), message.substr(bar + 1)};
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(parts.keyword.begin(), parts.keyword.end(), parts.keyword.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return parts;
}

PhotonChat::PhotonChat(ClientContext& context, PlayFabManager& backend, ChatFactory makeClient,
                       PhotonChatSettings settings)
    : ctx_(context), backend_(backend), makeClient_(std::move(makeClient)), settings_(std::move(settings)) {
    // Nothing else starts the chat connection: a completed sign-in does, so presence and requests work
    // from the main menu on.
    setupComplete_ = backend_.onPlayfabSetupCompleteEvent.subscribe([this](bool) {
        if (backend_.loggedInToCurrentSession()) InitPhotonChat();
    });
}

PhotonChat::~PhotonChat() {
    // The subscriptions go first, so an event raised by disconnect() can't call back into an
    // object that is being destroyed.
    clientSubs_.clear();
    if (chatClient_) chatClient_->disconnect();
}

std::string PhotonChat::friendsChannel() const {
    // The game version is part of the name, so clients share this channel only when their versions
    // match.
    return "friends_" + std::to_string(ctx_.GameSkins.currentGameData().gameVersion);
}

std::string PhotonChat::roomChannel() const { return "roomChat_" + ctx_.Game.roomName; }

void PhotonChat::InitPhotonChat() {
    // An existing client means a connection is up or under way; a repeated sign-in then only
    // refreshes the friends and doesn't open a second one.
    if (chatClient_) {
        UpdatePlayfabFriends();
        return;
    }
    const std::string& id = ctx_.PlayerProfile.playFabID;
    if (id.empty() || !makeClient_) return;
    const std::string ticket = ctx_.PlayerProfile.sessionTicket();
    // An empty refusedTicket_ never equals a string, so this stops only a retry with the very
    // ticket that was refused. The reconnect timer comes through here as well and would otherwise
    // offer that ticket again after each disconnect.
    if (refusedTicket_ == ticket) {
        log("PhotonChat waits for a new sign-in: the chat server refused this session");
        return;
    }
    chatClient_ = makeClient_(ctx_.scheduler);
    if (!chatClient_) return;
    ChatService& c = *chatClient_;
    clientSubs_.push_back(c.onConnected.subscribe([this] { onConnected(); }));
    clientSubs_.push_back(c.onDisconnected.subscribe([this] { onDisconnected(); }));
    clientSubs_.push_back(c.onSubscribed.subscribe(
        [this](const std::vector<std::string>& ch, const std::vector<bool>& ok) { onSubscribed(ch, ok); }));
    clientSubs_.push_back(c.onChannelMessages.subscribe(
        [this](const std::string&, const std::vector<std::string>&, const std::vector<std::string>& messages) {
            // One ping for each message, so a batch of three asks for the sound three times.
            for (std::size_t i = 0; i < messages.size(); ++i) ctx_.playSound(AudioClips::MessagePing, 1);
        }));
    clientSubs_.push_back(c.onPrivateMessage.subscribe(
        [this](const std::string& sender, const std::string& message, const std::string&) {
            onPrivateMessage(sender, message);
        }));
    clientSubs_.push_back(c.onStatusUpdate.subscribe(
        [this](const std::string& user, int status, bool, const std::string&) { onStatusUpdate(user, status); }));
    // The ticket is captured by value: the refusal is recorded against the ticket this connection
    // used, even if the profile holds a newer one by the time the error arrives.
    clientSubs_.push_back(c.onError.subscribe([this, ticket](const ChatError& e) {
        if (e.code == ChatErrorCode::NotAuthenticated) refusedTicket_ = ticket;
    }));

    ChatConnectSettings connect;
    connect.appId = ctx_.GameSkins.currentGameData().photonChatID;
    connect.appVersion = settings_.appVersion;
    connect.auth.userId = id;
    connect.auth.parameters["username"] = ctx_.PlayerProfile.playerName();
    connect.auth.parameters["Token"] = id;
    // A server with a backend takes the user id from the sign-in ticket, not from the id named above.
    connect.auth.sessionTicket = ticket;
    if (!c.connect(connect)) {
        log("PhotonChat connect refused");
        // Dropping the client lets a later call try again, since InitPhotonChat takes a non-null
        // client as already started.
        clientSubs_.clear();
        chatClient_.reset();
    }
}

void PhotonChat::onConnected() {
    log("PhotonChat connected");
    // An unset inFirstScene counts as being in the menu.
    if (!settings_.inFirstScene || settings_.inFirstScene()) chatClient_->subscribe({friendsChannel()});
}

void PhotonChat::onDisconnected() {
    log("PhotonChat disconnected");
    // The marks are cleared at once, so isFriendOnline is right from here on; listeners hear of it
    // in the delayed step below.
    for (auto& f : playfabFriends_) f.isOnline = false;
    // The client raised this event; it goes once the event has returned.
    ctx_.scheduler.invokeDelayed(lifetime_, 0, [this] {
        clientSubs_.clear();
        chatClient_.reset();
        onFriendsChanged.raise();
    });
    // A lost connection is made again while the player stays signed in, so presence does not stay dead.
    ctx_.scheduler.cancelInvoke(lifetime_, "reconnect");
    // The named call is cancelled before it is set, so several disconnects leave one pending
    // attempt. When it fires, the client is tested again because a sign-in may have rebuilt it
    // within the 5 seconds.
    ctx_.scheduler.invoke(lifetime_, "reconnect", PhotonChatSettings::kReconnectDelay, [this] {
        if (!chatClient_ && backend_.loggedInToCurrentSession()) InitPhotonChat();
    });
}

void PhotonChat::onSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) {
    if (!chatClient_) return;
    // Runs for a room channel as well; the friends are loaded only when the friends channel is
    // among those reported.
    chatClient_->setOnlineStatus(kChatStatusOnline);
    if (std::find(channels.begin(), channels.end(), friendsChannel()) != channels.end()) UpdatePlayfabFriends();
}

void PhotonChat::UpdatePlayfabFriends() {
    if (!chatClient_) return;
    if (!playfabFriends_.empty()) {
        std::vector<std::string> ids;
        for (const auto& f : playfabFriends_) ids.push_back(f.playfabID);
        // The client still follows the ids of the previous load. They are removed before the new
        // ones are added, so a player no longer on the backend list isn't followed any more.
        chatClient_->removeFriends(ids);
    }
    LifetimeWatch alive = lifetime_.watch();
    // The reply may come after this object is gone, so the watch is tested before any member is
    // touched.
    backend_.GetFriendsList([this, alive](bool ok, const std::vector<BackendFriend>& friends) {
        if (!alive.alive() || !ok || friends.empty()) return;
        playfabFriends_.clear();
        std::vector<std::string> ids;
        for (const auto& f : friends) {
            // Each reloaded friend starts as offline; the mark turns only when onStatusUpdate
            // reports that id after addFriends.
            playfabFriends_.push_back({f.playFabId, f.displayName, false});
            ids.push_back(f.playFabId);
        }
        // The connection may have been lost while the backend was answering, hence the second test
        // of the client.
        if (chatClient_) chatClient_->addFriends(ids);
        onFriendsChanged.raise();
    });
}

bool PhotonChat::isFriendOnline(const std::string& playfabID) const {
    for (const auto& f : playfabFriends_)
        if (f.playfabID == playfabID) return f.isOnline;
    return false;
}

void PhotonChat::onStatusUpdate(const std::string& user, int status) {
    auto it = std::find_if(playfabFriends_.begin(), playfabFriends_.end(),
                           [&](const PlayfabFriendData& f) { return f.playfabID == user; });
    if (it == playfabFriends_.end()) return;
    // Any status other than kChatStatusOnline counts as offline.
    const bool online = status == kChatStatusOnline;
    const bool changed = it->isOnline != online;
    it->isOnline = online;
    // A newly followed friend reports offline at once; that is no news.
    if (changed || online)
        notify(escapeMarkup(it->playfabName) + " " + text(online ? LKeys::ISONLINE : LKeys::WENTOFFILINE));
    onFriendsChanged.raise();
}

void PhotonChat::notify(const std::string& line) const { ctx_.Game.onGameNotificationEvent.raise(line); }

void PhotonChat::onPrivateMessage(const std::string& sender, const std::string& message) {
    if (sender.empty() || sender == ctx_.PlayerProfile.playFabID) return;
    const PrivateMessageParts parts = splitPrivateMessage(message);
    if (parts.keyword.empty()) return;
    if (parts.keyword == "FRIENDREQUEST") {
        onFriendRequest(sender);
    } else if (parts.keyword == "ACCEPTED" || parts.keyword == "REJECTED") {
        // Only an answer to a request of ours counts, so nobody makes himself our friend unasked.
        if (requestsSent_.erase(sender) == 0) {
            log("PhotonChat answer from " + sender + " to no request dropped");
            return;
        }
        // This adds the friend on the asking side; the accepting side has made its own call in
        // AcceptFriendRequest.
        if (parts.keyword == "ACCEPTED") backend_.AddFriend(sender);
        notify(escapeMarkup(parts.text));
    }
}

void PhotonChat::onFriendRequest(const std::string& sender) {
    // The name shown is the account's own display name, not whatever the message claims.
    LifetimeWatch alive = lifetime_.watch();
    backend_.GetPlayerAccountInfo(sender, [this, alive, sender](bool ok, const BackendProfile& profile) {
        if (!alive.alive()) return;
        if (!ok) {
            log("PhotonChat friend request from unknown account " + sender + " dropped");
            return;
        }
        // Recorded before the event is raised, so a listener may accept or reject straight from
        // its handler.
        requestsReceived_.insert(sender);
        ctx_.Game.onFriendRequestEvent.raise("{ sender : \"" + sender + "\",senderName :\"" + profile.displayName +
                                             "\"}");
    });
}

void PhotonChat::SendPrivateMessage(const std::string& to, const std::string& message) {
    if (chatClient_) chatClient_->sendPrivateMessage(to, message);
}

void PhotonChat::AddFriend(const std::string& playfabID, const std::string& playerName) {
    notify(text(LKeys::SENTFRIENDREQUESTTO) + " " + escapeMarkup(playerName));
    // Recorded before the message leaves, so that even an immediate answer finds its request in
    // onPrivateMessage.
    requestsSent_.insert(playfabID);
    SendPrivateMessage(playfabID, ctx_.PlayerProfile.playerName() + "|FRIENDREQUEST");
}

void PhotonChat::AcceptFriendRequest(const std::string& playfabID) {
    // Erasing the entry makes a second call for the same request do nothing, and an id that never
    // asked can't be added this way.
    if (requestsReceived_.erase(playfabID) == 0) return;
    backend_.AddFriend(playfabID);
    SendPrivateMessage(playfabID,
                       ctx_.PlayerProfile.playerName() + " " + text(LKeys::ACCEPTEDREQUEST) + "|ACCEPTED");
}

void PhotonChat::RejectFriendRequest(const std::string& playfabID) {
    // The same single use as in AcceptFriendRequest, but no friend is added.
    if (requestsReceived_.erase(playfabID) == 0) return;
    SendPrivateMessage(playfabID,
                       ctx_.PlayerProfile.playerName() + " " + text(LKeys::REJECTEDREQUEST) + "|REJECTED");
}

void PhotonChat::SubscribeToRoomChat() {
    if (chatClient_) chatClient_->subscribe({roomChannel()});
}

void PhotonChat::UnSubscribeFromRoomChat() {
    // The channel name is built anew from the current roomName, so this must run while roomName is
    // still that of the room subscribed to.
    if (chatClient_) chatClient_->unsubscribe({roomChannel()});
}

}  // namespace gr
