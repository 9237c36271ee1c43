// Private messages from other players: any bytes split into a text and an upper-case keyword, and a
// message put back together from its parts splits the same way.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/social/photon_chat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const gr::PrivateMessageParts parts = gr::splitPrivateMessage(text);
    for (char c : parts.keyword)
        if (c == '|' || std::islower(static_cast<unsigned char>(c))) std::abort();
    if (text.find('|') == std::string::npos && (!parts.keyword.empty() || !parts.text.empty())) std::abort();
    if (!parts.keyword.empty()) {
        const auto again = gr::splitPrivateMessage(parts.text + "|" + parts.keyword);
        if (again.text != parts.text || again.keyword != parts.keyword) std::abort();
    }
    return 0;
}
