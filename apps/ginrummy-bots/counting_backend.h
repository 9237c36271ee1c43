// A backend client in front of another that keeps what the bot needs to check its coins: the coin changes
// still waiting for an answer, and every change the backend acknowledged with its request id and the
// balance it answered. The crash check later looks each acknowledged request id up in the store.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace gr::bots {

struct AckedChange {
    std::string requestId;
    int delta = 0;
    int balanceAfter = 0;
};

class CountingBackend final : public BackendClient {
public:
    explicit CountingBackend(BackendClient& inner) : inner_(inner) {}

    int coinChangesInFlight() const { return inFlight_; }
    // Changes that failed and were not acknowledged since, with no failure for giveUpSeconds: the manager
    // has stopped sending them, so the backend never got them.
    int abandonedChanges(double nowSeconds, double giveUpSeconds) const;
    // Nothing in flight and no failed change that the manager may still send again.
    bool settled(double nowSeconds, double giveUpSeconds) const;
    // Seconds on the caller's clock, to date failures.
    void setNow(double nowSeconds) { now_ = nowSeconds; }
    const std::vector<AckedChange>& acked() const { return acked_; }
    // Answers that were errors (each retry counts); a lost answer is retried by the manager.
    int failedCoinAnswers() const { return failed_; }

    void LoginWithCustomID(const std::string& customId, bool createAccount,
                           BackendCallback<BackendLogin> done) override {
        inner_.LoginWithCustomID(customId, createAccount, std::move(done));
    }
    bool hasSession() const override { return inner_.hasSession(); }
    // The room, chat and push connections present it; without it a server with a backend refuses them.
    std::string sessionTicket() const override { return inner_.sessionTicket(); }
    void UpdateUserData(const std::string& key, const std::string& value, UserDataPermission permission,
                        BackendCallback<BackendDone> done) override {
        inner_.UpdateUserData(key, value, permission, std::move(done));
    }
    void GetUserData(const std::string& playFabId, const std::vector<std::string>& keys,
                     BackendCallback<std::map<std::string, BackendUserDataRecord, std::less<>>> done) override {
        inner_.GetUserData(playFabId, keys, std::move(done));
    }
    void GetAccountInfo(const std::string& playFabId, BackendCallback<BackendProfile> done) override {
        inner_.GetAccountInfo(playFabId, std::move(done));
    }
    void UpdateUserTitleDisplayName(const std::string& name, BackendCallback<BackendDone> done) override {
        inner_.UpdateUserTitleDisplayName(name, std::move(done));
    }
    void UpdateAvatarUrl(const std::string& url, BackendCallback<BackendDone> done) override {
        inner_.UpdateAvatarUrl(url, std::move(done));
    }
    void UpdatePlayerStatistic(const std::string& name, int value, BackendCallback<BackendDone> done) override {
        inner_.UpdatePlayerStatistic(name, value, std::move(done));
    }
    void WritePlayerEvent(const std::string& name, std::vector<std::pair<std::string, std::string>> body,
                          BackendCallback<BackendDone> done) override {
        inner_.WritePlayerEvent(name, std::move(body), std::move(done));
    }
    void AddUserVirtualCurrency(const std::string& currency, int amount, const std::string& requestId,
                                BackendCallback<int> done) override {
        inner_.AddUserVirtualCurrency(currency, amount, requestId, track(amount, requestId, std::move(done)));
    }
    void SubtractUserVirtualCurrency(const std::string& currency, int amount, const std::string& requestId,
                                     BackendCallback<int> done) override {
        inner_.SubtractUserVirtualCurrency(currency, amount, requestId, track(-amount, requestId, std::move(done)));
    }
    void GetLeaderboard(LeaderboardScope scope, const std::string& statistic, int maxResults,
                        BackendCallback<std::vector<BackendLeaderboardEntry>> done) override {
        inner_.GetLeaderboard(scope, statistic, maxResults, std::move(done));
    }
    void GetFriendsList(BackendCallback<std::vector<BackendFriend>> done) override {
        inner_.GetFriendsList(std::move(done));
    }
    void AddFriend(const std::string& friendPlayFabId, BackendCallback<BackendDone> done) override {
        inner_.AddFriend(friendPlayFabId, std::move(done));
    }
    void RemoveFriend(const std::string& friendPlayFabId, BackendCallback<BackendDone> done) override {
        inner_.RemoveFriend(friendPlayFabId, std::move(done));
    }
    void GetTitleNews(int count, BackendCallback<std::vector<BackendNewsItem>> done) override {
        inner_.GetTitleNews(count, std::move(done));
    }

private:
    BackendCallback<int> track(int delta, const std::string& requestId, BackendCallback<int> done);

    BackendClient& inner_;
    int inFlight_ = 0;
    double now_ = 0;
    std::map<std::string, double> unanswered_;  // request id -> when it last failed
    int failed_ = 0;
    std::vector<AckedChange> acked_;
};

}  // namespace gr::bots
