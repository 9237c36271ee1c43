/*
 * Turns the state of the social panels into scene nodes and feeds taps back to them. Each view
 * subscribes to its panel's change event in onAttach, and redraw then rebuilds or updates the
 * nodes from the panel's current fields, so no row data is kept here. The window views own their
 * panel and start and stop it as the page is enabled and disabled; the notice views only refer to
 * one made elsewhere. Button taps reach a panel through the scheduler with zero delay, because the
 * answer may redraw the nodes being tapped. The builders at the end attach the views and wire in
 * the dialogs.
 */
#include "session/social/social_windows.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/scene/node.h"
#include "platform/scene/text_markup.h"
#include "table/hud/layout_nodes.h"
#include "ui/dialog_box.h"
#include "ui/ui_controller.h"
#include "ui/ui_text.h"
#include "ui/ui_window.h"

namespace gr {

namespace Styles = LumoUiFramework::Styles;

namespace {

// The lists are cut from this size: 800 x 410 for friends and 800 x 370 for the leaderboard, and
// rows are 20 narrower than their list.
constexpr Vec2 kWindowSize{860, 560};  // the menu's social windows

// The guest avatar a friend's or player's picture address names by its index, or none.
std::optional<std::string> avatarPicture(ClientContext& ctx, const std::string& pictureURL) {
    // The whole string must be a plain index: with 5 avatars "3" gives the fourth, while "3x",
    // "-1", "7", a web address and an empty string all give none, and callers then fall back to
    // "avatar/1".
    int index = -1;
    const char* end = pictureURL.data() + pictureURL.size();
    const auto [at, error] = std::from_chars(pictureURL.data(), end, index);
    if (pictureURL.empty() || error != std::errc() || at != end || index < 0) return std::nullopt;
    const auto& avatars = ctx.GameSkins.currentGameData().guestAvatars;
    if (static_cast<std::size_t>(index) >= avatars.size()) return std::nullopt;
    return avatars[static_cast<std::size_t>(index)];
}

// The style sets the look, and the alignment is then put over it by copying the node's text
// content, changing the copy and handing it back through setContent.
Node& textAt(SocialLook look, Node& parent, std::string name, Vec2 position, Vec2 size, std::string value,
             HAlign align = HAlign::Center, std::string_view style = Styles::BodyText) {
    Node& n = layout::text(look.env, look.styles, parent, std::move(name), style, position, size, std::move(value));
    if (TextContent* t = n.text()) {
        TextContent aligned = *t;
        aligned.hAlign = align;
        n.setContent(aligned);
    }
    return n;
}

Node& shade(Node& parent, std::string name, Vec2 position, Vec2 size, Color tint) {
    Node& n = parent.createChild(std::move(name));
    n.setPosition(position);
    n.setSize(size);
    n.setContent(PictureContent{"ui/shade", {}, tint});
    return n;
}

// A list the player drags up and down inside a clipped view: the rows go under "Content", which the drag
// moves, kept between its first row at the top and its last at the bottom.
Node& scrollList(Node& parent, std::string name, Vec2 position, Vec2 size) {
    // Clipping hides rows outside the view, and the raycast target lets the view itself receive
    // the drag.
    Node& view = parent.createChild(std::move(name));
    view.setPosition(position);
    view.setSize(size);
    view.setClipsChildren(true);
    view.setRaycastTarget(true);
    Node& content = view.createChild("Content");
    // Row extents are measured on each drag, so rows may be replaced at any time without telling
    // the list. Positions are relative to Content, which keeps the current scroll out of the sum.
    // In a 410 high view with 80 steps, ten rows end 797 below the top.
    view.pointer.onDrag = [&view, &content](const PointerEvent& e) {
        float rowsHeight = 0;
        for (std::size_t i = 0; i < content.childCount(); ++i) {
            const Node& row = content.child(i);
            rowsHeight = std::max(rowsHeight, view.size().y / 2 - row.position().y + row.size().y / 2);
        }
        // How far Content may rise: 797 - 410 = 387 for ten friend rows. Five rows end at 397,
        // which fits, so the reach is 0 and the list stays put.
        const float reach = std::max(0.0f, rowsHeight - view.size().y);
        const float y = std::clamp(content.position().y + e.delta.y, 0.0f, reach);
        content.setPosition({0, y});
    };
    return view;
}

// Rows must go under Content, or the drag would neither measure nor move them; a node without such
// a child is used directly.
Node& listContent(Node& list) {
    Node* content = list.find("Content");
    return content != nullptr ? *content : list;
}

}  // namespace

// The functions hold box by reference, so it must outlive the returned struct and every copy a
// panel keeps.
PanelDialogs dialogBoxPanelDialogs(LumoUiFramework::DialogBox& box) {
    PanelDialogs d;
    d.showLoading = [&box](const std::string& text, bool canCancel, std::function<void()> onCancel) {
        box.ShowLoadingScreen(text, canCancel, std::move(onCancel));
    };
    d.hideLoading = [&box] { box.HideLoadingScreen(); };
    d.showAlert = [&box](const std::string& title, const std::string& body, const std::string& ok,
                         std::function<void()> onOk) {
        // Both flags are ignored, so onOk runs whichever way the box reports its end; an empty
        // onOk is allowed.
        box.Show(title, body, ok, [onOk = std::move(onOk)](bool, bool) {
            if (onOk) onOk();
        });
    };
    d.ask = [&box](const std::string& title, const std::string& body, const std::string& yes, const std::string& no,
                   std::function<void(bool)> answer) {
        // Only a yes that was not a cancel counts as true, so closing the question can't remove a
        // friend. The answer is called without a check and must not be empty.
        box.Show(title, body, yes, no,
                 [answer = std::move(answer)](bool response, bool didCancel) { answer(response && !didCancel); },
                 false, false, false);
    };
    d.toast = [&box](const std::string& text, double seconds) { box.ShowToastMessage(text, seconds); };
    return d;
}

// Rows are rebuilt from scratch on each call. Each button keeps its row's index, not the friend,
// so the rows must be drawn again whenever the panel's list changes.
void drawFriendRows(SocialLook look, ClientContext& ctx, Node& parent, UIFriendsPanel& panel, Vec2 firstRow,
                    float width, std::size_t maxRows, const Lifetime& owner) {
    // This also destroys the buttons of the previous draw, which is why their handlers must not
    // reach the panel directly.
    parent.destroyChildren();
    const auto& rows = panel.rows();
    const bool invite = panel.onInvitePanel();
    for (std::size_t i = 0; i < rows.size() && i < maxRows; ++i) {
        const UIFriendItem& row = rows[i];
        Node& r = parent.createChild("Friend" + std::to_string(i));
        r.setPosition({firstRow.x, firstRow.y - kFriendRowStep * static_cast<float>(i)});
        r.setSize({width, kFriendRowStep - 6});
        r.setContent(PictureContent{"ui/panel", {}, Color::white()});
        const float left = -width / 2;
        const std::string avatar = avatarPicture(ctx, row.item.pictureURL()).value_or("avatar/1");
        layout::picture(r, "Avatar", avatar, {left + 32, 0}, {48, 48});
        shade(r, "OnlineMark", {left + 70, 0}, {14, 14},
              Color::rgb(row.online ? kOnlineMarkColour : kOfflineMarkColour));
        const float buttonWidth = 200;
        // The name takes what the fixed columns leave, so width must be above 446. At 780 it gets
        // 334: the name spans -306 to 28, the status 35 to 165 and the button 180 to 380.
        const float nameWidth = width - 96 - buttonWidth - 150;
        // The name is shown as plain text: unescaped, a name containing a tag would be read as
        // markup and change the row.
        textAt(look, r, "Name", {left + 84 + nameWidth / 2, 0}, {nameWidth, 40}, escapeMarkup(row.nameLabel),
               HAlign::Left);
        textAt(look, r, "Status", {left + 96 + nameWidth + 60, 0}, {130, 36},
               std::string(row.online ? "<color=#3ad45a>" : "<color=#c8ccd2>") +
                   ctx.Game.GetLocTxt(row.online ? LKeys::ONLINE : LKeys::OFFLINE) + "</color>",
               HAlign::Left, Styles::SmallText);
        const Vec2 buttonAt{width / 2 - buttonWidth / 2 - 10, 0};
        // The button's place holds at most one thing: a challenge or unfollow button, else the
        // invitation-sent text on the invite panel, else nothing.
        if (invite && row.challengeButtonShown) {
            Node& b = layout::button(look.env, look.styles, r, "ChallengeButton", Styles::GreenButton, buttonAt,
                                     {buttonWidth, 50}, [&ctx, &panel, &owner, i] {
                                         // Run later under owner's lifetime, since ChallengeFriend
                                         // can raise onChanged and the redraw would destroy this
                                         // button while its handler is still running.
                                         ctx.scheduler.invokeDelayed(owner, 0, [&panel, i] { panel.ChallengeFriend(i); });
                                     });
            layout::setLabel(b, row.challengeButtonText);
        } else if (!invite && row.unfollowButtonShown) {
            Node& b = layout::button(look.env, look.styles, r, "UnfollowButton", Styles::RedButton, buttonAt,
                                     {buttonWidth, 50}, [&ctx, &panel, &owner, i] {
                                         ctx.scheduler.invokeDelayed(owner, 0, [&panel, i] { panel.UnfollowFriend(i); });
                                     });
            layout::setLabel(b, ctx.Game.GetLocTxt(LKeys::UNFOLLOW));
        } else if (invite && row.item.isInvited()) {
            textAt(look, r, "Invited", buttonAt, {buttonWidth, 36}, ctx.Game.GetLocTxt(LKeys::INVITESENT),
                   HAlign::Center, Styles::SmallText);
        }
    }
}

// ---- Friends window

UIFriendsWindowView::UIFriendsWindowView(ClientContext& context, SocialLook look, PlayFabManager& backend,
                                         PanelDialogs dialogs, PhotonChat* chat, OneSignalManager* push,
                                         std::function<void()> closeWindow)
    : ctx_(context),
      look_(look),
      panel_(std::make_unique<UIFriendsPanel>(context, backend, std::move(dialogs), chat, push)) {
    panel_->closeWindow = std::move(closeWindow);
}

void UIFriendsWindowView::onAttach() {
    Node& w = node();
    list_ = &scrollList(w, "FriendsList", {0, -30}, {kWindowSize.x - 60, kWindowSize.y - 150});
    status_ = &textAt(look_, w, "Status", {0, 0}, {kWindowSize.x - 120, 120}, "");
    // The status lines are localized and vary in length, so they wrap inside the box.
    if (TextContent* t = status_->text()) {
        TextContent wrapped = *t;
        wrapped.overflow = TextOverflow::Wrap;
        status_->setContent(wrapped);
    }
    // changed_ is declared after panel_ and so is destroyed first, ending the subscription while
    // the event still exists.
    changed_ = panel_->onChanged.subscribe([this] { redraw(); });
}

void UIFriendsWindowView::onEnable() {
    // Show comes first so that the redraw after it draws the newly started state rather than the
    // rows of the last visit.
    panel_->Show();
    redraw();
}

void UIFriendsWindowView::onDisable() { panel_->Hide(); }

void UIFriendsWindowView::redraw() {
    // redraw is public and may be called before onAttach has made the nodes.
    if (list_ == nullptr) return;
    Node& content = listContent(*list_);
    // The first row's centre is half a step below the list's top: 205 - 40 = 165. At most 100
    // friends are drawn. Content's position is left alone, so a friend coming online doesn't throw
    // the player back to the top.
    drawFriendRows(look_, ctx_, content, *panel_, {0, list_->size().y / 2 - kFriendRowStep / 2},
                   list_->size().x - 20, 100, lifetime());
    std::string status;
    switch (panel_->state()) {
        case UIFriendsPanel::State::Loading: status = ctx_.Game.GetLocTxt(LKeys::FETCHINGFRIENDS); break;
        case UIFriendsPanel::State::Failed: status = ctx_.Game.GetLocTxt(LKeys::GETFRIENDLISTFAILED); break;
        case UIFriendsPanel::State::Loaded:
            if (panel_->noFriendsOverlayShown()) status = ctx_.Game.GetLocTxt(LKeys::NOFRIENDS);
            break;
        case UIFriendsPanel::State::Idle: break;
    }
    layout::setText(status_, status);
    // A loaded list with friends, like the idle state, leaves the text empty, and the node is
    // hidden.
    status_->setActive(!status.empty());
}

// ---- Leaderboard window

UILeaderboardWindowView::UILeaderboardWindowView(ClientContext& context, SocialLook look, PlayFabManager& backend,
                                                 PanelDialogs dialogs, std::function<void()> closeWindow)
    : ctx_(context), look_(look), panel_(std::make_unique<UILeaderboardPanel>(context, backend, std::move(dialogs))) {
    panel_->closeWindow = std::move(closeWindow);
}

void UILeaderboardWindowView::onAttach() {
    Node& w = node();
    struct Tab {
        const char* name;
        LKeys key;
        void (UILeaderboardPanel::*show)();
    };
    // The order must match UILeaderboardPanel::List, because redraw uses the list's value as the
    // index into tabs_.
    const Tab tabs[] = {{"GlobalTab", LKeys::GLOBAL, &UILeaderboardPanel::ShowGlobalLeaderboard},
                        {"WeeklyTab", LKeys::WEEKLY, &UILeaderboardPanel::ShowWeeklyLeaderboard},
                        {"FriendsTab", LKeys::FRIENDS, &UILeaderboardPanel::ShowFriendsLeaderboard}};
    const float top = kWindowSize.y / 2 - 100;
    for (int i = 0; i < 3; ++i) {
        UILeaderboardPanel* panel = panel_.get();
        // Copied out of the table because the tap comes after onAttach has returned and tabs is
        // gone.
        auto show = tabs[i].show;
        Node& b = layout::button(look_.env, look_.styles, w, tabs[i].name, Styles::BlueButton,
                                 {-240.0f + 240.0f * static_cast<float>(i), top}, {220, 56},
                                 [this, panel, show] {
                                     ctx_.scheduler.invokeDelayed(lifetime(), 0, [panel, show] { (panel->*show)(); });
                                 });
        layout::setLabel(ctx_.Game, b, tabs[i].key);
        tabs_[i] = &b;
    }
    // Placed under the first tab: the buttons end at 152, the mark spans 141 to 147 and the list
    // starts at 135. redraw moves it sideways only.
    mark_ = &shade(w, "TabMark", {-240, top - 36}, {200, 6}, Color::rgb(0xf5c542));
    list_ = &scrollList(w, "LeaderboardList", {0, -50}, {kWindowSize.x - 60, kWindowSize.y - 190});
    changed_ = panel_->onChanged.subscribe([this] { redraw(); });
}

void UILeaderboardWindowView::onEnable() {
    // Each opening starts on the all-time list, whichever tab was shown before.
    panel_->ShowGlobalLeaderboard();
    redraw();
}

void UILeaderboardWindowView::onDisable() { panel_->Hide(); }

void UILeaderboardWindowView::redraw() {
    if (list_ == nullptr) return;
    const auto shown = panel_->shown();
    mark_->setActive(shown.has_value());
    if (shown) {
        const Node* tab = tabs_[static_cast<int>(*shown)];
        mark_->setPosition({tab->position().x, mark_->position().y});
    }
    Node& content = listContent(*list_);
    // Unlike the friends list, each redraw scrolls back to the top, so a newly chosen tab starts
    // at its first row.
    content.setPosition({0, 0});
    content.destroyChildren();
    // Checked after the clearing, so that with no list shown no old rows stay behind.
    if (!shown) return;
    const float width = list_->size().x - 20;
    const float left = -width / 2;
    const auto& rows = panel_->rows(*shown);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const UILeaderboardPanel::Row& row = rows[i];
        Node& r = content.createChild("Row" + std::to_string(i));
        // Rows are placed downwards from the list's top: centres at 159, 107, 55 and so on. A
        // hundred rows end 5197 below the top, which scrollList turns into a reach of 4827.
        r.setPosition({0, list_->size().y / 2 - kRowStep / 2 - kRowStep * static_cast<float>(i)});
        r.setSize({width, kRowStep - 6});
        r.setContent(PictureContent{"ui/panel", {}, Color::white()});
        // The player's own row has a gold edge, so it is found at a glance among the others.
        if (row.isYou) shade(r, "OwnMark", {left + 5, 0}, {10, kRowStep - 10}, Color::rgb(0xf5c542));
        textAt(look_, r, "Standing", {left + 40, 0}, {70, 40}, std::to_string(row.standing));
        layout::picture(r, "Avatar", avatarPicture(ctx_, row.pictureURL).value_or("avatar/1"), {left + 104, 0},
                        {40, 40});
        // The name label is the panel's own markup (the player's row larger and underlined).
        textAt(look_, r, "Name", {left + 140 + 230, 0}, {460, 44}, row.nameLabel, HAlign::Left);
        textAt(look_, r, "Score", {width / 2 - 90, 0}, {160, 40}, std::to_string(row.score), HAlign::Right);
    }
}

// ---- Friend request and notification

UIFriendRequestView::UIFriendRequestView(ClientContext& context, SocialLook look, UIFriendRequestNotification& notice)
    : ctx_(context), look_(look), notice_(notice) {}

void UIFriendRequestView::onAttach() {
    Node& n = node();
    n.setContent(PictureContent{"ui/window", {}, Color::white()});
    // Taps on the panel stay on it.
    n.setRaycastTarget(true);
    // The width comes from the node's size, so the node must be sized before the component is
    // added.
    text_ = &textAt(look_, n, "Message", {0, 36}, {n.size().x - 40, 84}, "", HAlign::Center, Styles::SmallText);
    if (TextContent* t = text_->text()) {
        TextContent wrapped = *t;
        wrapped.overflow = TextOverflow::Wrap;
        text_->setContent(wrapped);
    }
    UIFriendRequestNotification* notice = &notice_;
    Node& accept = layout::button(look_.env, look_.styles, n, "AcceptButton", Styles::GreenButton,
                                  {-100, -52}, {180, 56}, [this, notice] {
                                      // The view's lifetime covers the view alone; notice is a
                                      // bare pointer and must outlive it. The delay keeps Accept
                                      // from hiding this panel inside its own button's handler.
                                      ctx_.scheduler.invokeDelayed(lifetime(), 0, [notice] { notice->Accept(); });
                                  });
    layout::setLabel(ctx_.Game, accept, LKeys::ACCEPT);
    Node& reject = layout::button(look_.env, look_.styles, n, "RejectButton", Styles::RedButton, {100, -52},
                                  {180, 56}, [this, notice] {
                                      ctx_.scheduler.invokeDelayed(lifetime(), 0, [notice] { notice->Reject(); });
                                  });
    layout::setLabel(ctx_.Game, reject, LKeys::REJECT);
    // Subscribed here and not on enabling: the node is inactive while no request waits, and the
    // event must still reach redraw to bring it back.
    changed_ = notice_.onChanged.subscribe([this] { redraw(); });
    // Brings the node in line at once: hidden when nothing waits, or showing a request that came
    // before the view existed.
    redraw();
}

void UIFriendRequestView::redraw() {
    layout::setText(text_, notice_.message());
    node().setActive(notice_.shown());
}

void UIGameNotificationView::onAttach() {
    Node& n = node();
    n.setContent(PictureContent{"ui/toast_bg", {}, Color::white()});
    text_ = &n.createChild("Text");
    text_->setSize({n.size().x - 40, n.size().y - 12});
    // This view is given no SocialLook, so font and size are set by hand instead of taken from a
    // style. The strip has room for one line, and longer text ends in an ellipsis.
    TextContent t;
    t.font = "DejaVuSans";
    t.fontSize = 24;
    t.hAlign = HAlign::Center;
    t.overflow = TextOverflow::Ellipsis;
    text_->setContent(t);
    changed_ = notice_.onChanged.subscribe([this] { redraw(); });
    redraw();
}

void UIGameNotificationView::redraw() {
    layout::setText(text_, notice_.text());
    // The view keeps no timer: the panel raises onChanged again when the text's time is over, and
    // shown() is false by then.
    node().setActive(notice_.shown());
}

// ---- Builders

SocialMenuViews BuildSocialMenuWindows(LumoUiFramework::UIController& controller, ClientContext& context,
                                       SocialLook look, PlayFabManager& backend, PhotonChat* chat) {
    SocialMenuViews views;
    LumoUiFramework::DialogBox* box = controller.dialogBox();
    // With no dialog box, every function in the struct is empty.
    const PanelDialogs dialogs = box != nullptr ? dialogBoxPanelDialogs(*box) : PanelDialogs{};
    // A window the controller doesn't have leaves its view pointer null, so callers must check
    // both. The close callbacks hold the controller by reference, and it must outlive the views.
    if (LumoUiFramework::UIWindow* w = controller.GetWindow(UIWindows::FriendsWindow))
        views.friends = &w->node().addComponent<UIFriendsWindowView>(
            context, look, backend, dialogs, chat, nullptr,
            [&controller] { controller.HideWindow(UIWindows::FriendsWindow); });
    if (LumoUiFramework::UIWindow* w = controller.GetWindow(UIWindows::LeaderboardWindow))
        views.leaderboard = &w->node().addComponent<UILeaderboardWindowView>(
            context, look, backend, dialogs, [&controller] { controller.HideWindow(UIWindows::LeaderboardWindow); });
    return views;
}

SocialNoticeViews BuildSocialNotices(Node& layer, ClientContext& context, SocialLook look,
                                     UIFriendRequestNotification& request, UIGameNotification& notification) {
    SocialNoticeViews views;
    Node& panel = layer.createChild("FriendRequestPanel");
    panel.setPosition({1040, 580});
    // Position and size are set before addComponent because onAttach lays out its text from them;
    // the strip below follows the same order.
    panel.setSize({440, 210});
    views.request = &panel.addComponent<UIFriendRequestView>(context, look, request);
    Node& strip = layer.createChild("NotificationStrip");
    strip.setPosition({640, 690});
    strip.setSize({620, 52});
    // Both views keep references to the notices passed in, so those must live as long as the nodes
    // under layer.
    views.notification = &strip.addComponent<UIGameNotificationView>(notification);
    return views;
}

}  // namespace gr
