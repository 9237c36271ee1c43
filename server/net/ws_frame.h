// WebSocket framing (RFC 6455) for the server's connections and the load tool: a reader that turns received
// bytes into whole messages and control frames under a size limit, and writers that append frames to an
// outgoing buffer. Doing the framing here rather than in the WebSocket library lets one socket write carry
// every frame queued since the last one, and gives every refusal a close code with a reason text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gr::server::net {

enum class WsOpcode : std::uint8_t {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// Close codes the server sends (RFC 6455, section 7.4.1).
namespace WsClose {
inline constexpr std::uint16_t Normal = 1000;
inline constexpr std::uint16_t GoingAway = 1001;
inline constexpr std::uint16_t ProtocolError = 1002;
inline constexpr std::uint16_t UnsupportedData = 1003;
inline constexpr std::uint16_t NoStatus = 1005;  // never sent: a close frame without a code
inline constexpr std::uint16_t InvalidPayload = 1007;
inline constexpr std::uint16_t PolicyViolation = 1008;
inline constexpr std::uint16_t TooBig = 1009;
inline constexpr std::uint16_t InternalError = 1011;
inline constexpr std::uint16_t TryAgainLater = 1013;
}  // namespace WsClose

// Why the reader gave up on a stream: the close code and reason to send before closing.
struct WsFailure {
    std::uint16_t code = WsClose::ProtocolError;
    std::string reason;
};

// What a stream carries, one call per whole message or control frame. Payload views are valid only during
// the call.
class WsSink {
public:
    virtual ~WsSink() = default;
    virtual void onMessage(bool binary, std::string_view payload) = 0;
    virtual void onPing(std::string_view payload) = 0;
    virtual void onPong(std::string_view payload) = 0;
    // The peer's close frame; code is WsClose::NoStatus when it carried none.
    virtual void onClose(std::uint16_t code, std::string_view reason) = 0;
};

// Reassembles one direction of a WebSocket stream. Frames from a client must be masked, frames from a
// server must not be. A message (all its fragments together) over maxMessageBytes fails the stream before
// its payload is stored, so a peer cannot make the reader hold more than that.
class WsReader {
public:
    enum class Role { ReadsClientFrames, ReadsServerFrames };
    WsReader(Role role, std::size_t maxMessageBytes) : role_(role), maxMessage_(maxMessageBytes) {}

    // Parses bytes (unmasking them in place) and calls the sink for everything complete in them; a partial
    // frame at the end is kept for the next feed. After a failure or a close frame the reader takes nothing
    // more. The sink may not feed this reader again from inside a call.
    std::optional<WsFailure> feed(std::span<char> bytes, WsSink& sink);

    bool closed() const { return done_; }
    // Bytes held between feeds: a partial frame and the fragments of an unfinished message.
    std::size_t heldBytes() const { return partial_.size() + message_.size(); }
    // Gives back the memory of an emptied partial buffer (an idle connection should hold none).
    void trim();

private:
    // Parses frames from the front of data; returns how many bytes were consumed.
    std::size_t parse(char* data, std::size_t size, WsSink& sink, std::optional<WsFailure>& failure);
    std::optional<WsFailure> frame(WsOpcode opcode, bool fin, std::string_view payload, WsSink& sink);

    Role role_;
    std::size_t maxMessage_;
    std::string partial_;     // bytes of a frame whose end has not arrived
    std::string message_;     // fragments so far of a message sent in pieces
    bool inMessage_ = false;  // a fragmented message is open
    bool messageBinary_ = false;
    bool done_ = false;
};

// Appends one unmasked frame (what a server sends). Control frames carry at most 125 payload bytes.
void appendServerFrame(std::string& out, WsOpcode opcode, std::string_view payload);
// Appends one frame masked with the four key bytes (what a client sends).
void appendClientFrame(std::string& out, WsOpcode opcode, std::string_view payload, std::uint32_t maskKey);
// The payload of a close frame: the code and as much of the reason as fits in a control frame (cut at a
// character boundary).
std::string closePayload(std::uint16_t code, std::string_view reason);

// Whether text is well-formed UTF-8 (close reasons must be).
bool isUtf8(std::string_view text);

}  // namespace gr::server::net
