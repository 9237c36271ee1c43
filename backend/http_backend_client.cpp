/*
 * Turns each backend operation into a JSON POST and its answer into a typed result. An operation
 * builds a body and hands it to post with a parse function; post wraps it with request, passes it
 * to send, and sorts the outcome into a connection error, a backend error, a malformed answer or a
 * parsed value. send also renews an expired session behind the caller's back. The shared state is
 * ticket_, which request puts in the headers, and customId_, which makes a renewal possible; both
 * are filled by a successful sign-in, so that has to come before calls that need a session.
 */
#include "backend/http_backend_client.h"

#include <limits>
#include <utility>

namespace gr {
namespace {

using Json = nlohmann::json;

// Balances and statistics travel as 64-bit numbers while the client's types hold int. Values out
// of range stop at the nearest end, so 3000000000 becomes 2147483647 and does not wrap to a
// negative number.
int clampInt(std::int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// For answers that arrived with a success status but lack what the operation needs; the status is
// given as 200 whichever success status came.
BackendError malformed(std::string what) {
    return BackendError{static_cast<int>(BackendErrorCode::InternalError), 200, "malformed answer: " + what, {}};
}

UserDataPermission permissionOf(std::string_view name) {
    if (name == "public") return UserDataPermission::Public;
    if (name == "readonly") return UserDataPermission::ReadOnly;
    // An unknown or missing permission is read as Private, the narrowest reading.
    return UserDataPermission::Private;
}

// Tolerates a bad answer: no data object gives an empty map, and an entry that is not an object is
// left out while the others are kept.
std::map<std::string, BackendUserDataRecord, std::less<>> userDataOf(const Json* data) {
    std::map<std::string, BackendUserDataRecord, std::less<>> out;
    if (data == nullptr || !data->is_object()) return out;
    for (const auto& [key, record] : data->items()) {
        if (!record.is_object()) continue;
        out.emplace(key, BackendUserDataRecord{getString(record, "value"), permissionOf(getString(record, "permission"))});
    }
    return out;
}

BackendProfile profileOf(const Json& info) {
    return BackendProfile{getString(info, "playerId"), getString(info, "displayName"), getString(info, "avatarUrl")};
}

// The conversion for operations whose answer carries nothing the caller needs; post has still
// checked that it is a JSON object.
BackendDone nothing(const Json&) {
    return BackendDone{};
}

}  // namespace

BackendError backendErrorFromAnswer(int status, std::string_view body) {
    BackendError error;
    error.httpStatus = status;
    const JsonResult parsed = parseJson(body);
    // errorCode is what marks a body as the backend's own error. JSON without it, such as a
    // proxy's message, is handled by status alone below.
    if (parsed && parsed.value->is_object() && findMember(*parsed.value, "errorCode") != nullptr) {
        error.code = getInt(*parsed.value, "errorCode");
        error.message = getString(*parsed.value, "errorMessage");
        error.field = getString(*parsed.value, "field");
        return error;
    }
    // An answer from something other than the backend (a proxy, an old server).
    error.code = status == 503 ? static_cast<int>(BackendErrorCode::ServiceUnavailable)
                               : static_cast<int>(BackendErrorCode::Unknown);
    error.message = "HTTP status " + std::to_string(status);
    return error;
}

std::optional<BackendLogin> parseLoginAnswer(const Json& answer, std::string* ticket) {
    BackendLogin login;
    login.playFabId = getString(answer, "playerId");
    const std::string sessionTicket = getString(answer, "sessionTicket");
    // Both are required, and they are checked before ticket is written, so a refused answer leaves
    // the caller's string untouched.
    if (login.playFabId.empty() || sessionTicket.empty()) return std::nullopt;
    if (ticket != nullptr) *ticket = sessionTicket;
    login.newlyCreated = getBool(answer, "newlyCreated");
    const Json* data = getObject(answer, "accountData");
    // Account data is optional: without it the sign-in still counts, with only the id and the
    // newlyCreated flag filled in.
    if (data == nullptr) return login;
    if (const Json* info = getObject(*data, "accountInfo")) login.profile = profileOf(*info);
    // Set after profileOf, which replaces the whole profile, so the id of the sign-in wins over
    // the one in accountInfo.
    login.profile.playFabId = login.playFabId;
    // The values in profile take precedence over accountInfo, but only when they are not empty, so
    // a blank name does not wipe out a known one.
    if (const Json* profile = getObject(*data, "profile")) {
        if (const std::string name = getString(*profile, "displayName"); !name.empty()) login.profile.displayName = name;
        if (const std::string url = getString(*profile, "avatarUrl"); !url.empty()) login.profile.avatarUrl = url;
    }
    if (const Json* currency = getObject(*data, "currency")) {
        // Tells an answer with a currency object, even one without entries, from an answer that
        // says nothing about balances.
        login.hasVirtualCurrency = true;
        for (const auto& [code, balance] : currency->items()) login.virtualCurrency.emplace(code, clampInt(asInt64(&balance)));
    }
    login.userData = userDataOf(getObject(*data, "userData"));
    for (const Json& stat : getArray(*data, "statistics"))
        login.statistics.emplace(getString(stat, "name"), clampInt(getInt64(stat, "value")));
    if (const Json* title = getObject(*data, "titleData"))
        for (const auto& [key, value] : title->items()) login.titleData.emplace(key, asString(&value));
    return login;
}

HttpBackendClient::HttpBackendClient(HttpClient& http, std::string baseUrl)
    : http_(http), baseUrl_(std::move(baseUrl)) {}

// Reads ticket_ and timeoutSeconds at the moment of the call, so a request built earlier keeps the
// old ticket; that is why send has to patch the header before it repeats a call.
HttpClientRequest HttpBackendClient::request(const std::string& path, const Json& body) const {
    HttpClientRequest r;
    r.method = HttpMethod::Post;
    r.url = baseUrl_ + "/backend/" + path;
    r.headers.emplace_back("Content-Type", "application/json");
    if (!ticket_.empty()) r.headers.emplace_back("X-Session-Ticket", ticket_);
    r.body = dumpJson(body);
    r.timeoutSeconds = timeoutSeconds;
    return r;
}

void HttpBackendClient::send(HttpClientRequest r, bool mayRenew, Deliver deliver) {
    // The copy must be taken before r is moved into the HTTP client. Calls that may not renew skip
    // it, as they are never repeated.
    HttpClientRequest again = mayRenew ? r : HttpClientRequest{};
    http_.send(lifetime_, std::move(r),
               [this, mayRenew, again = std::move(again), deliver = std::move(deliver)](HttpClientResult result) mutable {
                   // Both the 401 and the SessionExpired code are needed; a 401 for another reason
                   // goes straight to the caller.
                   const bool expired = result && result.response->status == 401 &&
                                        backendErrorFromAnswer(401, result.response->body)
                                            .is(BackendErrorCode::SessionExpired);
                   // customId_ is empty before the first successful sign-in and while a new one is
                   // under way, and then there is nothing to sign in with again.
                   if (!expired || !mayRenew || customId_.empty()) {
                       deliver(std::move(result));
                       return;
                   }
                   // Cleared first so that request does not attach the expired ticket to the
                   // sign-in.
                   ticket_.clear();
                   // Goes to http_ directly and not through send, so a refused renewal cannot
                   // start another one. createAccount is false because a renewal must find the
                   // existing account and not ask for a new one.
                   http_.send(lifetime_, request("login", Json{{"customId", customId_}, {"createAccount", false}}),
                              [this, again = std::move(again), deliver = std::move(deliver),
                               first = std::move(result)](HttpClientResult login) mutable {
                                  std::string ticket;
                                  const JsonResult parsed =
                                      login && login.response->success() ? parseJson(login.response->body) : JsonResult{};
                                  if (!parsed || !parsed.value->is_object() ||
                                      !parseLoginAnswer(*parsed.value, &ticket)) {
                                      // When the renewal fails for whatever reason, the caller
                                      // gets the first answer, the expired session, and not the
                                      // error of a sign-in it did not ask for.
                                      deliver(std::move(first));
                                      return;
                                  }
                                  ticket_ = ticket;
                                  // again was built with the old ticket, so its header is
                                  // rewritten in place; the body and path are sent unchanged.
                                  for (auto& [name, value] : again.headers)
                                      if (name == "X-Session-Ticket") value = ticket_;
                                  // mayRenew is false now, so a call is sent at most twice even if
                                  // the new ticket is refused as well.
                                  send(std::move(again), false, std::move(deliver));
                              });
               });
}

// The common path of all operations. parse gets a JSON object and returns a BackendResult of its
// own, so it can still turn the answer into a failure. It runs only when done is set, and whatever
// parse stores in the client depends on that too.
template <class T, class Parse>
void HttpBackendClient::post(const std::string& path, const Json& body, BackendCallback<T> done, Parse parse) {
    // A sign-in does not use a ticket, so there is nothing to renew for it.
    const bool mayRenew = path != "login";
    send(request(path, body), mayRenew, [done = std::move(done), parse = std::move(parse)](HttpClientResult result) {
        if (!done) return;
        if (!result) {
            // Status 0 means that no HTTP answer came at all.
            done(BackendResult<T>::failure(
                BackendError{static_cast<int>(BackendErrorCode::ConnectionError), 0, result.error.text(), {}}));
            return;
        }
        const HttpClientResponse& response = *result.response;
        if (!response.success()) {
            done(BackendResult<T>::failure(backendErrorFromAnswer(response.status, response.body)));
            return;
        }
        const JsonResult parsed = parseJson(response.body);
        if (!parsed || !parsed.value->is_object()) {
            done(BackendResult<T>::failure(malformed("not a JSON object")));
            return;
        }
        done(parse(*parsed.value));
    });
}

void HttpBackendClient::LoginWithCustomID(const std::string& customId, bool createAccount,
                                          BackendCallback<BackendLogin> done) {
    // Forgets the old session before sending, so the request carries no ticket and a failed
    // sign-in leaves the client signed out. It also stops an older call from renewing with the
    // previous id.
    ticket_.clear();
    customId_.clear();
    post<BackendLogin>("login", Json{{"customId", customId}, {"createAccount", createAccount}}, std::move(done),
                       [this, customId](const Json& answer) {
                           std::string ticket;
                           std::optional<BackendLogin> login = parseLoginAnswer(answer, &ticket);
                           if (!login) return BackendResult<BackendLogin>::failure(malformed("no player id or ticket"));
                           ticket_ = std::move(ticket);
                           customId_ = customId;
                           return BackendResult<BackendLogin>::success(std::move(*login));
                       });
}

// Makes a parse function for post out of a conversion that cannot fail. Operations that may find
// the answer incomplete, such as GetAccountInfo, write their own parse instead.
template <class T, class F>
static auto wrap(F f) {
    return [f = std::move(f)](const nlohmann::json& answer) { return BackendResult<T>::success(f(answer)); };
}

void HttpBackendClient::UpdateUserData(const std::string& key, const std::string& value,
                                       UserDataPermission permission, BackendCallback<BackendDone> done) {
    Json body{{"data", Json{{key, value}}},
              {"permission", permission == UserDataPermission::Public ? "public" : "private"}};
    post<BackendDone>("user-data/update", body, std::move(done), wrap<BackendDone>(nothing));
}

void HttpBackendClient::GetUserData(const std::string& playFabId, const std::vector<std::string>& keys,
                                    BackendCallback<std::map<std::string, BackendUserDataRecord, std::less<>>> done) {
    Json body{{"keys", keys}};
    // playerId is left out when no id is given, here and in GetAccountInfo, so the request names
    // no player and does not send an empty string.
    if (!playFabId.empty()) body["playerId"] = playFabId;
    using Map = std::map<std::string, BackendUserDataRecord, std::less<>>;
    post<Map>("user-data/get", body, std::move(done),
              wrap<Map>([](const Json& answer) { return userDataOf(getObject(answer, "data")); }));
}

void HttpBackendClient::GetAccountInfo(const std::string& playFabId, BackendCallback<BackendProfile> done) {
    Json body = Json::object();
    if (!playFabId.empty()) body["playerId"] = playFabId;
    post<BackendProfile>("account/get", body, std::move(done), [](const Json& answer) {
        const Json* info = getObject(answer, "accountInfo");
        if (info == nullptr) return BackendResult<BackendProfile>::failure(malformed("no accountInfo"));
        return BackendResult<BackendProfile>::success(profileOf(*info));
    });
}

void HttpBackendClient::UpdateUserTitleDisplayName(const std::string& name, BackendCallback<BackendDone> done) {
    post<BackendDone>("profile/display-name", Json{{"displayName", name}}, std::move(done), wrap<BackendDone>(nothing));
}

void HttpBackendClient::UpdateAvatarUrl(const std::string& url, BackendCallback<BackendDone> done) {
    post<BackendDone>("profile/avatar-url", Json{{"avatarUrl", url}}, std::move(done), wrap<BackendDone>(nothing));
}

void HttpBackendClient::UpdatePlayerStatistic(const std::string& name, int value, BackendCallback<BackendDone> done) {
    // The path takes a list of statistics; this operation sends a list of one.
    Json body{{"statistics", Json::array({Json{{"name", name}, {"value", value}}})}};
    post<BackendDone>("statistics/update", body, std::move(done), wrap<BackendDone>(nothing));
}

void HttpBackendClient::WritePlayerEvent(const std::string& name, std::vector<std::pair<std::string, std::string>> body,
                                         BackendCallback<BackendDone> done) {
    Json request{{"eventName", name}};
    // An event without entries is sent without a body member. When a key occurs twice, the later
    // value replaces the earlier one.
    if (!body.empty()) {
        Json members = Json::object();
        for (auto& [key, value] : body) members[key] = value;
        request["body"] = std::move(members);
    }
    post<BackendDone>("events/write", request, std::move(done), wrap<BackendDone>(nothing));
}

void HttpBackendClient::AddUserVirtualCurrency(const std::string& currency, int amount, const std::string& requestId,
                                               BackendCallback<int> done) {
    // done gets the balance from the answer, not the amount added. requestId is passed through as
    // the caller gave it, so the caller decides which calls share one.
    post<int>("currency/add", Json{{"currency", currency}, {"amount", amount}, {"requestId", requestId}},
              std::move(done), wrap<int>([](const Json& a) { return clampInt(getInt64(a, "balance")); }));
}

void HttpBackendClient::SubtractUserVirtualCurrency(const std::string& currency, int amount,
                                                    const std::string& requestId, BackendCallback<int> done) {
    post<int>("currency/subtract", Json{{"currency", currency}, {"amount", amount}, {"requestId", requestId}},
              std::move(done), wrap<int>([](const Json& a) { return clampInt(getInt64(a, "balance")); }));
}

void HttpBackendClient::GetLeaderboard(LeaderboardScope scope, const std::string& statistic, int maxResults,
                                       BackendCallback<std::vector<BackendLeaderboardEntry>> done) {
    // A scope other than Top and AroundPlayer is asked for as the friends' board.
    const char* path = scope == LeaderboardScope::Top            ? "leaderboard/top"
                       : scope == LeaderboardScope::AroundPlayer ? "leaderboard/around-player"
                                                                 : "leaderboard/friends";
    using Rows = std::vector<BackendLeaderboardEntry>;
    post<Rows>(path, Json{{"statisticName", statistic}, {"maxResultsCount", maxResults}}, std::move(done),
               wrap<Rows>([](const Json& answer) {
                   Rows rows;
                   for (const Json& e : getArray(answer, "entries"))
                       rows.push_back({getString(e, "playerId"), getString(e, "displayName"),
                                       getString(e, "avatarUrl"), getInt(e, "position"),
                                       clampInt(getInt64(e, "value"))});
                   return rows;
               }));
}

void HttpBackendClient::GetFriendsList(BackendCallback<std::vector<BackendFriend>> done) {
    using Friends = std::vector<BackendFriend>;
    post<Friends>("friends/list", Json::object(), std::move(done), wrap<Friends>([](const Json& answer) {
                      Friends out;
                      for (const Json& f : getArray(answer, "friends"))
                          out.push_back({getString(f, "playerId"), getString(f, "displayName"), getString(f, "avatarUrl")});
                      return out;
                  }));
}

void HttpBackendClient::AddFriend(const std::string& friendPlayFabId, BackendCallback<BackendDone> done) {
    post<BackendDone>("friends/add", Json{{"friendPlayerId", friendPlayFabId}}, std::move(done), wrap<BackendDone>(nothing));
}

void HttpBackendClient::RemoveFriend(const std::string& friendPlayFabId, BackendCallback<BackendDone> done) {
    post<BackendDone>("friends/remove", Json{{"friendPlayerId", friendPlayFabId}}, std::move(done),
                      wrap<BackendDone>(nothing));
}

void HttpBackendClient::GetTitleNews(int count, BackendCallback<std::vector<BackendNewsItem>> done) {
    using News = std::vector<BackendNewsItem>;
    post<News>("news/get", Json{{"count", count}}, std::move(done), wrap<News>([](const Json& answer) {
                   News out;
                   for (const Json& n : getArray(answer, "news"))
                       out.push_back({getString(n, "title"), getString(n, "body"), getInt64(n, "timestamp") / 1000});
                   return out;
               }));
}

}  // namespace gr
