/*
 * Holds the state behind the social screens: friend rows, invitation seats, leaderboards, the
 * friend-request prompt and the notification line. Each panel keeps plain data and mostly raises
 * onChanged after altering it, so a view can redraw from that data. Backend lists arrive through
 * callbacks that first test a lifetime watch, because the panel may be gone by then. The last two
 * panels are fed by events of the shared game object, which the chat layer raises, and the answer
 * to a friend request goes back to the chat layer.
 */
#include "session/social/social_panels.h"

#include "platform/lenient_json.h"
#include "platform/scene/text_markup.h"
#include "session/social/one_signal_manager.h"
#include "session/social/photon_chat.h"
#include "session/social/push_payload.h"

namespace gr {

namespace {

// Drawn anew on each call, so a nameless player may appear under another number after a reload.
std::string placeholderName(ClientContext& ctx) { return "Player_" + std::to_string(ctx.random.range(100, 999)); }

}  // namespace

// ---- Friends

UIFriendsPanel::UIFriendsPanel(ClientContext& context, PlayFabManager& backend, PanelDialogs dialogs,
                               PhotonChat* chat, OneSignalManager* push)
    : ctx_(context), backend_(backend), dialogs_(std::move(dialogs)), chat_(chat), push_(push) {
    // Without a chat object there is no presence source, and every row stays offline.
    if (chat_ != nullptr) presence_ = chat_->onFriendsChanged.subscribe([this] { refreshOnline(); });
}

UIFriendsPanel::~UIFriendsPanel() = default;

bool UIFriendsPanel::onInvitePanel() const { return ctx_.Game.uiScreen() == UIScreens::InvitePanel; }

void UIFriendsPanel::Show() {
    rows_.clear();
    noFriends_ = false;
    state_ = State::Loading;
    onChanged.raise();
    // The old rows are cleared and the loading state is raised at once; the backend is asked only
    // after kLoadDelay, which gives Hide the chance to cancel the load.
    ctx_.scheduler.invoke(lifetime_, "LoadFriends", kLoadDelay, [this] { LoadFriends(); });
}

void UIFriendsPanel::Hide() {
    ctx_.scheduler.cancelAll(lifetime_);
}

void UIFriendsPanel::LoadFriends() {
    if (dialogs_.showLoading)
        dialogs_.showLoading(ctx_.Game.GetLocTxt(LKeys::FETCHINGFRIENDS), false,
                             [this] { ctx_.Game.Log("GetFriendsList cancelled "); });
    state_ = State::Loading;
    LifetimeWatch alive = lifetime_.watch();
    backend_.GetFriendsList([this, alive](bool ok, const std::vector<BackendFriend>& friends) {
        if (!alive.alive()) return;
        if (!ok) {
            state_ = State::Failed;
            onChanged.raise();
            // The loading dialog is taken down before the alert is put up, and the window closes
            // only once the alert is answered.
            if (dialogs_.hideLoading) dialogs_.hideLoading();
            if (dialogs_.showAlert)
                dialogs_.showAlert(ctx_.Game.GetLocTxt(LKeys::ALERT), ctx_.Game.GetLocTxt(LKeys::GETFRIENDLISTFAILED),
                                   ctx_.Game.GetLocTxt(LKeys::OK), [this] {
                                       if (closeWindow) closeWindow();
                                   });
            return;
        }
        ctx_.Game.Log("GetFriendsList " + std::to_string(friends.size()) + " success" + (ok ? "True" : "False"));
        SetFriends(friends);
        // With no rows to show, the loading dialog goes at once; otherwise it stays for
        // kHideLoadingDelay after the rows are set.
        if (friends.empty()) {
            if (dialogs_.hideLoading) dialogs_.hideLoading();
            return;
        }
        ctx_.scheduler.invoke(lifetime_, "HideLoading", kHideLoadingDelay, [this] {
            if (dialogs_.hideLoading) dialogs_.hideLoading();
        });
    });
}

// Replaces all rows from a list already at hand. InvitePanel calls it directly, so it must not
// rely on Show or LoadFriends having run. New rows are built from new items, so invited marks set
// on the old rows are not carried over.
void UIFriendsPanel::SetFriends(const std::vector<BackendFriend>& friends) {
    rows_.clear();
    noFriends_ = friends.empty();
    state_ = State::Loaded;
    for (const auto& f : friends) {
        UIFriendItem row;
        row.item = FriendItem(f.displayName, f.playFabId, f.avatarUrl);
        fill(row);
        rows_.push_back(std::move(row));
    }
    onChanged.raise();
}

void UIFriendsPanel::fill(UIFriendItem& row) {
    ctx_.Game.Log(row.item.ToString());
    // The placeholder is stored in the item itself, so the label and the later unfollow texts show
    // the same name.
    if (row.item.name().empty()) row.item.SetName(placeholderName(ctx_));
    row.nameLabel = row.item.name();
    row.online = chat_ != nullptr && chat_->isFriendOnline(row.item.playfabID());
    // The buttons are chosen from the screen open at this moment and aren't recomputed when the
    // screen changes, so the invite screen must be current before the rows are filled.
    if (onInvitePanel()) {
        row.unfollowButtonShown = false;
        row.challengeButtonShown = !row.item.isInvited();
        row.challengeButtonText = row.item.isInvited() ? std::string() : ctx_.Game.GetLocTxt(LKeys::INVITE);
    } else {
        row.unfollowButtonShown = true;
        row.challengeButtonShown = false;
    }
}

void UIFriendsPanel::refreshOnline() {
    // Only the online mark is touched; refilling the rows here would build the buttons again for
    // no reason.
    for (auto& row : rows_) row.online = chat_ != nullptr && chat_->isFriendOnline(row.item.playfabID());
    onChanged.raise();
}

void UIFriendsPanel::ChallengeFriend(std::size_t index) {
    ctx_.Game.Log("ChallengeFriend ");
    if (index >= rows_.size()) return;
    UIFriendItem& row = rows_[index];
    if (row.item.isInvited()) return;
    // Marked first: a second tap while the first is on its way sends nothing.
    row.item.setInvited();
    row.challengeButtonShown = false;
    // The last field is this player's own push id: the receiver needs it as the address for a
    // refusal. The room code and game type are those current at the tap.
    const std::string payload =
        invitationPayload({ctx_.GameConsts.PVT_ROOM_CODE, ctx_.PlayerProfile.playerName(),
                           ctx_.PlayerProfile.playFabID, ctx_.GameConsts.GAME_TYPE, backend_.oneSignalID});
    ctx_.Game.Log("InviteToGame " + payload + " ");
    const std::string message = ctx_.PlayerProfile.playerName() + " inviting you to play " +
                                ctx_.GameSkins.currentGameData().gameTitle + ".";
    // The friend's backend id is passed, not a push id; InviteAsync looks the push id up.
    if (push_ != nullptr) push_->InviteAsync(row.item.playfabID(), message, payload);
    onChanged.raise();
}

void UIFriendsPanel::UnfollowFriend(std::size_t index) {
    if (index >= rows_.size()) return;
    // A copy, because the rows may be reloaded while the question is open, and a reference or
    // index could then point to another friend or to nothing.
    const FriendItem item = rows_[index].item;
    if (!ctx_.Game.isConnectedToInternet()) {
        if (dialogs_.showAlert)
            dialogs_.showAlert(ctx_.Game.GetLocTxt(LKeys::ALERT), ctx_.Game.GetLocTxt(LKeys::CHECKCONNECTION),
                               ctx_.Game.GetLocTxt(LKeys::OK), {});
        return;
    }
    if (!dialogs_.ask) return;
    LifetimeWatch alive = lifetime_.watch();
    dialogs_.ask(ctx_.Game.GetLocTxt(LKeys::ALERT),
                 ctx_.Game.GetLocTxt(LKeys::UNFOLLOWCONFIRM) + " " + escapeMarkup(item.name()) + "?",
                 ctx_.Game.GetLocTxt(LKeys::UNFOLLOW), ctx_.Game.GetLocTxt(LKeys::CANCEL),
                 [this, alive, item](bool yes) {
                     // The dialog may be answered after the panel is gone, so the watch is tested
                     // here and again when the backend replies.
                     if (!yes || !alive.alive()) return;
                     backend_.RemoveFriend(item.playfabID(), [this, alive, item](bool ok, const std::string&) {
                         if (!alive.alive() || !ok) return;
                         if (dialogs_.toast)
                             dialogs_.toast(ctx_.Game.GetLocTxt(LKeys::UNFOLLOWSUCCESS) + " " +
                                                escapeMarkup(item.name()),
                                            kUnfollowToastTime);
                         // The list is fetched again instead of removing one row, so what is shown
                         // is again what the backend holds.
                         Show();
                     });
                 });
}

// ---- Invite panel

void InvitePanel::showInvitePanel(const std::string& roomCode, const std::string& localName, int localAvatar,
                                  const std::vector<BackendFriend>& friends) {
    friends_.SetFriends(friends);
    roomCode_ = roomCode;
    // Every slot is reset, so names from an earlier table don't linger.
    for (auto& s : slots_) s = {};
    // Clamped so that at least the local player's seat is shown and the index stays inside slots_:
    // a count of 0 gives 1 seat, and one above kMaxSlots gives kMaxSlots.
    const int seats = std::clamp(ctx_.GameConsts.NUM_OF_PLAYERS, 1, kMaxSlots);
    for (int i = 0; i < seats; ++i) slots_[static_cast<std::size_t>(i)].shown = true;
    // Slot 0 belongs to the local player.
    onFriendJoined(0, localName, localAvatar);
    noFriends_ = friends.empty();
}

void InvitePanel::onFriendJoined(int slot, const std::string& playerName, int avatarID) {
    // A slot number out of range is ignored, since it would index outside slots_.
    if (slot < 0 || slot >= kMaxSlots) return;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.playerName = playerName;
    s.avatarID = avatarID;
}

// ---- Leaderboards

UILeaderboardPanel::UILeaderboardPanel(ClientContext& context, PlayFabManager& backend, PanelDialogs dialogs)
    : ctx_(context), backend_(backend), dialogs_(std::move(dialogs)) {}

UILeaderboardPanel::~UILeaderboardPanel() = default;

void UILeaderboardPanel::ShowGlobalLeaderboard() { show(List::Global); }
void UILeaderboardPanel::ShowWeeklyLeaderboard() { show(List::Weekly); }
void UILeaderboardPanel::ShowFriendsLeaderboard() { show(List::Friends); }

void UILeaderboardPanel::Hide() {
    // The lists double as a cache for show(), so clearing them makes the next opening ask the
    // backend again.
    for (auto& l : lists_) l.clear();
    shown_.reset();
}

UILeaderboardPanel::Row UILeaderboardPanel::row(const BackendLeaderboardEntry& entry) {
    Row r;
    r.isYou = entry.playFabId == ctx_.PlayerProfile.playFabID;
    // The name is chosen before isYou is looked at, but the player's own row shows the YOU label
    // in its place.
    const std::string name = entry.displayName.empty() ? placeholderName(ctx_) : entry.displayName;
    r.nameLabel = r.isYou ? "<size=35><u>" + ctx_.Game.GetLocTxt(LKeys::YOU) + "</u></size>"
                          : "<size=30>" + escapeMarkup(name) + "</size>";
    // Backend positions count from zero: position 0 is shown as standing 1.
    r.standing = entry.position + 1;
    r.score = entry.statValue;
    r.pictureURL = entry.avatarUrl;
    return r;
}

void UILeaderboardPanel::show(List list) {
    const int i = static_cast<int>(list);
    // A list that already has rows is shown without a request, so switching between tabs asks for
    // each list once until Hide.
    if (!lists_[i].empty()) {
        shown_ = list;
        onChanged.raise();
        return;
    }
    shown_ = list;
    if (dialogs_.showLoading)
        dialogs_.showLoading(ctx_.Game.GetLocTxt(LKeys::FETCHINGLEADERBOARD), true, [this] {
            if (closeWindow) closeWindow();
        });
    ++requests_;
    LifetimeWatch alive = lifetime_.watch();
    // One callback serves all three lists. It captures the list it was made for, so a reply
    // arriving after a switch to another tab still fills its own list.
    auto answer = [this, alive, list, i](bool ok, const std::vector<BackendLeaderboardEntry>& entries) {
        if (!alive.alive()) return;
        if (list == List::Weekly)
            ctx_.Game.Log("ShowWeeklyLeaderboard " + std::to_string(entries.size()) + " success " +
                          (ok ? "True" : "False"));
        if (dialogs_.hideLoading) dialogs_.hideLoading();
        // An empty reply is treated like a failure: nothing is shown and the alert appears. The
        // list stays empty, so the next opening asks again.
        if (!ok || entries.empty()) {
            if (list == List::Weekly) ctx_.Game.Log("ShowWeeklyLeaderboard error");
            shown_.reset();
            if (dialogs_.showAlert)
                dialogs_.showAlert(ctx_.Game.GetLocTxt(LKeys::ALERT), ctx_.Game.GetLocTxt(LKeys::GETLEADERBOARDFAILED),
                                   ctx_.Game.GetLocTxt(LKeys::OK), {});
            onChanged.raise();
            return;
        }
        for (const auto& e : entries) lists_[i].push_back(row(e));
        if (list == List::Weekly) ctx_.Game.Log("ShowWeeklyLeaderboard Count " + std::to_string(lists_[i].size()));
        onChanged.raise();
    };
    switch (list) {
        case List::Global: backend_.GetTopPlayersLeaderboard("HighScoreLeaderboard", kTopCount, answer); break;
        case List::Weekly: backend_.GetTopPlayersLeaderboard("WeeklyLeaderboard", kTopCount, answer); break;
        // This uses the same statistic as the global list, but asks for the friends around the
        // current player.
        case List::Friends:
            backend_.GetFriendsLeaderboardAroundCurrentUser("HighScoreLeaderboard", kTopCount, answer);
            break;
    }
}

// ---- Friend requests

UIFriendRequestNotification::UIFriendRequestNotification(ClientContext& context, PhotonChat& chat)
    : ctx_(context), chat_(chat) {
    sub_ = ctx_.Game.onFriendRequestEvent.subscribe([this](const std::string& t) { onRequest(t); });
}

void UIFriendRequestNotification::onRequest(const std::string& text) {
    LenientOptions options;
    // The event text is the loose form PhotonChat builds, with unquoted keys and nothing escaped,
    // so the reader is set to match.
    options.unquotedAsText = true;
    options.backslashEscapes = false;
    JsonResult read = readLenientJson(text, options);
    if (!read || !read.value->is_object()) return;
    const std::string sender = getString(*read.value, "sender");
    if (sender.empty()) return;
    // Only one request is held: a newer one replaces the one on show, and Accept or Reject then
    // applies to the newer sender.
    senderID_ = sender;
    // The name was chosen by another player, so its markup is escaped before it joins the label.
    message_ = escapeMarkup(getString(*read.value, "senderName")) + " " +
               ctx_.Game.GetLocTxt(LKeys::SENDINGFREIENDREQUEST);
    onChanged.raise();
}

void UIFriendRequestNotification::Accept() {
    if (!shown()) return;
    chat_.AcceptFriendRequest(senderID_);
    // Cleared only after the call, which takes the id by reference.
    senderID_.clear();
    onChanged.raise();
}

void UIFriendRequestNotification::Reject() {
    if (!shown()) return;
    chat_.RejectFriendRequest(senderID_);
    // As in Accept, the id must outlive the call that reads it.
    senderID_.clear();
    onChanged.raise();
}

// ---- Notification line

UIGameNotification::UIGameNotification(ClientContext& context) : ctx_(context) {
    sub_ = ctx_.Game.onGameNotificationEvent.subscribe([this](const std::string& t) {
        text_ = t;
        shown_ = true;
        // Without the cancel, the timer of an earlier line would hide this one too soon; each new
        // line gets the full kShowTime.
        ctx_.scheduler.cancelInvoke(lifetime_, "hide");
        ctx_.scheduler.invoke(lifetime_, "hide", kShowTime, [this] {
            shown_ = false;
            onChanged.raise();
        });
        onChanged.raise();
    });
}

}  // namespace gr
