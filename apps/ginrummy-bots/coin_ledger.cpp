#include "apps/ginrummy-bots/coin_ledger.h"

#include <map>

namespace gr::bots {

namespace {
constexpr std::string_view kCoins = "CN";

void note(LedgerReport& report, std::string line) {
    if (report.problems.size() < 30) report.problems.push_back(std::move(line));
}
}  // namespace

LedgerReport checkLedger(server::backend::Storage& storage, const std::vector<AccountUse>& accounts, int stake) {
    LedgerReport report;
    for (const AccountUse& account : accounts) {
        if (account.playerId.empty()) continue;
        ++report.accounts;
        storage.read([&](server::backend::StorageTxn& txn) {
            const auto balances = txn.balances(account.playerId);
            const auto it = balances.find(std::string(kCoins));
            const std::int64_t balance = it == balances.end() ? 0 : it->second;
            const std::int64_t sum = txn.ledgerSum(account.playerId, kCoins);
            if (balance != sum) {
                ++report.ledgerMismatches;
                note(report, account.playerId + ": balance " + std::to_string(balance) + " but ledger sum " +
                                 std::to_string(sum));
            }
            for (const AckedChange& change : account.acked) {
                const auto row = txn.ledgerByRequest(account.playerId, kCoins, change.requestId);
                if (!row || row->change != change.delta || row->balanceAfter != change.balanceAfter) {
                    ++report.lostAcknowledged;
                    note(report, account.playerId + ": acknowledged change " + change.requestId + " (" +
                                     std::to_string(change.delta) + ") is " +
                                     (row ? "stored as " + std::to_string(row->change) : std::string("missing")));
                }
            }
        });
    }

    // Rooms by name; a name used again after both seats left starts a new room.
    struct Room {
        std::vector<const TableRecord*> seats;
    };
    std::map<std::string, std::vector<Room>> rooms;
    for (const AccountUse& account : accounts)
        for (const TableRecord& t : account.tables) {
            report.stakes += t.stake;
            report.pots += t.pots;
            report.refunds += t.refunds;
            if (t.room.empty()) {
                // No room: a table against computer seats from the start or one that never got going.
                report.houseShare += t.stake - t.pots - t.refunds;
                if (t.pots - t.stake > stake * (t.seats - 1)) {
                    ++report.roomRuleBreaks;
                    note(report, "a table without a room paid " + std::to_string(t.pots) + " for a stake of " +
                                     std::to_string(t.stake));
                }
                continue;
            }
            auto& list = rooms[t.room];
            if (list.empty() || static_cast<int>(list.back().seats.size()) >= t.seats) list.push_back({});
            list.back().seats.push_back(&t);
        }
    for (const auto& [name, list] : rooms)
        for (const Room& room : list) {
            std::int64_t stakes = 0, paid = 0;
            bool computer = false, allFinished = true;
            int seats = 2;
            for (const TableRecord* t : room.seats) {
                stakes += t->stake;
                paid += t->pots + t->refunds;
                computer = computer || t->withComputer;
                allFinished = allFinished && t->finished;
                seats = t->seats;
            }
            const std::int64_t share = stakes - paid;
            report.houseShare += share;
            const int people = static_cast<int>(room.seats.size());
            if (people == seats && !computer && allFinished) {
                ++report.roomsAllPeople;
                if (share != 0) {
                    ++report.roomRuleBreaks;
                    note(report, "room " + name + ": stakes " + std::to_string(stakes) + " but paid " +
                                     std::to_string(paid));
                }
            } else {
                ++report.roomsWithComputer;
                const std::int64_t computerStakes = static_cast<std::int64_t>(stake) * (seats - people);
                if (share > stakes || -share > computerStakes) {
                    ++report.roomRuleBreaks;
                    note(report, "room " + name + ": stakes " + std::to_string(stakes) + ", paid " +
                                     std::to_string(paid) + " with " + std::to_string(people) + " of " +
                                     std::to_string(seats) + " seats played by people");
                }
            }
        }
    return report;
}

}  // namespace gr::bots
