// The JSON form of the backend's requests and answers (docs/backend-api.md). Readers check the shape of a
// body (members, types) and name the member at fault; the service checks the values.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "server/backend/types.h"

namespace gr::server::backend::json {

using Json = nlohmann::json;

// Parses a request body: JSON, an object, nested at most 32 deep. Never throws.
Result<Json> parseBody(std::string_view body);

Result<LoginRequest> readLogin(const Json& body);
Result<std::optional<std::string>> readPlayerId(const Json& body);  // optional "playerId"
Result<std::string> readDisplayName(const Json& body);
Result<std::string> readAvatarUrl(const Json& body);
Result<GetUserDataRequest> readGetUserData(const Json& body);
Result<UpdateUserDataRequest> readUpdateUserData(const Json& body);
Result<CurrencyChange> readCurrencyChange(const Json& body, CurrencyOperation operation);
Result<std::vector<StatisticUpdate>> readStatisticUpdates(const Json& body);
Result<std::optional<std::vector<std::string>>> readNames(const Json& body, const char* member);
Result<LeaderboardRequest> readLeaderboard(const Json& body, LeaderboardKind kind);
Result<std::string> readFriendId(const Json& body);
Result<int> readNewsCount(const Json& body);
Result<TitleEvent> readEvent(const Json& body);

std::string errorBody(const Error& error);

Json toJson(const LoginAnswer& answer);
Json toJson(const AccountInfo& info);
Json toJson(const UserDataAnswer& answer);
Json toJson(const CurrencyAnswer& answer);
Json toJson(const std::vector<StatisticValue>& values);
Json toJson(const LeaderboardAnswer& answer);
Json toJson(const std::vector<FriendInfo>& friends);
Json toJson(const std::vector<NewsItem>& news);

}  // namespace gr::server::backend::json
