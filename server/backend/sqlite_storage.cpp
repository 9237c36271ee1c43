// The SQLite store: one file in WAL mode. One writer connection on its own thread commits the waiting write
// transactions together (each in a savepoint of its own) and syncs once per group, so every coin change is
// on disk before its answer without paying one sync per request. Reads use a pool of reader connections,
// which WAL lets run beside the writer.
#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>
#include <unordered_map>

#include "server/backend/storage.h"

namespace gr::server::backend {

namespace {

// Each migration moves the schema up by one version; a released one is never edited, only followed.
const std::vector<std::vector<const char*>> kMigrations = {
    {
        "CREATE TABLE accounts(player_id TEXT PRIMARY KEY, custom_id TEXT NOT NULL UNIQUE, created_at "
        "INTEGER NOT NULL,"
        " display_name TEXT NOT NULL DEFAULT '', avatar_url TEXT NOT NULL DEFAULT '',"
        " data_version INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID",
        "CREATE TABLE sessions(ticket_hash TEXT PRIMARY KEY, player_id TEXT NOT NULL, expires_at INTEGER NOT "
        "NULL) WITHOUT ROWID",
        "CREATE INDEX sessions_expiry ON sessions(expires_at)",
        "CREATE TABLE user_data(player_id TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
        " permission INTEGER NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY(player_id, key)) WITHOUT "
        "ROWID",
        "CREATE TABLE balances(player_id TEXT NOT NULL, currency TEXT NOT NULL,"
        " balance INTEGER NOT NULL CHECK(balance >= 0), PRIMARY KEY(player_id, currency)) WITHOUT ROWID",
        "CREATE TABLE ledger(id INTEGER PRIMARY KEY, player_id TEXT NOT NULL, currency TEXT NOT NULL,"
        " request_id TEXT NOT NULL, change INTEGER NOT NULL, balance_after INTEGER NOT NULL,"
        " created_at INTEGER NOT NULL, UNIQUE(player_id, currency, request_id))",
        "CREATE TABLE statistics(player_id TEXT NOT NULL, name TEXT NOT NULL, version INTEGER NOT NULL,"
        " value INTEGER NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY(player_id, name, version)) "
        "WITHOUT ROWID",
        "CREATE INDEX statistics_board ON statistics(name, version, value DESC, updated_at, player_id)",
        "CREATE TABLE friends(player_id TEXT NOT NULL, friend_id TEXT NOT NULL, added_at INTEGER NOT NULL,"
        " PRIMARY KEY(player_id, friend_id)) WITHOUT ROWID",
        "CREATE TABLE events(id INTEGER PRIMARY KEY, player_id TEXT NOT NULL, name TEXT NOT NULL,"
        " body TEXT NOT NULL, created_at INTEGER NOT NULL)",
    },
    {
        "CREATE TABLE title_data(id INTEGER PRIMARY KEY CHECK(id = 1), version INTEGER NOT NULL,"
        " body TEXT NOT NULL, updated_at INTEGER NOT NULL)",
        "CREATE TABLE rate_buckets(key TEXT PRIMARY KEY, tokens INTEGER NOT NULL, at_ms INTEGER NOT NULL)"
        " WITHOUT ROWID",
        "CREATE INDEX rate_buckets_idle ON rate_buckets(at_ms)",
    },
};

// Owns one SQLite connection and the statements prepared on it. The connection is opened without
// SQLite's own mutex, so only one thread at a time may use it: the writer's Db belongs to the
// writer thread once that runs, and a reader belongs to whoever took it from the pool.
class Db {
public:
    explicit Db(const std::string& path, bool readOnly) {
        const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                          SQLITE_OPEN_NOMUTEX;
        // A failed open usually still hands back a handle, which has to be closed here because the
        // destructor does not run when a constructor throws. The message is copied first, since
        // its memory belongs to the handle.
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StorageError("cannot open the database: " + message);
        }
        // A statement that meets a lock held by another connection may wait up to 5 seconds before
        // it fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        // Query::run() depends on the extended codes: with the plain ones a duplicate key and a
        // failed CHECK both read SQLITE_CONSTRAINT and could not be told apart.
        sqlite3_extended_result_codes(db_, 1);
    }
    ~Db() {
        // Statements go first, because sqlite3_close refuses a connection that still has
        // unfinalized ones and would leave it open.
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Takes SQL without bindings, even several statements in one string, and ignores rows. The
    // text is parsed anew on each call, so this suits setup and migrations, while repeated
    // statements go through run().
    void exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw StorageError(text);
        }
    }

    // The prepared form of sql, made once per connection and kept.
    sqlite3_stmt* statement(const char* sql) {
        // The map compares the pointer, not the text, so sql must be a string literal or otherwise
        // keep its address and content as long as the connection lives. A reused buffer would find
        // the statement of its former text.
        auto it = statements_.find(sql);
        if (it != statements_.end()) {
            // The reset has to come before new bindings, since SQLite refuses to bind to a
            // statement that is still being stepped. Clearing also drops the pointers to the
            // previous caller's strings, which were bound without a copy.
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw StorageError(std::string("prepare: ") + sqlite3_errmsg(db_));
        statements_.emplace(sql, stmt);
        return stmt;
    }

    // Runs one statement without rows from its kept prepared form (transaction control on the hot path).
    void run(const char* sql) {
        sqlite3_stmt* stmt = statement(sql);
        const int rc = sqlite3_step(stmt);
        // Reset before the result is judged, so a failed statement is also ready for its next use.
        // A returned row counts as an error here too, as only SQLITE_DONE passes.
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) throw StorageError(std::string(sql) + ": " + sqlite3_errmsg(db_));
    }

    sqlite3* handle() const { return db_; }
    // Counts the rows of the last finished INSERT, UPDATE or DELETE on this connection, so it has
    // to be read before another one runs.
    int changes() const { return sqlite3_changes(db_); }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// One bound statement; step() walks its rows.
class Query {
public:
    // Binds the arguments to the placeholders from left to right, starting at 1. Two live queries
    // with the same sql pointer on one Db would share one statement, and the second would reset
    // the first, so a query has to end before its text is used again.
    template <class... Args>
    Query(Db& db, const char* sql, const Args&... args) : db_(db), stmt_(db.statement(sql)) {
        int index = 0;
        (bind(++index, args), ...);
    }
    // Many callers stop after the first row. Without the reset their SELECT would stay active on
    // the connection after the method has returned.
    ~Query() { sqlite3_reset(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Columns may be read only after true, and only until the next step. Once it has answered
    // false, another call would start the statement over from its beginning.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StorageError(std::string("step: ") + sqlite3_errmsg(db_.handle()));
    }
    // Runs a statement without rows; false when it broke a uniqueness rule.
    bool run() {
        // Only a taken primary key or unique value answers false, with nothing written. A failed
        // CHECK or NOT NULL throws like a disk error, so callers that ignore the result still hear
        // of those.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE) return true;
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) return false;
        throw StorageError(std::string("step: ") + sqlite3_errmsg(db_.handle()));
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const {
        // The text is fetched before its length, because sqlite3_column_bytes measures the form
        // this call produced. Taking the length from SQLite keeps embedded zero bytes, and a NULL
        // column becomes an empty string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                    : std::string();
    }

private:
    void bind(int index, std::int64_t value) { check(sqlite3_bind_int64(stmt_, index, value)); }
    void bind(int index, int value) { check(sqlite3_bind_int64(stmt_, index, value)); }
    void bind(int index, std::string_view value) {
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the caller's string
        // must stay alive and unchanged until the last step. The methods below bind their own
        // parameters, which outlive the query.
        check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8));
    }
    void bind(int index, const std::string& value) { bind(index, std::string_view(value)); }
    void check(int rc) {
        if (rc != SQLITE_OK) throw StorageError(std::string("bind: ") + sqlite3_errmsg(db_.handle()));
    }

    Db& db_;
    sqlite3_stmt* stmt_;
};

// Expects the columns player id, display name, avatar, value, time in that order. The three
// statistic SELECTs that feed it have to change together with it.
StatisticRow rowOf(const Query& q) {
    return {q.text(0), q.text(1), q.text(2), q.integer(3), q.integer(4)};
}

// Runs the storage operations on a borrowed connection and never begins or commits by itself:
// SqliteStorage opens the transaction or savepoint around it. On a pooled reader the methods that
// write throw, because that connection is read-only.
class SqliteTxn final : public StorageTxn {
public:
    explicit SqliteTxn(Db& db) : db_(db) {}

    std::optional<AccountRow> accountByCustomId(const std::string& customId) override {
        Query q(
            db_,
            "SELECT player_id, custom_id, created_at, display_name, avatar_url, data_version FROM accounts"
            " WHERE custom_id = ?",
            customId);
        return account(q);
    }
    std::optional<AccountRow> accountById(const std::string& playerId) override {
        Query q(
            db_,
            "SELECT player_id, custom_id, created_at, display_name, avatar_url, data_version FROM accounts"
            " WHERE player_id = ?",
            playerId);
        return account(q);
    }
    // False means that the player id or the custom id is already taken; the unique constraints
    // decide, so no lookup is needed beforehand.
    bool insertAccount(const AccountRow& a) override {
        Query q(
            db_,
            "INSERT INTO accounts(player_id, custom_id, created_at, display_name, avatar_url, data_version)"
            " VALUES(?, ?, ?, ?, ?, ?)",
            a.playerId, a.customId, a.created, a.displayName, a.avatarUrl, a.dataVersion);
        return q.run();
    }
    void setDisplayName(const std::string& playerId, const std::string& name) override {
        Query(db_, "UPDATE accounts SET display_name = ? WHERE player_id = ?", name, playerId).run();
    }
    void setAvatarUrl(const std::string& playerId, const std::string& url) override {
        Query(db_, "UPDATE accounts SET avatar_url = ? WHERE player_id = ?", url, playerId).run();
    }
    // Raises the counter and reads it back in one statement, so a version of 4 returns 5. An
    // unknown player returns 0 and changes nothing.
    std::int64_t bumpDataVersion(const std::string& playerId) override {
        Query q(
            db_,
            "UPDATE accounts SET data_version = data_version + 1 WHERE player_id = ? RETURNING data_version",
            playerId);
        const std::int64_t version = q.step() ? q.integer(0) : 0;
        // Steps on to SQLITE_DONE, so that the UPDATE finishes instead of being reset after its
        // first row.
        while (q.step()) {
        }
        return version;
    }

    // A hash that already exists throws rather than replacing the other session. Inside write()
    // the exception undoes the whole job.
    void insertSession(const std::string& hash, const SessionRow& s) override {
        if (!Query(db_, "INSERT INTO sessions(ticket_hash, player_id, expires_at) VALUES(?, ?, ?)", hash,
                   s.playerId, s.expiresAt)
                 .run())
            throw StorageError("session ticket collision");
    }
    // Expiry is not checked here: an expired row is still returned until it is deleted, so the
    // caller has to compare expiresAt with its clock.
    std::optional<SessionRow> sessionByHash(const std::string& hash) override {
        Query q(db_, "SELECT player_id, expires_at FROM sessions WHERE ticket_hash = ?", hash);
        if (!q.step()) return std::nullopt;
        return SessionRow{q.text(0), q.integer(1)};
    }
    void deleteSession(const std::string& hash) override {
        Query(db_, "DELETE FROM sessions WHERE ticket_hash = ?", hash).run();
    }
    // A session that expires exactly at nowMs is already deleted.
    void deleteExpiredSessions(std::int64_t nowMs) override {
        Query(db_, "DELETE FROM sessions WHERE expires_at <= ?", nowMs).run();
    }

    UserData userData(const std::string& playerId) override {
        Query q(db_, "SELECT key, value, permission, updated_at FROM user_data WHERE player_id = ?",
                playerId);
        UserData out;
        while (q.step())
            out.emplace(q.text(0), UserDataRecord{q.text(1), permission(q.integer(2)), q.integer(3)});
        return out;
    }
    std::optional<UserDataRecord> userDataEntry(const std::string& playerId,
                                                const std::string& key) override {
        Query q(db_, "SELECT value, permission, updated_at FROM user_data WHERE player_id = ? AND key = ?",
                playerId, key);
        if (!q.step()) return std::nullopt;
        return UserDataRecord{q.text(0), permission(q.integer(1)), q.integer(2)};
    }
    std::int64_t userDataCount(const std::string& playerId) override {
        Query q(db_, "SELECT COUNT(*) FROM user_data WHERE player_id = ?", playerId);
        return q.step() ? q.integer(0) : 0;
    }
    // Replaces value, permission and time together when the key exists; nothing of the old record
    // is merged.
    void putUserData(const std::string& playerId, const std::string& key, const UserDataRecord& r) override {
        Query(db_,
              "INSERT INTO user_data(player_id, key, value, permission, updated_at) VALUES(?, ?, ?, ?, ?)"
              " ON CONFLICT(player_id, key) DO UPDATE SET value = excluded.value,"
              " permission = excluded.permission, updated_at = excluded.updated_at",
              playerId, key, r.value, static_cast<std::int64_t>(r.permission), r.lastUpdated)
            .run();
    }
    void deleteUserData(const std::string& playerId, const std::string& key) override {
        Query(db_, "DELETE FROM user_data WHERE player_id = ? AND key = ?", playerId, key).run();
    }

    std::optional<std::int64_t> balanceForUpdate(const std::string& playerId,
                                                 std::string_view currency) override {
        // The single writer connection already excludes other writers.
        Query q(db_, "SELECT balance FROM balances WHERE player_id = ? AND currency = ?", playerId, currency);
        // No row and a balance of zero are different answers: nullopt means this currency was
        // never set for the player.
        if (!q.step()) return std::nullopt;
        return q.integer(0);
    }
    std::map<std::string, std::int64_t> balances(const std::string& playerId) override {
        Query q(db_, "SELECT currency, balance FROM balances WHERE player_id = ?", playerId);
        std::map<std::string, std::int64_t> out;
        while (q.step()) out.emplace(q.text(0), q.integer(1));
        return out;
    }
    // Stores the absolute balance, not a change. A negative one breaks the table's CHECK, which
    // the conflict clause does not cover, so run() throws and the job is rolled back.
    void setBalance(const std::string& playerId, std::string_view currency, std::int64_t balance) override {
        Query(db_,
              "INSERT INTO balances(player_id, currency, balance) VALUES(?, ?, ?)"
              " ON CONFLICT(player_id, currency) DO UPDATE SET balance = excluded.balance",
              playerId, currency, balance)
            .run();
    }
    // Finds what an earlier request with the same id did, so that a repeated request can be
    // answered from the stored change and balance without moving coins twice. The id counts per
    // player and currency.
    std::optional<LedgerRow> ledgerByRequest(const std::string& playerId, std::string_view currency,
                                             const std::string& requestId) override {
        Query q(db_,
                "SELECT change, balance_after FROM ledger WHERE player_id = ? AND currency = ? AND "
                "request_id = ?",
                playerId, currency, requestId);
        if (!q.step()) return std::nullopt;
        return LedgerRow{q.integer(0), q.integer(1)};
    }
    // The unique key over player, currency and request id is the last guard against applying a
    // request twice. A duplicate throws, which also undoes a setBalance() made earlier in the same
    // job.
    void appendLedger(const std::string& playerId, std::string_view currency, const std::string& requestId,
                      const LedgerRow& row, std::int64_t atMs) override {
        if (!Query(db_,
                   "INSERT INTO ledger(player_id, currency, request_id, change, balance_after, created_at)"
                   " VALUES(?, ?, ?, ?, ?, ?)",
                   playerId, currency, requestId, row.change, row.balanceAfter, atMs)
                 .run())
            throw StorageError("duplicate ledger request id");
    }
    // Adds up the recorded changes, so entries of +100 and -30 give 70, which can be compared with
    // the stored balance. No entries give 0.
    std::int64_t ledgerSum(const std::string& playerId, std::string_view currency) override {
        Query q(db_, "SELECT COALESCE(SUM(change), 0) FROM ledger WHERE player_id = ? AND currency = ?",
                playerId, currency);
        return q.step() ? q.integer(0) : 0;
    }

    std::optional<std::int64_t> statistic(const std::string& playerId, std::string_view name,
                                          std::int64_t version) override {
        Query q(db_, "SELECT value FROM statistics WHERE player_id = ? AND name = ? AND version = ?",
                playerId, name, version);
        if (!q.step()) return std::nullopt;
        return q.integer(0);
    }
    void putStatistic(const std::string& playerId, std::string_view name, std::int64_t version,
                      std::int64_t value, std::int64_t atMs) override {
        // An unchanged value keeps the time it was first reached, which orders equal values on the board.
        Query(db_,
              "INSERT INTO statistics(player_id, name, version, value, updated_at) VALUES(?, ?, ?, ?, ?)"
              " ON CONFLICT(player_id, name, version) DO UPDATE SET value = excluded.value,"
              " updated_at = CASE WHEN statistics.value = excluded.value THEN statistics.updated_at"
              " ELSE excluded.updated_at END",
              playerId, name, version, value, atMs)
            .run();
    }
    // The limit is bound before the offset, the reverse of the parameter order. start counts from
    // 0, so start 10 and count 5 give the 11th to 15th rows. Ties go to the earlier time, then the
    // smaller player id, which makes pages stable while the data stands still.
    std::vector<StatisticRow> statisticTop(std::string_view name, std::int64_t version, int start,
                                           int count) override {
        Query q(db_,
                "SELECT s.player_id, a.display_name, a.avatar_url, s.value, s.updated_at FROM statistics s"
                " JOIN accounts a ON a.player_id = s.player_id WHERE s.name = ? AND s.version = ?"
                " ORDER BY s.value DESC, s.updated_at, s.player_id LIMIT ? OFFSET ?",
                name, version, count, start);
        std::vector<StatisticRow> out;
        while (q.step()) out.push_back(rowOf(q));
        return out;
    }
    // Counts the rows ordered ahead of the given one, so the best row has rank 0. With 90 at time
    // 1, 80 at time 5 and 80 at time 7, the last has rank 2. The comparison has to mirror the
    // ORDER BY of statisticTop(), or ranks and listed positions drift apart.
    std::int64_t statisticRank(std::string_view name, std::int64_t version, std::int64_t value,
                               std::int64_t updatedAt, const std::string& playerId) override {
        Query q(
            db_,
            "SELECT COUNT(*) FROM statistics WHERE name = ? AND version = ? AND (value > ? OR (value = ? AND"
            " (updated_at < ? OR (updated_at = ? AND player_id < ?))))",
            name, version, value, value, updatedAt, updatedAt, playerId);
        return q.step() ? q.integer(0) : 0;
    }
    std::int64_t statisticCount(std::string_view name, std::int64_t version) override {
        Query q(db_, "SELECT COUNT(*) FROM statistics WHERE name = ? AND version = ?", name, version);
        return q.step() ? q.integer(0) : 0;
    }
    std::optional<StatisticRow> statisticRow(const std::string& playerId, std::string_view name,
                                             std::int64_t version) override {
        Query q(db_,
                "SELECT s.player_id, a.display_name, a.avatar_url, s.value, s.updated_at FROM statistics s"
                " JOIN accounts a ON a.player_id = s.player_id"
                " WHERE s.player_id = ? AND s.name = ? AND s.version = ?",
                playerId, name, version);
        if (!q.step()) return std::nullopt;
        return rowOf(q);
    }
    // Ranks the player among the friends this player has added. The player's own id is matched
    // separately because the friends table need not list it, and the result has no limit.
    std::vector<StatisticRow> statisticFriends(const std::string& playerId, std::string_view name,
                                               std::int64_t version) override {
        Query q(db_,
                "SELECT s.player_id, a.display_name, a.avatar_url, s.value, s.updated_at FROM statistics s"
                " JOIN accounts a ON a.player_id = s.player_id WHERE s.name = ? AND s.version = ? AND"
                " (s.player_id = ? OR s.player_id IN (SELECT friend_id FROM friends WHERE player_id = ?))"
                " ORDER BY s.value DESC, s.updated_at, s.player_id",
                name, version, playerId, playerId);
        std::vector<StatisticRow> out;
        while (q.step()) out.push_back(rowOf(q));
        return out;
    }

    // Follows the player's own rows only: someone who added this player does not appear unless the
    // player added them too. The longest-standing friend comes first.
    std::vector<FriendInfo> friends(const std::string& playerId) override {
        Query q(db_,
                "SELECT a.player_id, a.display_name, a.avatar_url FROM friends f"
                " JOIN accounts a ON a.player_id = f.friend_id WHERE f.player_id = ?"
                " ORDER BY f.added_at, f.friend_id",
                playerId);
        std::vector<FriendInfo> out;
        while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2)});
        return out;
    }
    bool isFriend(const std::string& playerId, const std::string& friendId) override {
        Query q(db_, "SELECT 1 FROM friends WHERE player_id = ? AND friend_id = ?", playerId, friendId);
        return q.step();
    }
    std::int64_t friendCount(const std::string& playerId) override {
        Query q(db_, "SELECT COUNT(*) FROM friends WHERE player_id = ?", playerId);
        return q.step() ? q.integer(0) : 0;
    }
    // Adding a friend again does nothing and keeps the first added_at, so the order in friends()
    // does not move. One row covers one direction only.
    void addFriend(const std::string& playerId, const std::string& friendId, std::int64_t atMs) override {
        Query(db_,
              "INSERT INTO friends(player_id, friend_id, added_at) VALUES(?, ?, ?) ON CONFLICT DO NOTHING",
              playerId, friendId, atMs)
            .run();
    }
    bool removeFriend(const std::string& playerId, const std::string& friendId) override {
        Query(db_, "DELETE FROM friends WHERE player_id = ? AND friend_id = ?", playerId, friendId).run();
        return db_.changes() > 0;
    }

    // The id is left out, so SQLite assigns it and equal events are stored side by side.
    void insertEvent(const std::string& playerId, const std::string& name, const std::string& bodyJson,
                     std::int64_t atMs) override {
        Query(db_, "INSERT INTO events(player_id, name, body, created_at) VALUES(?, ?, ?, ?)", playerId, name,
              bodyJson, atMs)
            .run();
    }

    // Returns 0 while no title data is stored; stored versions start at 1, so the two cannot be
    // confused.
    std::int64_t titleDataVersion() override {
        Query q(db_, "SELECT version FROM title_data WHERE id = 1");
        return q.step() ? q.integer(0) : 0;
    }
    std::optional<std::string> titleDataText() override {
        Query q(db_, "SELECT body FROM title_data WHERE id = 1");
        if (!q.step()) return std::nullopt;
        return q.text(0);
    }
    // The table holds a single row with id 1. The first call stores version 1, and each later one
    // adds 1 even if the text is the same, so the version counts writes, not differences.
    std::int64_t putTitleData(const std::string& json, std::int64_t atMs) override {
        Query q(db_,
                "INSERT INTO title_data(id, version, body, updated_at) VALUES(1, 1, ?, ?)"
                " ON CONFLICT(id) DO UPDATE SET version = title_data.version + 1, body = excluded.body,"
                " updated_at = excluded.updated_at RETURNING version",
                json, atMs);
        const std::int64_t version = q.step() ? q.integer(0) : 0;
        while (q.step()) {
        }
        return version;
    }
    // Refills and takes in one statement, in millionths of a token: 0 means taken, otherwise the
    // milliseconds to wait. With a burst of 5000000 and 1000 per ms, a row of 200000 that is 900
    // ms old refills to 1100000, passes and stores 100000. After only 500 ms it reaches 700000, so
    // the WHERE fails and the row stays as it was.
    std::int64_t takeRateToken(const std::string& key, const RateBucket& bucket, std::int64_t nowMs) override {
        {
            // A new key starts from a full burst less the token taken now. Elapsed time is held
            // between 0 and fullAfterMs(bucket) before it is multiplied, so a clock that steps
            // back adds nothing and a long idle time cannot inflate the product. at_ms never moves
            // backwards.
            Query q(db_,
                    "INSERT INTO rate_buckets(key, tokens, at_ms) VALUES(?1, ?3 - 1000000, ?4)"
                    " ON CONFLICT(key) DO UPDATE SET tokens = MIN(?3, rate_buckets.tokens +"
                    " MIN(MAX(0, ?4 - rate_buckets.at_ms), ?5) * ?2) - 1000000, at_ms = MAX(rate_buckets.at_ms, ?4)"
                    " WHERE MIN(?3, rate_buckets.tokens + MIN(MAX(0, ?4 - rate_buckets.at_ms), ?5) * ?2) >= 1000000"
                    " RETURNING tokens",
                    key, bucket.microPerMs, bucket.burstMicro, nowMs, fullAfterMs(bucket));
            const bool taken = q.step();
            // Steps on only after a row came back. A refused request has already ended the
            // statement, and one more step would run the whole INSERT again.
            while (taken && q.step()) {
            }
            if (taken) return 0;
        }
        Query q(db_, "SELECT tokens, at_ms FROM rate_buckets WHERE key = ?", key);
        if (!q.step()) return 1;
        // At least 1, because 0 would tell the caller that a token was taken.
        return std::max<std::int64_t>(1, msUntilToken(bucket, q.integer(0), q.integer(1), nowMs));
    }
    // at_ms moves only when a token is taken, so refused requests do not keep a row. A deleted key
    // starts again with a full burst; beforeMs should therefore lie further back than a bucket
    // takes to fill, or the deletion hands out tokens early.
    void deleteIdleRateBuckets(std::int64_t beforeMs) override {
        Query(db_, "DELETE FROM rate_buckets WHERE at_ms < ?", beforeMs).run();
    }

private:
    // Reads back the number putUserData() casts from the enum, so 1 and 2 have to agree with its
    // values. An unknown number falls back to Private, the narrowest choice.
    static Permission permission(std::int64_t value) {
        return value == 1 ? Permission::Public : value == 2 ? Permission::ReadOnly : Permission::Private;
    }
    // Shared by both account lookups, whose SELECTs must list the six columns in this order.
    static std::optional<AccountRow> account(Query& q) {
        if (!q.step()) return std::nullopt;
        return AccountRow{q.text(0), q.text(1), q.integer(2), q.text(3), q.text(4), q.integer(5)};
    }

    Db& db_;
};

// Brings the schema up to the newest version in one transaction, so a failure part way leaves the
// database at the version it had.
void migrate(Db& db) {
    // Takes the write lock before the version is read; otherwise two processes starting together
    // could both see the old version and run the same steps.
    db.exec("BEGIN IMMEDIATE");
    try {
        db.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
        std::int64_t version = 0;
        {
            // MAX over an empty table gives one row holding NULL, which reads as 0, so a new
            // database starts with the first migration.
            Query q(db, "SELECT MAX(version) FROM schema_version");
            if (q.step()) version = q.integer(0);
        }
        if (version > static_cast<std::int64_t>(kMigrations.size()))
            throw StorageError("the database was made by a newer version of the server");
        // Version n means that the first n lists have run, so it is also the index of the next
        // one. A database at version 1 skips list 0, runs list 1 and records 2.
        for (auto v = static_cast<std::size_t>(version); v < kMigrations.size(); ++v) {
            for (const char* sql : kMigrations[v]) db.exec(sql);
            Query(db, "INSERT INTO schema_version(version) VALUES(?)", static_cast<std::int64_t>(v + 1))
                .run();
        }
        db.exec("COMMIT");
    } catch (...) {
        // Calls SQLite directly and ignores the result, so a failing rollback cannot replace the
        // exception being passed on.
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Joins the two paths to the database. write() queues a job and blocks until the writer thread has
// committed its group, while read() runs on the calling thread with a pooled connection.
// queueMutex_ guards the queue and stopping_, and readersMutex_ guards the pool.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(std::string path) : path_(std::move(path)), memory_(path_ == ":memory:") {
        // The writer opens first because it alone may create the file and its tables; readers open
        // read-only and expect both to exist.
        writer_ = std::make_unique<Db>(path_, false);
        if (!memory_) {
            writer_->exec("PRAGMA journal_mode=WAL");
            // FULL: a commit is synced to disk before it returns, so an answered coin change survives a
            // crash.
            writer_->exec("PRAGMA synchronous=FULL");
            // The writer checkpoints between groups itself (below), after their callers have their answers.
            writer_->exec("PRAGMA wal_autocheckpoint=0");
            sqlite3_wal_hook(
                writer_->handle(),
                [](void* pages, sqlite3*, const char*, int n) {
                    *static_cast<int*>(pages) = n;
                    // Another value would be reported as an error of the commit that called the
                    // hook.
                    return SQLITE_OK;
                },
                &walPages_);
        }
        writer_->exec("PRAGMA foreign_keys=OFF");
        // Enough page cache that the B-tree pages of a busy store are not read back from the file each time.
        writer_->exec("PRAGMA cache_size=-32768");
        migrate(*writer_);
        // Started last, when the schema is ready and all members exist. If an earlier step throws,
        // there is no thread left to join.
        thread_ = std::thread([this] { writerLoop(); });
    }

    ~SqliteStorage() override {
        {
            // Set under the lock so the writer cannot miss it between testing its condition and
            // going to sleep. Jobs already queued are still run before the join returns.
            std::lock_guard lock(queueMutex_);
            stopping_ = true;
        }
        queueReady_.notify_all();
        thread_.join();
    }

    void read(const std::function<void(StorageTxn&)>& work) override {
        if (memory_) {
            // One connection holds an in-memory database, so reads take their turn with the writer.
            write([&](StorageTxn& txn) {
                work(txn);
                // Answering false rolls the savepoint back, so nothing a read changes is kept, in
                // line with the read-only connections of a file store.
                return false;
            });
            return;
        }
        std::unique_ptr<Db> db = takeReader();
        try {
            // Holds one snapshot for all queries in work, so groups committed meanwhile do not
            // show up halfway through. The snapshot is fixed by the first query, not by BEGIN
            // itself.
            db->run("BEGIN");
            SqliteTxn txn(*db);
            work(txn);
            db->run("COMMIT");
        } catch (...) {
            sqlite3_exec(db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            // The connection goes back to the pool after a failure too, which is why the rollback
            // has to come first: the next user begins its own transaction on it.
            giveReader(std::move(db));
            throw;
        }
        giveReader(std::move(db));
    }

    // Runs work on the writer thread and returns once its group is committed. False from work
    // discards its changes without an error. work must not call write() on the same store, as the
    // writer thread would then wait for itself.
    void write(const std::function<bool(StorageTxn&)>& work) override {
        // The job and the work it points to live on this stack. That holds because the function
        // does not return before the writer releases the semaphore.
        Job job{&work};
        {
            std::lock_guard lock(queueMutex_);
            if (stopping_) throw StorageError("the store is closing");
            queue_.push_back(&job);
        }
        queueReady_.notify_one();
        // Only this caller wakes when its group is committed, not every waiting one.
        job.done.acquire();
        // Rethrows on the caller's thread what work threw, or what made the group's BEGIN or
        // COMMIT fail.
        if (job.error) std::rethrow_exception(job.error);
    }

    std::string_view kind() const override { return "sqlite"; }

private:
    struct Job {
        explicit Job(const std::function<bool(StorageTxn&)>* w) : work(w) {}
        const std::function<bool(StorageTxn&)>* work;
        std::exception_ptr error;
        std::binary_semaphore done{0};
    };

    // Bounds how many jobs share a commit. With 300 waiting, the first group takes 256 and the
    // next the other 44, so two commits serve them all.
    static constexpr std::size_t kGroupMax = 256;
    static constexpr int kCheckpointPages = 1000;

    void writerLoop() {
        std::vector<Job*> group;
        for (;;) {
            {
                std::unique_lock lock(queueMutex_);
                queueReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                // The wait ends with an empty queue only when the store is stopping, so leaving
                // here means no caller is still waiting.
                if (queue_.empty()) return;
                // Jobs that arrive while a group runs gather in the queue and form the next one,
                // so groups grow with the load and a lone job is not held back.
                while (!queue_.empty() && group.size() < kGroupMax) {
                    group.push_back(queue_.front());
                    queue_.pop_front();
                }
            }
            runGroup(group);
            // Callers wake only after the commit has succeeded or failed. Once released, a job may
            // vanish with its caller's stack, so its pointer must not be used again.
            for (Job* job : group) job->done.release();
            // Between groups no commit can interleave, so the checkpoint backfills the whole log and the
            // next group starts it again from the top: the log stays the same size and is overwritten.
            if (walPages_ >= kCheckpointPages) {
                // PASSIVE does not wait for readers, so a long read cannot hold up the writer
                // here.
                sqlite3_wal_checkpoint_v2(writer_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                          nullptr);
                // A group that writes nothing does not call the hook. Without the reset the old
                // count would stay and start another checkpoint after it.
                walPages_ = 0;
            }
            group.clear();
        }
    }

    // Runs the jobs in queue order inside one transaction, where each sees the changes kept from
    // those before it. If the second of three answers false, the first and third are still
    // committed.
    void runGroup(const std::vector<Job*>& group) {
        Db& db = *writer_;
        try {
            db.run("BEGIN IMMEDIATE");
        } catch (...) {
            // Without a transaction no job may run, so all get the error and are released
            // unserved.
            for (Job* job : group) job->error = std::current_exception();
            return;
        }
        SqliteTxn txn(db);
        for (Job* job : group) {
            // Each job in its own savepoint: one that fails or answers false leaves the others' work
            // standing.
            try {
                db.run("SAVEPOINT job");
                const bool keep = (*job->work)(txn);
                // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE is
                // needed in both cases; otherwise savepoints would pile up until the commit.
                if (!keep) db.run("ROLLBACK TO job");
                db.run("RELEASE job");
            } catch (...) {
                job->error = std::current_exception();
                // Goes around run() because an exception thrown from this handler would end the
                // writer loop and leave the other callers waiting.
                sqlite3_exec(db.handle(), "ROLLBACK TO job; RELEASE job", nullptr, nullptr, nullptr);
            }
        }
        try {
            db.run("COMMIT");
        } catch (...) {
            const auto error = std::current_exception();
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            // A failed commit loses the whole group, so jobs that had succeeded fail as well. A
            // job with an error of its own keeps it, as that says more to its caller.
            for (Job* job : group)
                if (!job->error) job->error = error;
        }
    }

    // Hands out the most recently returned connection, whose page cache is likeliest to be warm.
    // An empty pool opens a new one instead of waiting, outside the lock so that other readers are
    // not held up.
    std::unique_ptr<Db> takeReader() {
        {
            std::lock_guard lock(readersMutex_);
            if (!readers_.empty()) {
                auto db = std::move(readers_.back());
                readers_.pop_back();
                return db;
            }
        }
        auto db = std::make_unique<Db>(path_, true);
        // A negative size is in KiB, so each reader may cache about 8 MiB, and a full pool of 32
        // about 256 MiB.
        db->exec("PRAGMA cache_size=-8192");
        return db;
    }
    void giveReader(std::unique_ptr<Db> db) {
        std::lock_guard lock(readersMutex_);
        // Beyond 32 the connection is closed when db goes out of scope, so a burst of reads does
        // not keep its connections for good.
        if (readers_.size() < 32) readers_.push_back(std::move(db));
    }

    const std::string path_;
    const bool memory_;
    std::unique_ptr<Db> writer_;
    int walPages_ = 0;  // pages in the log after the last commit (writer thread only)
    std::thread thread_;
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Db>> readers_;
};

}  // namespace

// Turns an exception from opening, migrating or starting the thread into an Error, so callers
// check the result instead of catching.
Result<std::shared_ptr<Storage>> openSqliteStorage(const std::string& path) {
    try {
        return std::shared_ptr<Storage>(std::make_shared<SqliteStorage>(path));
    } catch (const std::exception& e) {
        return Error{ErrorCode::ServiceUnavailable, e.what(), ""};
    }
}

}  // namespace gr::server::backend
