// The game backend's rules: sign-in, the player record, coins, statistics, leaderboards, friends, title data,
// news and events, over a Storage. No sockets: the HTTP handler and the in-process client both call this.
//
// Every operation but login takes the session ticket that login answered and checks it in the same storage
// transaction as the work. Every method is safe to call from several threads at once, blocks until its
// storage work is committed (on SQLite: synced to disk), and reports failures as an Error, never by throwing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/backend/clock.h"
#include "server/backend/storage.h"
#include "server/backend/title_data.h"
#include "server/backend/types.h"

namespace gr::server::backend {

// Limits on what one player may store or send; exceeding one is an InvalidParameters (or DataLimitExceeded)
// error naming the field.
struct BackendLimits {
    std::int64_t ticketLifetimeMs = 24LL * 3600 * 1000;
    std::size_t displayNameChars = 25;
    std::size_t avatarUrlBytes = 512;
    std::size_t userDataKeyChars = 64;
    std::size_t userDataValueBytes = 10000;
    std::size_t userDataPerUpdate = 10;
    std::size_t userDataPerPlayer = 100;
    std::size_t friendsPerPlayer = 100;
    int leaderboardMaxResults = 100;
    std::int64_t currencyAmountMax = 1000000;
    std::size_t eventBodyMembers = 10;
    std::size_t eventBodyBytes = 2048;
    std::size_t statisticsPerUpdate = 10;
    int newsMax = 20;
};

class BackendService {
public:
    BackendService(std::shared_ptr<Storage> storage, const BackendClock& clock, TitleData titleData,
                   BackendLimits limits = {});
    BackendService(const BackendService&) = delete;
    BackendService& operator=(const BackendService&) = delete;

    // Replaces the title data and news (the operator's reload); calls in flight see the old or the new whole.
    void setTitleData(TitleData titleData);
    std::shared_ptr<const TitleData> titleData() const;
    // Stores the title data text (a file's, already parsed as `parsed`) in the store, so that every process
    // over it serves the same from its next request on.
    Result<Done> publishTitleData(const std::string& json, TitleData parsed);

    // Whether the rate limits must be counted in the store (several processes share it), and one request
    // taken from the bucket `key` there: 0 when it may go on, else the seconds until it may.
    bool rateLimitsInStore() const { return storage_->sharedByProcesses(); }
    Result<int> takeRequest(const std::string& key, double rate, double burst);
    const BackendLimits& limits() const { return limits_; }

    // Signs in with the custom id, creating the account (with the title's starting coins) on first use.
    Result<LoginAnswer> login(const LoginRequest& request);
    Result<Done> logout(std::string_view ticket);
    // The player a valid, unexpired ticket belongs to: how the other services of the server (rooms, chat)
    // learn who a connection is instead of believing a name it sends.
    Result<std::string> authenticate(std::string_view ticket);

    Result<AccountInfo> getAccountInfo(std::string_view ticket, const std::optional<std::string>& playerId);
    Result<std::string> setDisplayName(std::string_view ticket, const std::string& displayName);
    Result<std::string> setAvatarUrl(std::string_view ticket, const std::string& avatarUrl);

    // Own entries: all; another player's: public and read-only only (a private one reads as absent).
    Result<UserDataAnswer> getUserData(std::string_view ticket, const GetUserDataRequest& request);
    // Writes the caller's own entries in one transaction; answers the record's new data version.
    Result<std::int64_t> updateUserData(std::string_view ticket, const UpdateUserDataRequest& request);

    // One transaction with one ledger row; the same request id sent again answers the first result.
    Result<CurrencyAnswer> changeCurrency(std::string_view ticket, const CurrencyChange& change);
    Result<std::map<std::string, std::int64_t>> getCurrency(std::string_view ticket);

    Result<std::vector<StatisticValue>> updateStatistics(std::string_view ticket,
                                                         const std::vector<StatisticUpdate>& updates);
    Result<std::vector<StatisticValue>> getStatistics(std::string_view ticket,
                                                      const std::optional<std::vector<std::string>>& names);
    Result<LeaderboardAnswer> getLeaderboard(std::string_view ticket, const LeaderboardRequest& request);

    Result<std::vector<FriendInfo>> getFriends(std::string_view ticket);
    Result<Done> addFriend(std::string_view ticket, const std::string& friendPlayerId);
    Result<Done> removeFriend(std::string_view ticket, const std::string& friendPlayerId);

    Result<std::map<std::string, std::string>> getTitleData(
        std::string_view ticket, const std::optional<std::vector<std::string>>& keys);
    Result<std::vector<NewsItem>> getTitleNews(std::string_view ticket, int count);
    Result<Done> writeEvent(std::string_view ticket, const TitleEvent& event);

    // The sum of a player's ledger for a currency; tests and the operator check it equals the balance.
    Result<std::int64_t> ledgerSum(const std::string& playerId, std::string_view currency);

private:
    std::int64_t statisticVersion(std::string_view name, std::int64_t nowMs) const;
    // The title data in force: the store's when it holds a newer version than the one this process has.
    std::shared_ptr<const TitleData> titleIn(StorageTxn& txn);

    std::shared_ptr<Storage> storage_;
    const BackendClock& clock_;
    BackendLimits limits_;
    std::atomic<unsigned> signIns_{0};  // expired sessions are swept every so many sign-ins
    mutable std::mutex titleMutex_;
    std::shared_ptr<const TitleData> titleData_;
    std::int64_t titleVersion_ = 0;  // the store's version titleData_ came from; 0: not from the store
};

}  // namespace gr::server::backend
