// The wire form of the messages in messages.h: one MessagePack array per frame, [kind, fields...], with
// values in their natural MessagePack types (int, bool, float32, str, array of str) and a seat as extension
// type 1 holding the actor number as 4 big-endian bytes.
//
// Decoders take bytes from the other side and never trust them: every length, count, type and range is
// checked, sizes are bounded by DecodeLimits, and a bad frame gives a DecodeError, never an exception or a
// partial message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "protocol/messages.h"

namespace gr::protocol {

struct DecodeLimits {
    std::size_t maxFrameBytes = 64 * 1024;
    std::size_t maxTextBytes = kMaxTextBytes;    // any one string
    std::size_t maxListItems = kMaxListItems;    // any one array or map
    std::size_t maxDepth = 6;
};

struct DecodeError {
    std::string reason;
};

// A decoded value or the reason it could not be decoded.
template <typename T>
class Decoded {
public:
    Decoded(T value) : state_(std::move(value)) {}
    Decoded(DecodeError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    // Only when !ok().
    const std::string& error() const { return std::get<1>(state_).reason; }

private:
    std::variant<T, DecodeError> state_;
};

std::string encode(const ClientMessage& message);
std::string encode(const ServerMessage& message);

// The server's decoder of client bytes.
Decoded<ClientMessage> decodeClientMessage(std::string_view bytes, const DecodeLimits& limits = {});
// The client's decoder of server bytes.
Decoded<ServerMessage> decodeServerMessage(std::string_view bytes, const DecodeLimits& limits = {});

}  // namespace gr::protocol
