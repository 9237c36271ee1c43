// The table state a master sends a returning seat: read back whole from its own arguments, and refused
// when it is not one consistent table.
#include <gtest/gtest.h>

#include "cards/deck.h"
#include "session/game_messages.h"
#include "session/table_state.h"

namespace gr {
namespace {

// Two hands of 10, a pile of 3 and the rest of the pack as stock: 10 + 10 + 3 + 29 = 52, each card
// once. The refusal cases rely on this table being consistent, since each of them spoils one thing
// in it. The two seats differ in flags, time-outs and points, so a reader that mixed them up would
// be noticed.
TableState sample() {
    std::vector<std::string> pack = packCodes();
    TableState s;
    s.forActor = 2;
    s.round = 3;
    s.seats.push_back(TableSeatState{1, {pack.begin(), pack.begin() + 10}, false, false, true, true, 1, {12, 0}});
    s.seats.push_back(TableSeatState{2, {pack.begin() + 10, pack.begin() + 20}, false, false, false, true, 0, {0, 25}});
    s.pile = {pack.begin() + 20, pack.begin() + 23};
    s.stock = {pack.begin() + 23, pack.end()};
    s.currentId = 1;
    s.timeLeft = 17.5f;
    s.passCount = 1;
    return s;
}

RemoteCall callOf(const TableState& s) { return RemoteCall{kTableStateMethod, tableStateArgs(s), 1}; }

TEST(TableState, ReadsBackWhatWasSent) {
    const TableState s = sample();
    const RemoteCall call = callOf(s);
    // Checked apart from the reader, so that a change to the arguments without one to the
    // catalogue fails here.
    ASSERT_EQ(checkArguments(*findMessage(kTableStateMethod), call), std::nullopt) << "fits its own catalogue entry";
    std::string why;
    auto read = readTableState(call, why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(read->forActor, 2);
    EXPECT_EQ(read->round, 3);
    EXPECT_EQ(read->stock, s.stock);
    EXPECT_EQ(read->pile, s.pile);
    ASSERT_EQ(read->seats.size(), 2u);
    EXPECT_EQ(read->seats[0].hand, s.seats[0].hand);
    EXPECT_EQ(read->seats[0].points, (std::vector<int>{12, 0}));
    EXPECT_TRUE(read->seats[0].cardTaken);
    EXPECT_FALSE(read->seats[0].firstPick);
    EXPECT_EQ(read->seats[0].timeOuts, 1);
    EXPECT_EQ(read->seats[1].points, (std::vector<int>{0, 25}));
    EXPECT_EQ(read->currentId, 1);
    // 17.5 has an exact binary form, so nothing is lost on the way.
    EXPECT_FLOAT_EQ(read->timeLeft, 17.5f);
    EXPECT_EQ(read->passCount, 1);
}

struct BadCase {
    const char* name;
    // A plain function pointer, so a case has to be a lambda without captures. It edits the
    // arguments in place.
    void (*spoil)(std::vector<RoomValue>& args);
};

// Returns a reference, so that a change reaches the argument itself. Arguments 2 and 3 are lists
// of cards and 4 is the list of seats; std::get throws for an index that holds another type.
std::vector<std::string>& listAt(std::vector<RoomValue>& args, size_t i) {
    return std::get<std::vector<std::string>>(args[i]);
}

class TableStateRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(TableStateRefused, IsNotATable) {
    // Built anew for each case, so one case's damage does not reach the next.
    std::vector<RoomValue> args = tableStateArgs(sample());
    GetParam().spoil(args);
    std::string why;
    EXPECT_FALSE(readTableState(RemoteCall{kTableStateMethod, args, 1}, why));
    EXPECT_FALSE(why.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableStateRefused,
    ::testing::Values(
        BadCase{"aCardMissing", [](std::vector<RoomValue>& a) { listAt(a, 2).pop_back(); }},
        BadCase{"aCardTwice", [](std::vector<RoomValue>& a) { listAt(a, 3).push_back(listAt(a, 2).front()); }},
        BadCase{"notACard", [](std::vector<RoomValue>& a) { listAt(a, 2).front() = "zz"; }},
        BadCase{"aSeatTwice", [](std::vector<RoomValue>& a) { listAt(a, 4).push_back(listAt(a, 4).front()); }},
        BadCase{"aSeatThatDoesNotRead", [](std::vector<RoomValue>& a) { listAt(a, 4).front() = "1 0 0|"; }},
        BadCase{"pointsThatAreNotNumbers", [](std::vector<RoomValue>& a) {
                    // Looks for the first seat's points {12, 0} as they are written in its text.
                    // If sample() gets other points, find() returns npos and replace() throws.
                    // "1x" begins with a digit on purpose: a reader that stopped at the first
                    // wrong character would take it for 1.
                    auto& seat = listAt(a, 4).front();
                    seat.replace(seat.find("12,0"), 4, "1x,0");
                }},
        BadCase{"noSeats", [](std::vector<RoomValue>& a) { listAt(a, 4).clear(); }},
        BadCase{"aNegativeTime", [](std::vector<RoomValue>& a) { a[6] = -1.0f; }},
        BadCase{"anEndlessTime", [](std::vector<RoomValue>& a) { a[6] = std::numeric_limits<float>::infinity(); }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace gr
