// Any bytes into the lenient reader: no crash, no hang; whatever it reads must write out as JSON that
// reads back strictly to the same value, and every document the strict reader takes must read the same here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/json.h"
#include "platform/lenient_json.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void checkReading(std::string_view text, const gr::LenientOptions& options) {
    const gr::JsonResult lenient = gr::readLenientJson(text, options);
    if (!lenient.ok()) {
        require(lenient.error.offset <= text.size());
        require(!lenient.error.message.empty());
        return;
    }
    const std::string written = gr::dumpJson(*lenient.value);
    const gr::JsonLimits roomy{.maxBytes = std::numeric_limits<std::size_t>::max(),
                               .maxDepth = options.limits.maxDepth};
    const gr::JsonResult again = gr::parseJson(written, roomy);
    require(again.ok());
    require(*again.value == *lenient.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const gr::LenientOptions byDefault;
    checkReading(text, byDefault);
    checkReading(text, gr::LenientOptions{.limits = {}, .unquotedAsText = true, .backslashEscapes = false});
    checkReading(text,
                 gr::LenientOptions{.limits = {.maxBytes = 512, .maxDepth = 3}, .unquotedAsText = false});

    const gr::JsonResult strict = gr::parseJson(text);
    if (strict.ok()) {
        const gr::JsonResult lenient = gr::readLenientJson(text, byDefault);
        require(lenient.ok());
        require(*lenient.value == *strict.value);
    }
    return 0;
}
