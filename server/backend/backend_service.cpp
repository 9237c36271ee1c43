/*
 * Answers the requests of a game backend: sign-in, profiles, per-player data, coins, statistics,
 * leaderboards, friends, title data, news and events. A ticketed request first checks its
 * arguments without touching storage, then goes through withSession, which resolves the ticket to
 * a player and runs the work in that same transaction. Failures travel back as Error values, and
 * guarded turns exceptions from storage into the same form. Work run as a write returns its
 * Result, and a failed Result undoes the whole transaction, so steps inside it may write first and
 * check afterwards. The state shared between calls is the cached title data with its version, both
 * under titleMutex_, and the sign-in counter.
 */
#include "server/backend/backend_service.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <limits>

#include <nlohmann/json.hpp>

#include "server/backend/tickets.h"
#include "server/backend/validation.h"

namespace gr::server::backend {

namespace {

// Clients may never send ':' in a request id, so the starting deposit cannot collide with one of theirs.
constexpr std::string_view kOpeningDepositId = "account:opened";
// The limit of 10^15 lies below 2^53 (about 9.007 * 10^15), so a balance stays exact even when a
// reader holds it as a double.
constexpr std::int64_t kBalanceMax = 1'000'000'000'000'000LL;
constexpr std::int64_t kIdleBucketMs = 3600 * 1000;  // a rate bucket untouched this long is full again
// Matches the 2147483647 written out in the updateStatistics error message; the two have to change
// together.
constexpr std::int64_t kStatisticMax = std::numeric_limits<std::int32_t>::max();

Error invalid(std::string field, std::string message) {
    return Error{ErrorCode::InvalidParameters, std::move(message), std::move(field)};
}
Error failure(ErrorCode code, std::string message, std::string field = {}) {
    return Error{code, std::move(message), std::move(field)};
}

// The empty last argument allows no extra characters, so '-' and '_' are refused here although
// custom ids and request ids may hold them.
bool isPlayerId(std::string_view id) {
    return isToken(id, 1, 64, "");
}
// These two names are also listed in login and getStatistics. A new statistic needs adding in all
// three places, and statisticVersion gives it version 0 unless it is handled there.
bool isKnownStatistic(std::string_view name) {
    return name == kHighScoreStatistic || name == kWeeklyStatistic;
}

// Returns the first bad key as an error naming its index, such as "keys[2]", or nullopt when there
// is nothing to object to. An absent list and an empty list both pass; wanted() is what tells them
// apart.
std::optional<Error> checkKeys(const std::optional<std::vector<std::string>>& keys, std::size_t maxChars,
                               std::string_view extra, const std::string& field) {
    if (!keys) return std::nullopt;
    for (std::size_t i = 0; i < keys->size(); ++i)
        if (!isToken((*keys)[i], 1, maxChars, extra))
            return invalid(field + "[" + std::to_string(i) + "]", "not a valid key");
    return std::nullopt;
}

// An absent list selects everything, while a list that is present but empty selects nothing.
// Callers must therefore pass the optional through as it is and not replace a missing list with an
// empty one.
bool wanted(const std::optional<std::vector<std::string>>& keys, const std::string& key) {
    return !keys || std::find(keys->begin(), keys->end(), key) != keys->end();
}

// Copies just the fields that may be shown to other players. The custom id stays behind on purpose
// of use: login asks for nothing else, so whoever learns it can sign in as that player.
AccountInfo toInfo(const AccountRow& row) {
    return {row.playerId, row.created, row.displayName, row.avatarUrl};
}

// The one place a storage fault becomes an answer; nothing of the failed transaction was kept.
template <class T, class Body>
Result<T> guarded(Body&& body) {
    // Handlers are tried in order, so the storage case stands before the general one to keep its
    // own ServiceUnavailable code. Code that runs outside this block, such as the argument checks,
    // gets no such conversion.
    try {
        return body();
    } catch (const StorageError& e) {
        return failure(ErrorCode::ServiceUnavailable, std::string("storage: ") + e.what());
    } catch (const std::exception& e) {
        return failure(ErrorCode::InternalError, e.what());
    }
}

}  // namespace

// titleData_ is filled here and replaced only by further make_shared results, so it is never null.
// titleIn and its callers dereference it without a check and depend on that.
BackendService::BackendService(std::shared_ptr<Storage> storage, const BackendClock& clock,
                               TitleData titleData, BackendLimits limits)
    : storage_(std::move(storage)),
      clock_(clock),
      limits_(limits),
      titleData_(std::make_shared<const TitleData>(std::move(titleData))) {}

void BackendService::setTitleData(TitleData titleData) {
    // The new object is built before the lock is taken, which keeps the locked part down to a
    // pointer swap. Readers that already hold the old shared_ptr keep reading the old data
    // undisturbed, since the object is const and never edited in place.
    auto fresh = std::make_shared<const TitleData>(std::move(titleData));
    std::lock_guard lock(titleMutex_);
    // titleVersion_ is left as it was, so this data lasts only until titleIn meets a higher
    // version in storage and loads that instead.
    titleData_ = std::move(fresh);
}

std::shared_ptr<const TitleData> BackendService::titleData() const {
    std::lock_guard lock(titleMutex_);
    return titleData_;
}

// Stores the text first and refreshes the cache afterwards. If the write throws, guarded returns
// before the cache is touched, so this process does not serve title data that was never stored.
// The caller passes both forms, and parsed has to be the parse of json, because other processes
// build theirs from the stored text.
Result<Done> BackendService::publishTitleData(const std::string& json, TitleData parsed) {
    return guarded<Done>([&]() -> Result<Done> {
        std::int64_t version = 0;
        storage_->write([&](StorageTxn& txn) {
            version = txn.putTitleData(json, clock_.nowMs());
            return true;
        });
        auto fresh = std::make_shared<const TitleData>(std::move(parsed));
        std::lock_guard lock(titleMutex_);
        // Two publishers can reach this lock in the opposite order to their writes. If version 8
        // is installed first, the thread holding version 7 fails this test and leaves the newer
        // data in place.
        if (version > titleVersion_) {
            titleData_ = std::move(fresh);
            titleVersion_ = version;
        }
        return Done{};
    });
}

// Gives the title data that matches what the caller's transaction sees. It compares the stored
// version with the cached one and reads and parses the full text only when they differ, so the
// usual cost is one version lookup.
std::shared_ptr<const TitleData> BackendService::titleIn(StorageTxn& txn) {
    const std::int64_t version = txn.titleDataVersion();
    {
        std::lock_guard lock(titleMutex_);
        // Version 0 stands for nothing stored yet, in which case the data given to the constructor
        // or to setTitleData stays in use.
        if (version == 0 || version == titleVersion_) return titleData_;
    }
    // Another process stored newer title data (the operator's reload there).
    const auto text = txn.titleDataText();
    // A missing text is turned into a failed Result, so it takes the same path as text that does
    // not parse: the cached data and its version both stay as they were.
    auto parsed = text ? parseTitleData(*text) : Result<TitleData>(Error{});
    std::lock_guard lock(titleMutex_);
    // The lock was released while reading and parsing, so another thread may have installed this
    // version or a later one meanwhile. The second comparison keeps an older parse from replacing
    // it.
    if (parsed && version > titleVersion_) {
        titleData_ = std::make_shared<const TitleData>(std::move(parsed).value());
        titleVersion_ = version;
    }
    return titleData_;
}

// Takes one token from the bucket named by key and returns 0 when the request may proceed, or else
// the whole seconds to wait. The answer is a number and not an error; an error here means that
// storage failed.
Result<int> BackendService::takeRequest(const std::string& key, double rate, double burst) {
    // Fixed-point integers replace the fractions: a rate of 2.5 becomes 2500 and a burst of 10
    // becomes 10,000,000. The scales fit together when a token is a million units and rate is per
    // second, since 2.5 tokens a second is 2500 units a millisecond.
    const RateBucket bucket{std::llround(rate * 1000.0), std::llround(burst * 1'000'000.0)};
    return guarded<int>([&]() -> Result<int> {
        std::int64_t waitMs = 0;
        storage_->write([&](StorageTxn& txn) {
            waitMs = txn.takeRateToken(key, bucket, clock_.nowMs());
            // Commits even when the caller has to wait, so whatever takeRateToken recorded about
            // the bucket is kept.
            return true;
        });
        if (waitMs <= 0) return 0;
        // Rounds up so that nobody is told to come back too early: 1 ms gives 1, 1000 ms gives 1
        // and 1001 ms gives 2. The cap of 86400 seconds also keeps the value within an int.
        return static_cast<int>(std::min<std::int64_t>((waitMs + 999) / 1000, 86400));
    });
}

// A statistic is stored under its name and this version. The weekly one starts empty when
// weeklyVersion moves on, without deleting anything, because later lookups use the new number.
// Other names keep version 0 for good.
std::int64_t BackendService::statisticVersion(std::string_view name, std::int64_t nowMs) const {
    return name == kWeeklyStatistic ? weeklyVersion(nowMs) : 0;
}

namespace {

// The session a ticket names, checked in the transaction that does the work.
Result<std::string> sessionPlayer(StorageTxn& txn, std::string_view ticket, std::int64_t nowMs) {
    // Refuses absent or oversized tickets before any hashing or lookup is spent on them.
    if (ticket.empty() || ticket.size() > 128)
        return failure(ErrorCode::NotAuthenticated, "no session ticket");
    // Storage is searched by the hash of the ticket, the same form in which login saved it, so
    // ticketHash must give the same result in both places.
    const auto session = txn.sessionByHash(ticketHash(ticket));
    if (!session) return failure(ErrorCode::NotAuthenticated, "unknown session ticket");
    // The expiry moment itself already counts as expired: a session with expiresAt 5000 is good at
    // 4999 and refused at 5000.
    if (session->expiresAt <= nowMs) return failure(ErrorCode::SessionExpired, "the session has expired");
    return session->playerId;
}

// Runs work(txn, caller, now) in one transaction after the ticket check; a write whose work fails is undone.
template <class T, class Work>
Result<T> withSession(Storage& storage, bool write, std::string_view ticket, std::int64_t now, Work&& work) {
    return guarded<T>([&]() -> Result<T> {
        // Carries the answer out of the transaction, whose body can only report a bool. Both paths
        // through body fill it, so it holds a value by the time it is dereferenced below.
        std::optional<Result<T>> out;
        const auto body = [&](StorageTxn& txn) -> bool {
            auto caller = sessionPlayer(txn, ticket, now);
            if (!caller) {
                out.emplace(caller.error());
                return false;
            }
            out.emplace(work(txn, caller.value(), now));
            return out->ok();
        };
        if (write)
            storage.write(body);
        else
            storage.read([&](StorageTxn& txn) { body(txn); });
        return std::move(*out);
    });
}

}  // namespace

// Finds the account for a custom id, creating it if asked, and opens a new session for it.
// Account, opening balance, ledger entry and session are written in one transaction, so a fault
// partway leaves no account without its coins. Earlier sessions are not touched, so a player can
// be signed in on several devices at once.
Result<LoginAnswer> BackendService::login(const LoginRequest& request) {
    if (!isToken(request.customId, 1, 100, "-_"))
        return invalid("customId", "customId must be 1 to 100 letters, digits, '-' or '_'");
    return guarded<LoginAnswer>([&]() -> Result<LoginAnswer> {
        const std::int64_t now = clock_.nowMs();
        const std::string ticket = newSessionTicket();
        // Only the hash goes to storage, while the ticket itself leaves in the answer. It cannot
        // be looked up again later; a client that loses it has to sign in anew.
        const std::string hash = ticketHash(ticket);
        std::optional<Result<LoginAnswer>> out;
        storage_->write([&](StorageTxn& txn) -> bool {
            const auto title = titleIn(txn);
            auto account = txn.accountByCustomId(request.customId);
            bool created = false;
            // Repeats until an account is in hand. If the insert is refused and the custom id
            // still finds nothing, the next round tries again with a fresh player id.
            while (!account) {
                if (!request.createAccount) {
                    out.emplace(
                        failure(ErrorCode::AccountNotFound, "no account has this custom id", "customId"));
                    return false;
                }
                AccountRow row{newPlayerId(), request.customId, now, "", "", 0};
                if (txn.insertAccount(row)) {
                    account = row;
                    created = true;
                } else {
                    account = txn.accountByCustomId(request.customId);  // another sign-in made it first
                }
            }
            if (created) {
                // The balance row is written even when the title grants no coins, but the ledger
                // gets an entry only for a real deposit. With 100 initial coins the entry is {100,
                // 100}: the change and the balance after it.
                txn.setBalance(account->playerId, kCoins, title->initialCoins);
                if (title->initialCoins > 0)
                    txn.appendLedger(account->playerId, kCoins, std::string(kOpeningDepositId),
                                     {title->initialCoins, title->initialCoins}, now);
            }
            txn.insertSession(hash, {account->playerId, now + limits_.ticketLifetimeMs});

            LoginAnswer answer;
            answer.playerId = account->playerId;
            answer.sessionTicket = ticket;
            answer.ticketExpiresAt = now + limits_.ticketLifetimeMs;
            answer.newlyCreated = created;
            auto& data = answer.accountData;
            data.accountInfo = toInfo(*account);
            // A record made in this transaction holds only its opening balance: nothing more to read.
            if (created) {
                data.currency.emplace(std::string(kCoins), title->initialCoins);
            } else {
                data.currency = txn.balances(account->playerId);
                // Adds a zero for coins only if no balance row exists; try_emplace leaves a stored
                // amount alone. Clients can thus rely on the coin entry being present.
                data.currency.try_emplace(std::string(kCoins), 0);
                data.userData = txn.userData(account->playerId);
                for (std::string_view name : {kHighScoreStatistic, kWeeklyStatistic})
                    if (auto value = txn.statistic(account->playerId, name, statisticVersion(name, now)))
                        data.statistics.push_back({std::string(name), *value, statisticVersion(name, now)});
            }
            data.titleData = title->values;
            out.emplace(std::move(answer));
            return true;
        });
        // Expired sessions are swept now and then rather than on every sign-in.
        if (++signIns_ % 1024 == 0)
            storage_->write([&](StorageTxn& txn) {
                txn.deleteExpiredSessions(now);
                txn.deleteIdleRateBuckets(now - kIdleBucketMs);
                return true;
            });
        return std::move(*out);
    });
}

// Works on the session row directly and not through withSession, so a ticket that has expired but
// was not swept yet can still be logged out. A second logout with the same ticket reports
// NotAuthenticated.
Result<Done> BackendService::logout(std::string_view ticket) {
    return guarded<Done>([&]() -> Result<Done> {
        bool found = false;
        storage_->write([&](StorageTxn& txn) {
            const std::string hash = ticketHash(ticket);
            found = !ticket.empty() && txn.sessionByHash(hash).has_value();
            if (found) txn.deleteSession(hash);
            return found;
        });
        if (!found) return failure(ErrorCode::NotAuthenticated, "unknown session ticket");
        return Done{};
    });
}

// Resolves a ticket to its player id in a read transaction. The answer holds for that moment only,
// which is why the other requests check the ticket again inside their own transaction.
Result<std::string> BackendService::authenticate(std::string_view ticket) {
    return withSession<std::string>(
        *storage_, false, ticket, clock_.nowMs(),
        [&](StorageTxn&, const std::string& self, std::int64_t) -> Result<std::string> { return self; });
}

Result<AccountInfo> BackendService::getAccountInfo(std::string_view ticket,
                                                   const std::optional<std::string>& playerId) {
    // Argument checks come before the ticket check throughout, so a malformed request gets
    // InvalidParameters even when its ticket is bad too.
    if (playerId && !isPlayerId(*playerId)) return invalid("playerId", "not a player id");
    return withSession<AccountInfo>(*storage_, false, ticket, clock_.nowMs(),
                                    [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
                                        [[maybe_unused]] std::int64_t now) -> Result<AccountInfo> {
                                        const auto row = txn.accountById(playerId.value_or(self));
                                        if (!row)
                                            return failure(ErrorCode::AccountNotFound, "no such player",
                                                           "playerId");
                                        return toInfo(*row);
                                    });
}

Result<std::string> BackendService::setDisplayName(std::string_view ticket, const std::string& displayName) {
    if (!isDisplayName(displayName, limits_.displayNameChars))
        return invalid("displayName", "displayName must be 1 to " + std::to_string(limits_.displayNameChars) +
                                          " visible characters");
    return withSession<std::string>(*storage_, true, ticket, clock_.nowMs(),
                                    [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
                                        [[maybe_unused]] std::int64_t now) -> Result<std::string> {
                                        txn.setDisplayName(self, displayName);
                                        return displayName;
                                    });
}

Result<std::string> BackendService::setAvatarUrl(std::string_view ticket, const std::string& avatarUrl) {
    if (!isAvatarUrl(avatarUrl, limits_.avatarUrlBytes))
        return invalid("avatarUrl", "avatarUrl must be an avatar number or an http(s) address");
    return withSession<std::string>(*storage_, true, ticket, clock_.nowMs(),
                                    [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
                                        [[maybe_unused]] std::int64_t now) -> Result<std::string> {
                                        txn.setAvatarUrl(self, avatarUrl);
                                        return avatarUrl;
                                    });
}

// Returns the entries of the caller or of another player. Without a player id it means the caller,
// and naming one's own id gives the same full view, because ownership is decided by comparing ids.
Result<UserDataAnswer> BackendService::getUserData(std::string_view ticket,
                                                   const GetUserDataRequest& request) {
    if (request.playerId && !isPlayerId(*request.playerId)) return invalid("playerId", "not a player id");
    if (auto e = checkKeys(request.keys, limits_.userDataKeyChars, "-_.", "keys")) return *e;
    return withSession<UserDataAnswer>(*storage_, false, ticket, clock_.nowMs(),
                                       [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
                                           [[maybe_unused]] std::int64_t now) -> Result<UserDataAnswer> {
                                           UserDataAnswer answer;
                                           answer.playerId = request.playerId.value_or(self);
                                           const bool own = answer.playerId == self;
                                           // The caller's own account needs no lookup, since a
                                           // session names it. For others the check separates an
                                           // unknown player from one who has no visible data.
                                           if (!own && !txn.accountById(answer.playerId))
                                               return failure(ErrorCode::AccountNotFound, "no such player",
                                                              "playerId");
                                           for (auto& [key, record] : txn.userData(answer.playerId)) {
                                               // Another player's private entry is left out exactly like a
                                               // missing one.
                                               if (!own && record.permission == Permission::Private) continue;
                                               if (wanted(request.keys, key))
                                                   answer.data.emplace(key, std::move(record));
                                           }
                                           return answer;
                                       });
}

// Writes or deletes several entries at once and returns the player's new data version. It is all
// or nothing: a read-only entry or an exceeded limit found midway undoes the entries already
// handled.
Result<std::int64_t> BackendService::updateUserData(std::string_view ticket,
                                                    const UpdateUserDataRequest& request) {
    if (request.data.empty() || request.data.size() > limits_.userDataPerUpdate)
        return invalid("data",
                       "data must hold 1 to " + std::to_string(limits_.userDataPerUpdate) + " entries");
    // Players cannot create read-only entries through this call, and the check on existing ones
    // below keeps them from changing or deleting those they have.
    if (request.permission == Permission::ReadOnly)
        return invalid("permission", "permission must be private or public");
    for (const auto& [key, value] : request.data) {
        if (!isToken(key, 1, limits_.userDataKeyChars, "-_."))
            return invalid("data", "a key must be 1 to 64 letters, digits, '-', '_' or '.'");
        // An entry without a value is a request to delete that key, so there is no text to check.
        // An empty string is a value like others and gets stored.
        if (value && (value->size() > limits_.userDataValueBytes || !isValidUtf8(*value)))
            return invalid("data." + key, "a value must be UTF-8 text of at most " +
                                              std::to_string(limits_.userDataValueBytes) + " bytes");
    }
    return withSession<std::int64_t>(
        *storage_, true, ticket, clock_.nowMs(),
        [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
            [[maybe_unused]] std::int64_t now) -> Result<std::int64_t> {
            for (const auto& [key, value] : request.data) {
                const auto existing = txn.userDataEntry(self, key);
                if (existing && existing->permission == Permission::ReadOnly)
                    return failure(ErrorCode::NotAllowed, "this entry is read-only", "data." + key);
                if (value)
                    txn.putUserData(self, key, {*value, request.permission, now});
                else if (existing)
                    txn.deleteUserData(self, key);
            }
            // Counting after the changes lets one request swap entries at the limit. With a limit
            // of 100 and 100 entries stored, deleting one and adding one ends at 100 and passes;
            // adding one alone gives 101 and is undone.
            if (txn.userDataCount(self) > static_cast<std::int64_t>(limits_.userDataPerPlayer))
                return failure(
                    ErrorCode::DataLimitExceeded,
                    "a player keeps at most " + std::to_string(limits_.userDataPerPlayer) + " entries",
                    "data");
            // Goes up once per request, however many entries it changed.
            return txn.bumpDataVersion(self);
        });
}

// Adds or subtracts coins in a way that can be repeated with the same request id. The first
// success writes a ledger entry under that id, and a retry is answered from the entry without
// moving any coins.
Result<CurrencyAnswer> BackendService::changeCurrency(std::string_view ticket, const CurrencyChange& change) {
    if (change.currency != kCoins) return invalid("currency", "the only currency is CN");
    if (change.amount < 1 || change.amount > limits_.currencyAmountMax)
        return invalid(
            "amount", "amount must be a whole number from 1 to " + std::to_string(limits_.currencyAmountMax));
    if (!isToken(change.requestId, 8, 64, "-_"))
        return invalid("requestId", "requestId must be 8 to 64 letters, digits, '-' or '_'");
    // The amount is at least 1 at this point, so the sign of delta alone tells an addition from a
    // subtraction and delta is never 0.
    const std::int64_t delta = change.operation == CurrencyOperation::Add ? change.amount : -change.amount;
    return withSession<CurrencyAnswer>(
        *storage_, true, ticket, clock_.nowMs(),
        [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
            [[maybe_unused]] std::int64_t now) -> Result<CurrencyAnswer> {
            // Locks the balance first so that two changes of one player never interleave.
            const std::int64_t balance = txn.balanceForUpdate(self, change.currency).value_or(0);
            if (const auto prior = txn.ledgerByRequest(self, change.currency, change.requestId)) {
                // The same id with a different change is refused, since answering from the ledger
                // would make the client believe the new change had happened.
                if (prior->change != delta)
                    return failure(ErrorCode::RequestIdReused, "this request id was used for another change",
                                   "requestId");
                // Returns the balance as it was right after the original change, not the current
                // one. If adding 50 to 100 recorded 150 and 30 were spent since, the retry still
                // answers 150.
                return CurrencyAnswer{change.currency, prior->balanceAfter, prior->change};
            }
            const std::int64_t after = balance + delta;
            // A refused change leaves no ledger entry, so its request id is not used up. The
            // client may send the same id again once the player has enough coins.
            if (after < 0) return failure(ErrorCode::InsufficientFunds, "insufficient funds", "amount");
            if (after > kBalanceMax)
                return failure(ErrorCode::DataLimitExceeded, "the balance would be too large", "amount");
            // Ledger entry and balance must be written in the same transaction. An entry without
            // its balance would make the retry report coins that never arrived, and a balance
            // without its entry would let the retry pay twice.
            txn.appendLedger(self, change.currency, change.requestId, {delta, after}, now);
            txn.setBalance(self, change.currency, after);
            return CurrencyAnswer{change.currency, after, delta};
        });
}

Result<std::map<std::string, std::int64_t>> BackendService::getCurrency(std::string_view ticket) {
    using Balances = std::map<std::string, std::int64_t>;
    return withSession<Balances>(*storage_, false, ticket, clock_.nowMs(),
                                 [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
                                     [[maybe_unused]] std::int64_t now) -> Result<Balances> {
                                     auto balances = txn.balances(self);
                                     balances.try_emplace(std::string(kCoins), 0);
                                     return balances;
                                 });
}

// Stores a batch of values for the caller. All updates are validated before the transaction
// starts, and errors name the item, such as "statistics[1].value".
Result<std::vector<StatisticValue>> BackendService::updateStatistics(
    std::string_view ticket, const std::vector<StatisticUpdate>& updates) {
    using Values = std::vector<StatisticValue>;
    if (updates.empty() || updates.size() > limits_.statisticsPerUpdate)
        return invalid("statistics",
                       "statistics must hold 1 to " + std::to_string(limits_.statisticsPerUpdate) + " items");
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const std::string at = "statistics[" + std::to_string(i) + "]";
        if (!isKnownStatistic(updates[i].name)) return invalid(at + ".name", "no such statistic");
        if (updates[i].value < 0 || updates[i].value > kStatisticMax)
            return invalid(at + ".value", "value must be a whole number from 0 to 2147483647");
    }
    return withSession<Values>(*storage_, true, ticket, clock_.nowMs(),
                               [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
                                   [[maybe_unused]] std::int64_t now) -> Result<Values> {
                                   Values values;
                                   for (const auto& update : updates) {
                                       const std::int64_t version = statisticVersion(update.name, now);
                                       txn.putStatistic(self, update.name, version, update.value, now);
                                       // The answer repeats the value that was sent along with the
                                       // version it was filed under; it is not read back from
                                       // storage.
                                       values.push_back({update.name, update.value, version});
                                   }
                                   return values;
                               });
}

Result<std::vector<StatisticValue>> BackendService::getStatistics(
    std::string_view ticket, const std::optional<std::vector<std::string>>& names) {
    using Values = std::vector<StatisticValue>;
    if (names)
        for (std::size_t i = 0; i < names->size(); ++i)
            if (!isKnownStatistic((*names)[i]))
                return invalid("names[" + std::to_string(i) + "]", "no such statistic");
    return withSession<Values>(*storage_, false, ticket, clock_.nowMs(),
                               [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
                                   [[maybe_unused]] std::int64_t now) -> Result<Values> {
                                   Values values;
                                   // Walks the known names and not the requested ones, so the
                                   // order of the answer is fixed and a name requested twice
                                   // appears once. A statistic with no value in the current
                                   // version is left out rather than given as 0.
                                   for (std::string_view name : {kHighScoreStatistic, kWeeklyStatistic}) {
                                       if (!wanted(names, std::string(name))) continue;
                                       const std::int64_t version = statisticVersion(name, now);
                                       if (auto value = txn.statistic(self, name, version))
                                           values.push_back({std::string(name), *value, version});
                                   }
                                   return values;
                               });
}

// Serves three views: a page from the top, a window around the caller among friends, and a window
// around the caller among everyone. Positions start at 0 in each of them, and in the friends view
// they count within that list only.
Result<LeaderboardAnswer> BackendService::getLeaderboard(std::string_view ticket,
                                                         const LeaderboardRequest& request) {
    if (!isKnownStatistic(request.statisticName)) return invalid("statisticName", "no such statistic");
    if (request.maxResultsCount < 1 || request.maxResultsCount > limits_.leaderboardMaxResults)
        return invalid("maxResultsCount",
                       "maxResultsCount must be from 1 to " + std::to_string(limits_.leaderboardMaxResults));
    if (request.startPosition < 0 || request.startPosition > 1000000)
        return invalid("startPosition", "startPosition must be from 0 to 1000000");
    return withSession<LeaderboardAnswer>(
        *storage_, false, ticket, clock_.nowMs(),
        [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
            [[maybe_unused]] std::int64_t now) -> Result<LeaderboardAnswer> {
            LeaderboardAnswer answer;
            answer.statisticName = request.statisticName;
            answer.version = statisticVersion(request.statisticName, now);
            if (request.statisticName == kWeeklyStatistic) answer.nextReset = weeklyResetAfter(now);
            const int count = request.maxResultsCount;
            const auto entry = [](const StatisticRow& row, std::int64_t position) {
                return LeaderboardEntry{row.playerId, row.displayName, row.avatarUrl,
                                        static_cast<int>(position), row.value};
            };
            if (request.kind == LeaderboardKind::Top) {
                const auto rows =
                    txn.statisticTop(request.statisticName, answer.version, request.startPosition, count);
                // Fewer rows than asked for means that the board has ended, and a start past the
                // end gives an empty list, not an error.
                for (std::size_t i = 0; i < rows.size(); ++i)
                    answer.entries.push_back(entry(rows[i], request.startPosition + i));
                return answer;
            }
            // A caller without a value stands after everyone who has one, as value 0, so there is always a
            // rank.
            const auto own = txn.statisticRow(self, request.statisticName, answer.version);
            StatisticRow standIn;
            if (!own) {
                const auto account = txn.accountById(self);
                standIn = {self, account ? account->displayName : "", account ? account->avatarUrl : "", 0,
                           now};
            }
            if (request.kind == LeaderboardKind::Friends) {
                auto rows = txn.statisticFriends(self, request.statisticName, answer.version);
                if (!own) rows.push_back(standIn);
                // The index in rows becomes the position shown, so statisticFriends has to deliver
                // them in ranking order and include the caller's own row when there is one.
                const auto mine = std::find_if(rows.begin(), rows.end(),
                                               [&](const StatisticRow& r) { return r.playerId == self; });
                const std::int64_t rank = mine - rows.begin();
                const std::int64_t total = static_cast<std::int64_t>(rows.size());
                const std::int64_t start =
                    std::clamp<std::int64_t>(rank - count / 2, 0, std::max<std::int64_t>(0, total - count));
                for (std::int64_t i = start; i < std::min(total, start + count); ++i)
                    answer.entries.push_back(entry(rows[i], i));
                return answer;
            }
            const std::int64_t stored = txn.statisticCount(request.statisticName, answer.version);
            // statisticRank must count in the same order that statisticTop lists, ties included;
            // otherwise the window could miss the caller's own row. Value, update time and player
            // id are passed so that equal values can be told apart.
            const std::int64_t rank = own ? txn.statisticRank(request.statisticName, answer.version,
                                                              own->value, own->updatedAt, self)
                                          : stored;
            const std::int64_t total = stored + (own ? 0 : 1);
            const std::int64_t start =
                std::clamp<std::int64_t>(rank - count / 2, 0, std::max<std::int64_t>(0, total - count));
            const auto rows =
                txn.statisticTop(request.statisticName, answer.version, static_cast<int>(start), count);
            for (std::size_t i = 0; i < rows.size(); ++i) answer.entries.push_back(entry(rows[i], start + i));
            if (!own && rank < start + count) answer.entries.push_back(entry(standIn, rank));
            return answer;
        });
}

Result<std::vector<FriendInfo>> BackendService::getFriends(std::string_view ticket) {
    using Friends = std::vector<FriendInfo>;
    return withSession<Friends>(
        *storage_, false, ticket, clock_.nowMs(),
        [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
            [[maybe_unused]] std::int64_t now) -> Result<Friends> { return txn.friends(self); });
}

// Puts a player on the caller's list in one direction only; the other player's list is not
// changed.
Result<Done> BackendService::addFriend(std::string_view ticket, const std::string& friendPlayerId) {
    if (!isPlayerId(friendPlayerId)) return invalid("friendPlayerId", "not a player id");
    return withSession<Done>(
        *storage_, true, ticket, clock_.nowMs(),
        [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
            [[maybe_unused]] std::int64_t now) -> Result<Done> {
            // This check has to sit inside the work, because the caller's id is known only after
            // the ticket has been resolved.
            if (friendPlayerId == self) return invalid("friendPlayerId", "a player cannot follow themselves");
            if (!txn.accountById(friendPlayerId))
                return failure(ErrorCode::AccountNotFound, "no such player", "friendPlayerId");
            // Tested before the limit, so a player with a full list who adds someone already on it
            // hears about the duplicate and not about the limit.
            if (txn.isFriend(self, friendPlayerId))
                return failure(ErrorCode::UsersAlreadyFriends, "already on the friend list",
                               "friendPlayerId");
            // Runs before the insert, hence >= and not >: with a limit of 50, the 50th friend is
            // accepted at a count of 49 and the next is refused at 50.
            if (txn.friendCount(self) >= static_cast<std::int64_t>(limits_.friendsPerPlayer))
                return failure(ErrorCode::DataLimitExceeded, "the friend list is full", "friendPlayerId");
            txn.addFriend(self, friendPlayerId, now);
            return Done{};
        });
}

Result<Done> BackendService::removeFriend(std::string_view ticket, const std::string& friendPlayerId) {
    if (!isPlayerId(friendPlayerId)) return invalid("friendPlayerId", "not a player id");
    return withSession<Done>(*storage_, true, ticket, clock_.nowMs(),
                             [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
                                 [[maybe_unused]] std::int64_t now) -> Result<Done> {
                                 // The removal itself reports whether an entry was there, so no
                                 // separate lookup is needed. The other account is not checked,
                                 // and an unknown player is simply NotFriends.
                                 if (!txn.removeFriend(self, friendPlayerId))
                                     return failure(ErrorCode::NotFriends, "not on the friend list",
                                                    "friendPlayerId");
                                 return Done{};
                             });
}

Result<std::map<std::string, std::string>> BackendService::getTitleData(
    std::string_view ticket, const std::optional<std::vector<std::string>>& keys) {
    using Values = std::map<std::string, std::string>;
    if (keys)
        for (std::size_t i = 0; i < keys->size(); ++i)
            if ((*keys)[i].empty() || (*keys)[i].size() > 256)
                return invalid("keys[" + std::to_string(i) + "]", "not a valid key");
    return withSession<Values>(*storage_, false, ticket, clock_.nowMs(),
                               [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
                                   [[maybe_unused]] std::int64_t now) -> Result<Values> {
                                   // Holding the shared_ptr keeps this version alive and unchanged
                                   // during the copy, even if another thread installs newer title
                                   // data meanwhile.
                                   const auto title = titleIn(txn);
                                   Values values;
                                   for (const auto& [key, value] : title->values)
                                       if (wanted(keys, key)) values.emplace(key, value);
                                   return values;
                               });
}

Result<std::vector<NewsItem>> BackendService::getTitleNews(std::string_view ticket, int count) {
    using News = std::vector<NewsItem>;
    if (count < 1 || count > limits_.newsMax)
        return invalid("count", "count must be from 1 to " + std::to_string(limits_.newsMax));
    return withSession<News>(
        *storage_, false, ticket, clock_.nowMs(),
        [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
            [[maybe_unused]] std::int64_t now) -> Result<News> {
            const auto title = titleIn(txn);
            // Takes the items from the front of the list in their stored order. The minimum keeps
            // the end iterator within the list when fewer items exist than were asked for, down to
            // an empty answer for no news.
            const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), title->news.size());
            return News(title->news.begin(), title->news.begin() + static_cast<std::ptrdiff_t>(n));
        });
}

// Turns the event body into JSON text, checks its size and files it under the caller. The
// conversion is finished before the transaction opens, so a body that is refused costs no storage
// work.
Result<Done> BackendService::writeEvent(std::string_view ticket, const TitleEvent& event) {
    if (!isToken(event.eventName, 1, 64, "_"))
        return invalid("eventName", "eventName must be 1 to 64 letters, digits or '_'");
    if (event.body.size() > limits_.eventBodyMembers)
        return invalid("body", "body holds at most " + std::to_string(limits_.eventBodyMembers) + " members");
    // Starting from an explicit object makes an empty body come out as {}; a default-constructed
    // json value would come out as null.
    nlohmann::json body = nlohmann::json::object();
    for (const auto& [key, value] : event.body) {
        // The UTF-8 checks on keys and values are needed for dump() below, which throws on invalid
        // text by default. It is called outside guarded, so that exception would leave this method
        // instead of becoming an Error.
        if (key.empty() || key.size() > 64 || !isValidUtf8(key))
            return invalid("body", "a body key must be 1 to 64 bytes of text");
        if (const auto* text = std::get_if<std::string>(&value); text && !isValidUtf8(*text))
            return invalid("body." + key, "a body value must be UTF-8 text");
        // The key is captured through a new name because C++17 does not let a lambda capture a
        // structured binding directly. Each alternative of the variant is assigned with its own
        // type, so numbers stay numbers in the JSON.
        std::visit([&body, &name = key](const auto& v) { body[name] = v; }, value);
    }
    std::string bodyJson = body.dump();
    // Measures the finished text with its quotes, braces and escapes, not the raw input: a single
    // member a with value 1 becomes {"a":1}, which is 7 bytes.
    if (bodyJson.size() > limits_.eventBodyBytes)
        return invalid("body",
                       "body is at most " + std::to_string(limits_.eventBodyBytes) + " bytes as JSON");
    return withSession<Done>(*storage_, true, ticket, clock_.nowMs(),
                             [&](StorageTxn& txn, [[maybe_unused]] const std::string& self,
                                 [[maybe_unused]] std::int64_t now) -> Result<Done> {
                                 txn.insertEvent(self, event.eventName, bodyJson, now);
                                 return Done{};
                             });
}

// Adds up the recorded changes of one player, who is named by id and not by ticket. The opening
// deposit and each change in changeCurrency write their ledger entry along with the balance, so
// the sum can be compared with it: 100 to start, plus 50, minus 30 gives 120 in both.
Result<std::int64_t> BackendService::ledgerSum(const std::string& playerId, std::string_view currency) {
    return guarded<std::int64_t>([&]() -> Result<std::int64_t> {
        std::int64_t sum = 0;
        storage_->read([&](StorageTxn& txn) { sum = txn.ledgerSum(playerId, currency); });
        return sum;
    });
}

}  // namespace gr::server::backend
