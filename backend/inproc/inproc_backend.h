// The game backend in process, for tests: the server's own backend logic on SQLite ":memory:", shared by
// every client made over it, so several clients in one test see one set of accounts. Each client gets its
// answers posted to its own scheduler, after an optional delay, and can be switched to fail the way a real
// network and service fail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/lifetime.h"
#include "server/backend/backend_service.h"
#include "server/backend/clock.h"

namespace gr {

class Scheduler;

// The shared service: one storage, one clock the test moves by hand.
class InProcessBackend {
  public:
    // The shipped title data unless one is given.
    explicit InProcessBackend(std::optional<server::backend::TitleData> titleData = std::nullopt);
    InProcessBackend(const InProcessBackend&) = delete;
    InProcessBackend& operator=(const InProcessBackend&) = delete;

    server::backend::BackendService& service() { return *service_; }
    server::backend::ManualBackendClock& clock() { return clock_; }

  private:
    server::backend::ManualBackendClock clock_;
    std::unique_ptr<server::backend::BackendService> service_;
};

enum class InProcessFailure {
    None,
    NoNetwork,           // nothing reaches the service; every call answers ConnectionError
    ServiceUnavailable,  // the service refuses every call with ServiceUnavailable
    LoseAnswers,         // the service does the work, but the answer is lost (ConnectionError)
};

class InProcessBackendClient final : public BackendClient {
  public:
    InProcessBackendClient(InProcessBackend& backend, Scheduler& scheduler);

    // Seconds between a call and its answer; 0 answers in the next frame.
    double answerDelay = 0;
    InProcessFailure failure = InProcessFailure::None;
    // How many calls were made, and how many of them reached the service (lost answers included).
    int callsMade = 0;
    int callsServed = 0;

    void LoginWithCustomID(const std::string& customId, bool createAccount,
                           BackendCallback<BackendLogin> done) override;
    bool hasSession() const override { return !ticket_.empty(); }
    std::string sessionTicket() const override { return ticket_; }
    void UpdateUserData(const std::string& key, const std::string& value, UserDataPermission permission,
                        BackendCallback<BackendDone> done) override;
    void GetUserData(const std::string& playFabId, const std::vector<std::string>& keys,
                     BackendCallback<std::map<std::string, BackendUserDataRecord, std::less<>>> done) override;
    void GetAccountInfo(const std::string& playFabId, BackendCallback<BackendProfile> done) override;
    void UpdateUserTitleDisplayName(const std::string& name, BackendCallback<BackendDone> done) override;
    void UpdateAvatarUrl(const std::string& url, BackendCallback<BackendDone> done) override;
    void UpdatePlayerStatistic(const std::string& name, int value, BackendCallback<BackendDone> done) override;
    void WritePlayerEvent(const std::string& name, std::vector<std::pair<std::string, std::string>> body,
                          BackendCallback<BackendDone> done) override;
    void AddUserVirtualCurrency(const std::string& currency, int amount, const std::string& requestId,
                                BackendCallback<int> done) override;
    void SubtractUserVirtualCurrency(const std::string& currency, int amount, const std::string& requestId,
                                     BackendCallback<int> done) override;
    void GetLeaderboard(LeaderboardScope scope, const std::string& statistic, int maxResults,
                        BackendCallback<std::vector<BackendLeaderboardEntry>> done) override;
    void GetFriendsList(BackendCallback<std::vector<BackendFriend>> done) override;
    void AddFriend(const std::string& friendPlayFabId, BackendCallback<BackendDone> done) override;
    void RemoveFriend(const std::string& friendPlayFabId, BackendCallback<BackendDone> done) override;
    void GetTitleNews(int count, BackendCallback<std::vector<BackendNewsItem>> done) override;

  private:
    // Runs work against the service unless the failure switch stops it, and posts the answer.
    template <class T, class Work>
    void call(BackendCallback<T> done, Work work);
    void currency(bool add, const std::string& code, int amount, const std::string& requestId,
                  BackendCallback<int> done);

    InProcessBackend& backend_;
    Scheduler& scheduler_;
    std::string ticket_;
    Lifetime lifetime_;
};

// The service's error as the client's.
BackendError toBackendError(const server::backend::Error& error);

}  // namespace gr
