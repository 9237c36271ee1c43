// The table's seats and setup: offline seats, room members bound to seats on each client, profiles, the
// table cleared between rounds, and the moves and turns received from other seats that name nothing valid.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"
#include "tests/ui/drawn_text.h"

namespace gr::test {
namespace {

class Setup : public ::testing::Test, public TableFixture {
protected:
    // Readies a room table without calling start(), so no overlay or session start gets in the
    // way. The mode and seat count must be set before initPlayers(), which creates the seats from
    // them. Until a room list is bound, the seats keep the ids of their creation, 0, 1 and so on.
    void online(int seats) {
        client->GameConsts.PLAY_MODE = PlayMode::Online;
        client->GameConsts.NUM_OF_PLAYERS = seats;
        t().setSession(&session);
        t().initPlayers();
    }
    // Lists the ids from position 0 onwards, so an expected vector reads as the seating order seen
    // from the local player.
    std::vector<int> ids() {
        std::vector<int> out;
        for (int i = 0; i < t().numSeats(); ++i) out.push_back(seat(i).mID);
        return out;
    }
};

TEST_F(Setup, AnOfflineTableSeatsThePlayerAndAComputerWithAGuestName) {
    t().start();
    ASSERT_EQ(t().numSeats(), 2);
    EXPECT_EQ(seat(0).mID, 0);
    EXPECT_FALSE(seat(0).mIsAI);
    EXPECT_EQ(seat(0).mBetAmount, client->GameConsts.PLAYER_BET_AMOUNT);
    EXPECT_EQ(seat(0).mName, client->PlayerProfile.playerName());
    EXPECT_EQ(seat(1).mID, 1);
    EXPECT_EQ(seat(1).mSeatID, 1);
    EXPECT_TRUE(seat(1).mIsAI);
    EXPECT_EQ(seat(1).mBetAmount, 100);
    const auto& male = GameConsts::kGuestNamesMale;
    const auto& female = GameConsts::kGuestNamesFemale;
    // The name may come from either guest list, so the test does not depend on which one was
    // picked.
    EXPECT_TRUE(std::find(male.begin(), male.end(), seat(1).mName) != male.end() ||
                std::find(female.begin(), female.end(), seat(1).mName) != female.end());
    EXPECT_EQ(t().profile(1).name(), seat(1).mName);
    // The profile shows a stake as an amount paid: 100 becomes "-100".
    EXPECT_EQ(t().profile(1).betAmountText(), "-100");
    EXPECT_FALSE(t().profile(1).addFriendBtnShown()) << "no add-friend button for a computer seat";
    EXPECT_FALSE(t().profile(1).avatar().empty());
}

TEST_F(Setup, EveryClientSitsAtPositionZeroAndSeesTheOthersAfterItself) {
    struct Case {
        int seats;
        int localActor;
        std::vector<int> expected;
    };
    // Position i holds the local actor number minus i, and a result below 1 wraps round by adding
    // the seat count. For actor 2 of 3 that gives 2, then 1, then 0, which wraps to 3. For actor 1
    // of 3 it gives 1, then 0 and -1, which wrap to 3 and 2.
    for (const Case& c : {Case{2, 2, {2, 1}}, Case{2, 1, {1, 2}}, Case{3, 2, {2, 1, 3}},
                          Case{3, 3, {3, 2, 1}}, Case{3, 1, {1, 3, 2}}}) {
        // Each case starts on a newly made table, so ids bound by the case before cannot make this
        // one pass.
        make();
        online(c.seats);
        // The list is in actor order on every client and differs just in which entry is marked
        // local. The seating must therefore come from that mark and not from the order of the
        // list.
        std::vector<TableMember> members;
        for (int actor = 1; actor <= c.seats; ++actor)
            members.push_back({actor, actor == c.localActor, true});
        t().updateJoinedPlayers(members, true);
        EXPECT_EQ(ids(), c.expected) << "actor " << c.localActor << " of " << c.seats;
        for (int i = 0; i < c.seats; ++i) {
            EXPECT_EQ(seat(i).mSeatID, i);
            EXPECT_FALSE(seat(i).mIsAI);
            EXPECT_TRUE(seat(i).mIsConnected);
        }
    }
}

TEST_F(Setup, AnUnpublishedStakeKeepsTheStakeOfSeatCreation) {
    // Must come before online(), because the local seat takes its stake from this value when it is
    // created.
    client->GameConsts.PLAYER_BET_AMOUNT = 250;
    online(3);
    // The stake is filed under actor 3 before any seat carries that id, and binding looks it up
    // afterwards. Actor 3 lands at position 1, so the 400 shows up there. Actor 2 published
    // nothing and keeps the 100 its seat was created with.
    t().addPlayerToBet({3, 400});
    t().updateJoinedPlayers({{1, true, true}, {2, false, true}, {3, false, true}}, true);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(seat(0).mBetAmount, 250);
    EXPECT_EQ(seat(1).mBetAmount, 400);
    EXPECT_EQ(seat(2).mBetAmount, 100);
}

TEST_F(Setup, ARoomListWithoutTheLocalMemberBindsNothing) {
    online(2);
    // Positions are counted from the local member. With none in the list there is no starting
    // point, so the seats keep the ids 0 and 1 from their creation instead of being half bound.
    t().updateJoinedPlayers({{5, false, true}, {6, false, true}}, true);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
}

TEST_F(Setup, DummyMembersAreBoundInTheirOrderAndKeepTheirComputerFlag) {
    online(2);
    // Unlike updateJoinedPlayers(), which leaves the seats marked as human, this way of binding
    // must leave seat 1 a computer seat although it now carries a room member's id.
    t().updateJoinedDummyPlayers({{1, true, true}, {7, false, false}});
    EXPECT_EQ(ids(), (std::vector<int>{1, 7}));
    EXPECT_TRUE(seat(1).mIsAI);
}

// Names of other seats arrive from their devices and the own name from the record: each seat's widget
// draws them exactly as typed and still hands the name back unchanged.
class SeatNames : public Setup, public ::testing::WithParamInterface<std::string> {};

TEST_P(SeatNames, WidgetsDrawNamesLiterally) {
    const std::string& name = GetParam();
    client->PlayerProfile.setPlayerName(name);
    online(3);
    // Binding has to come first: updateOtherPlayerInfo() addresses a seat by actor number, and
    // before this call no seat carries 2 or 3.
    t().updateJoinedPlayers({{1, true, true}, {2, false, true}, {3, false, true}}, true);
    t().updateLocalPlayerProfile();
    t().updateOtherPlayerInfo(2, name + "2", "", 300, "PF-2");
    t().updateOtherPlayerInfo(3, name + "3", "", 150, "PF-3");
    // With actor 1 local the order is 1, 3, 2, so the name ending in 3 belongs to position 1. The
    // added digits keep the three names distinct, which lets a mix-up of widgets show.
    const std::string expected[] = {name, name + "3", name + "2"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(gr::testing::drawsLiterally(t().profile(i).root().findDescendant("mName"), expected[i]))
            << "seat " << i;
        EXPECT_EQ(t().profile(i).name(), expected[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, SeatNames, ::testing::ValuesIn(gr::testing::hostileNames()));

TEST_F(Setup, ProfilesOfHumanOpponentsOfferFriendshipUnlessAlreadyFriends) {
    online(3);
    t().updateJoinedPlayers({{1, true, true}, {2, false, true}, {3, false, true}}, true);
    // The friend list is in place before the profiles arrive, so the button can be judged by the
    // id that each profile brings. An empty id, as a seat without a known account would have, must
    // not count as a friend.
    t().friends = {FriendRecord{"PF-2", "Bo"}};
    EXPECT_TRUE(t().isFriendAlready("PF-2"));
    EXPECT_FALSE(t().isFriendAlready(""));
    EXPECT_FALSE(t().isFriendAlready("pf-2")) << "ids compare exactly";
    t().updateOtherPlayerInfo(2, "Bo", "", 300, "PF-2");
    t().updateOtherPlayerInfo(3, "Cy", "", 150, "PF-3");
    // No seat carries actor 9. The checks below run after this call, so they also show that the
    // stray profile did not overwrite a seated opponent.
    t().updateOtherPlayerInfo(9, "Nobody", "", 1, "PF-9");
    EXPECT_FALSE(t().profile(2).addFriendBtnShown()) << "seat of actor 2 sits at position 2";
    EXPECT_TRUE(t().profile(1).addFriendBtnShown());
    EXPECT_EQ(t().profile(1).name(), "Cy");
    EXPECT_TRUE(gr::testing::drawsLiterally(t().profile(1).root().findDescendant("mName"), "Cy"));
    EXPECT_EQ(t().profile(1).betAmountText(), "-150");
    EXPECT_EQ(seat(1).mPlayfabID, "PF-3");
    EXPECT_EQ(t().profile(1).mPlayfabId, "PF-3");
}

TEST_F(Setup, ClearingForANewRoundEmptiesTheTable) {
    startOffline(dealOrder("Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h", "2h 3h 4h 5s 5d 5c Th Js Qh 8c", "Kd"));
    ASSERT_TRUE(t().isLocalTurn());
    // Points belong to the match and the cards to the round, so the total has to survive a reset
    // that empties the hands, melds and pile.
    const int totalBefore = seat(0).mTotalPoints;
    t().resetForNewRound();
    EXPECT_EQ(TableView::textOf(t().view().mCounterText), "0");
    EXPECT_EQ(t().mPassCount, -1);
    EXPECT_EQ(t().currentPosition(), -1);
    EXPECT_FALSE(t().isLocalTurn());
    EXPECT_TRUE(seat(0).mCards.empty());
    EXPECT_TRUE(seat(1).mCards.empty());
    EXPECT_TRUE(seat(0).mMelds.empty());
    EXPECT_TRUE(t().mDiscardPile.empty());
    EXPECT_TRUE(t().mCardsDeck.madeCards().empty());
    EXPECT_EQ(t().view().mPlayerCardTarget->childCount(), 0u) << "every card picture went with its card";
    // The deal had left 31 cards in the stock: 52 less two hands of ten and the upcard. The reset
    // must bring it back to the full 52.
    EXPECT_EQ(t().stockCount(), 52);
    EXPECT_EQ(seat(0).mTotalPoints, totalBefore);
    EXPECT_TRUE(seat(0).mIsFirstPick);
    EXPECT_EQ(t().phase(), TablePhase::Cleared);
    EXPECT_GE(panel.resets, 1);
}

TEST_F(Setup, TheSeatCountToggleReadsItsTag) {
    struct Case {
        bool on;
        const char* tag;
        int seats;
        PlayMode mode;
    };
    // Both settings are put back to 2 seats and Online before each case, so a case expecting those
    // values shows that nothing was written. A toggle going off and a tag that is no number are
    // ignored. Tag "0" switches to Offline and also raises the seats from 2 to 3.
    for (Case c : {Case{true, "3", 3, PlayMode::Online}, Case{false, "3", 2, PlayMode::Online},
                   Case{true, "0", 3, PlayMode::Offline}, Case{true, "x", 2, PlayMode::Online}}) {
        client->GameConsts.NUM_OF_PLAYERS = 2;
        client->GameConsts.PLAY_MODE = PlayMode::Online;
        t().onNumOfPlayersSelected(c.on, c.tag);
        EXPECT_EQ(client->GameConsts.NUM_OF_PLAYERS, c.seats) << c.tag;
        EXPECT_EQ(client->GameConsts.PLAY_MODE, c.mode) << c.tag;
    }
}

TEST_F(Setup, AnOnlineStartShowsTheOverlayOfItsModeAndAsksTheSession) {
    struct Case {
        PlayMode mode;
        PvtTableMode pvt;
        LKeys text;
    };
    for (Case c : {Case{PlayMode::Online, PvtTableMode::None, LKeys::WAITINGFOROTHERS},
                   Case{PlayMode::PlayWithFriends, PvtTableMode::Create, LKeys::CREATINGROOM},
                   Case{PlayMode::PlayWithFriends, PvtTableMode::Join, LKeys::JOININGROOM}}) {
        make();
        client->GameConsts.PLAY_MODE = c.mode;
        client->GameConsts.PVT_TABLE_MODE = c.pvt;
        t().setSession(&session);
        // The same session object serves all three cases and keeps counting, so the check is on
        // the increase and not on the total.
        const int before = session.inits;
        t().start();
        EXPECT_EQ(session.inits, before + 1);
        EXPECT_TRUE(t().view().mOverlayCanvas->isActive());
        EXPECT_EQ(TableView::textOf(t().view().mProgressText), client->Game.GetLocTxt(c.text));
        EXPECT_TRUE(t().mPlayers.empty()) << "seats come with the room";
    }
}

TEST_F(Setup, MovesAndTurnsThatNameNothingValidChangeNothing) {
    startOffline(dealOrder("Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h", "2h 3h 4h 5s 5d 5c Th Js Qh 8c", "Kd"));
    t().setTurn(42);
    EXPECT_EQ(t().currentPosition(), 0);
    // The ace of hearts is in neither hand of this deal, so the seat is valid but the card is not.
    // The next two calls turn this round and name a seat that does not exist.
    t().dropACard(1, "a,h,", false);  // the seat does not hold it
    EXPECT_EQ(seat(1).mCards.size(), 10u);
    t().dropACard(9, "2,h,", false);
    t().onAddNewCardToPlayer(9, "", GameConsts::CARD_FROM_DECK);
    // Still 52 less 20 dealt cards and the upcard, so the draw for seat 9 took nothing from the
    // stock.
    EXPECT_EQ(t().stockCount(), 31);
    // Our own moves are never replayed from outside: a message naming the local seat changes nothing.
    t().onAddNewCardToPlayer(0, "", GameConsts::CARD_FROM_DISCARD_PILE);
    // The card is really in the hand, so it is the rule about the local seat that stops this move,
    // not a failed search for the card.
    t().dropACard(0, seat(0).mCards[0]->mCardStr, false);
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    EXPECT_EQ(t().mDiscardPile.size(), 1u);
    EXPECT_EQ(t().stockCount(), 31);
    std::vector<std::string> bad = t().mCardsDeck.mDeck;
    // Copying one entry over another leaves the length as it was but names one card twice and
    // loses another, so comparing lengths would not reveal it.
    bad[0] = bad[1];
    EXPECT_FALSE(t().updateDeck(bad));
    EXPECT_EQ(t().mRound, 1) << "a refused order deals nothing";
}

TEST_F(Setup, ARoomGameTurningLocalMidHandDealsTheFreshSeatsAFullHand) {
    client->GameConsts.PLAY_MODE = PlayMode::Online;
    session.masterActor = 1;
    t().setSession(&session);
    t().initPlayers();
    t().updateJoinedPlayers({TableMember{1, true, true}, TableMember{2, false, true}}, true);
    ASSERT_TRUE(t().updateDeck(t().getShuffledDeck()));
    advance(2.0);  // the deal is running
    ASSERT_TRUE(t().mDealing);
    // Read two seconds into the deal, after the one-second mark at which a match takes its stake.
    // The drop of 100 checked below is thus the local match's own stake and not the room's.
    const int before = coins();
    client->GameConsts.PLAY_MODE = PlayMode::Offline;
    t().setSession(nullptr);
    // The room's deal is interrupted with cards still to come. If its remaining steps went on,
    // they would add cards to the new hands, so the exact counts below matter: ten cards a seat,
    // 31 in stock, and 21 made cards, which is two hands and the upcard.
    t().onPlay();
    advance(5.6);
    EXPECT_EQ(seat(0).mCards.size(), 10u);
    EXPECT_EQ(seat(1).mCards.size(), 10u);
    EXPECT_TRUE(seat(1).mIsAI);
    EXPECT_EQ(t().stockCount(), 31);
    EXPECT_EQ(t().mCardsDeck.madeCards().size(), 21u) << "nothing left of the room's hand";
    EXPECT_EQ(coins(), before - 100) << "the local match has its own stake";
    EXPECT_TRUE(t().isLocalTurn() || t().currentPosition() == 1);
}

// Keeps each callback instead of answering it, so a test can choose when an answer comes, repeat
// it with another result, or deliver it after the table has been destroyed.
class ScriptedBackend final : public TableBackend {
public:
    void getFriendList(std::function<void(std::vector<FriendRecord>)> onDone) override {
        friendAnswers.push_back(std::move(onDone));
    }
    void requestProfilePicture(const std::string& playfabID, const std::string&,
                               std::function<void(const std::string&)> onLoaded) override {
        pictures.push_back({playfabID, std::move(onLoaded)});
    }
    std::string profileURL() const override { return "avatar://me"; }
    void submitStatistic(const std::string& name, int value) override { statistics.push_back({name, value}); }

    std::vector<std::function<void(std::vector<FriendRecord>)>> friendAnswers;
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> pictures;
    std::vector<std::pair<std::string, int>> statistics;
};

TEST_F(Setup, TheBackendsFriendsPicturesAndStatisticsReachTheTable) {
    ScriptedBackend backend;
    // Replaces the fixture's table with one wired to this backend. The backend is a local variable
    // of the test and the table is given its address, so the table is reset before the test ends.
    table = std::make_unique<GameScene>(
        TableServices{*client.context, tree.addLayer("Scene2", 0), dialogs, hud, ads, &backend});
    client->GameConsts.PLAY_MODE = PlayMode::Online;
    t().setSession(&session);
    t().start();
    ASSERT_EQ(backend.friendAnswers.size(), 1u);
    backend.friendAnswers[0]({FriendRecord{"PF-2", "Bo"}});
    EXPECT_TRUE(t().isFriendAlready("PF-2"));
    t().getFriendList();
    // The second request has its own callback at index 1. Answering it with an empty list must not
    // wipe the friends received from the first.
    backend.friendAnswers[1]({});
    EXPECT_TRUE(t().isFriendAlready("PF-2")) << "an empty answer keeps the list";
    t().initPlayers();
    t().updateJoinedPlayers({TableMember{1, true, true}, TableMember{2, false, true}}, true);
    // The profile broadcast is not expected at once after binding, so the clock is moved on before
    // looking for it.
    advance(0.6);
    EXPECT_TRUE(session.count("broadcastProfile 1"));
    t().updateOtherPlayerInfo(2, "Bo", "url", 100, "PF-2");
    ASSERT_EQ(backend.pictures.size(), 1u);
    EXPECT_EQ(backend.pictures[0].first, "PF-2");
    const std::string before = t().profile(1).avatar();
    backend.pictures[0].second("");  // a failed load leaves the previous picture
    EXPECT_EQ(t().profile(1).avatar(), before);
    backend.pictures[0].second("picture/PF-2");
    EXPECT_EQ(t().profile(1).avatar(), "picture/PF-2");
    t().updatePlayerStats(true);
    EXPECT_EQ(backend.statistics, (std::vector<std::pair<std::string, int>>{{"HighScoreLeaderboard", 1},
                                                                            {"WeeklyLeaderboard", 1}}));
    table.reset();
    backend.pictures[0].second("late");  // an answer after the table is gone touches nothing
}

TEST_F(Setup, TheResultScreenHandsThreeSeatsOverInTheOrderOneZeroTwo) {
    client->GameConsts.NUM_OF_PLAYERS = 3;
    t().initPlayers();
    t().showResultScreen();
    ASSERT_EQ(client->GameManager.mPlayers.size(), 3u);
    // The manager receives pointers to the table's own seats, not copies. They would dangle once
    // the table is gone, which is why its destruction has to empty the list and clear mGameComp,
    // as checked at the end.
    EXPECT_EQ(client->GameManager.mPlayers[0], &seat(1));
    EXPECT_EQ(client->GameManager.mPlayers[1], &seat(0));
    EXPECT_EQ(client->GameManager.mPlayers[2], &seat(2));
    EXPECT_EQ(TableView::textOf(t().view().mProgressText), client->Game.GetLocTxt(LKeys::PLEASEWAIT));
    EXPECT_EQ(TableView::textOf(t().view().mCounterText), "52");
    table.reset();
    EXPECT_EQ(client->GameManager.mGameComp, nullptr) << "a destroyed table leaves no seats behind";
    EXPECT_TRUE(client->GameManager.mPlayers.empty());
}

}  // namespace
}  // namespace gr::test
