// The PostgreSQL store, for several backend processes over one database. Each request takes a pooled
// connection; every statement is prepared on the connection when it opens. Two changes of one player's
// coins serialise on the balance row (FOR UPDATE); a transaction that loses a race is run again.
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>

#include "server/backend/storage.h"

namespace gr::server::backend {

namespace {

// Each outer entry is one schema step: migrate() runs entry v to take a database from version v to
// v + 1. A database at version 1 runs only the second entry. Steps that have run somewhere must
// stay as they are, since an edit would not reach databases already past them; a change to the
// schema goes into a new entry at the end.
const std::vector<std::vector<const char*>> kMigrations = {
    {
        "CREATE TABLE accounts(player_id TEXT PRIMARY KEY, custom_id TEXT NOT NULL UNIQUE, created_at BIGINT "
        "NOT NULL,"
        " display_name TEXT NOT NULL DEFAULT '', avatar_url TEXT NOT NULL DEFAULT '',"
        " data_version BIGINT NOT NULL DEFAULT 0)",
        "CREATE TABLE sessions(ticket_hash TEXT PRIMARY KEY, player_id TEXT NOT NULL, expires_at BIGINT NOT "
        "NULL)",
        "CREATE INDEX sessions_expiry ON sessions(expires_at)",
        "CREATE TABLE user_data(player_id TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
        " permission INTEGER NOT NULL, updated_at BIGINT NOT NULL, PRIMARY KEY(player_id, key))",
        "CREATE TABLE balances(player_id TEXT NOT NULL, currency TEXT NOT NULL,"
        " balance BIGINT NOT NULL CHECK(balance >= 0), PRIMARY KEY(player_id, currency))",
        "CREATE TABLE ledger(id BIGSERIAL PRIMARY KEY, player_id TEXT NOT NULL, currency TEXT NOT NULL,"
        " request_id TEXT NOT NULL, change BIGINT NOT NULL, balance_after BIGINT NOT NULL,"
        " created_at BIGINT NOT NULL, UNIQUE(player_id, currency, request_id))",
        "CREATE TABLE statistics(player_id TEXT NOT NULL, name TEXT NOT NULL, version BIGINT NOT NULL,"
        " value BIGINT NOT NULL, updated_at BIGINT NOT NULL, PRIMARY KEY(player_id, name, version))",
        "CREATE INDEX statistics_board ON statistics(name, version, value DESC, updated_at, player_id)",
        "CREATE TABLE friends(player_id TEXT NOT NULL, friend_id TEXT NOT NULL, added_at BIGINT NOT NULL,"
        " PRIMARY KEY(player_id, friend_id))",
        "CREATE TABLE events(id BIGSERIAL PRIMARY KEY, player_id TEXT NOT NULL, name TEXT NOT NULL,"
        " body TEXT NOT NULL, created_at BIGINT NOT NULL)",
    },
    {
        // What every backend process over the database must agree on: the title data in force, and the
        // request counts behind the rate limits (unlogged: a crash only forgets recent counts).
        "CREATE TABLE title_data(id INTEGER PRIMARY KEY CHECK(id = 1), version BIGINT NOT NULL,"
        " body TEXT NOT NULL, updated_at BIGINT NOT NULL)",
        "CREATE UNLOGGED TABLE rate_buckets(key TEXT PRIMARY KEY, tokens BIGINT NOT NULL, at_ms BIGINT NOT NULL)",
        "CREATE INDEX rate_buckets_idle ON rate_buckets(at_ms)",
    },
};

// statisticRows() reads these columns by position, so their order must match it. The text ends in
// a space because the statements append their WHERE directly. The inner join leaves out statistics
// whose player has no account row.
constexpr const char* kStatisticColumns =
    "SELECT s.player_id, a.display_name, a.avatar_url, s.value, s.updated_at FROM statistics s"
    " JOIN accounts a ON a.player_id = s.player_id ";

// Every statement the store runs, prepared on each connection under its name.
const std::vector<std::pair<const char*, std::string>>& statements() {
    // Built once, on first use. The names are what exec_prepared refers to, and $1, $2 and so on
    // follow the argument order of the PostgresTxn method that runs the statement, so the two must
    // be changed together.
    static const std::vector<std::pair<const char*, std::string>> list = {
        {"account_by_custom",
         "SELECT player_id, custom_id, created_at, display_name, avatar_url, data_version"
         " FROM accounts WHERE custom_id = $1"},
        {"account_by_id",
         "SELECT player_id, custom_id, created_at, display_name, avatar_url, data_version"
         " FROM accounts WHERE player_id = $1"},
        {"insert_account",
         "INSERT INTO accounts(player_id, custom_id, created_at, display_name, avatar_url,"
         " data_version) VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING"},
        {"set_name", "UPDATE accounts SET display_name = $2 WHERE player_id = $1"},
        {"set_avatar", "UPDATE accounts SET avatar_url = $2 WHERE player_id = $1"},
        {"bump_version",
         "UPDATE accounts SET data_version = data_version + 1 WHERE player_id = $1"
         " RETURNING data_version"},
        {"insert_session", "INSERT INTO sessions(ticket_hash, player_id, expires_at) VALUES($1, $2, $3)"},
        {"session", "SELECT player_id, expires_at FROM sessions WHERE ticket_hash = $1"},
        {"delete_session", "DELETE FROM sessions WHERE ticket_hash = $1"},
        {"delete_expired", "DELETE FROM sessions WHERE expires_at <= $1"},
        {"user_data", "SELECT key, value, permission, updated_at FROM user_data WHERE player_id = $1"},
        {"user_data_entry",
         "SELECT value, permission, updated_at FROM user_data WHERE player_id = $1 AND key = $2"},
        {"user_data_count", "SELECT COUNT(*) FROM user_data WHERE player_id = $1"},
        {"put_user_data",
         "INSERT INTO user_data(player_id, key, value, permission, updated_at)"
         " VALUES($1, $2, $3, $4, $5) ON CONFLICT(player_id, key) DO UPDATE SET"
         " value = excluded.value, permission = excluded.permission,"
         " updated_at = excluded.updated_at"},
        {"delete_user_data", "DELETE FROM user_data WHERE player_id = $1 AND key = $2"},
        {"balance_for_update",
         "SELECT balance FROM balances WHERE player_id = $1 AND currency = $2 FOR UPDATE"},
        {"balances", "SELECT currency, balance FROM balances WHERE player_id = $1"},
        {"set_balance",
         "INSERT INTO balances(player_id, currency, balance) VALUES($1, $2, $3)"
         " ON CONFLICT(player_id, currency) DO UPDATE SET balance = excluded.balance"},
        {"ledger_by_request",
         "SELECT change, balance_after FROM ledger"
         " WHERE player_id = $1 AND currency = $2 AND request_id = $3"},
        {"append_ledger",
         "INSERT INTO ledger(player_id, currency, request_id, change, balance_after, created_at)"
         " VALUES($1, $2, $3, $4, $5, $6)"},
        {"ledger_sum",
         "SELECT COALESCE(SUM(change), 0)::BIGINT FROM ledger WHERE player_id = $1 AND currency = $2"},
        {"statistic", "SELECT value FROM statistics WHERE player_id = $1 AND name = $2 AND version = $3"},
        {"put_statistic",
         "INSERT INTO statistics(player_id, name, version, value, updated_at)"
         " VALUES($1, $2, $3, $4, $5) ON CONFLICT(player_id, name, version) DO UPDATE SET"
         " value = excluded.value, updated_at = CASE WHEN statistics.value = excluded.value"
         " THEN statistics.updated_at ELSE excluded.updated_at END"},
        {"statistic_top",
         std::string(kStatisticColumns) +
             "WHERE s.name = $1 AND s.version = $2 ORDER BY s.value DESC, s.updated_at, s.player_id"
             " LIMIT $3 OFFSET $4"},
        {"statistic_rank",
         "SELECT COUNT(*) FROM statistics WHERE name = $1 AND version = $2 AND (value > $3 OR"
         " (value = $3 AND (updated_at < $4 OR (updated_at = $4 AND player_id < $5))))"},
        {"statistic_count", "SELECT COUNT(*) FROM statistics WHERE name = $1 AND version = $2"},
        {"statistic_row",
         std::string(kStatisticColumns) + "WHERE s.player_id = $1 AND s.name = $2 AND s.version = $3"},
        {"statistic_friends",
         std::string(kStatisticColumns) +
             "WHERE s.name = $2 AND s.version = $3 AND (s.player_id = $1 OR s.player_id IN"
             " (SELECT friend_id FROM friends WHERE player_id = $1)) ORDER BY s.value DESC, s.updated_at, "
             "s.player_id"},
        {"friends",
         "SELECT a.player_id, a.display_name, a.avatar_url FROM friends f"
         " JOIN accounts a ON a.player_id = f.friend_id WHERE f.player_id = $1"
         " ORDER BY f.added_at, f.friend_id"},
        {"is_friend", "SELECT 1 FROM friends WHERE player_id = $1 AND friend_id = $2"},
        {"friend_count", "SELECT COUNT(*) FROM friends WHERE player_id = $1"},
        {"add_friend",
         "INSERT INTO friends(player_id, friend_id, added_at) VALUES($1, $2, $3) ON CONFLICT DO NOTHING"},
        {"remove_friend", "DELETE FROM friends WHERE player_id = $1 AND friend_id = $2"},
        {"insert_event", "INSERT INTO events(player_id, name, body, created_at) VALUES($1, $2, $3, $4)"},
        {"title_version", "SELECT version FROM title_data WHERE id = 1"},
        {"title_text", "SELECT body FROM title_data WHERE id = 1"},
        {"put_title",
         "INSERT INTO title_data(id, version, body, updated_at) VALUES(1, 1, $1, $2)"
         " ON CONFLICT(id) DO UPDATE SET version = title_data.version + 1, body = excluded.body,"
         " updated_at = excluded.updated_at RETURNING version"},
        {"take_token",
         "INSERT INTO rate_buckets(key, tokens, at_ms) VALUES($1, $3::BIGINT - 1000000, $4::BIGINT)"
         " ON CONFLICT(key) DO UPDATE SET tokens = LEAST($3::BIGINT, rate_buckets.tokens +"
         " LEAST(GREATEST(0, $4::BIGINT - rate_buckets.at_ms), $5::BIGINT) * $2::BIGINT) - 1000000,"
         " at_ms = GREATEST(rate_buckets.at_ms, $4::BIGINT)"
         " WHERE LEAST($3::BIGINT, rate_buckets.tokens + LEAST(GREATEST(0, $4::BIGINT - rate_buckets.at_ms),"
         " $5::BIGINT) * $2::BIGINT) >= 1000000 RETURNING tokens"},
        {"rate_bucket", "SELECT tokens, at_ms FROM rate_buckets WHERE key = $1"},
        {"delete_idle_buckets", "DELETE FROM rate_buckets WHERE at_ms < $1"},
    };
    return list;
}

// Throws when the column is NULL. The table columns read through it are NOT NULL, and ledger_sum
// turns an empty sum into 0 for this reason.
std::int64_t integer(const pqxx::field& f) {
    return f.as<std::int64_t>();
}
std::string text(const pqxx::field& f) {
    return f.as<std::string>();
}

// Reads back the number putUserData stored by casting the enum, so Public must stay 1 and ReadOnly
// 2. Any other number reads as Private, the choice that reveals least.
Permission permission(std::int64_t value) {
    return value == 1 ? Permission::Public : value == 2 ? Permission::ReadOnly : Permission::Private;
}

// Serves both account lookups, which must select the same columns in this order. Both search a
// unique column, so there is at most one row.
std::optional<AccountRow> account(const pqxx::result& r) {
    if (r.empty()) return std::nullopt;
    const auto row = r[0];
    return AccountRow{text(row[0]), text(row[1]), integer(row[2]),
                      text(row[3]), text(row[4]), integer(row[5])};
}

std::vector<StatisticRow> statisticRows(const pqxx::result& r) {
    std::vector<StatisticRow> out;
    for (const auto& row : r)
        out.push_back({text(row[0]), text(row[1]), text(row[2]), integer(row[3]), integer(row[4])});
    return out;
}

// Runs the statements of one open transaction and leaves commit and abort to PostgresStorage. It
// works over transaction_base so that read and write transactions can share it. After a failed
// statement PostgreSQL refuses the rest of the transaction, so errors must travel up to the
// caller; inserts that may expect a duplicate use ON CONFLICT instead of catching one.
class PostgresTxn final : public StorageTxn {
public:
    explicit PostgresTxn(pqxx::transaction_base& t) : t_(t) {}

    std::optional<AccountRow> accountByCustomId(const std::string& customId) override {
        return account(t_.exec_prepared("account_by_custom", customId));
    }
    std::optional<AccountRow> accountById(const std::string& playerId) override {
        return account(t_.exec_prepared("account_by_id", playerId));
    }
    // ON CONFLICT DO NOTHING covers both unique columns, so false means that the player id or the
    // custom id was already taken. Of two first sign-ins with one custom id, the later insert
    // waits for the other transaction and then answers false if that one committed.
    bool insertAccount(const AccountRow& a) override {
        return t_.exec_prepared("insert_account", a.playerId, a.customId, a.created, a.displayName,
                                a.avatarUrl, a.dataVersion)
                   .affected_rows() == 1;
    }
    void setDisplayName(const std::string& playerId, const std::string& name) override {
        t_.exec_prepared("set_name", playerId, name);
    }
    void setAvatarUrl(const std::string& playerId, const std::string& url) override {
        t_.exec_prepared("set_avatar", playerId, url);
    }
    // Raises and reads the version in one statement. The row stays locked until the transaction
    // ends, so two updates of one player get different versions. An unknown player answers 0.
    std::int64_t bumpDataVersion(const std::string& playerId) override {
        const auto r = t_.exec_prepared("bump_version", playerId);
        return r.empty() ? 0 : integer(r[0][0]);
    }

    void insertSession(const std::string& hash, const SessionRow& s) override {
        t_.exec_prepared("insert_session", hash, s.playerId, s.expiresAt);
    }
    // Returns the row whether or not it has expired; the caller has to compare expiresAt with its
    // clock.
    std::optional<SessionRow> sessionByHash(const std::string& hash) override {
        const auto r = t_.exec_prepared("session", hash);
        if (r.empty()) return std::nullopt;
        return SessionRow{text(r[0][0]), integer(r[0][1])};
    }
    void deleteSession(const std::string& hash) override { t_.exec_prepared("delete_session", hash); }
    // The limit is inclusive: a session that expires exactly at nowMs is deleted.
    void deleteExpiredSessions(std::int64_t nowMs) override { t_.exec_prepared("delete_expired", nowMs); }

    UserData userData(const std::string& playerId) override {
        UserData out;
        for (const auto& row : t_.exec_prepared("user_data", playerId))
            out.emplace(text(row[0]),
                        UserDataRecord{text(row[1]), permission(integer(row[2])), integer(row[3])});
        return out;
    }
    std::optional<UserDataRecord> userDataEntry(const std::string& playerId,
                                                const std::string& key) override {
        const auto r = t_.exec_prepared("user_data_entry", playerId, key);
        if (r.empty()) return std::nullopt;
        return UserDataRecord{text(r[0][0]), permission(integer(r[0][1])), integer(r[0][2])};
    }
    std::int64_t userDataCount(const std::string& playerId) override {
        // COUNT without grouping gives one row even when nothing matches, so [0][0] exists without
        // a check.
        return integer(t_.exec_prepared("user_data_count", playerId)[0][0]);
    }
    void putUserData(const std::string& playerId, const std::string& key, const UserDataRecord& r) override {
        t_.exec_prepared("put_user_data", playerId, key, r.value, static_cast<int>(r.permission),
                         r.lastUpdated);
    }
    void deleteUserData(const std::string& playerId, const std::string& key) override {
        t_.exec_prepared("delete_user_data", playerId, key);
    }

    // For an existing row the lock lasts until the transaction ends. With a balance of 100 and two
    // changes of -30 and -50 at once, the second waits here, reads 70 and writes 20. The statement
    // locks, so PostgreSQL refuses it in the read-only transaction of read(); call it from
    // write().
    std::optional<std::int64_t> balanceForUpdate(const std::string& playerId,
                                                 std::string_view currency) override {
        const auto r = t_.exec_prepared("balance_for_update", playerId, std::string(currency));
        if (r.empty()) return std::nullopt;
        return integer(r[0][0]);
    }
    std::map<std::string, std::int64_t> balances(const std::string& playerId) override {
        std::map<std::string, std::int64_t> out;
        for (const auto& row : t_.exec_prepared("balances", playerId))
            out.emplace(text(row[0]), integer(row[1]));
        return out;
    }
    // Stores the new total, not a difference, so it must be worked out from the balance read under
    // the lock in the same transaction. A negative total breaks the table's CHECK and surfaces as
    // a StorageError, without another attempt.
    void setBalance(const std::string& playerId, std::string_view currency, std::int64_t balance) override {
        t_.exec_prepared("set_balance", playerId, std::string(currency), balance);
    }
    // A request id counts per player and currency: the same id with another currency is a
    // different request.
    std::optional<LedgerRow> ledgerByRequest(const std::string& playerId, std::string_view currency,
                                             const std::string& requestId) override {
        const auto r = t_.exec_prepared("ledger_by_request", playerId, std::string(currency), requestId);
        if (r.empty()) return std::nullopt;
        return LedgerRow{integer(r[0][0]), integer(r[0][1])};
    }
    // Has no ON CONFLICT clause on purpose of the retry: if the same request was stored meanwhile,
    // the unique key raises unique_violation, write() undoes this run, balance included, and the
    // next run can find the row through ledgerByRequest.
    void appendLedger(const std::string& playerId, std::string_view currency, const std::string& requestId,
                      const LedgerRow& row, std::int64_t atMs) override {
        t_.exec_prepared("append_ledger", playerId, std::string(currency), requestId, row.change,
                         row.balanceAfter, atMs);
    }
    // PostgreSQL sums BIGINT values as NUMERIC, hence the cast back in the statement. A player
    // without ledger rows gives 0.
    std::int64_t ledgerSum(const std::string& playerId, std::string_view currency) override {
        return integer(t_.exec_prepared("ledger_sum", playerId, std::string(currency))[0][0]);
    }

    std::optional<std::int64_t> statistic(const std::string& playerId, std::string_view name,
                                          std::int64_t version) override {
        const auto r = t_.exec_prepared("statistic", playerId, std::string(name), version);
        if (r.empty()) return std::nullopt;
        return integer(r[0][0]);
    }
    // Replaces the stored value even with a lower one. The time changes only when the value does:
    // 500 reached at time 10 and sent again at time 20 keeps time 10, so repeating a score does
    // not cost a player the place won in a tie.
    void putStatistic(const std::string& playerId, std::string_view name, std::int64_t version,
                      std::int64_t value, std::int64_t atMs) override {
        t_.exec_prepared("put_statistic", playerId, std::string(name), version, value, atMs);
    }
    std::vector<StatisticRow> statisticTop(std::string_view name, std::int64_t version, int start,
                                           int count) override {
        // The statement takes LIMIT before OFFSET, so count is passed before start. Ties are
        // settled by the earlier time and then by player id, which leaves no two rows equal and
        // keeps pages over unchanged data from overlapping.
        return statisticRows(t_.exec_prepared("statistic_top", std::string(name), version, count, start));
    }
    // Counts the rows ahead of the given one, so the best has rank 0. With A at 900, B at 700
    // since time 5 and C at 700 since time 8, C gets 2. That is also C's offset in statisticTop as
    // long as both statements use the same order and each row has its account; change the two
    // together.
    std::int64_t statisticRank(std::string_view name, std::int64_t version, std::int64_t value,
                               std::int64_t updatedAt, const std::string& playerId) override {
        return integer(
            t_.exec_prepared("statistic_rank", std::string(name), version, value, updatedAt, playerId)[0][0]);
    }
    std::int64_t statisticCount(std::string_view name, std::int64_t version) override {
        return integer(t_.exec_prepared("statistic_count", std::string(name), version)[0][0]);
    }
    std::optional<StatisticRow> statisticRow(const std::string& playerId, std::string_view name,
                                             std::int64_t version) override {
        auto rows = statisticRows(t_.exec_prepared("statistic_row", playerId, std::string(name), version));
        if (rows.empty()) return std::nullopt;
        return rows.front();
    }
    // Covers the player and the friends that player has added; being added by someone else does
    // not count. Friends without a value in this version are missing from the result, and the list
    // has no limit of its own.
    std::vector<StatisticRow> statisticFriends(const std::string& playerId, std::string_view name,
                                               std::int64_t version) override {
        return statisticRows(t_.exec_prepared("statistic_friends", playerId, std::string(name), version));
    }

    // Oldest friendship first, with the id settling equal times. The join skips a friend id that
    // has no account.
    std::vector<FriendInfo> friends(const std::string& playerId) override {
        std::vector<FriendInfo> out;
        for (const auto& row : t_.exec_prepared("friends", playerId))
            out.push_back({text(row[0]), text(row[1]), text(row[2])});
        return out;
    }
    bool isFriend(const std::string& playerId, const std::string& friendId) override {
        return !t_.exec_prepared("is_friend", playerId, friendId).empty();
    }
    std::int64_t friendCount(const std::string& playerId) override {
        return integer(t_.exec_prepared("friend_count", playerId)[0][0]);
    }
    // Adding the same friend again changes nothing and keeps the first time, so the place in the
    // list stays too. Only this direction is stored.
    void addFriend(const std::string& playerId, const std::string& friendId, std::int64_t atMs) override {
        t_.exec_prepared("add_friend", playerId, friendId, atMs);
    }
    // False means there was no such friendship to remove.
    bool removeFriend(const std::string& playerId, const std::string& friendId) override {
        return t_.exec_prepared("remove_friend", playerId, friendId).affected_rows() > 0;
    }

    void insertEvent(const std::string& playerId, const std::string& name, const std::string& bodyJson,
                     std::int64_t atMs) override {
        t_.exec_prepared("insert_event", playerId, name, bodyJson, atMs);
    }

    // 0 means nothing is stored. It cannot be mistaken for a real version, since put_title starts
    // at 1 and only counts up.
    std::int64_t titleDataVersion() override {
        const auto r = t_.exec_prepared("title_version");
        return r.empty() ? 0 : integer(r[0][0]);
    }
    std::optional<std::string> titleDataText() override {
        const auto r = t_.exec_prepared("title_text");
        if (r.empty()) return std::nullopt;
        return text(r[0][0]);
    }
    // The table holds a single row, so publishers running at once queue on it and get different
    // versions, for instance 4 and 5. Storing the same text again raises the version as well.
    std::int64_t putTitleData(const std::string& json, std::int64_t atMs) override {
        return integer(t_.exec_prepared("put_title", json, atMs)[0][0]);
    }
    // Works in millionths of a token, and a request costs 1000000. At 5000 per millisecond, a
    // bucket left with 400000 at time 1000 holds 900000 at time 1100: the request is refused, and
    // the missing 100000 takes 20 ms more. The elapsed time is capped at fullAfter, which bounds
    // the multiplication after a long idle spell, and a clock running behind counts as no time
    // passed.
    std::int64_t takeRateToken(const std::string& key, const RateBucket& bucket, std::int64_t nowMs) override {
        const std::int64_t fullAfter = fullAfterMs(bucket);
        // Refill, test and take happen in one statement, so processes sharing a bucket cannot both
        // spend its last token. When the WHERE clause refuses, nothing is updated and RETURNING
        // gives no row, which is how a refusal is told from success.
        if (!t_.exec_prepared("take_token", key, bucket.microPerMs, bucket.burstMicro, nowMs, fullAfter).empty())
            return 0;
        const auto r = t_.exec_prepared("rate_bucket", key);
        if (r.empty()) return 1;
        // 0 would mean that the request may go on, so a refusal answers at least 1 ms.
        return std::max<std::int64_t>(1, msUntilToken(bucket, integer(r[0][0]), integer(r[0][1]), nowMs));
    }
    // A deleted bucket starts full at its next use, so beforeMs must lie far enough back for the
    // buckets to have refilled anyway. A burst of 10 at 5 requests a second, for example, needs 2
    // seconds.
    void deleteIdleRateBuckets(std::int64_t beforeMs) override {
        t_.exec_prepared("delete_idle_buckets", beforeMs);
    }

private:
    pqxx::transaction_base& t_;
};

// Lends each read or write a connection from a bounded pool and takes it back when the work ends.
// Threads share only the pool; a connection and its transaction belong to one thread at a time.
// Work must not call read() or write() on the same store: it would need a second connection while
// holding the first, and with a capacity of 1 it would wait for itself.
class PostgresStorage final : public Storage {
public:
    PostgresStorage(std::string conninfo, int connections)
        : conninfo_(std::move(conninfo)), capacity_(connections < 1 ? 1 : connections) {
        // The first connection is opened right away, so a wrong connection string shows at start
        // and not at the first request. Migration must precede prepare(), since PostgreSQL looks
        // up the tables when it prepares a statement.
        auto conn = std::make_unique<pqxx::connection>(conninfo_);
        migrate(*conn);
        prepare(*conn);
        idle_.push_back(std::move(conn));
        open_ = 1;
    }

    void read(const std::function<void(StorageTxn&)>& work) override {
        withConnection([&](pqxx::connection& conn) {
            // PostgreSQL rejects any change made in a read-only transaction, so work that writes
            // by mistake fails here instead of being stored. Unlike write(), a read is run only
            // once.
            pqxx::read_transaction t(conn);
            PostgresTxn txn(t);
            work(txn);
            t.commit();
        });
    }

    // The work may run up to five times, each time in a new transaction and perhaps on another
    // connection. It must therefore set its results afresh on every run and do nothing outside the
    // transaction that cannot be repeated. When it returns false the changes are dropped and
    // write() still returns normally.
    void write(const std::function<bool(StorageTxn&)>& work) override {
        for (int attempt = 1;; ++attempt) {
            try {
                withConnection([&](pqxx::connection& conn) {
                    pqxx::work t(conn);
                    PostgresTxn txn(t);
                    if (work(txn))
                        t.commit();
                    else
                        t.abort();
                });
                return;
            } catch (const pqxx::transaction_rollback&) {
                // Covers deadlocks and serialization failures. Two writers that lock the same two
                // rows in opposite order deadlock, PostgreSQL rolls one back, and that one starts
                // over here.
                if (attempt >= kAttempts) throw StorageError("gave up after repeated conflicts");
            } catch (const pqxx::unique_violation&) {
                // A concurrent writer inserted the same key first; the next run sees its row.
                if (attempt >= kAttempts) throw StorageError("gave up after repeated conflicts");
            }
        }
    }

    std::string_view kind() const override { return "postgres"; }
    // Makes BackendService::rateLimitsInStore() true, so rate limits are to be counted in the
    // rate_buckets table, where every process sees the same counts.
    bool sharedByProcesses() const override { return true; }

private:
    // Counts the first run too: the fifth failure is the one that throws.
    static constexpr int kAttempts = 5;

    static void migrate(pqxx::connection& conn) {
        // One transaction holds the lock, the steps and the version rows. PostgreSQL can roll back
        // table changes, so a failing step leaves the schema and its version as they were, and the
        // advisory lock ends with the transaction either way. All processes must use the same lock
        // number to exclude each other.
        pqxx::work t(conn);
        // Several servers may start at once against a fresh database: one migrates, the others wait.
        t.exec("SELECT pg_advisory_xact_lock(7412093)");
        t.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
        // Each step adds a row and the highest number is the current version; an empty table gives
        // 0, so a new database runs every step.
        const auto r = t.exec("SELECT COALESCE(MAX(version), 0) FROM schema_version");
        const auto version = static_cast<std::size_t>(r[0][0].as<int>());
        // Stops an older program from working on a schema it does not know.
        if (version > kMigrations.size())
            throw StorageError("the database was made by a newer version of the server");
        for (auto v = version; v < kMigrations.size(); ++v) {
            for (const char* sql : kMigrations[v]) t.exec(sql);
            t.exec_params("INSERT INTO schema_version(version) VALUES($1)", static_cast<int>(v + 1));
        }
        t.commit();
    }

    // Prepared statements belong to one connection, so this must run on every new one before it is
    // lent out. It also makes a faulty statement fail at connection time.
    static void prepare(pqxx::connection& conn) {
        for (const auto& [name, sql] : statements()) conn.prepare(name, sql);
    }

    // Gives the connection back exactly once on each path handled here. The transaction lives
    // inside work, so it has been rolled back by the time a handler runs. Conflicts and unique
    // violations pass through with their own type because write() decides on them whether to run
    // again; they must be caught before std::exception, which would turn them into a StorageError.
    template <class Work>
    void withConnection(Work&& work) {
        std::unique_ptr<pqxx::connection> conn = take();
        try {
            work(*conn);
        } catch (const pqxx::broken_connection& e) {
            release(nullptr);  // the connection is gone; a fresh one is opened when needed
            throw StorageError(std::string("database connection lost: ") + e.what());
        } catch (const pqxx::transaction_rollback&) {
            release(std::move(conn));
            throw;
        } catch (const pqxx::unique_violation&) {
            release(std::move(conn));
            throw;
        } catch (const StorageError&) {
            release(std::move(conn));
            throw;
        } catch (const std::exception& e) {
            release(std::move(conn));
            throw StorageError(e.what());
        }
        release(std::move(conn));
    }

    // Reuses an idle connection first and opens a new one only while fewer than capacity_ exist.
    // With a capacity of 8, the ninth caller waits, without a time limit, until one is released.
    std::unique_ptr<pqxx::connection> take() {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [&] { return !idle_.empty() || open_ < capacity_; });
        if (!idle_.empty()) {
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            return conn;
        }
        // The place is taken before the lock is dropped, so other threads cannot exceed the
        // capacity meanwhile. Connecting is slow, and holding the lock through it would stop
        // everyone from taking or returning a connection.
        ++open_;
        lock.unlock();
        try {
            auto conn = std::make_unique<pqxx::connection>(conninfo_);
            prepare(*conn);
            return conn;
        } catch (const std::exception& e) {
            // Gives the reserved place back and wakes a waiting thread. Without this, each failed
            // attempt would shrink the pool for good.
            release(nullptr);
            throw StorageError(std::string("cannot connect to the database: ") + e.what());
        }
    }

    // A null or closed connection lowers the count instead of going back to the pool, and take()
    // replaces it when needed. Either way one caller can proceed, so waking one is enough.
    void release(std::unique_ptr<pqxx::connection> conn) {
        {
            std::lock_guard lock(mutex_);
            if (conn && conn->is_open())
                idle_.push_back(std::move(conn));
            else
                --open_;
        }
        available_.notify_one();
    }

    const std::string conninfo_;
    const int capacity_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    // Idle and lent connections together, plus those still being opened. Like idle_, it may be
    // touched only under mutex_ once the constructor is done.
    int open_ = 0;
};

}  // namespace

// Connecting, migrating and preparing all happen in the constructor and report failure by
// throwing; here that becomes an Error, which BackendSite::open passes on.
Result<std::shared_ptr<Storage>> openPostgresStorage(const std::string& conninfo, int connections) {
    try {
        return std::shared_ptr<Storage>(std::make_shared<PostgresStorage>(conninfo, connections));
    } catch (const std::exception& e) {
        return Error{ErrorCode::ServiceUnavailable, std::string("cannot open the database: ") + e.what(), ""};
    }
}

}  // namespace gr::server::backend
