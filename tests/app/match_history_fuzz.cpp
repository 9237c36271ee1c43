// Feeds any bytes to the reader of a stored match: nothing crashes, and a text that reads as a match
// survives a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/match_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto match = gr::decodeMatch(text)) {
        auto again = gr::decodeMatch(gr::encodeMatch(*match));
        if (!again || !(*again == *match)) std::abort();
    }
    return 0;
}
