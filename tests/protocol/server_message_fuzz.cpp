// The client's decoder of server bytes: never crashes, and whatever it accepts encodes and decodes back to
// the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = gr::protocol::decodeServerMessage(bytes);
    if (!decoded.ok()) return 0;
    auto again = gr::protocol::decodeServerMessage(gr::protocol::encode(decoded.value()));
    if (!again.ok()) std::abort();
    // NaN arguments are the one value not equal to itself; compare the bytes instead.
    if (gr::protocol::encode(again.value()) != gr::protocol::encode(decoded.value())) std::abort();
    return 0;
}
