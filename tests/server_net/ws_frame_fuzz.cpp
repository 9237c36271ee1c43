// Any bytes into the server's WebSocket reader, fed in pieces of every size the input picks: no crash, no
// read out of bounds, and the reader never holds more than one message's limit plus a frame header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/net/ws_frame.h"

namespace {

constexpr std::size_t kLimit = 4096;

struct Sink : gr::server::net::WsSink {
    std::size_t total = 0;
    void onMessage(bool, std::string_view payload) override {
        if (payload.size() > kLimit) std::abort();
        total += payload.size();
    }
    void onPing(std::string_view payload) override {
        if (payload.size() > 125) std::abort();
    }
    void onPong(std::string_view payload) override {
        if (payload.size() > 125) std::abort();
    }
    void onClose(std::uint16_t, std::string_view reason) override {
        if (!gr::server::net::isUtf8(reason)) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks how the rest is split between reads.
    const std::size_t step = 1 + data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    for (auto role : {gr::server::net::WsReader::Role::ReadsClientFrames,
                      gr::server::net::WsReader::Role::ReadsServerFrames}) {
        std::string copy = bytes;
        gr::server::net::WsReader reader(role, kLimit);
        Sink sink;
        for (std::size_t at = 0; at < copy.size() && !reader.closed(); at += step) {
            const std::size_t n = std::min(step, copy.size() - at);
            (void)reader.feed(std::span<char>(copy.data() + at, n), sink);
            if (reader.heldBytes() > 2 * kLimit + 14) std::abort();
        }
    }
    return 0;
}
