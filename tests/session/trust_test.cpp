// Calls a receiver must not act on: master-only calls from a seat that is not the master, moves from a
// seat that does not play the seat they name or that are not legal now, and malformed calls. Each is
// dropped and the table goes on; a late joiner hears the kept calls of the earlier seats in order.
#include "tests/session/online_fixture.h"

namespace gr::test {
namespace {

// What a forged call must leave untouched on the master's screen.
struct Snapshot {
    int position = -1, round = 0, stock = 0;
    std::string hands, pile;
    bool timeout = false, myTurn = false, overlay = false;
    size_t dialogs = 0;
    int players = 0;
    // The defaulted comparison takes in every field, but a new field must also be filled in
    // snapshot(); otherwise it keeps the same default on both sides and compares equal whatever
    // happened.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(OnlineSeat& s) {
    Snapshot out;
    out.position = s.table->currentPosition();
    out.round = s.table->mRound;
    out.stock = s.table->stockCount();
    // One text for all hands in table order, with a bar after each, so a card that moves from one
    // seat to another changes it even though the total stays the same.
    for (int i = 0; i < s.table->numSeats(); ++i) out.hands += s.handOf(s.table->seat(i)->mID) + "|";
    out.pile = s.pile();
    out.timeout = s.table->mIsTimeout;
    out.myTurn = s.table->isLocalTurn();
    out.overlay = s.table->view().mOverlayCanvas->isActive();
    out.dialogs = s.dialogs.dialogs.size();
    out.players = s.client->GameConsts.NUM_OF_PLAYERS;
    return out;
}

struct Forgery {
    const char* name;
    const char* method;
    // A function and not a fixed list, because actor IDs and the cards in the hands are known only
    // once the table has been dealt.
    std::function<std::vector<RoomValue>(OnlineSeat& master, OnlineSeat& forger)> args;
    // The forger sends, so Others includes the master.
    RoomTarget target = RoomTarget::Others;
};

// The same cards in reverse order: a well-formed pack, so the sender is what makes the call wrong.
// If it were accepted, the new order would show in the hands.
std::vector<std::string> otherPack(OnlineSeat& s) {
    std::vector<std::string> order = s.table->getShuffledDeck();
    std::reverse(order.begin(), order.end());
    return order;
}

// A card the forger's seat does not hold, from the master's stock order.
std::string cardNotHeldBy(OnlineSeat& master, int id) {
    // Asks the master's own copy of the forger's hand, since that is the copy on the table under
    // test.
    const Player* p = master.table->seatById(id);
    for (const std::string& code : master.table->getShuffledDeck())
        if (!const_cast<Player*>(p)->getCard(code)) return code;
    return "a,d,";
}

// Each row is sent once by the non-master while it is the master's turn, and must raise the
// master's count of dropped calls by exactly one. Where possible the rest of a row is valid: the
// draw that names the master names the seat whose turn it is, so what is wrong is that someone
// else sent it.
const Forgery kForgeries[] = {
    {"turnFromNonMaster", "setNextPlayerTurn", [](OnlineSeat&, OnlineSeat& f) { return std::vector<RoomValue>{f.actor()}; }},
    {"deckFromNonMaster", "setDeck", [](OnlineSeat& m, OnlineSeat&) { return std::vector<RoomValue>{otherPack(m)}; }},
    {"nextRoundFromNonMaster", "setDeckForNextRound", [](OnlineSeat& m, OnlineSeat&) { return std::vector<RoomValue>{otherPack(m)}; }},
    {"timeOutRulingFromNonMaster", "stopTimer", [](OnlineSeat& m, OnlineSeat&) { return std::vector<RoomValue>{m.actor()}; }},
    {"timeOutNoticeFromNonMaster", "onTimeOutForYou", [](OnlineSeat&, OnlineSeat&) { return std::vector<RoomValue>{}; }, RoomTarget::All},
    {"startFromNonMaster", "onWaitTimeOver", [](OnlineSeat&, OnlineSeat&) { return std::vector<RoomValue>{}; }},
    {"fallbackFromNonMaster", "onStartFakePlay", [](OnlineSeat&, OnlineSeat&) { return std::vector<RoomValue>{}; }},
    {"roundEndFromNonKnocker", "onGameOverNotification", [](OnlineSeat&, OnlineSeat&) { return std::vector<RoomValue>{}; }},
    {"seatCountFromNonMaster", "updateRoomPlayers", [](OnlineSeat&, OnlineSeat&) { return std::vector<RoomValue>{3}; }},
    {"timerAnswerFromNonMaster", "onRecvRemaininTime", [](OnlineSeat&, OnlineSeat& f) { return std::vector<RoomValue>{1.0f, f.actor(), 0}; }},
    {"drawNamingTheMaster", "onAddNewCardToPlayer",
     [](OnlineSeat& m, OnlineSeat&) { return std::vector<RoomValue>{m.actor(), std::string("a,d,"), 1}; }},
    {"drawOutOfTurn", "onAddNewCardToPlayer",
     [](OnlineSeat&, OnlineSeat& f) { return std::vector<RoomValue>{f.actor(), std::string("a,d,"), 1}; }},
    {"discardOutOfTurn", "onCardDiscardedByOtherPlayer",
     [](OnlineSeat& m, OnlineSeat& f) {
         // A card the forger really holds on the master's table, so the discard is wrong for its
         // timing and not for its card.
         return std::vector<RoomValue>{f.actor(), m.table->seatById(f.actor())->mCards.front()->mCardStr, false};
     }},
    {"discardOfACardNotHeld", "onCardDiscardedByOtherPlayer",
     [](OnlineSeat& m, OnlineSeat& f) { return std::vector<RoomValue>{f.actor(), cardNotHeldBy(m, f.actor()), false}; }},
    {"passOutOfTurn", "onPassByPlayer", [](OnlineSeat&, OnlineSeat&) { return std::vector<RoomValue>{}; }},
    {"knockOutOfTurn", "onKnockByOtherPlayer", [](OnlineSeat&, OnlineSeat& f) { return std::vector<RoomValue>{f.actor()}; }},
    {"handsBeforeTheEnd", "onGameFinished",
     [](OnlineSeat&, OnlineSeat&) { return std::vector<RoomValue>{std::string("a,d,*|"), true, false}; }},
    {"ackNamingAnotherSeat", "onAckTurnOver", [](OnlineSeat& m, OnlineSeat&) { return std::vector<RoomValue>{m.actor()}; }},
    {"dealAckNamingAnotherSeat", "dealACK",
     [](OnlineSeat& m, OnlineSeat&) { return std::vector<RoomValue>{protocol::Seat{m.actor()}}; }, RoomTarget::Master},
    {"unknownMethod", "onReloadDeck", [](OnlineSeat&, OnlineSeat&) { return std::vector<RoomValue>{}; }},
    {"wrongArgumentCount", "onAddNewCardToPlayer", [](OnlineSeat&, OnlineSeat& f) { return std::vector<RoomValue>{f.actor()}; }},
    {"wrongArgumentType", "setNextPlayerTurn", [](OnlineSeat&, OnlineSeat&) { return std::vector<RoomValue>{std::string("1")}; }},
    {"notACardCode", "onAddNewCardToPlayer",
     [](OnlineSeat&, OnlineSeat& f) { return std::vector<RoomValue>{f.actor(), std::string("zz,q,"), 1}; }},
    {"aStakeBelowZero", "onPublishBetAmount", [](OnlineSeat&, OnlineSeat& f) { return std::vector<RoomValue>{-50, f.actor()}; }},
};

class Forged : public ::testing::TestWithParam<Forgery> {};

TEST_P(Forged, ChangesNothingOnTheMastersScreenAndTheTableGoesOn) {
    OnlineTable t;
    // Neither seat plays by itself, so between the two snapshots no ordinary move can change the
    // table or hide the effect of the forged call.
    SeatOptions idle = online(2);
    idle.play = false;
    OnlineSeat& a = t.add("A", idle);
    OnlineSeat& b = t.add("B", idle);
    ASSERT_TRUE(t.startAndDeal());
    ASSERT_TRUE(a.photon->isMasterClient());
    // The out-of-turn rows depend on this: if the forger had the turn, its draw or discard could
    // be legal.
    ASSERT_EQ(a.table->seat(a.table->currentPosition())->mID, a.actor()) << "the master's turn";
    const Forgery& f = GetParam();
    const Snapshot before = snapshot(a);
    const int dropped = a.photon->droppedCalls();
    b.rooms->sendCall(f.method, f.args(a, b), f.target);
    t.advance(1);
    // The unchanged screen alone would also pass if the call had never arrived. One more dropped
    // call shows that it reached the master and was refused; the difference is used so that
    // earlier drops do not matter.
    EXPECT_EQ(a.photon->droppedCalls(), dropped + 1);
    EXPECT_TRUE(snapshot(a) == before) << "the master's table changed";
    // The table goes on: the players play and the turn passes.
    a.player = std::make_unique<ScriptedPlayer>(*a.table);
    b.player = std::make_unique<ScriptedPlayer>(*b.table);
    // The scripted players are added only after the comparison, and now the turn has to pass. B's
    // hand is then compared as A sees it and as B holds it, which shows that the refused call did
    // not leave the two tables apart.
    ASSERT_TRUE(t.advanceTurn());
    EXPECT_EQ(a.handOf(b.actor()), b.handOf(b.actor()));
    EXPECT_EQ(a.pile(), b.pile());
}

INSTANTIATE_TEST_SUITE_P(Calls, Forged, ::testing::ValuesIn(kForgeries), caseName<Forgery>);

TEST(Trust, AFloodOfBadCallsIsLoggedOncePerKind) {
    OnlineTable t;
    SeatOptions idle = online(2);
    idle.play = false;
    OnlineSeat& a = t.add("A", idle);
    OnlineSeat& b = t.add("B", idle);
    ASSERT_TRUE(t.startAndDeal());
    // Taken after the deal, so the lines logged by the start of the match are not counted.
    const size_t lines = a.client.logger.lines().size();
    for (int i = 0; i < 50; ++i) b.rooms->sendCall("setNextPlayerTurn", {b.actor()}, RoomTarget::Others);
    t.advance(1);
    // At least 50, as the flood is what matters here and not an exact total. Against those 50
    // drops the log may grow by two lines at most.
    EXPECT_GE(a.photon->droppedCalls(), 50);
    EXPECT_LE(a.client.logger.lines().size(), lines + 2);
}

// The room has three seats and two players, so no match starts and the calls C hears first are
// those kept from A and B. Each profile broadcast is heard as two calls, the stake and then the
// profile, which makes four before the chat message.
TEST(KeptCalls, ALateJoinerHearsEachEarlierSeatsKeptCallsInOrder) {
    OnlineTable t;
    OnlineSeat& a = t.add("A", online(3));
    OnlineSeat& b = t.add("B", online(3));
    a.start();
    t.advance(1);
    b.start();
    t.advance(1);
    ASSERT_EQ(a.rooms->seats().size(), 2u);
    a.photon->broadcastProfile(a.actor(), "A", "a-url", 100, "pf-a");
    b.photon->broadcastProfile(b.actor(), "B", "b-url", 100, "pf-b");
    // Lets both profiles go out before C exists, so that C can get them only as kept calls.
    t.advance(0.5);
    OnlineSeat& c = t.add("C", online(3));
    c.start();
    ASSERT_TRUE(t.advanceUntil([&] { return c.rooms->inRoom(); }, 5));
    // Sent once C is in the room, so it is a live call and must come after the kept ones.
    a.photon->SendMessageToRoomChat("A", "hello");
    t.advance(0.5);
    std::vector<std::string> heard;
    for (const AcceptedCall& call : c.calls) heard.push_back(std::to_string(call.sender) + " " + call.call.method);
    // Four entries are copied next and heard[4] is read at the end, so fewer than five must stop
    // the test.
    ASSERT_GE(heard.size(), 5u);
    const std::vector<std::string> first(heard.begin(), heard.begin() + 4);
    // Per sender the order sent; both seats' kept calls before anything sent after the arrival.
    auto indexOf = [&](const std::string& s) { return std::find(first.begin(), first.end(), s) - first.begin(); };
    const std::string ia = std::to_string(a.actor()), ib = std::to_string(b.actor());
    // A text that is not found gets index 4, the length of the list. A missing stake call
    // therefore fails here, but a missing profile call would pass as 4, which is why the two
    // checks against 4 follow. The order between A's calls and B's is left open.
    EXPECT_LT(indexOf(ia + " onPublishBetAmount"), indexOf(ia + " onProfileInfoUpdate"));
    EXPECT_LT(indexOf(ib + " onPublishBetAmount"), indexOf(ib + " onProfileInfoUpdate"));
    EXPECT_LT(indexOf(ib + " onProfileInfoUpdate"), 4);
    EXPECT_LT(indexOf(ia + " onProfileInfoUpdate"), 4);
    EXPECT_EQ(heard[4], ia + " onPublishChatMessage");
}

}  // namespace
}  // namespace gr::test
