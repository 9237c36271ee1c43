/*
 * Turns received bytes into WebSocket messages and control frames, and builds outgoing frames and
 * close payloads. Input goes from feed to parse, which checks each header, waits until the frame
 * is complete and unmasks it, then to frame, which applies the fragmentation and close rules and
 * calls the sink. Bytes of an unfinished frame wait in partial_, fragments of an unfinished
 * message in message_. A failure or a close frame sets done_, after which the reader ignores its
 * input. Both append functions share one header writer.
 */
#include "server/net/ws_frame.h"

#include <cstring>

namespace gr::server::net {
namespace {

// The largest length the 7-bit field can hold itself, since 126 and 127 announce an extended
// length.
constexpr std::size_t kMaxControlPayload = 125;

bool isControl(WsOpcode op) { return (static_cast<std::uint8_t>(op) & 0x8) != 0; }

bool knownOpcode(std::uint8_t op) { return op <= 0x2 || (op >= 0x8 && op <= 0xA); }

// Codes a peer may put in a close frame (RFC 6455, section 7.4; 1004-1006 and 1015 are reserved).
bool sendableCloseCode(std::uint16_t code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

WsFailure failure(std::uint16_t code, std::string reason) { return WsFailure{code, std::move(reason)}; }

// Sets the FIN bit, so what the writers append is a whole message or control frame, not a
// fragment. With masked set, the caller must append the four key bytes right after the header. A
// masked payload of 300 bytes gives 0xFE, 0x01, 0x2C after the opcode byte: mask bit with 126,
// then 300 in big-endian order.
void appendHeader(std::string& out, WsOpcode opcode, std::size_t size, bool masked) {
    const auto mask = static_cast<unsigned char>(masked ? 0x80 : 0x00);
    out.push_back(static_cast<char>(0x80 | static_cast<std::uint8_t>(opcode)));
    if (size < 126) {
        out.push_back(static_cast<char>(mask | size));
    } else if (size <= 0xFFFF) {
        out.push_back(static_cast<char>(mask | 126));
        out.push_back(static_cast<char>((size >> 8) & 0xFF));
        out.push_back(static_cast<char>(size & 0xFF));
    } else {
        out.push_back(static_cast<char>(mask | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((static_cast<std::uint64_t>(size) >> shift) & 0xFF));
    }
}

}  // namespace

std::optional<WsFailure> WsReader::feed(std::span<char> bytes, WsSink& sink) {
    // Input after the end is dropped without an error, so a failure is reported only once.
    if (done_) return std::nullopt;
    std::optional<WsFailure> failed;
    // With nothing held over, frames are parsed straight in the caller's buffer and only an
    // unfinished tail is copied.
    if (partial_.empty()) {
        std::size_t used = parse(bytes.data(), bytes.size(), sink, failed);
        if (!failed && !done_) partial_.append(bytes.data() + used, bytes.size() - used);
    } else {
        partial_.append(bytes.data(), bytes.size());
        // Payload views now point into partial_, so feeding this reader from inside a sink call
        // could move the bytes under them.
        std::size_t used = parse(partial_.data(), partial_.size(), sink, failed);
        partial_.erase(0, used);
    }
    if (failed || done_) {
        done_ = true;
        partial_.clear();
        message_.clear();
    }
    return failed;
}

void WsReader::trim() {
    // Swapping with a fresh string releases the capacity, which clear() would keep.
    if (partial_.empty()) std::string().swap(partial_);
    if (message_.empty()) std::string().swap(message_);
}

// A return with failed unset means the next frame is incomplete; its bytes have not been touched,
// so they are still masked when the next feed parses them again from the header.
std::size_t WsReader::parse(char* data, std::size_t size, WsSink& sink, std::optional<WsFailure>& failed) {
    std::size_t pos = 0;
    while (!done_ && size - pos >= 2) {
        const auto* p = reinterpret_cast<const unsigned char*>(data + pos);
        const bool fin = (p[0] & 0x80) != 0;
        const std::uint8_t rawOpcode = p[0] & 0x0F;
        const bool masked = (p[1] & 0x80) != 0;
        if ((p[0] & 0x70) != 0) {
            failed = failure(WsClose::ProtocolError, "reserved frame bits set");
            return pos;
        }
        // Must come before the cast to WsOpcode, so that the rest of the reader sees only the six
        // named opcodes.
        if (!knownOpcode(rawOpcode)) {
            failed = failure(WsClose::ProtocolError, "unknown frame opcode");
            return pos;
        }
        if (masked != (role_ == Role::ReadsClientFrames)) {
            failed = failure(WsClose::ProtocolError, masked ? "masked server frame" : "unmasked client frame");
            return pos;
        }
        const auto opcode = static_cast<WsOpcode>(rawOpcode);
        std::size_t header = 2;
        std::uint64_t length = p[1] & 0x7F;
        if (length == 126) {
            if (size - pos < 4) return pos;
            length = (std::uint64_t{p[2]} << 8) | p[3];
            header = 4;
        } else if (length == 127) {
            if (size - pos < 10) return pos;
            length = 0;
            for (int i = 0; i < 8; ++i) length = (length << 8) | p[2 + i];
            header = 10;
            // The protocol requires the top bit of the 64-bit length to be zero.
            if ((length >> 63) != 0) {
                failed = failure(WsClose::ProtocolError, "frame length out of range");
                return pos;
            }
        }
        if (isControl(opcode)) {
            if (!fin) {
                failed = failure(WsClose::ProtocolError, "fragmented control frame");
                return pos;
            }
            if (length > kMaxControlPayload) {
                failed = failure(WsClose::ProtocolError, "control frame over 125 bytes");
                return pos;
            }
        } else {
            // Refused on the header alone, before any of the payload is held.
            const std::uint64_t held = opcode == WsOpcode::Continuation ? message_.size() : 0;
            // Testing length alone first keeps the sum from wrapping around. With a limit of 1000
            // and 600 bytes held, a continuation of 400 passes and one of 401 is refused.
            if (length > maxMessage_ || held + length > maxMessage_) {
                failed = failure(WsClose::TooBig, "message over " + std::to_string(maxMessage_) + " bytes");
                return pos;
            }
        }
        // The masking key sits between the length and the payload, so it counts as header.
        if (masked) header += 4;
        // The first test keeps the subtraction in the second from going below zero.
        if (size - pos < header || size - pos - header < length) return pos;

        char* payload = data + pos + header;
        // Done only once the whole frame is here: XOR applied twice would restore the masked
        // bytes. The four key bytes repeat, so payload byte 5 uses key[1].
        if (masked) {
            unsigned char key[4];
            std::memcpy(key, data + pos + header - 4, 4);
            for (std::uint64_t i = 0; i < length; ++i)
                payload[i] = static_cast<char>(static_cast<unsigned char>(payload[i]) ^ key[i & 3]);
        }
        pos += header + static_cast<std::size_t>(length);
        failed = frame(opcode, fin, std::string_view(payload, static_cast<std::size_t>(length)), sink);
        if (failed) return pos;
    }
    return pos;
}

// Applies the rules that span frames. Control frames leave inMessage_ and message_ alone, so a
// ping may arrive between two fragments.
std::optional<WsFailure> WsReader::frame(WsOpcode opcode, bool fin, std::string_view payload, WsSink& sink) {
    switch (opcode) {
        case WsOpcode::Text:
        case WsOpcode::Binary:
            if (inMessage_) return failure(WsClose::ProtocolError, "new message inside a fragmented one");
            if (fin) {
                sink.onMessage(opcode == WsOpcode::Binary, payload);
            } else {
                inMessage_ = true;
                // Continuation frames do not say whether they are text or binary, so the first
                // fragment's type is kept for the final call.
                messageBinary_ = opcode == WsOpcode::Binary;
                message_.assign(payload);
            }
            return std::nullopt;
        case WsOpcode::Continuation:
            if (!inMessage_) return failure(WsClose::ProtocolError, "continuation without a message");
            message_.append(payload);
            if (fin) {
                inMessage_ = false;
                std::string whole;
                // Empties message_ before the sink runs, so heldBytes() no longer counts the
                // message and its memory goes when this call ends.
                whole.swap(message_);
                sink.onMessage(messageBinary_, whole);
            }
            return std::nullopt;
        case WsOpcode::Ping:
            sink.onPing(payload);
            return std::nullopt;
        case WsOpcode::Pong:
            sink.onPong(payload);
            return std::nullopt;
        case WsOpcode::Close: {
            // A close payload is either empty or starts with a two-byte code; one byte can be
            // neither.
            if (payload.size() == 1) return failure(WsClose::ProtocolError, "close frame of one byte");
            std::uint16_t code = WsClose::NoStatus;
            std::string_view reason;
            if (payload.size() >= 2) {
                // Big-endian: 0x03 0xE8 is 1000. The casts to unsigned keep bytes from 0x80 up
                // from being sign-extended.
                code = static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                                  static_cast<unsigned char>(payload[1]));
                reason = payload.substr(2);
                if (!sendableCloseCode(code)) return failure(WsClose::ProtocolError, "invalid close code");
                if (!isUtf8(reason)) return failure(WsClose::InvalidPayload, "close reason not UTF-8");
            }
            // Set before the sink is called, so closed() is already true inside onClose; it also
            // ends the loop in parse, and frames behind the close are discarded.
            done_ = true;
            sink.onClose(code, reason);
            return std::nullopt;
        }
    }
    return failure(WsClose::ProtocolError, "unknown frame opcode");
}

void appendServerFrame(std::string& out, WsOpcode opcode, std::string_view payload) {
    appendHeader(out, opcode, payload.size(), false);
    out.append(payload);
}

void appendClientFrame(std::string& out, WsOpcode opcode, std::string_view payload, std::uint32_t maskKey) {
    appendHeader(out, opcode, payload.size(), true);
    unsigned char key[4] = {static_cast<unsigned char>(maskKey >> 24), static_cast<unsigned char>(maskKey >> 16),
                            static_cast<unsigned char>(maskKey >> 8), static_cast<unsigned char>(maskKey)};
    // The key goes out in the same big-endian order the masking below uses, so the reader recovers
    // the payload from it.
    out.append(reinterpret_cast<const char*>(key), 4);
    const std::size_t start = out.size();
    out.append(payload);
    for (std::size_t i = 0; i < payload.size(); ++i)
        out[start + i] = static_cast<char>(static_cast<unsigned char>(out[start + i]) ^ key[i & 3]);
}

std::string closePayload(std::uint16_t code, std::string_view reason) {
    std::string out;
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
    // The code takes two bytes, leaving 123 for the reason. If a three-byte character fills bytes
    // 122 to 124, reason[123] is a continuation byte, room steps back to 122 and the character is
    // dropped whole.
    std::size_t room = kMaxControlPayload - 2;
    if (reason.size() > room) {
        // Cut before a continuation byte so the reason stays whole characters.
        while (room > 0 && (static_cast<unsigned char>(reason[room]) & 0xC0) == 0x80) --room;
        reason = reason.substr(0, room);
    }
    out.append(reason);
    return out;
}

// Decodes each character to its code point, because correct lead and continuation bits alone do
// not make it valid. Empty text is valid.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text is refused here, before the loop could read
        // past it.
        if (text.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Refuses characters written longer than needed, values above the Unicode range and
        // surrogates. 0xC0 0x80 decodes to 0, below the 0x80 minimum for two bytes; 0xED 0xA0 0x80
        // decodes to 0xD800, a surrogate.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace gr::server::net
