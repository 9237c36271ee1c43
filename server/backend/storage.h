// Where the backend keeps its records: one interface, a SQLite and a PostgreSQL implementation. The service
// states what it needs as small statements on a StorageTxn; each implementation runs them as prepared
// statements of its own dialect. Statements throw StorageError; the service turns that into
// ServiceUnavailable and nothing of the failed transaction is kept.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/backend/types.h"

namespace gr::server::backend {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AccountRow {
    std::string playerId;
    std::string customId;
    std::int64_t created = 0;
    std::string displayName;
    std::string avatarUrl;
    std::int64_t dataVersion = 0;
};

struct SessionRow {
    std::string playerId;
    std::int64_t expiresAt = 0;
};

struct LedgerRow {
    std::int64_t change = 0;
    std::int64_t balanceAfter = 0;
};

struct RateBucket {
    std::int64_t microPerMs = 0;  // refill: millionths of a request per ms (the rate a second times 1000)
    std::int64_t burstMicro = 0;
};

// How long an empty bucket takes to fill (the stores never count more elapsed time than that, so the
// refill cannot overflow), and how long one holding `tokens` at `atMs` leaves a request waiting.
inline std::int64_t fullAfterMs(const RateBucket& bucket) {
    return bucket.microPerMs > 0 ? bucket.burstMicro / bucket.microPerMs + 1 : 0;
}
inline std::int64_t msUntilToken(const RateBucket& bucket, std::int64_t tokens, std::int64_t atMs,
                                 std::int64_t nowMs) {
    const std::int64_t elapsed = std::min(std::max<std::int64_t>(0, nowMs - atMs), fullAfterMs(bucket));
    const std::int64_t now = std::min(bucket.burstMicro, tokens + elapsed * bucket.microPerMs);
    if (now >= 1000000) return 0;
    if (bucket.microPerMs <= 0) return std::numeric_limits<std::int32_t>::max();
    return (1000000 - now + bucket.microPerMs - 1) / bucket.microPerMs;
}

struct StatisticRow {
    std::string playerId;
    std::string displayName;
    std::string avatarUrl;
    std::int64_t value = 0;
    std::int64_t updatedAt = 0;
};

// The statements of one transaction. Valid only inside Storage::read / Storage::write.
class StorageTxn {
public:
    virtual ~StorageTxn() = default;

    virtual std::optional<AccountRow> accountByCustomId(const std::string& customId) = 0;
    virtual std::optional<AccountRow> accountById(const std::string& playerId) = 0;
    // False when the player id or the custom id is taken.
    virtual bool insertAccount(const AccountRow& account) = 0;
    virtual void setDisplayName(const std::string& playerId, const std::string& name) = 0;
    virtual void setAvatarUrl(const std::string& playerId, const std::string& url) = 0;
    virtual std::int64_t bumpDataVersion(const std::string& playerId) = 0;  // answers the new version

    virtual void insertSession(const std::string& ticketHash, const SessionRow& session) = 0;
    virtual std::optional<SessionRow> sessionByHash(const std::string& ticketHash) = 0;
    virtual void deleteSession(const std::string& ticketHash) = 0;
    virtual void deleteExpiredSessions(std::int64_t nowMs) = 0;

    virtual UserData userData(const std::string& playerId) = 0;
    virtual std::optional<UserDataRecord> userDataEntry(const std::string& playerId,
                                                        const std::string& key) = 0;
    virtual std::int64_t userDataCount(const std::string& playerId) = 0;
    virtual void putUserData(const std::string& playerId, const std::string& key,
                             const UserDataRecord& record) = 0;
    virtual void deleteUserData(const std::string& playerId, const std::string& key) = 0;

    // The balance row, locked against other writers until the transaction ends (PostgreSQL: FOR UPDATE).
    virtual std::optional<std::int64_t> balanceForUpdate(const std::string& playerId,
                                                         std::string_view currency) = 0;
    virtual std::map<std::string, std::int64_t> balances(const std::string& playerId) = 0;
    virtual void setBalance(const std::string& playerId, std::string_view currency, std::int64_t balance) = 0;
    virtual std::optional<LedgerRow> ledgerByRequest(const std::string& playerId, std::string_view currency,
                                                     const std::string& requestId) = 0;
    virtual void appendLedger(const std::string& playerId, std::string_view currency,
                              const std::string& requestId, const LedgerRow& row, std::int64_t atMs) = 0;
    virtual std::int64_t ledgerSum(const std::string& playerId, std::string_view currency) = 0;

    virtual std::optional<std::int64_t> statistic(const std::string& playerId, std::string_view name,
                                                  std::int64_t version) = 0;
    virtual void putStatistic(const std::string& playerId, std::string_view name, std::int64_t version,
                              std::int64_t value, std::int64_t atMs) = 0;
    // Rows of one statistic version in board order (value high first, then earlier, then player id).
    virtual std::vector<StatisticRow> statisticTop(std::string_view name, std::int64_t version, int start,
                                                   int count) = 0;
    // How many rows stand before this value reached at this time by this player, in board order.
    virtual std::int64_t statisticRank(std::string_view name, std::int64_t version, std::int64_t value,
                                       std::int64_t updatedAt, const std::string& playerId) = 0;
    virtual std::int64_t statisticCount(std::string_view name, std::int64_t version) = 0;
    virtual std::optional<StatisticRow> statisticRow(const std::string& playerId, std::string_view name,
                                                     std::int64_t version) = 0;
    // The caller's and the caller's friends' rows, in board order.
    virtual std::vector<StatisticRow> statisticFriends(const std::string& playerId, std::string_view name,
                                                       std::int64_t version) = 0;

    virtual std::vector<FriendInfo> friends(const std::string& playerId) = 0;
    virtual bool isFriend(const std::string& playerId, const std::string& friendId) = 0;
    virtual std::int64_t friendCount(const std::string& playerId) = 0;
    virtual void addFriend(const std::string& playerId, const std::string& friendId, std::int64_t atMs) = 0;
    virtual bool removeFriend(const std::string& playerId, const std::string& friendId) = 0;

    virtual void insertEvent(const std::string& playerId, const std::string& name,
                             const std::string& bodyJson, std::int64_t atMs) = 0;

    // The operator's title data in force for every process over this store, as the JSON text it was read
    // from: its version (0 while none was stored), its text, and a new text (answers the new version).
    virtual std::int64_t titleDataVersion() = 0;
    virtual std::optional<std::string> titleDataText() = 0;
    virtual std::int64_t putTitleData(const std::string& json, std::int64_t atMs) = 0;

    // Takes one request from the token bucket `key`, which refills at bucket.microPerMs and holds at most
    // bucket.burstMicro (a whole request is 1,000,000): 0 when taken, else the ms until one is back. Lets
    // every process over the store count one player's requests together.
    virtual std::int64_t takeRateToken(const std::string& key, const RateBucket& bucket, std::int64_t nowMs) = 0;
    // Forgets buckets untouched since then (they are full again by then).
    virtual void deleteIdleRateBuckets(std::int64_t beforeMs) = 0;
};

class Storage {
public:
    virtual ~Storage() = default;
    // Runs work in one read transaction.
    virtual void read(const std::function<void(StorageTxn&)>& work) = 0;
    // Runs work in one write transaction, committed durably before it returns; work answers false to undo
    // everything it wrote. work may run again after a conflict with another writer, so it sets its results
    // afresh each time it runs.
    virtual void write(const std::function<bool(StorageTxn&)>& work) = 0;
    virtual std::string_view kind() const = 0;  // "sqlite", "postgres"
    // True when several processes may open this store at once (PostgreSQL): what each process would keep
    // to itself (rate limits) then lives in the store.
    virtual bool sharedByProcesses() const { return false; }
};

// path ":memory:" keeps everything in memory (for the in-process backend of the tests).
Result<std::shared_ptr<Storage>> openSqliteStorage(const std::string& path);
// conninfo as libpq reads it ("host=/run/x dbname=y"); connections is the most it opens at once.
Result<std::shared_ptr<Storage>> openPostgresStorage(const std::string& conninfo, int connections = 8);

}  // namespace gr::server::backend
