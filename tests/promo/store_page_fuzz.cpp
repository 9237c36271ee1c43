// The store developer page reader survives any bytes: at most the limit of games, both lists naming the
// same ids in the same order, every icon sized and with a scheme.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "promo/more_games_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const gr::MG_ReadResult r = gr::readStorePage(page, 10, 160, "https://store.test");
    if (r.icons.size() > 10 || r.icons.size() != r.links.size()) std::abort();
    for (std::size_t i = 0; i < r.icons.size(); ++i) {
        if (r.icons[i].first != r.links[i].first || r.icons[i].first.empty()) std::abort();
        if (r.icons[i].second.find("http") == std::string::npos) std::abort();
        if (!r.links[i].second.starts_with("https://store.test/store/apps/details?id=")) std::abort();
    }
    return 0;
}
