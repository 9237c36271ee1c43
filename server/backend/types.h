// The backend's value types: what a caller sends, what it gets back, and the one error shape every operation
// reports. Plain data; shared by the service, the storage and the HTTP handler.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace gr::server::backend {

inline constexpr std::string_view kCoins = "CN";
inline constexpr std::string_view kHighScoreStatistic = "HighScoreLeaderboard";
inline constexpr std::string_view kWeeklyStatistic = "WeeklyLeaderboard";

enum class ErrorCode {
    InvalidParameters,
    AccountNotFound,
    NotAuthenticated,
    SessionExpired,
    NotAllowed,
    InsufficientFunds,
    RequestIdReused,
    UsersAlreadyFriends,
    NotFriends,
    DataLimitExceeded,
    NotFound,
    MethodNotAllowed,
    RequestTooLarge,
    TooManyRequests,
    ServiceUnavailable,
    InternalError,
};

std::string_view errorName(ErrorCode code);  // "InvalidParameters", ...
int errorNumber(ErrorCode code);             // the stable number clients branch on (1000, 1001, 1123, ...)
int httpStatus(ErrorCode code);              // 400, 401, ...

struct Error {
    ErrorCode code = ErrorCode::InternalError;
    std::string message;  // for logs, never shown to players
    std::string field;    // the request member at fault, empty when none is
};

// The outcome of one operation: a value or an Error. No exception leaves the service.
template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
    Result(Error error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

struct Done {};  // the value of an operation that answers nothing but success

enum class Permission { Private, Public, ReadOnly };
std::string_view permissionName(Permission permission);  // "private", "public", "readonly"

struct UserDataRecord {
    std::string value;
    Permission permission = Permission::Private;
    std::int64_t lastUpdated = 0;  // ms since the epoch
    bool operator==(const UserDataRecord&) const = default;
};
using UserData = std::map<std::string, UserDataRecord>;

struct AccountInfo {
    std::string playerId;
    std::int64_t created = 0;
    std::string displayName;
    std::string avatarUrl;
    bool operator==(const AccountInfo&) const = default;
};

struct StatisticValue {
    std::string name;
    std::int64_t value = 0;
    std::int64_t version = 0;
    bool operator==(const StatisticValue&) const = default;
};

struct AccountData {
    AccountInfo accountInfo;
    std::map<std::string, std::int64_t> currency;  // "CN" -> balance
    UserData userData;                             // all of the player's own entries
    std::vector<StatisticValue> statistics;        // only values in their current version
    std::map<std::string, std::string> titleData;
};

struct LoginRequest {
    std::string customId;
    bool createAccount = true;
};

struct LoginAnswer {
    std::string playerId;
    std::string sessionTicket;  // give it back on every later call; never log it
    std::int64_t ticketExpiresAt = 0;
    bool newlyCreated = false;
    AccountData accountData;
};

struct GetUserDataRequest {
    std::optional<std::string> playerId;           // default: the caller
    std::optional<std::vector<std::string>> keys;  // default: every entry
};

struct UserDataAnswer {
    std::string playerId;
    UserData data;
};

struct UpdateUserDataRequest {
    std::vector<std::pair<std::string, std::optional<std::string>>> data;  // nullopt deletes the entry
    Permission permission = Permission::Private;                           // Private or Public
};

enum class CurrencyOperation { Add, Subtract };

struct CurrencyChange {
    CurrencyOperation operation = CurrencyOperation::Add;
    std::string currency{kCoins};
    std::int64_t amount = 0;  // 1..limit, the direction is the operation's
    std::string requestId;    // the same id sent again changes the balance once
};

struct CurrencyAnswer {
    std::string currency;
    std::int64_t balance = 0;  // after the change
    std::int64_t change = 0;   // signed
    bool operator==(const CurrencyAnswer&) const = default;
};

struct StatisticUpdate {
    std::string name;
    std::int64_t value = 0;
};

enum class LeaderboardKind { Top, AroundPlayer, Friends };

struct LeaderboardRequest {
    LeaderboardKind kind = LeaderboardKind::Top;
    std::string statisticName;
    int maxResultsCount = 10;
    int startPosition = 0;  // Top only
};

struct LeaderboardEntry {
    std::string playerId;
    std::string displayName;
    std::string avatarUrl;
    int position = 0;  // 0-based
    std::int64_t value = 0;
    bool operator==(const LeaderboardEntry&) const = default;
};

struct LeaderboardAnswer {
    std::string statisticName;
    std::int64_t version = 0;
    std::optional<std::int64_t> nextReset;  // the weekly board only
    std::vector<LeaderboardEntry> entries;
};

struct FriendInfo {
    std::string playerId;
    std::string displayName;
    std::string avatarUrl;
    bool operator==(const FriendInfo&) const = default;
};

struct NewsItem {
    std::string newsId;
    std::string title;
    std::string body;
    std::int64_t timestamp = 0;
    bool operator==(const NewsItem&) const = default;
};

// A title event's body value: text, a whole number, a real number or a flag.
using EventValue = std::variant<std::string, std::int64_t, double, bool>;
struct TitleEvent {
    std::string eventName;
    std::vector<std::pair<std::string, EventValue>> body;
};

}  // namespace gr::server::backend
