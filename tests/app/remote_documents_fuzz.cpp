// The documents the backend hands the app services: the stored achievements and the redirect
// configuration. Any bytes give a record (possibly empty) and survive a write and a second read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/achievements.h"
#include "app/game_redirect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const gr::AchievementsData read = gr::achievementsFromJson(text);
    // What is saved back reads as the same record.
    if (!(gr::achievementsFromJson(gr::achievementsToJson(read)) == read)) std::abort();
    (void)gr::parseRedirectConfig(text);
    (void)gr::storeDetailsUrl("https://store.test", text);
    return 0;
}
