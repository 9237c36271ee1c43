// The backend's answers as the HTTP client reads them: any bytes give a login, an error or nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backend/http_backend_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)gr::backendErrorFromAnswer(503, text);
    if (const gr::JsonResult parsed = gr::parseJson(text); parsed && parsed.value->is_object()) {
        std::string ticket;
        (void)gr::parseLoginAnswer(*parsed.value, &ticket);
    }
    return 0;
}
