// Chat lines and payloads from other seats: any bytes read as a payload or nothing, and a cleaned line is
// always 7-bit and trimmed, and one without a double quote survives its own payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "table/hud/ui_chat_popup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)gr::readChatPayload(text);
    const std::string line = gr::cleanChatLine(text);
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x80) std::abort();
    if (!line.empty() && (line.front() == ' ' || line.back() == ' ')) std::abort();
    // Nothing is escaped on the way, so only lines without a double quote are sure to come back whole.
    if (!line.empty() && line.find('"') == std::string::npos) {
        auto read = gr::readChatPayload(gr::chatPayload("Robin", line));
        if (!read) std::abort();
    }
    return 0;
}
