/*
 * Checks the coins in two passes that add to one report. The first reads each account's balance
 * and ledger from the store and compares them with each other and with the changes the client saw
 * acknowledged. The second leaves the store alone: it groups the clients' own table records into
 * rooms and compares the stakes taken with the pots and refunds paid.
 */
#include "apps/ginrummy-bots/coin_ledger.h"

#include <algorithm>
#include <map>

namespace gr::bots {

namespace {
constexpr std::string_view kCoins = "CN";

void note(LedgerReport& report, std::string line) {
    // Keeps the first 30 lines; the counters in the report are raised separately and stay
    // complete.
    if (report.problems.size() < 30) report.problems.push_back(std::move(line));
}
// Each seat's part, for the report line.
std::string describe(const std::vector<const TableRecord*>& seats) {
    std::string out;
    for (const TableRecord* t : seats)
        out += " [stake " + std::to_string(t->stake) + " pot " + std::to_string(t->pots) + " refund " +
               std::to_string(t->refunds) + (t->withComputer ? " computer" : "") + (t->finished ? " finished" : "") +
               " chaos " + chaosName(t->chaos) + " from " + std::to_string(static_cast<int>(t->startedAt)) +
               " s for " + std::to_string(static_cast<int>(t->seconds)) + " s]";
    return out;
}

}  // namespace

LedgerReport checkLedger(server::backend::Storage& storage, const std::vector<AccountUse>& accounts, int stake) {
    LedgerReport report;
    for (const AccountUse& account : accounts) {
        // A client without a player id has nothing to look up, but its tables still count in the
        // second pass.
        if (account.playerId.empty()) continue;
        ++report.accounts;
        storage.read([&](server::backend::StorageTxn& txn) {
            const auto balances = txn.balances(account.playerId);
            const auto it = balances.find(std::string(kCoins));
            // An account with no entry for the currency counts as holding 0.
            const std::int64_t balance = it == balances.end() ? 0 : it->second;
            const std::int64_t sum = txn.ledgerSum(account.playerId, kCoins);
            if (balance != sum) {
                ++report.ledgerMismatches;
                note(report, account.playerId + ": balance " + std::to_string(balance) + " but ledger sum " +
                                 std::to_string(sum));
            }
            for (const AckedChange& change : account.acked) {
                const auto row = txn.ledgerByRequest(account.playerId, kCoins, change.requestId);
                // Amount and resulting balance must both match. An acknowledged -100 leaving 900
                // needs a row with change -100 and balanceAfter 900; the same amount with another
                // balance also counts as lost, and its line then shows -100 twice.
                if (!row || row->change != change.delta || row->balanceAfter != change.balanceAfter) {
                    ++report.lostAcknowledged;
                    note(report, account.playerId + ": acknowledged change " + change.requestId + " (" +
                                     std::to_string(change.delta) + ") is " +
                                     (row ? "stored as " + std::to_string(row->change) : std::string("missing")));
                }
            }
        });
    }

    // Rooms by name; the same name at a later time (after every seat had left) is another room.
    struct Room {
        // Points into the tables of accounts, which outlive the call.
        std::vector<const TableRecord*> seats;
        double endsAt = 0;
    };
    std::map<std::string, std::vector<const TableRecord*>> byName;
    for (const AccountUse& account : accounts)
        for (const TableRecord& t : account.tables) {
            report.stakes += t.stake;
            report.pots += t.pots;
            report.refunds += t.refunds;
            if (t.room.empty()) {
                // No room: a table against computer seats from the start or one that never got going.
                report.houseShare += t.stake - t.pots - t.refunds;
                // The most a table can win is the stakes of the other seats. With a stake of 100
                // and 2 seats, a pot of 200 gains 100 and passes, while 201 is a break.
                if (t.pots - t.stake > stake * (t.seats - 1)) {
                    ++report.roomRuleBreaks;
                    note(report, "a table without a room paid " + std::to_string(t.pots) + " for a stake of " +
                                     std::to_string(t.stake));
                }
                continue;
            }
            byName[t.room].push_back(&t);
        }
    std::map<std::string, std::vector<Room>> rooms;
    for (auto& [name, records] : byName) {
        // Start order matters because each record is compared with the latest room of that name
        // only.
        std::sort(records.begin(), records.end(),
                  [](const TableRecord* a, const TableRecord* b) { return a->startedAt < b->startedAt; });
        auto& list = rooms[name];
        for (const TableRecord* t : records) {
            // A record opens a new room when the latest one is full or had ended before it
            // started. With a lone seat from 0 s to 50 s, a record at 30 s joins it and one at 70
            // s does not.
            if (list.empty() || static_cast<int>(list.back().seats.size()) >= t->seats ||
                t->startedAt > list.back().endsAt)
                list.push_back({});
            list.back().seats.push_back(t);
            // The room lasts until its last seat ends, not its first.
            list.back().endsAt = std::max(list.back().endsAt, t->startedAt + t->seconds);
        }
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
            // Positive when the house keeps coins, negative when it pays out more than it took.
            const std::int64_t share = stakes - paid;
            report.houseShare += share;
            const int people = static_cast<int>(room.seats.size());
            // The strict rule needs a record for every seat, no computer and all finished. One
            // unfinished record sends the room to the looser rule below.
            if (people == seats && !computer && allFinished) {
                ++report.roomsAllPeople;
                if (share != 0) {
                    ++report.roomRuleBreaks;
                    note(report, "room " + name + ": stakes " + std::to_string(stakes) + " but paid " +
                                     std::to_string(paid) + ";" + describe(room.seats));
                }
            } else {
                ++report.roomsWithComputer;
                // With a stake of 100 and one person at 2 seats this is 100: a pot of 200 makes
                // share -100, which is allowed, and 300 makes it -200, a break. If people hold
                // both seats but one did not finish, it is 0, so the house may keep coins but not
                // add any.
                const std::int64_t computerStakes = static_cast<std::int64_t>(stake) * (seats - people);
                if (share > stakes || -share > computerStakes) {
                    ++report.roomRuleBreaks;
                    note(report, "room " + name + ": stakes " + std::to_string(stakes) + ", paid " +
                                     std::to_string(paid) + " with " + std::to_string(people) + " of " +
                                     std::to_string(seats) + " seats played by people;" + describe(room.seats));
                }
            }
        }
    return report;
}

}  // namespace gr::bots
