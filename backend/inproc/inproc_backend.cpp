/*
 * Answers the client's backend operations by calling the server's service directly, with no HTTP
 * between them. Each operation passes call a piece of work that builds the service's request and
 * converts its answer; call runs the work at once, or puts a simulated failure in its place, and
 * leaves the result to the scheduler. So the service has already changed its data when the
 * operation returns, while the caller learns of it later. The client keeps the ticket of its
 * sign-in and hands it to every other operation, and clients made on one InProcessBackend share
 * its service and data.
 */
#include "backend/inproc/inproc_backend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/scheduler.h"
#include "server/backend/storage.h"

namespace gr {
namespace sb = server::backend;
namespace {

// Milliseconds since the system clock's epoch; used once, as the starting value of the backend's
// clock.
std::int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

UserDataPermission toPermission(sb::Permission p) {
    switch (p) {
        case sb::Permission::Private: return UserDataPermission::Private;
        case sb::Permission::Public: return UserDataPermission::Public;
        case sb::Permission::ReadOnly: return UserDataPermission::ReadOnly;
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new permission is not handled.
    return UserDataPermission::Private;
}

std::map<std::string, BackendUserDataRecord, std::less<>> toUserData(const sb::UserData& data) {
    std::map<std::string, BackendUserDataRecord, std::less<>> out;
    for (const auto& [key, record] : data) out.emplace(key, BackendUserDataRecord{record.value, toPermission(record.permission)});
    return out;
}

// The service counts in 64 bits and the client's types in int, so a balance of 3000000000 arrives
// as 2147483647. The HTTP client limits its numbers in the same way, which keeps the two
// interchangeable.
int clampInt(std::int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Stands for an exchange without any answer, hence status 0, the same code and status the HTTP
// client reports for a failed connection.
BackendError connectionLost() {
    return BackendError{static_cast<int>(BackendErrorCode::ConnectionError), 0,
                        "Cannot resolve destination host: no network", {}};
}

}  // namespace

// Fills in both the error number and the HTTP status the server assigns to the code, so callers
// can treat the error like one that came over HTTP.
BackendError toBackendError(const sb::Error& error) {
    return BackendError{sb::errorNumber(error.code), sb::httpStatus(error.code), error.message, error.field};
}

InProcessBackend::InProcessBackend(std::optional<sb::TitleData> titleData) : clock_(wallClockMs()) {
    // ":memory:" is SQLite's name for a database without a file: it starts empty and is gone when
    // it is closed, so separate backends share no accounts.
    auto storage = sb::openSqliteStorage(":memory:");
    if (!storage) {
        // The in-process backend is test equipment: without its storage no test could mean anything.
        std::fprintf(stderr, "in-process backend: %s\n", storage.error().message.c_str());
        std::abort();
    }
    // Title data given by the caller replaces the default set as a whole; the two are not merged.
    service_ = std::make_unique<sb::BackendService>(storage.value(), clock_,
                                                    titleData ? std::move(*titleData) : sb::defaultTitleData());
}

InProcessBackendClient::InProcessBackendClient(InProcessBackend& backend, Scheduler& scheduler)
    : backend_(backend), scheduler_(scheduler) {}

// The common path of all operations. work runs before this method returns, which is what lets the
// operations capture their arguments by reference. done is not called from here; the scheduler
// runs it, as with an answer from the network.
template <class T, class Work>
void InProcessBackendClient::call(BackendCallback<T> done, Work work) {
    BackendResult<T> result;
    // callsMade counts every attempt and callsServed only those that reached the service, so the
    // difference is the number of calls refused by NoNetwork or ServiceUnavailable.
    ++callsMade;
    switch (failure) {
        case InProcessFailure::NoNetwork: result = BackendResult<T>::failure(connectionLost()); break;
        case InProcessFailure::ServiceUnavailable:
            result = BackendResult<T>::failure(
                BackendError{static_cast<int>(BackendErrorCode::ServiceUnavailable), 503,
                             "the service is not available", {}});
            break;
        case InProcessFailure::None:
        // LoseAnswers shares the normal path on purpose: the work is really done and only its
        // result is thrown away. The caller sees a lost connection although, for example, a
        // currency change has gone through.
        case InProcessFailure::LoseAnswers:
            ++callsServed;
            result = work(backend_.service());
            if (failure == InProcessFailure::LoseAnswers) result = BackendResult<T>::failure(connectionLost());
            break;
    }
    // The result is moved into the closure because call has long returned when it runs. post takes
    // no lifetime, so the closure itself checks that the client still exists before it calls done.
    auto deliver = [alive = lifetime_.watch(), done = std::move(done), result = std::move(result)]() mutable {
        if (alive.alive() && done) done(std::move(result));
    };
    // A delay of zero or less still goes through the scheduler, so callers see the same order of
    // events with and without a delay.
    if (answerDelay > 0)
        scheduler_.invokeDelayed(lifetime_, answerDelay, std::move(deliver));
    else
        scheduler_.post(std::move(deliver));
}

// Carries a service result over to the client's type: an error is translated by toBackendError,
// and f sees the value only on success. The value is moved out, so r must not be used afterwards.
template <class T, class U, class Convert>
static BackendResult<T> convert(sb::Result<U>&& r, Convert f) {
    if (!r) return BackendResult<T>::failure(toBackendError(r.error()));
    return BackendResult<T>::success(f(std::move(r).value()));
}

void InProcessBackendClient::LoginWithCustomID(const std::string& customId, bool createAccount,
                                               BackendCallback<BackendLogin> done) {
    // Cleared before call, because under NoNetwork and ServiceUnavailable the work never runs; a
    // sign-in that fails that way must not leave the previous session in use.
    ticket_.clear();
    call<BackendLogin>(std::move(done), [&](sb::BackendService& s) {
        auto r = s.login(sb::LoginRequest{customId, createAccount});
        if (!r) {
            ticket_.clear();
            return BackendResult<BackendLogin>::failure(toBackendError(r.error()));
        }
        // Stored while the work runs and not when done is called, so an operation started right
        // after this one already carries the new ticket.
        ticket_ = r->sessionTicket;
        const sb::AccountData& d = r->accountData;
        BackendLogin login;
        login.playFabId = r->playerId;
        login.newlyCreated = r->newlyCreated;
        // Here the flag depends on there being at least one currency; an empty list counts as no
        // balances.
        login.hasVirtualCurrency = !d.currency.empty();
        for (const auto& [code, balance] : d.currency) login.virtualCurrency.emplace(code, clampInt(balance));
        login.userData = toUserData(d.userData);
        // The id comes from the sign-in itself, and only the name and the picture address from the
        // account info.
        login.profile = BackendProfile{r->playerId, d.accountInfo.displayName, d.accountInfo.avatarUrl};
        for (const auto& stat : d.statistics) login.statistics.emplace(stat.name, clampInt(stat.value));
        for (const auto& [key, value] : d.titleData) login.titleData.emplace(key, value);
        return BackendResult<BackendLogin>::success(std::move(login));
    });
}

void InProcessBackendClient::UpdateUserData(const std::string& key, const std::string& value,
                                            UserDataPermission permission, BackendCallback<BackendDone> done) {
    // Key and value are captured by reference, which holds only because call runs the work before
    // returning. The ticket is copied into t when the operation is called.
    call<BackendDone>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        sb::UpdateUserDataRequest request;
        request.data.emplace_back(key, value);
        // ReadOnly is passed on as Private, just as the HTTP client sends it.
        request.permission = permission == UserDataPermission::Public ? sb::Permission::Public : sb::Permission::Private;
        return convert<BackendDone>(s.updateUserData(t, request), [](std::int64_t) { return BackendDone{}; });
    });
}

void InProcessBackendClient::GetUserData(
    const std::string& playFabId, const std::vector<std::string>& keys,
    BackendCallback<std::map<std::string, BackendUserDataRecord, std::less<>>> done) {
    call<std::map<std::string, BackendUserDataRecord, std::less<>>>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        sb::GetUserDataRequest request;
        // An empty id is passed on as it is and left to the service to interpret, where the HTTP
        // client would leave the member out.
        request.playerId = playFabId;
        request.keys = keys;
        return convert<std::map<std::string, BackendUserDataRecord, std::less<>>>(
            s.getUserData(t, request), [](sb::UserDataAnswer a) { return toUserData(a.data); });
    });
}

void InProcessBackendClient::GetAccountInfo(const std::string& playFabId, BackendCallback<BackendProfile> done) {
    call<BackendProfile>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        return convert<BackendProfile>(s.getAccountInfo(t, playFabId), [](sb::AccountInfo a) {
            return BackendProfile{a.playerId, a.displayName, a.avatarUrl};
        });
    });
}

void InProcessBackendClient::UpdateUserTitleDisplayName(const std::string& name, BackendCallback<BackendDone> done) {
    call<BackendDone>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        // The service answers with a string, which is dropped because callers of this operation
        // only wait for success or failure.
        return convert<BackendDone>(s.setDisplayName(t, name), [](std::string) { return BackendDone{}; });
    });
}

void InProcessBackendClient::UpdateAvatarUrl(const std::string& url, BackendCallback<BackendDone> done) {
    call<BackendDone>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        return convert<BackendDone>(s.setAvatarUrl(t, url), [](std::string) { return BackendDone{}; });
    });
}

void InProcessBackendClient::UpdatePlayerStatistic(const std::string& name, int value,
                                                   BackendCallback<BackendDone> done) {
    call<BackendDone>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        // The service takes a list of updates and gets a list of one; the values it returns are
        // dropped.
        return convert<BackendDone>(s.updateStatistics(t, {sb::StatisticUpdate{name, value}}),
                                    [](std::vector<sb::StatisticValue>) { return BackendDone{}; });
    });
}

void InProcessBackendClient::WritePlayerEvent(const std::string& name,
                                              std::vector<std::pair<std::string, std::string>> body,
                                              BackendCallback<BackendDone> done) {
    call<BackendDone>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        sb::TitleEvent event;
        event.eventName = name;
        // Entries are appended in the given order, and a key that occurs twice is passed on twice.
        // Each value is sent as text.
        for (auto& [key, value] : body) event.body.emplace_back(key, sb::EventValue{value});
        return convert<BackendDone>(s.writeEvent(t, event), [](sb::Done) { return BackendDone{}; });
    });
}

// Both currency operations end here and differ only in the operation they ask for. amount goes
// through unchanged in both cases, so a subtraction is expressed by the operation and not by a
// negative amount.
void InProcessBackendClient::currency(bool add, const std::string& code, int amount, const std::string& requestId,
                                      BackendCallback<int> done) {
    call<int>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        sb::CurrencyChange change;
        change.operation = add ? sb::CurrencyOperation::Add : sb::CurrencyOperation::Subtract;
        change.currency = code;
        change.amount = amount;
        change.requestId = requestId;
        // done gets the balance the service reports after the request, cut to the range of int.
        return convert<int>(s.changeCurrency(t, change), [](sb::CurrencyAnswer a) { return clampInt(a.balance); });
    });
}

void InProcessBackendClient::AddUserVirtualCurrency(const std::string& code, int amount,
                                                    const std::string& requestId, BackendCallback<int> done) {
    currency(true, code, amount, requestId, std::move(done));
}

void InProcessBackendClient::SubtractUserVirtualCurrency(const std::string& code, int amount,
                                                         const std::string& requestId, BackendCallback<int> done) {
    currency(false, code, amount, requestId, std::move(done));
}

void InProcessBackendClient::GetLeaderboard(LeaderboardScope scope, const std::string& statistic, int maxResults,
                                            BackendCallback<std::vector<BackendLeaderboardEntry>> done) {
    call<std::vector<BackendLeaderboardEntry>>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        sb::LeaderboardRequest request;
        // Any scope besides Top and AroundPlayer selects the friends' board, the same choice the
        // HTTP client makes for its path.
        request.kind = scope == LeaderboardScope::Top            ? sb::LeaderboardKind::Top
                       : scope == LeaderboardScope::AroundPlayer ? sb::LeaderboardKind::AroundPlayer
                                                                 : sb::LeaderboardKind::Friends;
        request.statisticName = statistic;
        request.maxResultsCount = maxResults;
        return convert<std::vector<BackendLeaderboardEntry>>(s.getLeaderboard(t, request), [](sb::LeaderboardAnswer a) {
            std::vector<BackendLeaderboardEntry> rows;
            // Rows keep the service's order and positions; nothing is sorted or renumbered here.
            for (const auto& e : a.entries)
                rows.push_back({e.playerId, e.displayName, e.avatarUrl, e.position, clampInt(e.value)});
            return rows;
        });
    });
}

void InProcessBackendClient::GetFriendsList(BackendCallback<std::vector<BackendFriend>> done) {
    call<std::vector<BackendFriend>>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        return convert<std::vector<BackendFriend>>(s.getFriends(t), [](std::vector<sb::FriendInfo> list) {
            std::vector<BackendFriend> out;
            for (const auto& f : list) out.push_back({f.playerId, f.displayName, f.avatarUrl});
            return out;
        });
    });
}

void InProcessBackendClient::AddFriend(const std::string& friendPlayFabId, BackendCallback<BackendDone> done) {
    call<BackendDone>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        return convert<BackendDone>(s.addFriend(t, friendPlayFabId), [](sb::Done) { return BackendDone{}; });
    });
}

void InProcessBackendClient::RemoveFriend(const std::string& friendPlayFabId, BackendCallback<BackendDone> done) {
    call<BackendDone>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        return convert<BackendDone>(s.removeFriend(t, friendPlayFabId), [](sb::Done) { return BackendDone{}; });
    });
}

void InProcessBackendClient::GetTitleNews(int count, BackendCallback<std::vector<BackendNewsItem>> done) {
    call<std::vector<BackendNewsItem>>(std::move(done), [&, t = ticket_](sb::BackendService& s) {
        return convert<std::vector<BackendNewsItem>>(s.getTitleNews(t, count), [](std::vector<sb::NewsItem> list) {
            std::vector<BackendNewsItem> out;
            // Integer division, as in the HTTP client: a timestamp of 1999 becomes 1.
            for (const auto& n : list) out.push_back({n.title, n.body, n.timestamp / 1000});
            return out;
        });
    });
}

}  // namespace gr
