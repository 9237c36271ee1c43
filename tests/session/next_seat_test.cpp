// The walk to the next seat by player ID: the next higher ID that sits at the table, wrapping to the
// lowest; IDs that left leave gaps that the walk steps over.
#include "tests/session/online_fixture.h"

namespace gr::test {
namespace {

struct WalkCase {
    std::vector<int> ids;
    int from;
    int next;
};

class NextSeat : public ::testing::TestWithParam<WalkCase> {};

TEST_P(NextSeat, SkipsMissingIdsAndWraps) {
    const WalkCase& c = GetParam();
    OnlineTable t;
    SeatOptions options = online(static_cast<int>(c.ids.size()));
    options.play = false;
    OnlineSeat& s = t.add("Solo", options);
    s.table->initPlayers();
    for (size_t i = 0; i < c.ids.size(); ++i) s.table->seat(static_cast<int>(i))->mID = c.ids[i];
    EXPECT_EQ(s.photon->getNextPlayer(c.from), c.next);
}

INSTANTIATE_TEST_SUITE_P(Tables, NextSeat,
                         ::testing::Values(WalkCase{{1, 2}, 1, 2}, WalkCase{{1, 2}, 2, 1},
                                           WalkCase{{2, 3}, 3, 2},  // 4 wraps to 1, which left, then 2
                                           WalkCase{{2, 3}, 2, 3}, WalkCase{{1, 3}, 1, 3}, WalkCase{{1, 3}, 3, 1},
                                           WalkCase{{1, 2, 3}, 3, 1}, WalkCase{{3, 1, 2}, 1, 2}));

}  // namespace
}  // namespace gr::test
