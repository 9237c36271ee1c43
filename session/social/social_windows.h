// The social panels drawn: the friends rows (the menu's friends window and the table's invite panel), the
// leaderboard window with its three tabs, the friend-request panel with accept and reject, and the
// notification strip. Each view is a component on the page that shows it: it starts its panel when the page
// is shown and redraws the page's nodes whenever the panel says its rows changed, so the panel's logic stays
// where it is tested and the nodes only mirror it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "session/social/social_panels.h"
#include "ui/ui_data.h"
#include "ui/ui_environment.h"

namespace gr {

class Node;
namespace LumoUiFramework {
class DialogBox;
class UIController;
}  // namespace LumoUiFramework

// What every view draws with: the scene's environment and styles.
struct SocialLook {
    LumoUiFramework::UIEnvironment& env;
    const LumoUiFramework::UIData& styles;
};

// The panel's dialogs over a scene's dialog layer.
PanelDialogs dialogBoxPanelDialogs(LumoUiFramework::DialogBox& box);

// The online mark's colours: a friend online now, and one who is not.
inline constexpr unsigned kOnlineMarkColour = 0x3ad45a;
inline constexpr unsigned kOfflineMarkColour = 0x7a7f86;

// Draws the friend rows of panel under parent, replacing what was there: row i ("Friend<i>") is centred
// firstRow - (0, kFriendRowStep * i) and holds the guest avatar, the online mark ("OnlineMark"), the
// name, the status word and the row's button: "ChallengeButton" on the invite panel, "UnfollowButton"
// elsewhere. The buttons act on the next frame, not under their own handler (they redraw the rows).
inline constexpr float kFriendRowStep = 80;
void drawFriendRows(SocialLook look, ClientContext& context, Node& parent, UIFriendsPanel& panel, Vec2 firstRow,
                    float width, std::size_t maxRows, const Lifetime& owner);

// The menu's friends window (and, given the push service, the same rows with their challenge buttons on
// the invite panel's screen): the rows, a status line while loading, after a failure and for an empty
// list ("Status"), in a list the player drags up and down.
class UIFriendsWindowView final : public Component {
public:
    UIFriendsWindowView(ClientContext& context, SocialLook look, PlayFabManager& backend, PanelDialogs dialogs,
                        PhotonChat* chat, OneSignalManager* push, std::function<void()> closeWindow);
    UIFriendsPanel& panel() { return *panel_; }
    void redraw();

protected:
    void onAttach() override;
    void onEnable() override;
    void onDisable() override;

private:
    ClientContext& ctx_;
    SocialLook look_;
    std::unique_ptr<UIFriendsPanel> panel_;
    Node* list_ = nullptr;
    Node* status_ = nullptr;
    Subscription changed_;
};

// The leaderboard window: the tabs "GlobalTab", "WeeklyTab" and "FriendsTab" (the shown one marked by
// "TabMark" beneath it) and the rows "Row<i>" of the shown list: standing, avatar, name, score; the
// player's own row has a gold edge ("OwnMark").
class UILeaderboardWindowView final : public Component {
public:
    static constexpr float kRowStep = 52;
    UILeaderboardWindowView(ClientContext& context, SocialLook look, PlayFabManager& backend, PanelDialogs dialogs,
                            std::function<void()> closeWindow);
    UILeaderboardPanel& panel() { return *panel_; }
    void redraw();

protected:
    void onAttach() override;
    void onEnable() override;
    void onDisable() override;

private:
    ClientContext& ctx_;
    SocialLook look_;
    std::unique_ptr<UILeaderboardPanel> panel_;
    Node* tabs_[3] = {};
    Node* mark_ = nullptr;
    Node* list_ = nullptr;
    Subscription changed_;
};

// The friend-request panel: the request's text with Accept and Reject, shown while a request waits.
class UIFriendRequestView final : public Component {
public:
    UIFriendRequestView(ClientContext& context, SocialLook look, UIFriendRequestNotification& notice);
    void redraw();

protected:
    void onAttach() override;

private:
    ClientContext& ctx_;
    SocialLook look_;
    UIFriendRequestNotification& notice_;
    Node* text_ = nullptr;
    Subscription changed_;
};

// The notification strip: the newest presence, answer or table notice, for as long as the line shows it.
class UIGameNotificationView final : public Component {
public:
    explicit UIGameNotificationView(UIGameNotification& notice) : notice_(notice) {}
    void redraw();

protected:
    void onAttach() override;

private:
    UIGameNotification& notice_;
    Node* text_ = nullptr;
    Subscription changed_;
};

// Fills the menu's friends and leaderboard windows (they exist, empty, under the controller).
struct SocialMenuViews {
    UIFriendsWindowView* friends = nullptr;
    UILeaderboardWindowView* leaderboard = nullptr;
};
SocialMenuViews BuildSocialMenuWindows(LumoUiFramework::UIController& controller, ClientContext& context,
                                       SocialLook look, PlayFabManager& backend, PhotonChat* chat);

// The friend-request panel and the notification strip as nodes under layer (a layer of the tree that
// stays over every scene): "FriendRequestPanel" at the top right, "NotificationStrip" at the top.
struct SocialNoticeViews {
    UIFriendRequestView* request = nullptr;
    UIGameNotificationView* notification = nullptr;
};
SocialNoticeViews BuildSocialNotices(Node& layer, ClientContext& context, SocialLook look,
                                     UIFriendRequestNotification& request, UIGameNotification& notification);

}  // namespace gr
