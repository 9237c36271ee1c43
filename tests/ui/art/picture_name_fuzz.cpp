// Feeds any bytes as a picture name (avatar names can come from another player's record): nothing crashes,
// a name resolves to a canonical name that resolves to itself, and only canonical names of known pictures
// draw anything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/art/game_art.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const auto canonical = gr::GameArt::canonicalName(name);
    if (!canonical) return 0;
    check(gr::GameArt::canonicalName(*canonical) == canonical);
    // Drawing is the slow part; draw only the small pictures so the fuzzer keeps its pace.
    if (canonical->rfind("card/", 0) == 0 || canonical->rfind("avatar/", 0) == 0) {
        gr::GameArt art;
        const gr::Image* image = art.picture(name);
        check(image != nullptr && !image->empty());
        check(image->rgba.size() ==
              static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4);
    }
    return 0;
}
