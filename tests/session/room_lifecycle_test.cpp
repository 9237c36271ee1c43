// The room's life: a master alone for 30 s plays computer seats, a room that fills and loses a seat before
// the start decision sends every remaining seat to its own local game (also one in the background), and
// private tables by code: created and joined, a wrong code, a full room.
#include "tests/session/online_fixture.h"

namespace gr::test {
namespace {

// The seat count is compared before seat 1 is read, so && keeps a table of another size from being
// asked for it. Being offline and out of the room is tested along with the computer flag, because
// a seat that has merely left is also disconnected but plays nobody.
bool playsLocally(OnlineSeat& s, int seats) {
    return s.client->GameConsts.PLAY_MODE == PlayMode::Offline && s.photon->isPlayingWithAi() &&
           !s.photon->isConnected() && !s.rooms->inRoom() && s.table->numSeats() == seats &&
           s.table->seat(1)->mIsAI;
}

TEST(RoomLifecycle, AMasterAloneFor30SecondsPlaysComputerSeats) {
    OnlineTable t;
    OnlineSeat& a = t.add("Alone", online(2));
    a.start();
    t.advance(2);
    for (auto& l : a.client.logger.lines()) std::fprintf(stderr, "  %s\n", l.c_str());
    // The two assertions stop the test early if no room was made; without them the checks at 28 s
    // would blame the timer for a failed connection.
    ASSERT_TRUE(a.rooms->inRoom());
    ASSERT_TRUE(a.photon->isMasterClient());
    // 2 s and 26 s make 28 s, and the 4 s after the next checks make 32 s. A 30 s wait begun at
    // any moment of the first 2 s ends between 30 and 32 s, so it falls between the two groups of
    // checks.
    t.advance(26);
    EXPECT_TRUE(a.rooms->inRoom()) << "still waiting after 28 s";
    EXPECT_FALSE(a.photon->isPlayingWithAi());
    t.advance(4);
    EXPECT_TRUE(playsLocally(a, 2));
    EXPECT_TRUE(a.photon->mIsTimeout);
    // The local game deals and runs its turn timers (the table presents itself as an online one).
    ASSERT_TRUE(t.advanceUntil([&] { return a.table->phase() == TablePhase::FirstPick; }, 10));
    EXPECT_EQ(a.table->seat(0)->mCards.size(), 10u);
}

struct FillCase {
    const char* name;
    bool backgrounded;  // the remaining second seat is in the background when the fallback is sent
};

class FillAndLose : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillAndLose, EveryRemainingSeatFallsBackToItsOwnLocalGame) {
    OnlineTable t;
    OnlineSeat& a = t.add("A", online(3));
    OnlineSeat& b = t.add("B", online(3));
    OnlineSeat& c = t.add("C", online(3));
    // The starts are a second apart and C comes last, so the seat that later leaves is neither the
    // first nor the second. The wait for three seats at A passes only if all of them met in the
    // same room.
    a.start();
    t.advance(1);
    b.start();
    t.advance(1);
    c.start();
    ASSERT_TRUE(t.advanceUntil([&] { return a.rooms->seats().size() == 3; }, 5)) << "the room fills";
    // The room stays full for one second, which is still before the start decision: the zero count
    // of onWaitTimeOver below proves it. A longer pause here could let the match start and turn
    // this into a different case.
    t.advance(1);
    // B has to be paused before C leaves, so that the fallback goes out while B cannot hear it.
    if (GetParam().backgrounded) b.pause(true);
    c.leave();
    t.advance(5);
    if (GetParam().backgrounded) {
        EXPECT_FALSE(b.photon->isPlayingWithAi()) << "nothing reaches a seat in the background";
        b.pause(false);
        t.advance(5);
    }
    EXPECT_TRUE(playsLocally(a, 3));
    EXPECT_TRUE(playsLocally(b, 3));
    EXPECT_EQ(a.count("onWaitTimeOver"), 0) << "the table never started";
    // Counted at B, the seat that has to be told. Exactly one means that in the background case
    // the call was neither lost during the pause nor heard again after the return.
    EXPECT_EQ(b.count("onStartFakePlay"), 1);
    EXPECT_FALSE(c.photon->isPlayingWithAi()) << "the leaver just left";
}

INSTANTIATE_TEST_SUITE_P(Seats, FillAndLose,
                         ::testing::Values(FillCase{"awake", false}, FillCase{"background", true}),
                         caseName<FillCase>);

TEST(PrivateTable, CreatedAndJoinedByCode) {
    OnlineTable t;
    OnlineSeat& host = t.add("Host", creator());
    host.start();
    t.advance(2);
    const std::string code = host.photon->mRoomCode;
    // Asserted, not just expected, since the search for the code in the waiting text would succeed
    // for an empty string.
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(host.client->GameConsts.PVT_ROOM_CODE, code);
    EXPECT_NE(TableView::textOf(host.table->view().mProgressText).find(code), std::string::npos)
        << "the waiting screen shows the code to read to a friend";
    // Twice the 30 s after which a master alone in a public room gets computer seats.
    t.advance(60);
    EXPECT_TRUE(host.rooms->inRoom()) << "a private table waits for its friends without a timer";
    EXPECT_FALSE(host.photon->isPlayingWithAi());

    // The guest asks for 3 seats while the room has 2. The two numbers must differ, or the checks
    // below could not tell a value taken from the room from the guest's own.
    OnlineSeat& guest = t.add("Guest", joiner(code, 3));
    guest.start();
    ASSERT_TRUE(t.advanceUntil([&] { return guest.count("setDeck") == 1 && host.count("setDeck") == 1; }, 10));
    EXPECT_EQ(guest.client->GameConsts.NUM_OF_PLAYERS, 2) << "a joiner takes the room's seat count";
    EXPECT_EQ(guest.table->numSeats(), 2);
    t.advance(2);  // the profiles follow the seating by half a second
    // Each table puts its own player at index 0, so with two seats the other player is at index 1
    // on both screens.
    EXPECT_EQ(guest.table->seat(1)->mName, "Host");
    EXPECT_EQ(host.table->seat(1)->mName, "Guest");
}

struct JoinFailCase {
    const char* name;
    // True tries the right code after both seats are taken; false tries a code that is not the
    // host's.
    bool fullRoom;
};

class PrivateJoinFails : public ::testing::TestWithParam<JoinFailCase> {};

TEST_P(PrivateJoinFails, TheJoinerIsToldAndLeaves) {
    OnlineTable t;
    OnlineSeat& host = t.add("Host", creator());
    host.start();
    t.advance(2);
    std::string code = host.photon->mRoomCode;
    if (GetParam().fullRoom) {
        // The host and this friend fill the two seats, so the late joiner is the third to use the
        // code.
        OnlineSeat& friend1 =
            t.add("Friend", joiner(code));
        friend1.start();
        t.advance(2);
    } else {
        // The host's code might itself be "0001"; in that case "0002" is tried. The late joiner
        // therefore gets a code that differs from the host's in every run.
        code = code == "0001" ? "0002" : "0001";
    }
    OnlineSeat& late =
        t.add("Late", joiner(code));
    late.start();
    t.advance(2);
    EXPECT_FALSE(late.rooms->inRoom());
    // An assertion, because the next line reads the last dialog and calling back() on an empty
    // list is undefined.
    ASSERT_TRUE(late.hasDialog(LKeys::ALERT));
    EXPECT_EQ(late.dialogs.dialogs.back().text, late.client->Game.GetLocTxt(LKeys::JOINROOMFAILED));
    late.dialogs.answer(true);
    t.advance(1);
    EXPECT_EQ(late.hud.quits, 1) << "OK leads back to the menu";
    EXPECT_EQ(late.rooms->state(), RoomClientState::Disconnected);
}

INSTANTIATE_TEST_SUITE_P(Codes, PrivateJoinFails,
                         ::testing::Values(JoinFailCase{"wrongCode", false}, JoinFailCase{"fullRoom", true}),
                         caseName<JoinFailCase>);

}  // namespace
}  // namespace gr::test

namespace gr::test {
namespace {

// The opener of each round, from the calls a seat heard: the first turn after each deal.
std::vector<int> openers(const OnlineSeat& s) {
    std::vector<int> out;
    // Set by either kind of deal and cleared by the first turn after it, so later turns of the
    // same hand are skipped. The calls setDeck, turn 2, turn 3, setDeckForNextRound, turn 3 give
    // {2, 3}. A deal whose first turn has not been heard yet adds nothing.
    bool dealt = false;
    for (const AcceptedCall& c : s.calls) {
        if (c.call.method == "setDeck" || c.call.method == "setDeckForNextRound") dealt = true;
        if (c.call.method == "setNextPlayerTurn" && dealt) {
            out.push_back(std::get<std::int32_t>(c.call.args[0]));
            dealt = false;
        }
    }
    return out;
}

// The host leaves so that the players hold IDs 2 and 3 instead of 1 and 2. With these the lower ID
// is even, so a rule that matched the parity of the ID itself to that of the round would give {3,
// 2} and fail, while with IDs 1 and 2 both rules agree.
TEST(PrivateTable, SeatsTwoAndThreeAfterTheFirstLeftOpenByParity) {
    OnlineTable t;
    OnlineSeat& host = t.add("Host", creator());
    host.start();
    t.advance(2);
    const std::string code = host.photon->mRoomCode;
    OnlineSeat& second = t.add("Second", joiner(code));
    second.start();
    t.advance(1);
    host.leave();  // before the start decision
    t.advance(4);
    ASSERT_TRUE(second.photon->isMasterClient()) << "the role moved to the seat left";
    // No deal has reached Second yet, so its list of openers starts with the game against Third
    // and can be compared with Third's.
    EXPECT_EQ(second.count("setDeck"), 0);
    OnlineSeat& third = t.add("Third", joiner(code));
    third.start();
    // The second deal arrives before the turn that follows it, so waiting for the deal alone could
    // stop with one opener in the list. The limit of 900 s leaves time for a whole hand and its
    // countdown.
    ASSERT_TRUE(t.advanceUntil([&] { return third.count("setDeckForNextRound") == 1 && openers(third).size() == 2; }, 900));
    EXPECT_EQ(second.actor(), 2);
    EXPECT_EQ(third.actor(), 3);
    EXPECT_EQ(openers(third), (std::vector<int>{2, 3})) << "the lower ID in odd rounds, the higher in even ones";
    EXPECT_EQ(openers(second), openers(third));
}

}  // namespace
}  // namespace gr::test

namespace gr::test {
namespace {

TEST(RoomLifecycle, ThePingIsReportedEveryFiveSecondsWhileConnected) {
    OnlineTable t;
    OnlineSeat& a = t.add("A", online(2));
    std::vector<double> at;
    // Declared after the vector its callback writes to, so it is destroyed first.
    Subscription ping = a.photon->onPhotonPingBroadcastEvent().subscribe(
        [&](int ms) {
            EXPECT_GE(ms, 0);
            at.push_back(a.clock.sinceStart());
        });
    t.advance(3);
    EXPECT_TRUE(at.empty()) << "nothing before the connection";
    a.start();
    // Two reports five seconds apart fit into 12.5 s as long as the first comes within 7.5 s of
    // the start.
    t.advance(12.5);
    ASSERT_GE(at.size(), 2u);
    // The gaps are compared, not the times themselves, because the moment of the first report
    // depends on how long the connection took.
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 5.0, 0.05);
}

TEST(RoomLifecycle, ALocalGameInTheSessionSeatsComputersWithOrdinaryNames) {
    OnlineTable t;
    SeatOptions offline = online(3);
    offline.mode = PlayMode::Offline;
    offline.play = false;
    OnlineSeat& a = t.add("Robin", offline);
    a.table->initPlayers();
    a.photon->init();
    EXPECT_TRUE(a.photon->isPlayingWithAi());
    EXPECT_FALSE(a.photon->isConnected());
    // Both counts are the full number of seats, the local player included, and not the two
    // computers.
    EXPECT_EQ(a.photon->numOfFakePlayers, 3);
    EXPECT_EQ(a.photon->mNumOfActivePlayers, 3);
    const std::vector<std::string> names(std::begin(PhotonManager::kDummyNames), std::end(PhotonManager::kDummyNames));
    // Starts at 1 because seat 0 is the local player. In a local game the ID is the index plus
    // one, so the computers here have IDs 2 and 3.
    for (int i = 1; i < 3; ++i) {
        EXPECT_NE(std::find(names.begin(), names.end(), a.table->seat(i)->mName), names.end()) << a.table->seat(i)->mName;
        EXPECT_EQ(a.table->seat(i)->mID, i + 1);
        EXPECT_EQ(a.table->seat(i)->mBetAmount, 100);
        EXPECT_TRUE(a.table->seat(i)->mIsAI);
    }
    EXPECT_EQ(a.table->seat(0)->mName, "Robin") << "the local seat keeps its own profile";
    ASSERT_TRUE(t.advanceUntil([&] { return a.table->phase() == TablePhase::FirstPick; }, 10)) << "the deal starts";
}

}  // namespace
}  // namespace gr::test

namespace gr::test {
namespace {

TEST(RoomLifecycle, TheClientNamesItsNewestSessionController) {
    OnlineTable t;
    OnlineSeat& a = t.add("A", online(2));
    PhotonManager* first = a.photon.get();
    EXPECT_EQ(a.client->GameManager.photonManager, first);
    // Built on the same table and room client while the first controller is still alive, so for a
    // moment both exist and the newer one must win.
    auto second = std::make_unique<PhotonManager>(*a.client.context, *a.table, *a.rooms);
    EXPECT_EQ(a.client->GameManager.photonManager, second.get()) << "a new table's controller is the one named";
    // The table is handed a plain pointer, so it is moved to the new controller before the old one
    // is destroyed.
    a.table->setSession(second.get());
    a.photon.reset();
    // Holds only if a controller that is destroyed clears the client's pointer just when it still
    // names that controller. Clearing it regardless would leave null here.
    EXPECT_EQ(a.client->GameManager.photonManager, second.get()) << "the older one going leaves the newer named";
    second.reset();
    EXPECT_EQ(a.client->GameManager.photonManager, nullptr);
    // The second controller is already gone, so the table's pointer to it is cleared before the
    // fixture is torn down.
    a.table->setSession(nullptr);
}

}  // namespace
}  // namespace gr::test
