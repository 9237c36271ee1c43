/*
 * Turns an HTTP POST under one path prefix into a call on the backend service and turns the
 * outcome back into a JSON response. A static table maps each path to a small function that reads
 * the body, calls the service and encodes the result. prepare does the checks that need no storage
 * and yields either a finished response or a Prepared request; execute then takes from the shared
 * rate limit if one applies, runs the route's function and builds the reply. handle puts execute
 * on the worker pool, while handleNow runs both steps in the caller. Failures travel as Error
 * values and become responses in errorResponse.
 */
#include "server/backend/backend_http_handler.h"

#include <map>

#include "server/backend/json_codec.h"
#include "server/backend/tickets.h"

namespace gr::server::backend {

using json::Json;

// One entry of the path table. needsTicket decides two things: whether the ticket header is
// demanded, and whether requests are counted per ticket or per peer address. The ticket passed to
// call is an empty string when needsTicket is false.
struct BackendHttpHandler::Route {
    bool needsTicket = true;
    std::function<Result<Json>(BackendService&, const Json&, std::string_view ticket)> call;
};

namespace {

// The trailing slash belongs to the prefix, so what follows it is exactly a table key:
// "/backend/friends/add" leaves "friends/add".
constexpr std::string_view kPrefix = "/backend/";

// Passes a service error through untouched and runs encode only on success, so the encoders in the
// table can use their argument without checking it.
template <class T, class Encode>
Result<Json> answer(const Result<T>& result, Encode&& encode) {
    if (!result) return result.error();
    return encode(result.value());
}

// For calls whose success carries nothing the client needs: the reply is {} rather than null, so
// the body is still a JSON object.
template <class T>
Result<Json> empty(const Result<T>& result) {
    if (!result) return result.error();
    return Json::object();
}

// Reads the body with reader, then calls the service with what it read.
template <class Read, class Call>
Result<Json> with(Read&& read, Call&& call) {
    // A body that fails to read ends here, before the service is called. The value read lives in
    // this local until call returns, which is why the route lambdas can take it by reference.
    auto request = read();
    if (!request) return request.error();
    return call(request.value());
}

using Routes = std::map<std::string, BackendHttpHandler::Route, std::less<>>;

// The table is built once, on the first call, and initialisation of a static local is thread-safe.
// It is const afterwards, so a pointer to one of its routes stays valid on the worker threads. The
// transparent std::less<> of Routes allows lookup by string_view without building a string.
const Routes& routes() {
    using S = BackendService;
    using T = std::string_view;
    // Keys are full paths after the prefix and must be unique: the map would keep just one of two
    // equal keys, without any report.
    static const Routes table = {
        {"login",
         {false,
          [](S& s, const Json& b, T) {
              // The only route that works without a ticket, so the ticket parameter is left
              // unnamed.
              return with([&] { return json::readLogin(b); },
                          [&](const LoginRequest& r) {
                              return answer(s.login(r), [](const auto& a) { return json::toJson(a); });
                          });
          }}},
        {"logout", {true, [](S& s, const Json&, T t) { return empty(s.logout(t)); }}},
        {"account/get",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readPlayerId(b); },
                          [&](const auto& id) {
                              return answer(s.getAccountInfo(t, id), [](const auto& a) {
                                  // The JSON library turns a brace list of pairs that start with a
                                  // string into an object, so this yields {"accountInfo": ...} and
                                  // not an array.
                                  return Json{{"accountInfo", json::toJson(a)}};
                              });
                          });
          }}},
        {"profile/display-name",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readDisplayName(b); },
                          [&](const std::string& name) {
                              return answer(s.setDisplayName(t, name), [](const auto& a) {
                                  return Json{{"displayName", a}};
                              });
                          });
          }}},
        {"profile/avatar-url",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readAvatarUrl(b); },
                          [&](const std::string& url) {
                              return answer(s.setAvatarUrl(t, url), [](const auto& a) {
                                  return Json{{"avatarUrl", a}};
                              });
                          });
          }}},
        {"user-data/get",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readGetUserData(b); },
                          [&](const auto& r) {
                              return answer(s.getUserData(t, r),
                                            [](const auto& a) { return json::toJson(a); });
                          });
          }}},
        {"user-data/update",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readUpdateUserData(b); },
                          [&](const auto& r) {
                              return answer(s.updateUserData(t, r), [](std::int64_t v) {
                                  return Json{{"dataVersion", v}};
                              });
                          });
          }}},
        {"currency/add",
         {true,
          [](S& s, const Json& b, T t) {
              // The path fixes the direction of the change: both currency routes share the reader
              // and changeCurrency, and differ only in the operation given here.
              return with([&] { return json::readCurrencyChange(b, CurrencyOperation::Add); },
                          [&](const auto& r) {
                              return answer(s.changeCurrency(t, r),
                                            [](const auto& a) { return json::toJson(a); });
                          });
          }}},
        {"currency/subtract",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readCurrencyChange(b, CurrencyOperation::Subtract); },
                          [&](const auto& r) {
                              return answer(s.changeCurrency(t, r),
                                            [](const auto& a) { return json::toJson(a); });
                          });
          }}},
        {"currency/get",
         {true,
          [](S& s, const Json&, T t) {
              return answer(s.getCurrency(t), [](const auto& balances) {
                  // Starts as an object because a default Json is null: with no balances the loop
                  // adds nothing and the client still gets {"balances": {}}.
                  Json out = Json::object();
                  for (const auto& [code, balance] : balances) out[code] = balance;
                  return Json{{"balances", out}};
              });
          }}},
        {"statistics/update",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readStatisticUpdates(b); },
                          [&](const auto& r) {
                              return answer(s.updateStatistics(t, r), [](const auto& a) {
                                  return Json{{"statistics", json::toJson(a)}};
                              });
                          });
          }}},
        {"statistics/get",
         {true,
          [](S& s, const Json& b, T t) {
              // The second argument is the body member that holds the list: "names" here, "keys"
              // for title-data/get.
              return with([&] { return json::readNames(b, "names"); },
                          [&](const auto& r) {
                              return answer(s.getStatistics(t, r), [](const auto& a) {
                                  return Json{{"statistics", json::toJson(a)}};
                              });
                          });
          }}},
        {"leaderboard/top",
         {true,
          [](S& s, const Json& b, T t) {
              // The three leaderboard routes differ only in the kind passed to the reader; it
              // reaches getLeaderboard inside the request.
              return with([&] { return json::readLeaderboard(b, LeaderboardKind::Top); },
                          [&](const auto& r) {
                              return answer(s.getLeaderboard(t, r),
                                            [](const auto& a) { return json::toJson(a); });
                          });
          }}},
        {"leaderboard/around-player",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readLeaderboard(b, LeaderboardKind::AroundPlayer); },
                          [&](const auto& r) {
                              return answer(s.getLeaderboard(t, r),
                                            [](const auto& a) { return json::toJson(a); });
                          });
          }}},
        {"leaderboard/friends",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readLeaderboard(b, LeaderboardKind::Friends); },
                          [&](const auto& r) {
                              return answer(s.getLeaderboard(t, r),
                                            [](const auto& a) { return json::toJson(a); });
                          });
          }}},
        {"friends/list",
         {true,
          [](S& s, const Json&, T t) {
              return answer(s.getFriends(t), [](const auto& a) {
                  return Json{{"friends", json::toJson(a)}};
              });
          }}},
        {"friends/add",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readFriendId(b); },
                          [&](const std::string& id) { return empty(s.addFriend(t, id)); });
          }}},
        {"friends/remove",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readFriendId(b); },
                          [&](const std::string& id) { return empty(s.removeFriend(t, id)); });
          }}},
        {"title-data/get",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readNames(b, "keys"); },
                          [&](const auto& keys) {
                              return answer(s.getTitleData(t, keys), [](const auto& values) {
                                  // An object from the start, so that a result without values is
                                  // sent as {"data": {}} and not as null.
                                  Json out = Json::object();
                                  for (const auto& [key, value] : values) out[key] = value;
                                  return Json{{"data", out}};
                              });
                          });
          }}},
        {"news/get",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readNewsCount(b); },
                          [&](int count) {
                              return answer(s.getTitleNews(t, count), [](const auto& a) {
                                  return Json{{"news", json::toJson(a)}};
                              });
                          });
          }}},
        {"events/write",
         {true,
          [](S& s, const Json& b, T t) {
              return with([&] { return json::readEvent(b); },
                          [&](const auto& e) { return empty(s.writeEvent(t, e)); });
          }}},
    };
    return table;
}

// The HTTP status is derived from the error code alone, so every refusal with the same code has
// the same status.
HttpResponse errorResponse(const Error& error) {
    return HttpResponse{httpStatus(error.code), "application/json", json::errorBody(error), {}};
}

HttpResponse errorResponse(ErrorCode code, std::string message) {
    return errorResponse(Error{code, std::move(message), ""});
}

// Adds the wait in whole seconds as Retry-After, which tells the client when to try again.
HttpResponse tooMany(ErrorCode code, int retryAfterSeconds, std::string message) {
    auto response = errorResponse(code, std::move(message));
    response.headers.emplace_back("Retry-After", std::to_string(retryAfterSeconds));
    return response;
}

}  // namespace

// Members are initialised in the order the class declares them, so config_ is filled before the
// limiters and the pool read from it. They must use config_ and not the parameter, which has been
// moved from by then.
BackendHttpHandler::BackendHttpHandler(std::shared_ptr<BackendService> service, const BackendClock& clock,
                                       BackendHttpConfig config)
    : service_(std::move(service)),
      config_(std::move(config)),
      ticketLimiter_(clock, config_.ticketRate, config_.ticketBurst),
      signInLimiter_(clock, config_.signInRate, config_.signInBurst),
      pool_(config_.workerThreads, config_.queueLimit) {}

// The checks run from cheap to costly: path, method, body size, ticket header, local rate limit,
// and JSON parsing last. The first to fail decides the answer, so a GET on an unknown path gets
// NotFound and not MethodNotAllowed.
std::variant<HttpResponse, BackendHttpHandler::Prepared> BackendHttpHandler::prepare(
    const HttpRequest& request) {
    std::string_view path = request.target;
    // Drops the query, so "/backend/news/get?x=1" finds the same route as "/backend/news/get".
    if (const auto query = path.find('?'); query != std::string_view::npos) path = path.substr(0, query);
    if (!path.starts_with(kPrefix)) return errorResponse(ErrorCode::NotFound, "no such path");
    // The match is exact: "friends/list/" with a trailing slash, or nothing after the prefix,
    // finds no route.
    const auto route = routes().find(path.substr(kPrefix.size()));
    if (route == routes().end()) return errorResponse(ErrorCode::NotFound, "no such path");
    if (request.method != "POST") {
        auto response = errorResponse(ErrorCode::MethodNotAllowed, "use POST");
        response.headers.emplace_back("Allow", "POST");
        return response;
    }
    // The limit itself is allowed: with the default of 64 * 1024, a body of 65536 bytes passes and
    // one of 65537 is refused.
    if (request.body.size() > config_.maxBodyBytes)
        return errorResponse(ErrorCode::RequestTooLarge, "the body is larger than the limit");

    Prepared prepared{&route->second, {}, {}, {}};
    int retryAfter = 1;
    // Chooses where requests are counted. If the store counts them, only the bucket name is set
    // here and takeShared does the counting later, so this function makes no store request for it.
    const bool shared = service_->rateLimitsInStore();
    if (route->second.needsTicket) {
        const auto header = request.headers.find("x-session-ticket");
        // An empty header is treated like an absent one. Only presence is checked here; the
        // ticket's text goes on to the service call.
        if (header == request.headers.end() || header->second.empty())
            return errorResponse(ErrorCode::NotAuthenticated, "the X-Session-Ticket header is missing");
        // Copied, because the request may be gone by the time a worker uses the ticket.
        prepared.ticket = header->second;
        if (shared)
            prepared.sharedBucket = "ticket:" + ticketHash(prepared.ticket);
        else if (!ticketLimiter_.allow(ticketHash(prepared.ticket), &retryAfter))
            return tooMany(ErrorCode::TooManyRequests, retryAfter, "too many requests for this session");
    } else if (shared) {
        // The "address:" and "ticket:" prefixes keep the two kinds of bucket apart in the one
        // store.
        prepared.sharedBucket = "address:" + request.peerAddress;
    } else if (!signInLimiter_.allow(request.peerAddress, &retryAfter)) {
        return tooMany(ErrorCode::TooManyRequests, retryAfter, "too many sign-ins from this address");
    }

    // An empty body reads as {} so that calls without members need not send one.
    auto body = request.body.empty() ? Result<Json>(Json::object()) : json::parseBody(request.body);
    if (!body) return errorResponse(body.error());
    prepared.body = std::move(body).value();
    return prepared;
}

// Returns nothing when the request may go on, otherwise the response to send in its place.
std::optional<HttpResponse> BackendHttpHandler::takeShared(const Prepared& prepared) {
    if (prepared.sharedBucket.empty()) return std::nullopt;
    const bool ticket = prepared.route->needsTicket;
    const auto waitSeconds = ticket ? service_->takeRequest(prepared.sharedBucket, config_.ticketRate, config_.ticketBurst)
                                    : service_->takeRequest(prepared.sharedBucket, config_.signInRate, config_.signInBurst);
    // If the store cannot count the request, the request is refused with the store's error instead
    // of passing uncounted.
    if (!waitSeconds) {
        if (config_.log) config_.log("backend: rate limit: " + waitSeconds.error().message);
        return errorResponse(waitSeconds.error());
    }
    // Zero means the request was granted. Any other value is the wait, so 3 gives a refusal with
    // "Retry-After: 3".
    if (waitSeconds.value() == 0) return std::nullopt;
    return tooMany(ErrorCode::TooManyRequests, waitSeconds.value(),
                   ticket ? "too many requests for this session" : "too many sign-ins from this address");
}

HttpResponse BackendHttpHandler::execute(const Prepared& prepared) {
    if (auto refused = takeShared(prepared)) return std::move(*refused);
    // Only an initial value: either the call or the catch block below replaces it.
    Result<Json> result = Error{};
    try {
        result = prepared.route->call(*service_, prepared.body, prepared.ticket);
    } catch (const std::exception& e) {
        // A standard exception becomes an ordinary error result, so the caller still gets a
        // response to send.
        result = Error{ErrorCode::InternalError, e.what(), ""};
    }
    if (!result) {
        const Error& error = result.error();
        // Only server-side failures reach the operator log; errors with a status below 500 are
        // answered without a log line.
        if (config_.log && httpStatus(error.code) >= 500)
            config_.log("backend: " + std::string(errorName(error.code)) + ": " + error.message);
        return errorResponse(error);
    }
    // Compact output. The replace handler puts U+FFFD in place of invalid UTF-8, where the default
    // would throw, and this line stands outside the try block above.
    return HttpResponse{
        200, "application/json", result.value().dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

// Skips the pool, so the queue limit does not apply and the caller waits for the storage work.
HttpResponse BackendHttpHandler::handleNow(const HttpRequest& request) {
    auto prepared = prepare(request);
    if (auto* response = std::get_if<HttpResponse>(&prepared)) return std::move(*response);
    return execute(std::get<Prepared>(prepared));
}

void BackendHttpHandler::handle(HttpRequest request, HttpReply reply) {
    auto prepared = prepare(request);
    if (auto* response = std::get_if<HttpResponse>(&prepared)) {
        reply(std::move(*response));
        return;
    }
    // The task and the busy branch below both need the reply callback, so they share one copy; had
    // it been moved into the task, it would be lost when post refuses. The request is not kept,
    // since Prepared owns all that execute needs.
    auto shared = std::make_shared<std::pair<Prepared, HttpReply>>(std::move(std::get<Prepared>(prepared)),
                                                                   std::move(reply));
    // The task uses this, which relies on pool_ being the last member and so the first destroyed.
    // On this path the reply is called from a worker thread.
    const bool queued = pool_.post([this, shared] { shared->second(execute(shared->first)); });
    // A refused task does not run, so each request is answered once, either here or by the worker.
    if (!queued) shared->second(errorResponse(ErrorCode::ServiceUnavailable, "the backend is busy"));
}

}  // namespace gr::server::backend
