// The remote settings reader survives any bytes, and ordering by what it read keeps every game exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "promo/more_games_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto settings = gr::parseMoreGamesSettings(text);
    if (!settings) {
        if (size <= gr::kMaxSettingsBytes) std::abort();
        return 0;
    }
    gr::MG_List games;
    for (const char* id : {"a", "b", "c", "org.x"}) games.emplace_back(id, "v");
    const gr::MG_List ordered = gr::orderBySortedList(games, settings->SortedList);
    if (ordered.size() != games.size()) std::abort();
    for (const auto& game : games)
        if (gr::findGame(ordered, game.first) == nullptr) std::abort();
    return 0;
}
