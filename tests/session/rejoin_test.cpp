// Rejoin over the in-process hub: two online seats on one time line; one seat's connection is cut (the
// hub's cut hook) mid-turn, mid-deal or while the result panel shows, on the master or on the other seat.
// The seat comes back, the master sends it the table, and every screen shows the same cards and scores
// while play goes on. A return one second past the survival time ends as a lost connection always did.
#include "session/table_state.h"
#include "tests/session/online_fixture.h"

namespace gr::test {
namespace {

enum class DropAt { MidTurn, MidDeal, ResultPanel };

struct RejoinCase {
    const char* name;
    DropAt at;
    bool master;  // the master's connection is cut, else the other seat's
};

std::string stockOf(const OnlineSeat& s) {
    const auto& order = s.table->mCardsDeck.mDeck;
    std::string out;
    for (size_t i = static_cast<size_t>(s.table->mCardsDeck.mDeckTopPtr); i < order.size(); ++i) out += order[i] + " ";
    return out;
}

void expectSameTables(OnlineTable& t, const std::string& when) {
    OnlineSeat& a = t[0];
    OnlineSeat& b = t[1];
    for (int i = 0; i < a.table->numSeats(); ++i) {
        const int id = a.table->seat(i)->mID;
        EXPECT_EQ(a.handOf(id), b.handOf(id)) << when << ": hand of seat " << id;
    }
    EXPECT_EQ(a.pile(), b.pile()) << when;
    EXPECT_EQ(stockOf(a), stockOf(b)) << when << ": the stock in draw order";
    EXPECT_EQ(a.totals(), b.totals()) << when << ": scores";
    EXPECT_EQ(a.table->mRound, b.table->mRound) << when;
}

int indexOfMaster(OnlineTable& t) { return t[0].photon->isMasterClient() ? 0 : 1; }

// Steps to the moment of the drop; false when it never came.
bool reach(OnlineTable& t, DropAt at) {
    switch (at) {
        case DropAt::MidDeal:
            return t.advanceUntil(
                [&] { return t[0].count("setDeck") == 1 && t[0].table->phase() == TablePhase::Dealing &&
                             t[1].table->phase() == TablePhase::Dealing; },
                20);
        case DropAt::MidTurn:
            if (!t.startAndDeal() || !t.advanceTurn() || !t.advanceTurn()) return false;
            // A seat has drawn and not yet thrown.
            return t.advanceUntil(
                [&] {
                    const Player* p = t[0].table->seat(t[0].table->currentPosition());
                    return p && p->mIsCardTaken;
                },
                40);
        case DropAt::ResultPanel:
            if (!t.startAndDeal()) return false;
            return t.advanceUntil([&] { return t[0].table->phase() == TablePhase::RoundOver; }, 1500);
    }
    return false;
}

class Rejoin : public ::testing::TestWithParam<RejoinCase> {};

TEST_P(Rejoin, TheSeatComesBackAndEveryScreenShowsTheSameTable) {
    const RejoinCase& c = GetParam();
    OnlineTable t;
    t.add("Robin", online(2));
    t.add("Sam", online(2));
    if (c.at == DropAt::MidDeal) {
        for (auto& s : t.seats) {
            s->start();
            t.advance(0.5);
        }
    }
    ASSERT_TRUE(reach(t, c.at));
    const int gone = c.master ? indexOfMaster(t) : 1 - indexOfMaster(t);
    const int stays = 1 - gone;
    const int goneActor = t[gone].actor();
    t[gone].rooms.link->cut();

    ASSERT_TRUE(t.advanceUntil([&] { return t[gone].count(kTableStateMethod) == 1; }, 120))
        << "the seat came back and was given the table; state " << static_cast<int>(t[gone].rooms->state())
        << " stays phase " << static_cast<int>(t[stays].table->phase()) << " next rounds "
        << t[stays].count("setDeckForNextRound") << " turns " << t[stays].count("setNextPlayerTurn") << " ai "
        << t[stays].photon->isPlayingWithAi() << " over " << t[stays].table->mIsGameOver;
    EXPECT_TRUE(t[stays].photon->isMasterClient()) << "the seat that stayed rules";
    EXPECT_EQ(t[gone].actor(), goneActor) << "the same seat";
    expectSameTables(t, "right after the table state");

    // Play goes on: both screens hear the same turns from here, with the same cards at each.
    const int base0 = t[0].count("setNextPlayerTurn"), base1 = t[1].count("setNextPlayerTurn");
    int compared = 0, last = -1;
    ASSERT_TRUE(t.advanceUntil(
        [&] {
            const int d0 = t[0].count("setNextPlayerTurn") - base0, d1 = t[1].count("setNextPlayerTurn") - base1;
            if (d0 == d1 && d0 != last) {
                last = d0;
                ++compared;
                expectSameTables(t, "turn " + std::to_string(d0) + " after the return");
            }
            return d0 >= 6 && d0 == d1;
        },
        600));
    EXPECT_GE(compared, 6);
    for (auto& s : t.seats) {
        EXPECT_TRUE(s->photon->isConnected());
        EXPECT_FALSE(s->photon->isPlayingWithAi()) << "nobody fell back to a computer match";
        EXPECT_EQ(s->photon->droppedCalls(), 0);
        EXPECT_FALSE(s->hasDialog(LKeys::NONET));
    }
    const Player* back = t[stays].table->seatById(goneActor);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->mIsConnected) << "the computer handed the seat back";
    EXPECT_FALSE(back->mIsAI);
}

INSTANTIATE_TEST_SUITE_P(Drops, Rejoin,
                         ::testing::Values(RejoinCase{"otherSeatMidTurn", DropAt::MidTurn, false},
                                           RejoinCase{"masterMidTurn", DropAt::MidTurn, true},
                                           RejoinCase{"otherSeatMidDeal", DropAt::MidDeal, false},
                                           RejoinCase{"masterMidDeal", DropAt::MidDeal, true},
                                           RejoinCase{"otherSeatOnTheResultPanel", DropAt::ResultPanel, false},
                                           RejoinCase{"masterOnTheResultPanel", DropAt::ResultPanel, true}),
                         caseName<RejoinCase>);

// The line stays down (the hub holds the frames of the new connection) for the given time after the cut.
struct LateCase {
    const char* name;
    double down;
    bool back;
};

class RejoinTiming : public ::testing::TestWithParam<LateCase> {};

TEST_P(RejoinTiming, InTimeTheSeatIsBackAndOneSecondLateTheOldRulesApply) {
    OnlineTable t;
    t.add("Robin", online(2));
    t.add("Sam", online(2));
    ASSERT_TRUE(reach(t, DropAt::MidTurn));
    const int gone = 1 - indexOfMaster(t);
    const int stays = 1 - gone;
    t[gone].rooms.link->cut();
    t[gone].rooms.link->setSilent(true);
    t.advance(GetParam().down);
    t[gone].rooms.link->setSilent(false);
    t.advance(5);
    if (GetParam().back) {
        EXPECT_TRUE(t[gone].count(kTableStateMethod) == 1 || t[gone].rooms->inRoom())
            << "state " << static_cast<int>(t[gone].rooms->state()) << " dialog " << t[gone].hasDialog(LKeys::NONET)
            << " stays seats " << t[stays].rooms->seats().size();
        ASSERT_TRUE(t.advanceUntil([&] { return t[gone].count(kTableStateMethod) == 1; }, 60));
        EXPECT_FALSE(t[gone].hasDialog(LKeys::NONET));
        EXPECT_FALSE(t[stays].photon->isPlayingWithAi());
        expectSameTables(t, "after a return at " + std::to_string(GetParam().down) + " s");
    } else {
        EXPECT_TRUE(t[gone].hasDialog(LKeys::NONET)) << "the seat is gone: a lost connection";
        EXPECT_FALSE(t[gone].rooms->inRoom());
        EXPECT_EQ(t[gone].count(kTableStateMethod), 0);
        EXPECT_TRUE(t[stays].photon->isPlayingWithAi()) << "the seat left: the computer plays it for good";
        EXPECT_EQ(t[stays].rooms->seats().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Timing, RejoinTiming,
                         ::testing::Values(LateCase{"backAfter58s", 58, true}, LateCase{"oneSecondLate", 61, false}),
                         caseName<LateCase>);

}  // namespace
}  // namespace gr::test

namespace gr::test {
namespace {

TEST(RejoinTrust, OnlyTheMastersStateIsTakenAndOnlyByTheSeatItNames) {
    OnlineTable t;
    t.add("Robin", online(2));
    t.add("Sam", online(2));
    ASSERT_TRUE(t.startAndDeal());
    ASSERT_TRUE(t.advanceTurn());
    const int m = indexOfMaster(t), o = 1 - m;
    const std::string before = t[o].handOf(t[o].actor());
    // The other seat forges a table for the master; the master sends a table naming a seat that is not
    // the receiver's.
    t[o].rooms->sendCall(kTableStateMethod, tableStateArgs(captureTableState(*t[o].table, t[m].actor())),
                         RoomTarget::Others);
    t[m].rooms->sendCall(kTableStateMethod, tableStateArgs(captureTableState(*t[m].table, t[m].actor())),
                         RoomTarget::Seat, t[o].actor());
    t[o].rooms->sendCall(kSeatHandedBackMethod, {t[o].actor()}, RoomTarget::All);
    t.advance(0.2);
    EXPECT_EQ(t[m].photon->droppedCalls(), 2) << "a state and a hand-back from a seat that is not the master";
    EXPECT_EQ(t[o].photon->droppedCalls(), 2) << "a state for another seat, and its own forged hand-back";
    EXPECT_EQ(t[o].handOf(t[o].actor()), before);
    expectSameTables(t, "after the refused states");
}

}  // namespace
}  // namespace gr::test
