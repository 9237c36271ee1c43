// Whole online matches over the in-process room hub: two and three seats find one room, start after it
// fills, and play to the match points with every screen showing the same hands, pile and scores; the
// master opens the rounds by their parity.
#include "tests/session/online_fixture.h"

namespace gr::test {
namespace {

// Every screen shows the same state for every seat once all have heard the same turn. A three-seat table
// scores each screen's own seat against the seat on its left, so only two-seat scores can agree.
void expectSameTables(OnlineTable& t, const std::string& when) {
    const bool scores = t.seats.size() == 2;
    OnlineSeat& first = t[0];
    for (size_t s = 1; s < t.seats.size(); ++s) {
        OnlineSeat& other = t[s];
        for (int i = 0; i < first.table->numSeats(); ++i) {
            const int id = first.table->seat(i)->mID;
            EXPECT_EQ(first.handOf(id), other.handOf(id)) << when << ": hand of seat " << id << " on screen " << s;
        }
        EXPECT_EQ(first.pile(), other.pile()) << when << ": pile on screen " << s;
        EXPECT_EQ(first.table->stockCount(), other.table->stockCount()) << when;
        if (scores) {
            EXPECT_EQ(first.totals(), other.totals()) << when << ": scores on screen " << s;
        }
    }
}

struct MatchCase {
    const char* name;
    int seats;
    int rounds;  // rounds to play; 0: to the match points
};

class WholeOnlineMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WholeOnlineMatch, EveryScreenShowsTheSameTable) {
    const int n = GetParam().seats;
    const int rounds = GetParam().rounds;
    OnlineTable t;
    for (int i = 0; i < n; ++i) t.add("Seat" + std::to_string(i + 1), online(n));
    for (int i = 0; i < n; ++i) {
        t[i].start();
        t.advance(0.5);
    }
    ASSERT_TRUE(t.advanceUntil(
        [&] {
            return std::all_of(t.seats.begin(), t.seats.end(), [](auto& s) { return s->count("setDeck") == 1; });
        },
        10))
        << "the full room starts 2.5 s after it fills";
    for (auto& s : t.seats) {
        EXPECT_TRUE(s->photon->isConnected());
        EXPECT_FALSE(s->photon->isPlayingWithAi());
        EXPECT_EQ(s->table->numSeats(), n);
    }
    int master = 0;
    for (int i = 0; i < n; ++i)
        if (t[i].photon->isMasterClient()) master = i;

    int checkedTurns = 0;
    int compared = -1;
    // Whole turns: when every screen has heard the same number of turns, the last turn has ended on all.
    const bool ended = t.advanceUntil(
        [&] {
            const int turns = t[0].count("setNextPlayerTurn");
            const bool same = std::all_of(t.seats.begin(), t.seats.end(),
                                          [&](auto& s) { return s->count("setNextPlayerTurn") == turns; });
            if (same && turns != compared) {
                compared = turns;
                ++checkedTurns;
                expectSameTables(t, "turn " + std::to_string(turns));
            }
            if (rounds > 0)
                return std::all_of(t.seats.begin(), t.seats.end(),
                                   [&](auto& s) { return s->count("setDeckForNextRound") == rounds; });
            return std::all_of(t.seats.begin(), t.seats.end(), [](auto& s) { return s->table->mIsGameOver; });
        },
        4000);
    ASSERT_TRUE(ended) << (rounds > 0 ? "the rounds were dealt" : "the match reached the match points on every screen");
    expectSameTables(t, "match end");
    EXPECT_GT(checkedTurns, 20);
    for (auto& s : t.seats) {
        EXPECT_EQ(s->photon->droppedCalls(), 0) << "no honest call is refused";
        EXPECT_EQ(s->photon->silentSeatsRuled(), 0);
        EXPECT_EQ(s->count("stopTimer"), 0) << "every scripted player played its turns in time";
        EXPECT_TRUE(s->photon->isConnected()) << "nobody fell back to computer seats";
    }

    // Round openers by parity, from the master's own record: the lower ID in odd rounds.
    std::vector<int> ids;
    for (int i = 0; i < t[master].table->numSeats(); ++i) ids.push_back(t[master].table->seat(i)->mID);
    std::sort(ids.begin(), ids.end());
    int round = 0;
    bool expectOpener = false;
    for (const AcceptedCall& c : t[master].calls) {
        if (c.call.method == "setDeck" || c.call.method == "setDeckForNextRound") {
            ++round;
            expectOpener = true;
        } else if (c.call.method == "setNextPlayerTurn" && expectOpener) {
            expectOpener = false;
            // The opener is chosen between the seats at positions 0 and 1 of the master's table.
            const int a = t[master].table->seat(0)->mID, b = t[master].table->seat(1)->mID;
            const int want = round % 2 == 1 ? std::min(a, b) : std::max(a, b);
            EXPECT_EQ(std::get<std::int32_t>(c.call.args[0]), want) << "round " << round;
        }
    }
    EXPECT_GE(round, 2);
}

INSTANTIATE_TEST_SUITE_P(Tables, WholeOnlineMatch,
                         ::testing::Values(MatchCase{"twoSeatsWholeMatch", 2, 0}, MatchCase{"threeSeatsFourRounds", 3, 3}),
                         caseName<MatchCase>);

}  // namespace
}  // namespace gr::test
