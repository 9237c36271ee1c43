// The JSON documents of the more-games module and the house ad survive any bytes: the lookup answer, our
// own server's list, the cached lists and the house-ad configuration; lists keep to the limit with unique
// ids.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "promo/house_ad_config.h"
#include "promo/more_games_readers.h"

namespace {

void check(const gr::MG_List& list, std::size_t limit) {
    if (list.size() > limit) std::abort();
    std::set<std::string> ids;
    for (const auto& [id, value] : list)
        if (id.empty() || !ids.insert(id).second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const gr::MG_ReadResult lookup = gr::readLookupAnswer(text, 5, 160);
    if (!lookup.ok() && !lookup.icons.empty()) std::abort();
    check(lookup.icons, 5);
    const gr::MG_ReadResult own = gr::readOwnServerList(text, 5, "http://127.0.0.1:1/files/list.json");
    if (!own.ok() && !own.icons.empty()) std::abort();
    check(own.icons, 5);
    if (own.icons.size() != own.links.size()) std::abort();
    const gr::MG_List cached = gr::readCachedList(text, 5);
    check(cached, 5);
    // What the cache writes, it reads back unchanged.
    if (gr::readCachedList(gr::writeCachedList(own.icons), 5) != own.icons) std::abort();
    (void)gr::parseHouseAdConfig(text);
    return 0;
}
