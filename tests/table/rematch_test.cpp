// The rematch questions and the dialogs that end a table: a friend's challenge answered yes or no, all
// friends declining, a private room that cannot be joined, a lost connection, and the reload of a new game.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"
#include "tests/ui/drawn_text.h"

namespace gr::test {
namespace {

class Rematch : public ::testing::Test, public TableFixture {
protected:
    // The scores and the round start away from zero, so both a cleared match and an untouched one
    // can be told apart afterwards.
    void friendsTable() {
        client->GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
        t().setSession(&session);
        t().initPlayers();
        t().updateJoinedPlayers({TableMember{1, true, true}, TableMember{2, false, true}}, true);
        seat(0).mRoundPoints = {60};
        seat(1).mRoundPoints = {45};
        t().mRound = 4;
    }
};

TEST_F(Rematch, AcceptingAFriendsChallengeClearsTheMatchAndTellsTheSession) {
    friendsTable();
    // Read before the question opens, so the test depends on the increase by one and not on the
    // profile's starting count.
    const int played = client->PlayerProfile.gamesPlayed();
    t().showFriendsChallenge(2, "Bo");
    EXPECT_TRUE(t().isShowingRmatchDlg);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, client->Game.GetLocTxt(LKeys::REMATCH));
    // The body carries markup around the name, so it is stripped before the plain wording is
    // compared.
    EXPECT_EQ(stripMarkup(dialogs.dialogs[0].text), "Bo " + client->Game.GetLocTxt(LKeys::PLAYAGAINMSG));
    EXPECT_EQ(dialogs.dialogs[0].buttons.size(), 2u);
    dialogs.answer(true);
    EXPECT_FALSE(t().isShowingRmatchDlg);
    EXPECT_TRUE(session.count("acceptRematchReq"));
    EXPECT_EQ(t().mRound, 0);
    EXPECT_EQ(seat(0).getTotalPoints(), 0);
    EXPECT_EQ(seat(1).getTotalPoints(), 0);
    EXPECT_EQ(client->PlayerProfile.gamesPlayed(), played + 1);
    EXPECT_EQ(TableView::textOf(t().view().mProgressText), client->Game.GetLocTxt(LKeys::WAITFOROTHERS));
    ASSERT_FALSE(hud.rounds.empty());
    // The HUD already announces round 1 while mRound is 0, because mRound is raised only when the
    // next hand starts.
    EXPECT_EQ(hud.rounds.back(), 1);
}

TEST_F(Rematch, AFriendsNameIsShownAsTypedInTheChallenge) {
    friendsTable();
    const std::string question = " " + client->Game.GetLocTxt(LKeys::PLAYAGAINMSG);
    for (const std::string& name : gr::testing::hostileNames()) {
        // Cleared for each name, so the size check and index 0 below refer to this name's dialog.
        dialogs.dialogs.clear();
        t().showFriendsChallenge(2, name);
        ASSERT_EQ(dialogs.dialogs.size(), 1u);
        // The dialog's body is drawn with markup, as the window's dialog does.
        Node body;
        TextContent content;
        content.text = dialogs.dialogs[0].text;
        body.setContent(content);
        EXPECT_TRUE(gr::testing::drawsLiterally(&body, name + question)) << name;
        dialogs.answer(false);
    }
}

TEST_F(Rematch, DecliningTellsTheSessionWithThePlayersName) {
    friendsTable();
    t().showFriendsChallenge(2, "Bo");
    dialogs.answer(false);
    EXPECT_FALSE(t().isShowingRmatchDlg);
    EXPECT_TRUE(session.count("declineRematchReq"));
    EXPECT_EQ(t().mRound, 4) << "the match is left as it was";
}

TEST_F(Rematch, MembersBoundWhileTheQuestionIsUpRequestTheRematchFirst) {
    friendsTable();
    t().showFriendsChallenge(2, "Bo");
    // Starts from the result screen, so the switch back to the gameplay screen is visible.
    hud.current = UIScreens::GameOverScreen;
    // The same two members are bound again. With the question still open this must lead to waiting
    // for the friend's response.
    t().updateJoinedPlayers({TableMember{1, true, true}, TableMember{2, false, true}}, true);
    EXPECT_EQ(hud.current, UIScreens::GameplayScreen);
    EXPECT_EQ(TableView::textOf(t().view().mProgressText), client->Game.GetLocTxt(LKeys::WAITFRNDRESP));
}

TEST_F(Rematch, DialogsThatEndTheTableLeaveTheRoomAndReturnToTheMenu) {
    struct Case {
        std::function<void(GameScene&)> open;
        LKeys title, text;
    };
    const std::vector<Case> cases = {
        {[](GameScene& g) { g.onAllFriendsDeclinedChallenge(); }, LKeys::PLAYERLEFT, LKeys::ALLPLAYERSLEFT},
        {[](GameScene& g) { g.onJoinPrivateRoomFalied(); }, LKeys::ALERT, LKeys::JOINROOMFAILED},
        {[](GameScene& g) { g.onConnectionLost(); }, LKeys::NONET, LKeys::CHECKCONNECTION},
    };
    for (const Case& c : cases) {
        dialogs.dialogs.clear();
        // The counters keep growing over the cases, so each case compares with its own starting
        // values.
        const int quits = hud.quits, disconnects = session.disconnects;
        friendsTable();
        c.open(t());
        ASSERT_EQ(dialogs.dialogs.size(), 1u);
        EXPECT_EQ(dialogs.dialogs[0].title, client->Game.GetLocTxt(c.title));
        EXPECT_EQ(dialogs.dialogs[0].text, client->Game.GetLocTxt(c.text));
        EXPECT_EQ(dialogs.dialogs[0].buttons, std::vector<std::string>{client->Game.GetLocTxt(LKeys::OK)});
        dialogs.answer(true);
        EXPECT_EQ(hud.quits, quits + 1);
        EXPECT_EQ(session.disconnects, disconnects + 1);
    }
}

TEST_F(Rematch, ADialogAnsweredAfterTheTableIsGoneDoesNothing) {
    friendsTable();
    t().onConnectionLost();
    // Destroys the table while its dialog is still open. The callback must notice this before it
    // uses the scene, and so no quit is counted.
    table.reset();
    dialogs.answer(true);
    EXPECT_EQ(hud.quits, 0);
}

TEST_F(Rematch, PreparingForPlayClosesTheDialogAndTheOverlay) {
    // The overlay is raised first, since otherwise the inactive canvas checked below would prove
    // nothing.
    t().showProgressOverlay("x");
    t().onPrepareForPlay();
    EXPECT_EQ(dialogs.closed, 1);
    EXPECT_FALSE(t().view().mOverlayCanvas->isActive());
}

TEST_F(Rematch, ANewGameLeavesTheRoomAndReloadsAsAnOnlineTableAfterAComputerFallback) {
    t().setSession(&session);
    session.playingWithAi = true;
    client->PlayerPreference.setCoins(500);
    t().onNewGame();
    EXPECT_EQ(session.disconnects, 1);
    // The two steps bracket the delay: no reload at 0.95 s, exactly one by 1.05 s.
    advance(0.95);
    EXPECT_EQ(hud.reloads, 0);
    advance(0.1);
    EXPECT_EQ(hud.reloads, 1);
    EXPECT_EQ(ads.interstitials, 1);
    // The session was marked as playing against the computer, yet the reloaded table must be an
    // online one.
    EXPECT_EQ(client->GameConsts.PLAY_MODE, PlayMode::Online);
    EXPECT_GE(panel.resets, 1);
}

}  // namespace
}  // namespace gr::test
