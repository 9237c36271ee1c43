// The run's coin checks against a real store: a ledger that adds up passes, and each kind of broken rule
// (a balance off its ledger, an acknowledged change the store lacks, a room whose pot and stakes differ) is
// found and named.
#include <gtest/gtest.h>

#include "apps/ginrummy-bots/coin_ledger.h"
#include "server/backend/backend_service.h"

namespace gr::bots {
namespace {

namespace sb = server::backend;

struct Ledger : ::testing::Test {
    void SetUp() override {
        auto opened = sb::openSqliteStorage(":memory:");
        ASSERT_TRUE(opened.ok());
        storage = opened.value();
        service = std::make_unique<sb::BackendService>(storage, clock, sb::defaultTitleData());
        for (const char* id : {"device-a-0001", "device-b-0001"}) {
            auto login = service->login({id, true});
            ASSERT_TRUE(login.ok());
            accounts.push_back({login->playerId, {}, {}});
            tickets.push_back(login->sessionTicket);
        }
    }
    // A change made through the service, recorded as the client saw it acknowledged.
    void change(int account, int delta, const std::string& requestId) {
        sb::CurrencyChange c;
        c.operation = delta < 0 ? sb::CurrencyOperation::Subtract : sb::CurrencyOperation::Add;
        c.amount = delta < 0 ? -delta : delta;
        c.requestId = requestId;
        auto r = service->changeCurrency(tickets[account], c);
        ASSERT_TRUE(r.ok());
        accounts[account].acked.push_back({requestId, delta, static_cast<int>(r->balance)});
    }
    // Both seats of one room played it to the end: a stakes 100, b stakes 100, a wins the pot.
    void honestMatch(const std::string& room) {
        change(0, -100, room + "-stake-a");
        change(1, -100, room + "-stake-b");
        change(0, 200, room + "-pot-a");
        accounts[0].tables.push_back({room, 100, 200, 0, 2, false, true, false, Chaos::None, 60});
        accounts[1].tables.push_back({room, 100, 0, 0, 2, false, true, false, Chaos::None, 60});
    }

    sb::ManualBackendClock clock{1767225600000};
    std::shared_ptr<sb::Storage> storage;
    std::unique_ptr<sb::BackendService> service;
    std::vector<AccountUse> accounts;
    std::vector<std::string> tickets;
};

TEST_F(Ledger, AnHonestRunAddsUpWithNothingForTheHouse) {
    honestMatch("room1");
    honestMatch("room2");
    const LedgerReport r = checkLedger(*storage, accounts, 100);
    EXPECT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems[0]);
    EXPECT_EQ(r.accounts, 2);
    EXPECT_EQ(r.roomsAllPeople, 2);
    EXPECT_EQ(r.stakes, 400);
    EXPECT_EQ(r.pots, 400);
    EXPECT_EQ(r.houseShare, 0);
}

TEST_F(Ledger, ABalanceOffItsLedgerIsFound) {
    honestMatch("room1");
    storage->write([&](sb::StorageTxn& txn) {
        txn.setBalance(accounts[1].playerId, "CN", 950);
        return true;
    });
    const LedgerReport r = checkLedger(*storage, accounts, 100);
    EXPECT_EQ(r.ledgerMismatches, 1);
    EXPECT_FALSE(r.ok());
}

TEST_F(Ledger, AnAcknowledgedChangeTheStoreLacksOrHoldsOtherwiseIsLost) {
    honestMatch("room1");
    // The client saw these answered, but the store never kept the first and kept the second as -100.
    accounts[0].acked.push_back({"never-stored-1", 200, 1300});
    accounts[1].acked.push_back({"room1-stake-b", -50, 850});
    const LedgerReport r = checkLedger(*storage, accounts, 100);
    EXPECT_EQ(r.lostAcknowledged, 2);
    EXPECT_EQ(r.ledgerMismatches, 0);
    EXPECT_FALSE(r.ok());
}

struct RoomCase {
    const char* name;
    std::vector<TableRecord> seats;  // one per bot seat in the room
    bool breaks;
};

class RoomRule : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RoomRule, StakesPotsAndRefundsOfARoom) {
    auto opened = sb::openSqliteStorage(":memory:");
    ASSERT_TRUE(opened.ok());
    std::vector<AccountUse> accounts;
    for (const TableRecord& t : GetParam().seats) accounts.push_back({"", {}, {t}});
    const LedgerReport r = checkLedger(*opened.value(), accounts, 100);
    EXPECT_EQ(r.roomRuleBreaks > 0, GetParam().breaks) << (r.problems.empty() ? "" : r.problems[0]);
}

TableRecord seat(int stake, int pots, int refunds, bool computer, bool finished, const char* room = "r",
               double startedAt = 0) {
    return {room, stake, pots, refunds, 2, computer, finished, false, Chaos::None, 10, startedAt};
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, RoomRule,
    ::testing::Values(
        RoomCase{"potOfBothStakes", {seat(100, 200, 0, false, true), seat(100, 0, 0, false, true)}, false},
        RoomCase{"potShortOfTheStakes", {seat(100, 100, 0, false, true), seat(100, 0, 0, false, true)}, true},
        RoomCase{"bothPaidThePot", {seat(100, 200, 0, false, true), seat(100, 200, 0, false, true)}, true},
        // The room broke up in the deal: the one left gets its stake back, the leaver's goes to the house.
        RoomCase{"refundAfterALeaver", {seat(100, 0, 100, false, false), seat(100, 0, 0, false, false)}, false},
        // A person alone against a computer seat wins the computer's stake from the house.
        RoomCase{"aloneAgainstTheComputerWins", {seat(100, 200, 0, true, true)}, false},
        RoomCase{"theHousePaysMoreThanTheComputersStake", {seat(100, 300, 0, true, true)}, true},
        // A seat left mid-match; the other went on against the computer and won both stakes.
        RoomCase{"aLeaverStakeWonByTheOther", {seat(100, 200, 0, true, true), seat(100, 0, 0, false, false)}, false},
        RoomCase{"bothPaidAfterALeaver", {seat(100, 200, 0, true, true), seat(100, 100, 0, false, false)}, true},
        RoomCase{"tableWithoutARoomPaysTooMuch", {seat(100, 300, 0, true, true, "")}, true},
        // Room names come from the clock and repeat: a later room of the same name is another room.
        RoomCase{"aNameUsedAgainLater",
                 {seat(100, 200, 0, true, true, "r", 0), seat(100, 200, 0, false, true, "r", 100),
                  seat(100, 0, 0, false, true, "r", 101)},
                 false}),
    [](const ::testing::TestParamInfo<RoomCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gr::bots
