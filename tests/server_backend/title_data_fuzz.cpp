// Feeds any bytes to the title data file reader: it reads the file or names the fault, and never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/backend/title_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed =
        gr::server::backend::parseTitleData(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed && parsed.error().code != gr::server::backend::ErrorCode::InvalidParameters) std::abort();
    return 0;
}
