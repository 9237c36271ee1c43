// The served-files path check survives any request target, and what it lets through names a file inside
// the folder: no empty, hidden or parent segment, no backslash, colon or control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/files/files_handler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view target(reinterpret_cast<const char*>(data), size);
    const auto path = gr::server::servedPath(target);
    if (!path) return 0;
    if (path->empty() || path->front() == '/' || path->back() == '/') std::abort();
    if (path->find("//") != std::string::npos || path->find("/.") != std::string::npos ||
        path->front() == '.')
        std::abort();
    for (char c : *path)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == ':') std::abort();
    return 0;
}
