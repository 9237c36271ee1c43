// The game backend over HTTP/JSON: each operation is one POST to our server's "/backend/" paths through the
// client's HTTP seam, which runs the exchange off the client's thread and answers on its scheduler. The
// session ticket of the last sign-in is kept here and sent in a header, never logged.
#pragma once

#include <string>

#include "platform/backend.h"
#include "platform/http_client.h"
#include "platform/json.h"
#include "platform/lifetime.h"

namespace gr {

class HttpBackendClient final : public BackendClient {
  public:
    // baseUrl is the server's scheme, host and port ("http://127.0.0.1:7350"), without a trailing slash.
    HttpBackendClient(HttpClient& http, std::string baseUrl);

    double timeoutSeconds = 15.0;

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
    using Deliver = std::function<void(HttpClientResult)>;
    HttpClientRequest request(const std::string& path, const nlohmann::json& body) const;
    // Sends request; a call refused because the ticket has expired signs in again with the last custom id
    // and is sent once more with the new ticket, so a window left open for days keeps its record in step.
    void send(HttpClientRequest request, bool mayRenew, Deliver deliver);
    // Sends body to path; a 2xx answer whose body is a JSON object goes to onAnswer, which makes the value
    // (or an error for an answer of the wrong shape); everything else becomes the error done gets.
    template <class T, class Parse>
    void post(const std::string& path, const nlohmann::json& body, BackendCallback<T> done, Parse parse);

    HttpClient& http_;
    std::string baseUrl_;
    std::string ticket_;
    std::string customId_;  // of the last successful sign-in
    Lifetime lifetime_;
};

// The error an answer without success carries: its JSON error body when it has one, else the status.
BackendError backendErrorFromAnswer(int status, std::string_view body);
// The combined account data of a sign-in answer; empty when the answer lacks its player id or ticket.
std::optional<BackendLogin> parseLoginAnswer(const nlohmann::json& answer, std::string* ticket);

}  // namespace gr
