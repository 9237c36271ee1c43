/*
 * Turns request bodies into typed requests and answers back into JSON. A body first passes
 * parseBody, which bounds its nesting and requires an object; a reader then pulls members out
 * through Fields, which remembers the first fault while reading goes on, and done() finally picks
 * between that fault and the finished value. Readers can therefore list their members in a row
 * without checking after each one. In the other direction the toJson overloads build values and
 * leave writing them out to the caller, while errorBody returns finished text.
 */
#include "server/backend/json_codec.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace gr::server::backend::json {

namespace {

// The body's own object counts as the first level, so 31 further levels fit inside it and the 33rd
// open bracket is refused.
constexpr int kDepthMax = 32;

Error invalid(std::string field, std::string message) {
    return Error{ErrorCode::InvalidParameters, std::move(message), std::move(field)};
}

// Deeper nesting than any request needs is refused before parsing, so no input can exhaust the stack.
bool shallowEnough(std::string_view text) {
    // Counts brackets only outside strings, so text such as "[[[[" as a value adds no depth. This
    // is no syntax check: stray closers can take depth below zero, and the parser then rejects the
    // text.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kDepthMax) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

// Reads members of one object, keeping the first fault.
class Fields {
public:
    // Keeps a reference, so the JSON object must outlive the reader.
    explicit Fields(const Json& object) : object_(object) {}

    // A member set to null reads as absent: an optional one then takes its default, and a required
    // one is reported as missing.
    const Json* member(const char* key) const {
        const auto it = object_.find(key);
        return it == object_.end() || it->is_null() ? nullptr : &*it;
    }

    std::optional<std::string> optString(const char* key) {
        const Json* m = member(key);
        if (!m) return std::nullopt;
        if (!m->is_string()) {
            fail(key, std::string(key) + " must be text");
            return std::nullopt;
        }
        return m->get<std::string>();
    }
    // Tests for absence first, so a missing member says "is required" and one of the wrong type
    // says "must be text". The empty text returned after a fault does not reach the caller,
    // because done() answers the error instead.
    std::string string(const char* key) {
        if (!member(key)) {
            fail(key, std::string(key) + " is required");
            return {};
        }
        return optString(key).value_or("");
    }
    std::optional<std::int64_t> optInteger(const char* key) {
        const Json* m = member(key);
        if (!m) return std::nullopt;
        // Must come before the plain integer test, which also accepts unsigned numbers.
        // 9223372036854775808 is one above the largest int64 and would turn negative in the
        // conversion below.
        if (m->is_number_unsigned() && m->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
            fail(key, std::string(key) + " is out of range");
            return std::nullopt;
        }
        // Judged by how the number was written: 5 passes, while 5.0 is parsed as a floating-point
        // value and refused.
        if (!m->is_number_integer()) {
            fail(key, std::string(key) + " must be a whole number");
            return std::nullopt;
        }
        return m->get<std::int64_t>();
    }
    std::int64_t integer(const char* key) {
        if (!member(key)) {
            fail(key, std::string(key) + " is required");
            return 0;
        }
        return optInteger(key).value_or(0);
    }
    // A count limited to an int's range; the service checks the real limit.
    std::optional<int> optSmall(const char* key) {
        const auto v = optInteger(key);
        if (!v) return std::nullopt;
        // 3000000000 fits an int64 but not an int, and the cast below would change its value.
        if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
            fail(key, std::string(key) + " is out of range");
            return std::nullopt;
        }
        return static_cast<int>(*v);
    }
    std::optional<bool> optBool(const char* key) {
        const Json* m = member(key);
        if (!m) return std::nullopt;
        if (!m->is_boolean()) {
            fail(key, std::string(key) + " must be true or false");
            return std::nullopt;
        }
        return m->get<bool>();
    }
    std::optional<std::vector<std::string>> optStrings(const char* key) {
        const Json* m = member(key);
        if (!m) return std::nullopt;
        // The length is tested before any text is copied, which bounds the work one request can
        // cause.
        if (!m->is_array() || m->size() > 100) {
            fail(key, std::string(key) + " must be a list of at most 100 texts");
            return std::nullopt;
        }
        std::vector<std::string> out;
        for (std::size_t i = 0; i < m->size(); ++i) {
            if (!(*m)[i].is_string()) {
                fail(std::string(key) + "[" + std::to_string(i) + "]", "must be text");
                return std::nullopt;
            }
            out.push_back((*m)[i].get<std::string>());
        }
        return out;
    }

    // Later faults are dropped, so the answer names the first member at fault in the order the
    // reader asks for them.
    void fail(std::string field, std::string message) {
        if (!error_) error_ = invalid(std::move(field), std::move(message));
    }
    const std::optional<Error>& error() const { return error_; }

private:
    const Json& object_;
    std::optional<Error> error_;
};

// Ends every reader that uses Fields. A recorded fault wins over the value, which may be half
// filled by then.
template <class T>
Result<T> done(const Fields& f, T value) {
    if (f.error()) return *f.error();
    return value;
}

}  // namespace

// The depth check has to run before the parse. The last argument of parse turns exceptions off, so
// bad syntax comes back as a discarded value, which must be tested before anything else is asked
// of the document.
Result<Json> parseBody(std::string_view body) {
    if (!shallowEnough(body)) return invalid("", "the body is nested too deeply");
    auto doc = Json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded()) return invalid("", "the body is not JSON");
    if (!doc.is_object()) return invalid("", "the body must be a JSON object");
    return doc;
}

Result<LoginRequest> readLogin(const Json& body) {
    Fields f(body);
    LoginRequest r;
    r.customId = f.string("customId");
    r.createAccount = f.optBool("createAccount").value_or(true);
    return done(f, std::move(r));
}

// Absence is a valid answer here: success holding nullopt, as distinct from an Error for a
// playerId that is not text.
Result<std::optional<std::string>> readPlayerId(const Json& body) {
    Fields f(body);
    auto id = f.optString("playerId");
    return done(f, std::move(id));
}

Result<std::string> readDisplayName(const Json& body) {
    Fields f(body);
    auto name = f.string("displayName");
    return done(f, std::move(name));
}

Result<std::string> readAvatarUrl(const Json& body) {
    Fields f(body);
    auto url = f.string("avatarUrl");
    return done(f, std::move(url));
}

Result<GetUserDataRequest> readGetUserData(const Json& body) {
    Fields f(body);
    GetUserDataRequest r;
    r.playerId = f.optString("playerId");
    r.keys = f.optStrings("keys");
    return done(f, std::move(r));
}

Result<UpdateUserDataRequest> readUpdateUserData(const Json& body) {
    Fields f(body);
    UpdateUserDataRequest r;
    const Json* data = f.member("data");
    // A missing, null or non-object "data" is a fault, but an empty object passes and yields no
    // changes.
    if (!data || !data->is_object()) {
        f.fail("data", "data must be an object of texts");
    } else {
        // Null inside "data" is not the same as absent: it becomes an entry without a value, which
        // asks for deletion. This loop therefore looks at the values directly instead of going
        // through member().
        for (const auto& [key, value] : data->items()) {
            if (value.is_null())
                r.data.emplace_back(key, std::nullopt);
            else if (value.is_string())
                r.data.emplace_back(key, value.get<std::string>());
            else
                f.fail("data." + key, "a value must be text, or null to delete the entry");
        }
    }
    // Clients can choose only these two words; any other text, including one for the read-only
    // permission, is refused. For "private" the request keeps the permission it was constructed
    // with.
    const auto permission = f.optString("permission").value_or("private");
    if (permission == "public")
        r.permission = Permission::Public;
    else if (permission != "private")
        f.fail("permission", "permission must be \"private\" or \"public\"");
    return done(f, std::move(r));
}

// The operation comes from the caller, so a body cannot choose it. The amount's sign and size are
// not checked here.
Result<CurrencyChange> readCurrencyChange(const Json& body, CurrencyOperation operation) {
    Fields f(body);
    CurrencyChange r;
    r.operation = operation;
    r.currency = f.string("currency");
    r.amount = f.integer("amount");
    r.requestId = f.string("requestId");
    return done(f, std::move(r));
}

Result<std::vector<StatisticUpdate>> readStatisticUpdates(const Json& body) {
    Fields f(body);
    std::vector<StatisticUpdate> out;
    const Json* list = f.member("statistics");
    if (!list || !list->is_array()) {
        f.fail("statistics", "statistics must be a list");
        return done(f, std::move(out));
    }
    // Reads at most 101 items. A list of 5000 still arrives as 101 entries, more than the default
    // statisticsPerUpdate of 10, so the cut does not make an oversized list look acceptable.
    for (std::size_t i = 0; i < list->size() && i <= 100; ++i) {
        const std::string at = "statistics[" + std::to_string(i) + "]";
        const Json& item = (*list)[i];
        if (!item.is_object()) {
            f.fail(at, "an item must be an object");
            break;
        }
        // Each item gets a reader of its own, whose fault is then copied to the outer one with the
        // item's place in front: a missing value in the third item is reported at
        // "statistics[2].value".
        Fields g(item);
        StatisticUpdate u;
        u.name = g.string("name");
        u.value = g.integer("value");
        if (g.error()) {
            f.fail(at + "." + g.error()->field, g.error()->message);
            break;
        }
        out.push_back(std::move(u));
    }
    return done(f, std::move(out));
}

Result<std::optional<std::vector<std::string>>> readNames(const Json& body, const char* member) {
    Fields f(body);
    auto names = f.optStrings(member);
    return done(f, std::move(names));
}

Result<LeaderboardRequest> readLeaderboard(const Json& body, LeaderboardKind kind) {
    Fields f(body);
    LeaderboardRequest r;
    r.kind = kind;
    r.statisticName = f.string("statisticName");
    // Defaults apply only to absent or null members. Zero and negative numbers pass through as
    // sent.
    r.maxResultsCount = f.optSmall("maxResultsCount").value_or(10);
    r.startPosition = f.optSmall("startPosition").value_or(0);
    return done(f, std::move(r));
}

Result<std::string> readFriendId(const Json& body) {
    Fields f(body);
    auto id = f.string("friendPlayerId");
    return done(f, std::move(id));
}

Result<int> readNewsCount(const Json& body) {
    Fields f(body);
    const int count = f.optSmall("count").value_or(10);
    return done(f, count);
}

Result<TitleEvent> readEvent(const Json& body) {
    Fields f(body);
    TitleEvent r;
    r.eventName = f.string("eventName");
    // The body is optional; without it the event simply has no members.
    if (const Json* b = f.member("body")) {
        if (!b->is_object()) {
            f.fail("body", "body must be an object");
        } else {
            for (const auto& [key, value] : b->items()) {
                // Keeps the kind of each value: true stays a boolean, 3 an integer, 3.5 a double.
                // An unsigned number above the int64 range fails the integer test and is no float
                // either, so it ends in the error branch, as do null, lists and objects.
                if (value.is_string())
                    r.body.emplace_back(key, value.get<std::string>());
                else if (value.is_boolean())
                    r.body.emplace_back(key, value.get<bool>());
                else if (value.is_number_integer() &&
                         !(value.is_number_unsigned() &&
                           value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()))
                    r.body.emplace_back(key, value.get<std::int64_t>());
                else if (value.is_number_float())
                    r.body.emplace_back(key, value.get<double>());
                else
                    f.fail("body." + key, "a body value must be text, a number or true/false");
            }
        }
    }
    return done(f, std::move(r));
}

std::string errorBody(const Error& error) {
    Json out{{"error", errorName(error.code)},
             {"errorCode", errorNumber(error.code)},
             {"errorMessage", error.message}};
    // The member is left out when no single field is at fault, as with a body that is not JSON.
    if (!error.field.empty()) out["field"] = error.field;
    // Replacement rather than an exception: a field may echo bytes a client sent.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

Json userDataJson(const UserData& data) {
    // Starting from an explicit object makes an empty record come out as {}; a default Json would
    // be null. The lists below start from Json::array() for the same reason and come out as [].
    Json out = Json::object();
    for (const auto& [key, record] : data)
        out[key] = {{"value", record.value},
                    {"permission", permissionName(record.permission)},
                    {"lastUpdated", record.lastUpdated}};
    return out;
}

Json entryJson(const LeaderboardEntry& e) {
    return {{"playerId", e.playerId},
            {"displayName", e.displayName},
            {"avatarUrl", e.avatarUrl},
            {"position", e.position},
            {"value", e.value}};
}

}  // namespace

Json toJson(const AccountInfo& info) {
    return {{"playerId", info.playerId},
            {"created", info.created},
            {"displayName", info.displayName},
            {"avatarUrl", info.avatarUrl}};
}

Json toJson(const std::vector<StatisticValue>& values) {
    Json out = Json::array();
    for (const auto& v : values)
        out.push_back({{"name", v.name}, {"value", v.value}, {"version", v.version}});
    return out;
}

Json toJson(const LoginAnswer& answer) {
    // The name and avatar appear twice in the answer, in accountInfo and in profile, both taken
    // from the same accountInfo, so the two cannot differ.
    const auto& data = answer.accountData;
    Json currency = Json::object();
    for (const auto& [code, balance] : data.currency) currency[code] = balance;
    Json title = Json::object();
    for (const auto& [key, value] : data.titleData) title[key] = value;
    return {{"playerId", answer.playerId},
            {"sessionTicket", answer.sessionTicket},
            {"ticketExpiresAt", answer.ticketExpiresAt},
            {"newlyCreated", answer.newlyCreated},
            {"accountData",
             {{"accountInfo", toJson(data.accountInfo)},
              {"profile",
               {{"displayName", data.accountInfo.displayName}, {"avatarUrl", data.accountInfo.avatarUrl}}},
              {"currency", currency},
              {"userData", userDataJson(data.userData)},
              {"statistics", toJson(data.statistics)},
              {"titleData", title}}}};
}

Json toJson(const UserDataAnswer& answer) {
    return {{"playerId", answer.playerId}, {"data", userDataJson(answer.data)}};
}

Json toJson(const CurrencyAnswer& answer) {
    return {{"currency", answer.currency}, {"balance", answer.balance}, {"change", answer.change}};
}

Json toJson(const LeaderboardAnswer& answer) {
    Json entries = Json::array();
    for (const auto& e : answer.entries) entries.push_back(entryJson(e));
    Json out{{"statisticName", answer.statisticName}, {"version", answer.version}, {"entries", entries}};
    // Present only for a leaderboard that has a next reset; clients must accept its absence.
    if (answer.nextReset) out["nextReset"] = *answer.nextReset;
    return out;
}

Json toJson(const std::vector<FriendInfo>& friends) {
    Json out = Json::array();
    for (const auto& f : friends)
        out.push_back({{"playerId", f.playerId}, {"displayName", f.displayName}, {"avatarUrl", f.avatarUrl}});
    return out;
}

Json toJson(const std::vector<NewsItem>& news) {
    Json out = Json::array();
    for (const auto& n : news)
        out.push_back(
            {{"newsId", n.newsId}, {"title", n.title}, {"body", n.body}, {"timestamp", n.timestamp}});
    return out;
}

}  // namespace gr::server::backend::json
