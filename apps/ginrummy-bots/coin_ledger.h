// The coin checks after a bot run, against the backend's own store:
// - every account's balance equals the sum of its ledger (the opening deposit is the ledger's first row);
// - every coin change a client saw acknowledged is in the ledger under its request id with the same amount;
// - the stakes of each room add up: at a room where two people played the match to its end on both screens,
//   the pot paid equals the stakes taken and the house keeps nothing; where computer seats stood in (from
//   the start, or after a seat left), the house is the computer seats' banker: it keeps at most the stakes
//   taken and pays at most the computer seats' stakes (one stake per computer seat).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/ginrummy-bots/bot_client.h"
#include "server/backend/storage.h"

namespace gr::bots {

struct AccountUse {
    std::string playerId;
    std::vector<AckedChange> acked;
    std::vector<TableRecord> tables;
};

struct LedgerReport {
    int accounts = 0;
    int ledgerMismatches = 0;    // balance differs from the ledger's sum
    int lostAcknowledged = 0;    // an acknowledged change missing from the ledger (or with another amount)
    int roomRuleBreaks = 0;      // a room whose stakes, pots and refunds break the rule above
    std::int64_t stakes = 0, pots = 0, refunds = 0;
    std::int64_t houseShare = 0;  // stakes - pots - refunds over every room
    int roomsAllPeople = 0, roomsWithComputer = 0;
    std::vector<std::string> problems;
    bool ok() const { return ledgerMismatches == 0 && lostAcknowledged == 0 && roomRuleBreaks == 0; }
};

// stake: the one stake of the run (a computer seat's share of a pot).
LedgerReport checkLedger(server::backend::Storage& storage, const std::vector<AccountUse>& accounts, int stake);

}  // namespace gr::bots
