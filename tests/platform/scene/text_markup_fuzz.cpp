// Feeds any bytes to the markup parser: it must not crash, the runs must hold exactly the shown text, and
// escaped input must show as it stands.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/scene/text_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto runs = gr::parseMarkup(input);
    std::string joined;
    for (const auto& run : runs) {
        if (run.text.empty()) std::abort();
        if (!(run.style.size >= 0 && run.style.size <= gr::kMaxMarkupSize)) std::abort();
        joined += run.text;
    }
    if (joined != gr::stripMarkup(input)) std::abort();
    if (joined.size() > size) std::abort();  // a tag is always longer than what it inserts

    // Escaped, the same bytes show exactly as they are, in the base style.
    std::string shown;
    for (const auto& run : gr::parseMarkup(gr::escapeMarkup(input))) {
        if (!(run.style == gr::MarkupStyle{})) std::abort();
        shown += run.text;
    }
    if (shown != input) std::abort();
    return 0;
}
