// Feeds any bytes to the body parser and to every reader of a request body. None crashes, and each either
// reads a request or names a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/backend/json_codec.h"

namespace {

using namespace gr::server::backend;

void check(bool ok) {
    if (!ok) std::abort();
}

template <class T>
void read(const Result<T>& result) {
    check(result.ok() || result.error().code == ErrorCode::InvalidParameters);
    if (!result) (void)json::errorBody(result.error());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto body = json::parseBody(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!body) {
        check(body.error().code == ErrorCode::InvalidParameters);
        (void)json::errorBody(body.error());
        return 0;
    }
    const json::Json& b = body.value();
    read(json::readLogin(b));
    read(json::readPlayerId(b));
    read(json::readDisplayName(b));
    read(json::readAvatarUrl(b));
    read(json::readGetUserData(b));
    read(json::readUpdateUserData(b));
    read(json::readCurrencyChange(b, CurrencyOperation::Add));
    read(json::readStatisticUpdates(b));
    read(json::readNames(b, "keys"));
    read(json::readLeaderboard(b, LeaderboardKind::Top));
    read(json::readFriendId(b));
    read(json::readNewsCount(b));
    read(json::readEvent(b));
    return 0;
}
