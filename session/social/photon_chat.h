// The chat connection of one client: started once the backend sign-in has completed (nothing else starts
// it, and without it friend presence and friend requests are dead), it subscribes to the friends channel,
// follows the online status of the player's backend friends and carries friend requests and their answers
// as private messages.
//
// Trust: the chat server stamps every private message with the sender's authenticated user id. That id is
// the only sender this layer believes: a request's name is the sender's backend display name, looked up by
// that id, and an answer ("ACCEPTED") is acted on only from a player this client asked.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/context.h"
#include "platform/chat_service.h"
#include "platform/lifetime.h"

namespace gr {

class PlayFabManager;

struct PlayfabFriendData {
    std::string playfabID;
    std::string playfabName;
    bool isOnline = false;
};

struct PhotonChatSettings {
    static constexpr double kReconnectDelay = 5.0;
    std::string appVersion = "1";
    // Whether the client shows the menu scene now: the friends channel is joined only there.
    std::function<bool()> inFirstScene = [] { return true; };
};

// The parts of a private message: the text before the last '|' and the keyword after it, upper-cased.
struct PrivateMessageParts {
    std::string text;
    std::string keyword;
};
// Empty keyword: the message has no '|'.
PrivateMessageParts splitPrivateMessage(const std::string& message);

class PhotonChat {
public:
    using ChatFactory = std::function<std::unique_ptr<ChatService>(Scheduler&)>;

    PhotonChat(ClientContext& context, PlayFabManager& backend, ChatFactory makeClient,
               PhotonChatSettings settings = {});
    PhotonChat(const PhotonChat&) = delete;
    PhotonChat& operator=(const PhotonChat&) = delete;
    ~PhotonChat();

    // Starts the chat connection, or refreshes the friends when it is already started. Does nothing while
    // the session ticket is one the chat server refused.
    void InitPhotonChat();
    // Sends message to the chat user `to`; nothing while the client is absent.
    void SendPrivateMessage(const std::string& to, const std::string& message);
    // Asks playfabID to become a friend.
    void AddFriend(const std::string& playfabID, const std::string& playerName);
    // Answers a request received from playfabID (the friend-request panel's buttons).
    void AcceptFriendRequest(const std::string& playfabID);
    void RejectFriendRequest(const std::string& playfabID);
    void UpdatePlayfabFriends();
    void SubscribeToRoomChat();
    void UnSubscribeFromRoomChat();

    std::string friendsChannel() const;
    std::string roomChannel() const;
    ChatService* chatClient() const { return chatClient_.get(); }
    const std::vector<PlayfabFriendData>& playfabFriends() const { return playfabFriends_; }
    bool isFriendOnline(const std::string& playfabID) const;
    // Raised whenever a friend's online mark changes or the list is reloaded.
    Event<> onFriendsChanged;

private:
    void onConnected();
    void onDisconnected();
    void onSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results);
    void onStatusUpdate(const std::string& user, int status);
    void onPrivateMessage(const std::string& sender, const std::string& message);
    void onFriendRequest(const std::string& sender);
    void notify(const std::string& text) const;
    std::string text(LKeys key) const { return ctx_.Game.GetLocTxt(key); }
    void log(const std::string& line) const { ctx_.Game.Log(line); }

    ClientContext& ctx_;
    PlayFabManager& backend_;
    ChatFactory makeClient_;
    PhotonChatSettings settings_;
    std::unique_ptr<ChatService> chatClient_;
    std::vector<Subscription> clientSubs_;
    std::vector<PlayfabFriendData> playfabFriends_;
    // Players this client asked to be friends, and players who asked this client: answers are taken only
    // from the first, accept and reject only for the second.
    std::set<std::string> requestsSent_;
    std::set<std::string> requestsReceived_;
    // The session ticket the chat server refused: not offered again (a fresh sign-in brings another).
    std::optional<std::string> refusedTicket_;
    Subscription setupComplete_;
    Lifetime lifetime_;
};

}  // namespace gr
