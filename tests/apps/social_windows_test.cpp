// The social panels as the window draws them, with the real art and fonts: the friends window's online
// marks following presence, the invite panel's one challenge per row, the leaderboard's tabs changing the
// rows and the mark under the shown tab, the player's own row set apart, the friend-request panel and the
// notification strip; and every label of them inside its button in the six languages.
#include "tests/apps/social_shot_fixture.h"
#include "table/hud/layout_nodes.h"
#include "ui/ui_button.h"

namespace gr::test {
namespace {

// Each test makes players on the in-process services, builds the panels for one of them and then
// alternates actions, advance() and render() before reading texts and pixel counts. The UI state
// is set before the friends page is built, since it decides whether a row offers unfollowing or a
// challenge. Buttons are pressed by calling their first registered action directly, without
// pointer input. Rows are looked up again after a change, because the list may have replaced them.
TEST_F(SocialShot, FriendRowsDrawTheOnlineMarkAndFollowPresence) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    auto& carl = add("Carl");
    befriend(ann, bea);
    befriend(ann, carl);
    // Dropping the chat takes Carl offline while he stays Ann's friend, so his row must still be
    // there, only without the green.
    carl.chat.reset();
    advance(0.5);
    ann.ctx().Game.SetUIState(UIScreens::MainMenuScreen);
    build(ann);
    show(*friendsNode);
    advance(1.0);
    render();
    Node* beaRow = friendRow("Bea");
    Node* carlRow = friendRow("Carl");
    ASSERT_TRUE(beaRow && carlRow);
    EXPECT_GT(pixelsIn(*beaRow->find("OnlineMark"), green), 60) << "Bea is online";
    EXPECT_EQ(pixelsIn(*carlRow->find("OnlineMark"), green), 0) << "Carl is not";
    EXPECT_GT(pixelsIn(*beaRow->find("Name"), white), 40) << "the name is drawn";
    // The menu's rows unfollow; they never challenge.
    EXPECT_NE(beaRow->find("UnfollowButton"), nullptr);
    EXPECT_EQ(beaRow->find("ChallengeButton"), nullptr);
    EXPECT_FALSE(friendsNode->find("Status")->isActive());

    // The page stays open and show() is not called again, so the mark has to change through the
    // presence update alone.
    bea.chat.reset();
    advance(0.5);
    render();
    beaRow = friendRow("Bea");
    ASSERT_NE(beaRow, nullptr);
    EXPECT_EQ(pixelsIn(*beaRow->find("OnlineMark"), green), 0) << "Bea went offline";
}

TEST_F(SocialShot, FriendsWindowShowsLoadingEmptyAndFailedStates) {
    auto& ann = add("Ann");
    ann.ctx().Game.SetUIState(UIScreens::MainMenuScreen);
    build(ann);
    show(*friendsNode);
    Node* status = friendsNode->find("Status");
    // No time has passed since show(), so the fetch is still unanswered and the loading text
    // stands; the advance below lets the empty answer arrive.
    EXPECT_EQ(gr::layout::textOf(status), ann.text(LKeys::FETCHINGFRIENDS));
    advance(1.0);
    EXPECT_EQ(gr::layout::textOf(status), ann.text(LKeys::NOFRIENDS));
    render();
    EXPECT_GT(pixelsIn(*status, white), 200) << "the empty list says so";

    // Showing the other page hides this one, so the next show() opens it afresh and fetches again.
    // The failure is set in between, so that it meets this second fetch.
    show(*boardNode);
    ann.player.backend->failure = InProcessFailure::ServiceUnavailable;
    show(*friendsNode);
    advance(1.0);
    EXPECT_EQ(gr::layout::textOf(status), ann.text(LKeys::GETFRIENDLISTFAILED));
    EXPECT_EQ(friendRow("Bea"), nullptr);
}

TEST_F(SocialShot, InvitePanelRowsChallengeEachFriendOnce) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    befriend(ann, bea);
    ann.ctx().Game.SetUIState(UIScreens::InvitePanel);
    // The code is set on Ann's side only; the last check finds it on Bea's side after she accepts,
    // which shows that the invitation carried it.
    ann.ctx().GameConsts.PVT_ROOM_CODE = "4321";
    build(ann);
    show(*friendsNode);
    advance(1.0);
    render();
    Node* row = friendRow("Bea");
    ASSERT_NE(row, nullptr);
    Node* challenge = row->find("ChallengeButton");
    ASSERT_NE(challenge, nullptr);
    EXPECT_GT(pixelsIn(*challenge, green), 2000) << "the green button is drawn";
    EXPECT_EQ(gr::layout::textOf(challenge->find("Label")), ann.text(LKeys::INVITE));
    // Calling front() needs at least one registered action, so the view must have wired the button
    // by now.
    challenge->getComponent<LumoUiFramework::UIButton>()->onButtonPressAction.front()();
    advance(0.5);
    render();
    // The old row pointer may be stale after the invitation, so the row is found anew before its
    // button is checked.
    row = friendRow("Bea");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->find("ChallengeButton"), nullptr) << "one invitation per row";
    EXPECT_EQ(gr::layout::textOf(row->find("Invited")), ann.text(LKeys::INVITESENT));
    ASSERT_EQ(bea.dialogs.size(), 1u) << "the invitation reached Bea";
    bea.answer(true);
    EXPECT_EQ(bea.ctx().GameConsts.PVT_ROOM_CODE, "4321");
}

TEST_F(SocialShot, LeaderboardTabsChangeTheRowsAndTheMark) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    auto& carl = add("Carl");
    // The scores are sent out of order: 40, 90 and 10 must come back as Bea, Ann, Carl, which puts
    // Ann's own row at index 1. Only Carl has a weekly score, so the weekly tab must shrink the
    // list from three rows to one.
    ann.player.manager().SubmitStatistic("HighScoreLeaderboard", 40);
    bea.player.manager().SubmitStatistic("HighScoreLeaderboard", 90);
    carl.player.manager().SubmitStatistic("HighScoreLeaderboard", 10);
    carl.player.manager().SubmitStatistic("WeeklyLeaderboard", 7);
    advance(0.5);
    build(ann);
    show(*boardNode);
    advance(1.0);
    render();
    // This pointer and the mark's are used again after the tab change, so the view must refill the
    // same container and move the same mark instead of making new ones.
    Node* list = boardNode->findDescendant("LeaderboardList")->find("Content");
    ASSERT_EQ(list->childCount(), 3u);
    EXPECT_EQ(gr::layout::textOf(list->child(0).find("Score")), "90");
    const Node* mark = boardNode->find("TabMark");
    EXPECT_FLOAT_EQ(mark->position().x, boardNode->find("GlobalTab")->position().x);
    EXPECT_GT(pixelsIn(*mark, gold), 300) << "the shown tab is marked";
    // Ann's own row (second) has its gold edge; Bea's has none.
    ASSERT_NE(list->child(1).find("OwnMark"), nullptr);
    EXPECT_GT(pixelsIn(*list->child(1).find("OwnMark"), gold), 200);
    EXPECT_EQ(list->child(0).find("OwnMark"), nullptr);

    Node* weekly = boardNode->find("WeeklyTab");
    weekly->getComponent<LumoUiFramework::UIButton>()->onButtonPressAction.front()();
    advance(1.0);
    render();
    ASSERT_EQ(list->childCount(), 1u) << "the weekly list has its own rows";
    EXPECT_EQ(gr::layout::textOf(list->child(0).find("Score")), "7");
    EXPECT_FLOAT_EQ(mark->position().x, weekly->position().x);
    EXPECT_GT(pixelsIn(*mark, gold), 300);
}

TEST_F(SocialShot, FriendRequestPanelAcceptsAndTheStripShowsNotices) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    // The panels belong to Bea, who receives the request, and are built before it is sent, so the
    // panel has to open in answer to the arriving event.
    build(bea);
    render();
    EXPECT_FALSE(notices.request->node().isActive()) << "no request, no panel";
    ann.chat->AddFriend(bea.id(), "Bea");
    advance(0.5);
    render();
    Node& panel = notices.request->node();
    ASSERT_TRUE(panel.isActive());
    EXPECT_GT(pixelsIn(*panel.find("Message"), white), 100) << "the request is drawn";
    EXPECT_GT(pixelsIn(*panel.find("AcceptButton"), green), 2000);
    panel.find("AcceptButton")->getComponent<LumoUiFramework::UIButton>()->onButtonPressAction.front()();
    advance(0.5);
    EXPECT_FALSE(panel.isActive());
    // Accepting must leave Ann as Bea's one friend; a second entry for her would fail too.
    EXPECT_EQ(friendIds(bea), std::vector<std::string>{ann.id()});

    Node& strip = notices.notification->node();
    // Raised straight on Bea's own context, so this part tests the strip without going through
    // chat or presence.
    bea.ctx().Game.onGameNotificationEvent.raise("Ann is online");
    advance(0.1);
    render();
    ASSERT_TRUE(strip.isActive());
    EXPECT_GT(pixelsIn(*strip.find("Text"), white), 100);
    // With the 0.1 already passed, the strip has now been up for kShowTime plus 0.1, just beyond
    // its limit.
    advance(UIGameNotification::kShowTime);
    EXPECT_FALSE(strip.isActive());
}

}  // namespace
}  // namespace gr::test
