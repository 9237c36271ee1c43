// Feeds any bytes to the bus message reader: it reads a message or names the fault and never crashes, and
// a message it reads is written back to a text that reads as the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/cluster/bus_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gr::server::cluster;
    const auto decoded = decodeBusMessage(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!decoded.message) {
        if (decoded.error.empty()) std::abort();
        return 0;
    }
    if (!isNodeName(decoded.message->origin)) std::abort();
    const std::string once = encodeBusMessage(*decoded.message);
    const auto again = decodeBusMessage(once);
    if (!again.message || encodeBusMessage(*again.message) != once) std::abort();
    return 0;
}
