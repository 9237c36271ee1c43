// The social panels over the in-process backend, chat and push services: the invite panel's friend rows
// with their online mark and one invitation each, the menu's friends window, the leaderboards and their
// cache, the friend-request notice and the notification line.
#include "platform/scene/text_markup.h"
#include "session/social/social_panels.h"
#include "tests/session_social/social_fixture.h"

namespace gr::testing {
namespace {

// Drives the invite, friends, leaderboard and notice panels with in-process players and checks the
// state they expose instead of anything drawn. A test adds players, builds a panel on one player's
// context, calls it as a button would, and uses advance to let replies come in before it looks.
// The struct takes the place of the popup layer: seam() hands out callbacks that log texts and
// keep the handlers, and the test then plays the user by calling answer or onOk. Those callbacks
// hold a pointer to the struct, so it must outlive the panel and stay in place.
struct Dialogs {
    PanelDialogs seam() {
        PanelDialogs d;
        d.ask = [this](const std::string&, const std::string& body, const std::string&, const std::string&,
                       std::function<void(bool)> a) {
            questions.push_back(body);
            answer = std::move(a);
        };
        d.toast = [this](const std::string& text, double) { toasts.push_back(text); };
        d.showLoading = [this](const std::string& t, bool, std::function<void()> c) {
            loading.push_back(t);
            cancel = std::move(c);
        };
        // Hiding goes into the same list as the loading texts, so one comparison proves that the
        // indicator closed and that it closed after opening.
        d.hideLoading = [this] { loading.push_back("hidden"); };
        d.showAlert = [this](const std::string&, const std::string& body, const std::string&,
                             std::function<void()> ok) {
            alerts.push_back(body);
            onOk = std::move(ok);
        };
        return d;
    }
    std::vector<std::string> loading, alerts, questions, toasts;
    std::function<void()> cancel, onOk;
    std::function<void(bool)> answer;
};

class PanelsTest : public SocialTest {};

TEST_F(PanelsTest, TheInvitePanelShowsAnOnlineFriendAndInvitesEachOnce) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    befriend(ann, bea);
    // Rows are expected to differ by screen: with InvitePanel set they carry an invite button,
    // with MainMenuScreen an unfollow button. The state is therefore set before any row is built.
    ann.ctx().Game.SetUIState(UIScreens::InvitePanel);
    ann.ctx().GameConsts.PVT_ROOM_CODE = "4321";
    ann.ctx().GameConsts.NUM_OF_PLAYERS = 2;

    Dialogs dialogs;
    UIFriendsPanel friends(ann.ctx(), ann.player.manager(), dialogs.seam(), ann.chat.get(), ann.push.get());
    InvitePanel panel(ann.ctx(), friends);
    std::vector<BackendFriend> list;
    // The list is copied out in the callback, and the wait below gives the reply time to come
    // before showInvitePanel reads it. An empty list would bring up the no-friends overlay.
    ann.player.manager().GetFriendsList([&](bool, const std::vector<BackendFriend>& l) { list = l; });
    advance(0.2);
    panel.showInvitePanel("4321", "Ann", 2, list);
    EXPECT_EQ(panel.roomCodeText(), "4321");
    EXPECT_TRUE(panel.slot(0).shown);
    EXPECT_EQ(panel.slot(0).playerName, "Ann");
    EXPECT_TRUE(panel.slot(1).shown);
    EXPECT_FALSE(panel.slot(2).shown);
    EXPECT_FALSE(panel.noFriendsOverlayShown());

    ASSERT_EQ(friends.rows().size(), 1u);
    const UIFriendItem& row = friends.rows()[0];
    EXPECT_EQ(row.nameLabel, "Bea");
    EXPECT_TRUE(row.online);
    EXPECT_TRUE(row.challengeButtonShown);
    EXPECT_EQ(row.challengeButtonText, ann.text(LKeys::INVITE));
    EXPECT_FALSE(row.unfollowButtonShown);

    // No time passes between the two calls, so the second comes before any reply. It must still be
    // dropped: Bea gets one dialog, not two.
    friends.ChallengeFriend(0);
    friends.ChallengeFriend(0);
    advance(0.5);
    EXPECT_FALSE(friends.rows()[0].challengeButtonShown);
    ASSERT_EQ(bea.dialogs.size(), 1u);
    // Accepting puts the room code into Bea's own constants, so the code has to reach her with the
    // invitation.
    bea.answer(true);
    EXPECT_EQ(bea.ctx().GameConsts.PVT_ROOM_CODE, "4321");

    // Bea goes offline: the row's mark follows.
    bea.chat.reset();
    advance(0.5);
    EXPECT_FALSE(friends.rows()[0].online);

    // Bea enters the room: her slot fills.
    panel.onFriendJoined(1, "Bea", 4);
    EXPECT_EQ(panel.slot(1).playerName, "Bea");
    EXPECT_EQ(panel.slot(1).avatarID, 4);
}

TEST_F(PanelsTest, ACreatorWithoutFriendsSeesTheOverlay) {
    auto& ann = add("Ann");
    ann.ctx().Game.SetUIState(UIScreens::InvitePanel);
    Dialogs dialogs;
    UIFriendsPanel friends(ann.ctx(), ann.player.manager(), dialogs.seam(), ann.chat.get(), ann.push.get());
    InvitePanel panel(ann.ctx(), friends);
    panel.showInvitePanel("4321", "Ann", 2, {});
    EXPECT_TRUE(panel.noFriendsOverlayShown());
    EXPECT_TRUE(friends.rows().empty());
}

TEST_F(PanelsTest, TheMenuFriendsWindowLoadsRowsWithUnfollowAndShowsNoFriendsWithoutAnError) {
    auto& ann = add("Ann");
    ann.ctx().Game.SetUIState(UIScreens::MainMenuScreen);
    Dialogs dialogs;
    UIFriendsPanel friends(ann.ctx(), ann.player.manager(), dialogs.seam(), ann.chat.get(), ann.push.get());
    // An empty list is a valid answer here: the overlay appears, the loading indicator closes and
    // no alert is raised. Only a failed request raises one.
    friends.Show();
    advance(0.5);
    EXPECT_TRUE(friends.noFriendsOverlayShown());
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_EQ(dialogs.loading, (std::vector<std::string>{ann.text(LKeys::FETCHINGFRIENDS), "hidden"}));

    auto& bea = add("");
    befriend(ann, bea);
    // The window is shown again without being closed and must load afresh, so that the overlay
    // gives way to Bea's row.
    friends.Show();
    advance(1.0);
    ASSERT_EQ(friends.rows().size(), 1u);
    EXPECT_FALSE(friends.noFriendsOverlayShown());
    EXPECT_TRUE(friends.rows()[0].unfollowButtonShown);
    EXPECT_FALSE(friends.rows()[0].challengeButtonShown);
    EXPECT_EQ(dialogs.loading.back(), "hidden");
}

TEST_F(PanelsTest, UnfollowAsksThenRemovesTheFriendAndLoadsTheListAgain) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    befriend(ann, bea);
    ann.ctx().Game.SetUIState(UIScreens::MainMenuScreen);
    Dialogs dialogs;
    UIFriendsPanel friends(ann.ctx(), ann.player.manager(), dialogs.seam(), ann.chat.get(), ann.push.get());
    friends.Show();
    EXPECT_EQ(friends.state(), UIFriendsPanel::State::Loading);
    advance(1.0);
    ASSERT_EQ(friends.rows().size(), 1u);
    EXPECT_EQ(friends.state(), UIFriendsPanel::State::Loaded);

    // Cancelled: nothing changes at the backend.
    friends.UnfollowFriend(0);
    // The name goes through escapeMarkup, so markup characters in it are not read as formatting.
    // The check stops the test on a mismatch because answer is empty until a question was asked.
    ASSERT_EQ(dialogs.questions, std::vector<std::string>{ann.text(LKeys::UNFOLLOWCONFIRM) + " " +
                                                          escapeMarkup("Bea") + "?"});
    dialogs.answer(false);
    advance(0.5);
    EXPECT_EQ(friendIds(ann), std::vector<std::string>{bea.id()});

    friends.UnfollowFriend(0);
    dialogs.answer(true);
    advance(1.0);
    EXPECT_TRUE(friendIds(ann).empty());
    EXPECT_EQ(dialogs.toasts, std::vector<std::string>{ann.text(LKeys::UNFOLLOWSUCCESS) + " " + escapeMarkup("Bea")});
    EXPECT_TRUE(friends.rows().empty());
    EXPECT_TRUE(friends.noFriendsOverlayShown());
    friends.UnfollowFriend(3);  // no such row
    // The two questions come from the two valid calls; an index past the rows asks nothing.
    EXPECT_EQ(dialogs.questions.size(), 2u);
}

TEST_F(PanelsTest, AFailedFriendsListShowsTheErrorWhoseButtonClosesTheWindow) {
    auto& ann = add("Ann");
    Dialogs dialogs;
    UIFriendsPanel friends(ann.ctx(), ann.player.manager(), dialogs.seam(), ann.chat.get(), ann.push.get());
    bool closed = false;
    friends.closeWindow = [&] { closed = true; };
    ann.player.backend->failure = InProcessFailure::ServiceUnavailable;
    friends.Show();
    advance(0.5);
    // This check stops the test on a mismatch, since onOk is filled only by an alert and calling
    // an empty std::function throws.
    ASSERT_EQ(dialogs.alerts, std::vector<std::string>{ann.text(LKeys::GETFRIENDLISTFAILED)});
    EXPECT_EQ(friends.state(), UIFriendsPanel::State::Failed);
    dialogs.onOk();
    EXPECT_TRUE(closed);
}

TEST_F(PanelsTest, LeaderboardsAreCachedUntilTheWindowCloses) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    ann.player.manager().SubmitStatistic("HighScoreLeaderboard", 40);
    bea.player.manager().SubmitStatistic("HighScoreLeaderboard", 90);
    advance(0.5);
    Dialogs dialogs;
    UILeaderboardPanel board(ann.ctx(), ann.player.manager(), dialogs.seam());
    board.ShowGlobalLeaderboard();
    advance(0.5);
    const auto& rows = board.rows(UILeaderboardPanel::List::Global);
    ASSERT_EQ(rows.size(), 2u);
    // Bea's 90 beats Ann's 40, so she stands first, with her name at size 30. The player's own row
    // shows the YOU text instead of a name, larger and underlined.
    EXPECT_EQ(rows[0].nameLabel, "<size=30>" + escapeMarkup("Bea") + "</size>");
    EXPECT_EQ(rows[0].standing, 1);
    EXPECT_EQ(rows[0].score, 90);
    EXPECT_TRUE(rows[1].isYou);
    EXPECT_EQ(rows[1].nameLabel, "<size=35><u>" + ann.text(LKeys::YOU) + "</u></size>");

    // The board is still open, so the rows it holds are used again and the count stays at 1. Hide
    // drops them, and the next call makes request number 2.
    board.ShowGlobalLeaderboard();
    advance(0.5);
    EXPECT_EQ(board.requestsMade(), 1);
    board.Hide();
    board.ShowGlobalLeaderboard();
    advance(0.5);
    EXPECT_EQ(board.requestsMade(), 2);
    EXPECT_EQ(board.rows(UILeaderboardPanel::List::Global).size(), 2u);
}

// Nobody has submitted a score. Unlike an empty friends list, an empty leaderboard counts as a
// failure, and the board is already gone before the alert's button is pressed.
TEST_F(PanelsTest, AnEmptyWeeklyListShowsTheFailureDialog) {
    auto& ann = add("Ann");
    Dialogs dialogs;
    UILeaderboardPanel board(ann.ctx(), ann.player.manager(), dialogs.seam());
    board.ShowWeeklyLeaderboard();
    advance(0.5);
    EXPECT_EQ(dialogs.alerts, std::vector<std::string>{ann.text(LKeys::GETLEADERBOARDFAILED)});
    EXPECT_FALSE(board.shown());
}

TEST_F(PanelsTest, TheFriendRequestNoticeAcceptsAndRejects) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    auto& carl = add("Carl");
    UIFriendRequestNotification notice(bea.ctx(), *bea.chat);
    ann.chat->AddFriend(bea.id(), "Bea");
    advance(0.5);
    ASSERT_TRUE(notice.shown());
    // The sentence names the sender, although AddFriend was given the receiver's name, and takes
    // its wording from the receiver's context.
    EXPECT_EQ(notice.message(), escapeMarkup("Ann") + " " + bea.text(LKeys::SENDINGFREIENDREQUEST));
    notice.Accept();
    advance(0.5);
    EXPECT_FALSE(notice.shown());
    EXPECT_EQ(friendIds(bea), std::vector<std::string>{ann.id()});
    EXPECT_EQ(friendIds(ann), std::vector<std::string>{bea.id()});

    carl.chat->AddFriend(bea.id(), "Bea");
    advance(0.5);
    ASSERT_TRUE(notice.shown());
    notice.Reject();
    advance(0.5);
    EXPECT_EQ(friendIds(bea), std::vector<std::string>{ann.id()});
    EXPECT_TRUE(friendIds(carl).empty());
}

TEST_F(PanelsTest, TheNotificationLineShowsTheNewestTextForAWhile) {
    auto& ann = add("Ann");
    UIGameNotification line(ann.ctx());
    ann.ctx().Game.onGameNotificationEvent.raise("one");
    advance(2.0);
    ann.ctx().Game.onGameNotificationEvent.raise("two");
    advance(2.0);
    // At 4.0 seconds "two" is 2.0 seconds old and still shown; by 5.5 it is gone. A text thus
    // lasts more than 2.0 and at most 3.5 seconds, and a newer one restarts the time, or the end
    // of "one" would already have hidden the line.
    EXPECT_TRUE(line.shown());
    EXPECT_EQ(line.text(), "two");
    advance(1.5);
    EXPECT_FALSE(line.shown());
}

}  // namespace
}  // namespace gr::testing
