// The social lists: the friends window (also the table's invite panel, with a challenge button per row),
// the leaderboard window (all time, weekly, friends), the friend-request notice with accept and reject, and
// the in-game notification line. Each panel keeps what its rows show as plain fields, so the scene only
// draws them and tests read them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/context.h"
#include "backend/play_fab_manager.h"
#include "platform/lifetime.h"

namespace gr {

class OneSignalManager;
class PhotonChat;

// The dialog layer of the scene the panel is shown in.
struct PanelDialogs {
    std::function<void(const std::string& text, bool canCancel, std::function<void()> onCancel)> showLoading;
    std::function<void()> hideLoading;
    std::function<void(const std::string& title, const std::string& body, const std::string& ok,
                       std::function<void()> onOk)>
        showAlert;
    // A question with two answers; answer(true) for yes.
    std::function<void(const std::string& title, const std::string& body, const std::string& yes,
                       const std::string& no, std::function<void(bool)> answer)>
        ask;
    std::function<void(const std::string& text, double seconds)> toast;
};

// One friend row.
struct UIFriendItem {
    FriendItem item{"", "", ""};
    std::string nameLabel;
    bool online = false;
    bool challengeButtonShown = false;
    std::string challengeButtonText;
    bool unfollowButtonShown = false;
};

// The friends list: the menu's friends window, or the table's invite panel (onInvitePanel) where each row
// can challenge its friend once.
class UIFriendsPanel {
public:
    static constexpr double kLoadDelay = 0.1;
    static constexpr double kHideLoadingDelay = 0.5;
    static constexpr double kUnfollowToastTime = 2.0;
    // What the window shows besides the rows.
    enum class State { Idle, Loading, Loaded, Failed };

    UIFriendsPanel(ClientContext& context, PlayFabManager& backend, PanelDialogs dialogs,
                   PhotonChat* chat = nullptr, OneSignalManager* push = nullptr);
    ~UIFriendsPanel();

    // The window shown: the list is cleared and loaded 0.1 s later.
    void Show();
    void Hide();
    void LoadFriends();
    // Fills the list from friends already loaded (the invite panel's answer).
    void SetFriends(const std::vector<BackendFriend>& friends);
    // The challenge button of row i: one push invitation per row and list.
    void ChallengeFriend(std::size_t row);
    // The unfollow button of row i (the menu's window): asks, removes the friend at the backend, then
    // loads the list again.
    void UnfollowFriend(std::size_t row);
    bool onInvitePanel() const;
    State state() const { return state_; }

    const std::vector<UIFriendItem>& rows() const { return rows_; }
    bool noFriendsOverlayShown() const { return noFriends_; }
    // Raised after the list changed (rows, online marks).
    Event<> onChanged;
    // The failure dialog's button closes the window.
    std::function<void()> closeWindow;

private:
    void fill(UIFriendItem& row);
    void refreshOnline();

    ClientContext& ctx_;
    PlayFabManager& backend_;
    PanelDialogs dialogs_;
    PhotonChat* chat_;
    OneSignalManager* push_;
    std::vector<UIFriendItem> rows_;
    bool noFriends_ = false;
    State state_ = State::Idle;
    Subscription presence_;
    Lifetime lifetime_;
};

// The invite panel of a private table's creator: the room code, one slot per seat, the friend list.
class InvitePanel {
public:
    struct Slot {
        bool shown = false;
        std::string playerName;
        int avatarID = -1;
    };
    static constexpr int kMaxSlots = 3;

    InvitePanel(ClientContext& context, UIFriendsPanel& friends) : ctx_(context), friends_(friends) {}

    void showInvitePanel(const std::string& roomCode, const std::string& localName, int localAvatar,
                         const std::vector<BackendFriend>& friends);
    void onFriendJoined(int slot, const std::string& playerName, int avatarID);

    const std::string& roomCodeText() const { return roomCode_; }
    const Slot& slot(int i) const { return slots_.at(static_cast<std::size_t>(i)); }
    bool noFriendsOverlayShown() const { return noFriends_; }

private:
    ClientContext& ctx_;
    UIFriendsPanel& friends_;
    std::string roomCode_;
    std::vector<Slot> slots_ = std::vector<Slot>(kMaxSlots);
    bool noFriends_ = false;
};

// The leaderboard window: the all-time and weekly lists (cached until the window is hidden) and the
// friends' list around the player.
class UILeaderboardPanel {
public:
    enum class List { Global, Weekly, Friends };
    struct Row {
        std::string nameLabel;
        bool isYou = false;  // the player's own row: the localized YOU, larger and underlined
        int standing = 0;
        int score = 0;
        std::string pictureURL;
    };
    static constexpr int kTopCount = 100;

    UILeaderboardPanel(ClientContext& context, PlayFabManager& backend, PanelDialogs dialogs);
    ~UILeaderboardPanel();

    void ShowGlobalLeaderboard();
    void ShowWeeklyLeaderboard();
    void ShowFriendsLeaderboard();
    // The window hidden: every cached list is dropped.
    void Hide();

    std::optional<List> shown() const { return shown_; }
    const std::vector<Row>& rows(List list) const { return lists_[static_cast<int>(list)]; }
    int requestsMade() const { return requests_; }
    std::function<void()> closeWindow;
    Event<> onChanged;

private:
    void show(List list);
    Row row(const BackendLeaderboardEntry& entry);

    ClientContext& ctx_;
    PlayFabManager& backend_;
    PanelDialogs dialogs_;
    std::vector<Row> lists_[3];
    std::optional<List> shown_;
    int requests_ = 0;
    Lifetime lifetime_;
};

// The friend-request notice: one request at a time, with accept and reject.
class UIFriendRequestNotification {
public:
    UIFriendRequestNotification(ClientContext& context, PhotonChat& chat);

    bool shown() const { return !senderID_.empty(); }
    const std::string& senderID() const { return senderID_; }
    // "<name> <SENDINGFREIENDREQUEST text>" as the notice shows it (markup-safe).
    const std::string& message() const { return message_; }
    void Accept();
    void Reject();
    // Raised when a request arrives or is answered.
    Event<> onChanged;

private:
    void onRequest(const std::string& text);

    ClientContext& ctx_;
    PhotonChat& chat_;
    std::string senderID_, message_;
    Subscription sub_;
};

// The notification line at the table and in the menu: the newest text, shown for a while.
class UIGameNotification {
public:
    static constexpr double kShowTime = 3.0;
    explicit UIGameNotification(ClientContext& context);
    bool shown() const { return shown_; }
    const std::string& text() const { return text_; }
    // Raised when a text shows and when it goes.
    Event<> onChanged;

private:
    ClientContext& ctx_;
    std::string text_;
    bool shown_ = false;
    Subscription sub_;
    Lifetime lifetime_;
};

}  // namespace gr
