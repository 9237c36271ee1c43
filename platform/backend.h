// The game backend as the client sees it: custom-id sign-in with the combined account data, user data,
// account information, display name and avatar address, statistics and leaderboards, friends, title news,
// title events and the virtual currency. Every operation is asynchronous: its answer (a value or the error
// that left none) always arrives on the client's Scheduler thread in a later frame, never from inside the
// call, and not at all once the client object is gone. The client keeps the session ticket of its last
// sign-in itself; callers never see it.
//
// Implementations: the HTTP/JSON client of our server (backend/http_backend_client.h) and the same server
// logic in process (backend/inproc/) for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gr {

// The backend's error codes the client tells apart; any other number passes through unchanged.
enum class BackendErrorCode : int {
    Unknown = 0,
    ConnectionError = 2,  // no answer at all: no route, refused, timed out
    InvalidParams = 1000,
    AccountNotFound = 1001,
    AccountBanned = 1002,
    InvalidUsernameOrPassword = 1003,
    InvalidUsername = 1007,
    InsufficientFunds = 1059,
    NotAuthenticated = 1074,  // no, or a forged or revoked session ticket
    SessionExpired = 1075,
    NotAllowed = 1089,
    RequestIdReused = 1090,
    DataLimitExceeded = 1091,
    ServiceUnavailable = 1123,
    UsersAlreadyFriends = 1183,
    NotFriends = 1184,
    TooManyRequests = 1429,
    InternalError = 1500,
};

// The name of a code as logs show it ("ServiceUnavailable"); a number the client does not know by name
// gives its decimal text.
std::string backendErrorName(int code);

struct BackendError {
    int code = static_cast<int>(BackendErrorCode::Unknown);
    int httpStatus = 0;      // 0 when there was no answer
    std::string message;     // the backend's text, or why no answer came ("Cannot resolve ...")
    std::string field;       // the request member the error names, when it names one ("Username")

    bool is(BackendErrorCode c) const { return code == static_cast<int>(c); }
    // "ServiceUnavailable: message" for logs.
    std::string text() const;
};

// A value or the error that left none.
template <class T>
struct BackendResult {
    std::optional<T> value;
    BackendError error;  // meaningful only when value is empty

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
    static BackendResult success(T v) { return BackendResult{std::move(v), {}}; }
    static BackendResult failure(BackendError e) { return BackendResult{std::nullopt, std::move(e)}; }
};

// An answer that carries nothing but its success.
struct BackendDone {};

enum class UserDataPermission { Private, Public, ReadOnly };

struct BackendUserDataRecord {
    std::string value;
    UserDataPermission permission = UserDataPermission::Private;
};

// The public face of an account: the display name and the avatar address (a web address or a guest avatar
// index as decimal text).
struct BackendProfile {
    std::string playFabId;
    std::string displayName;
    std::string avatarUrl;
};

// What one custom-id sign-in returns in the same answer.
struct BackendLogin {
    std::string playFabId;
    bool newlyCreated = false;
    // The virtual currency balances by code ("CN"); empty when the backend sent none.
    std::map<std::string, int, std::less<>> virtualCurrency;
    bool hasVirtualCurrency = false;
    std::map<std::string, BackendUserDataRecord, std::less<>> userData;
    BackendProfile profile;
    std::map<std::string, int, std::less<>> statistics;
    std::map<std::string, std::string, std::less<>> titleData;
};

struct BackendLeaderboardEntry {
    std::string playFabId;
    std::string displayName;
    std::string avatarUrl;
    int position = 0;  // 0 for the leader
    int statValue = 0;
};

struct BackendFriend {
    std::string playFabId;
    std::string displayName;
    std::string avatarUrl;
};

struct BackendNewsItem {
    std::string title;
    std::string body;
    std::int64_t timestamp = 0;  // seconds since the epoch
};

enum class LeaderboardScope { Top, AroundPlayer, FriendsAroundPlayer };

template <class T>
using BackendCallback = std::function<void(BackendResult<T>)>;

class BackendClient {
  public:
    virtual ~BackendClient() = default;

    // Signs in with customId, creating the account when createAccount and none exists; the answer carries
    // the combined account data. A success keeps the session ticket for the calls below; a failure drops
    // any earlier one.
    virtual void LoginWithCustomID(const std::string& customId, bool createAccount,
                                   BackendCallback<BackendLogin> done) = 0;
    // Whether a sign-in of this client succeeded and its ticket is held.
    virtual bool hasSession() const = 0;
    // The held ticket (empty without a session), which the game's server connections present to say who
    // the player is. A secret: never logged or shown.
    virtual std::string sessionTicket() const { return {}; }

    // The calls below need the session; without one they answer NotAuthenticated.
    virtual void UpdateUserData(const std::string& key, const std::string& value,
                                UserDataPermission permission, BackendCallback<BackendDone> done) = 0;
    // The entries of keys of any player; another player's private entries are left out.
    virtual void GetUserData(const std::string& playFabId, const std::vector<std::string>& keys,
                             BackendCallback<std::map<std::string, BackendUserDataRecord, std::less<>>> done) = 0;
    virtual void GetAccountInfo(const std::string& playFabId, BackendCallback<BackendProfile> done) = 0;
    virtual void UpdateUserTitleDisplayName(const std::string& name, BackendCallback<BackendDone> done) = 0;
    virtual void UpdateAvatarUrl(const std::string& url, BackendCallback<BackendDone> done) = 0;
    virtual void UpdatePlayerStatistic(const std::string& name, int value,
                                       BackendCallback<BackendDone> done) = 0;
    // A title event with at most a small body of key/value texts.
    virtual void WritePlayerEvent(const std::string& name,
                                  std::vector<std::pair<std::string, std::string>> body,
                                  BackendCallback<BackendDone> done) = 0;
    // Changes the balance of currency by amount (subtract never goes below zero: InsufficientFunds). The
    // request id makes a retry after a lost answer change the balance once. The answer is the new balance.
    virtual void AddUserVirtualCurrency(const std::string& currency, int amount, const std::string& requestId,
                                        BackendCallback<int> done) = 0;
    virtual void SubtractUserVirtualCurrency(const std::string& currency, int amount,
                                             const std::string& requestId, BackendCallback<int> done) = 0;
    virtual void GetLeaderboard(LeaderboardScope scope, const std::string& statistic, int maxResults,
                                BackendCallback<std::vector<BackendLeaderboardEntry>> done) = 0;
    virtual void GetFriendsList(BackendCallback<std::vector<BackendFriend>> done) = 0;
    virtual void AddFriend(const std::string& friendPlayFabId, BackendCallback<BackendDone> done) = 0;
    virtual void RemoveFriend(const std::string& friendPlayFabId, BackendCallback<BackendDone> done) = 0;
    // The newest count news items, newest first.
    virtual void GetTitleNews(int count, BackendCallback<std::vector<BackendNewsItem>> done) = 0;
};

}  // namespace gr
