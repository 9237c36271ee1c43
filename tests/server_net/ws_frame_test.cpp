// The WebSocket framing: what a client may send, what fails the stream and with which close code, and that
// the reader gives the same messages however the bytes are split between reads.
#include "server/net/ws_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gr::server::net {
namespace {

// Turns every callback of the reader into one tagged string, such as "bin:hello" or
// "close:1000:bye", so a single list shows both content and order across kinds of frame. The tests
// build bytes with client(), fragment() or appendServerFrame(), feed them to a WsReader and
// compare this list, together with the failure returned and the bytes still held. Payloads are
// copied into the strings, so they outlast the buffer that was fed.
struct Seen : WsSink {
    std::vector<std::string> events;
    void onMessage(bool binary, std::string_view payload) override {
        events.push_back((binary ? "bin:" : "text:") + std::string(payload));
    }
    void onPing(std::string_view payload) override { events.push_back("ping:" + std::string(payload)); }
    void onPong(std::string_view payload) override { events.push_back("pong:" + std::string(payload)); }
    void onClose(std::uint16_t code, std::string_view reason) override {
        events.push_back("close:" + std::to_string(code) + ":" + std::string(reason));
    }
};

// No byte of the key is zero, so every masked byte differs from its original and a reader that
// failed to unmask would yield wrong text.
constexpr std::uint32_t kKey = 0x11223344;

// One complete, masked frame, as WebSocket demands of clients.
std::string client(WsOpcode op, std::string_view payload) {
    std::string out;
    appendClientFrame(out, op, payload, kKey);
    return out;
}

// A client frame with the FIN bit cleared (a fragment that is not the last).
std::string fragment(WsOpcode op, std::string_view payload) {
    // FIN is the top bit of the first byte: a final binary frame starts with 0x82, and the mask
    // makes that 0x02.
    std::string out = client(op, payload);
    out[0] = static_cast<char>(out[0] & 0x7F);
    return out;
}

// Takes the bytes by value because feed() wants a writable span. An empty result means the stream
// did not fail.
std::optional<WsFailure> feedAll(WsReader& reader, std::string bytes, Seen& seen) {
    return reader.feed(std::span<char>(bytes.data(), bytes.size()), seen);
}

TEST(WsReader, WholeMessagesAndControlFramesArriveInOrder) {
    WsReader reader(WsReader::Role::ReadsClientFrames, 1000);
    Seen seen;
    // The pong sits between the fragments of one message. It must be reported at once, ahead of
    // "bin:abcdef", without disturbing the message being put together.
    std::string bytes = client(WsOpcode::Binary, "hello") + client(WsOpcode::Ping, "p") +
                        fragment(WsOpcode::Binary, "ab") + client(WsOpcode::Pong, "") +
                        fragment(WsOpcode::Continuation, "cd") + client(WsOpcode::Continuation, "ef") +
                        client(WsOpcode::Close, closePayload(1000, "bye"));
    EXPECT_FALSE(feedAll(reader, bytes, seen));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"bin:hello", "ping:p", "pong:", "bin:abcdef",
                                                     "close:1000:bye"}));
    EXPECT_TRUE(reader.closed());
}

TEST(WsReader, SameMessagesWhateverTheSplitBetweenReads) {
    const std::string big(70000, 'x');  // a 64-bit length field
    const std::string mid(300, 'y');    // a 16-bit length field
    const std::string bytes = client(WsOpcode::Binary, mid) + client(WsOpcode::Binary, big) +
                              client(WsOpcode::Binary, "z");
    // Small steps cut through headers: the 300-byte frame has 8 bytes of header (2, a 2-byte
    // length, a 4-byte key), so even a read of 7 leaves it incomplete. A read of 4096 takes that
    // whole frame and the start of the next.
    for (std::size_t step : {1u, 2u, 3u, 7u, 125u, 4096u}) {
        WsReader reader(WsReader::Role::ReadsClientFrames, 100000);
        Seen seen;
        for (std::size_t at = 0; at < bytes.size(); at += step) {
            // A new string for each read, gone after it, so the reader must have copied whatever
            // it still needs.
            std::string piece = bytes.substr(at, step);
            ASSERT_FALSE(reader.feed(std::span<char>(piece.data(), piece.size()), seen)) << step;
        }
        ASSERT_EQ(seen.events.size(), 3u) << step;
        EXPECT_EQ(seen.events[0], "bin:" + mid);
        EXPECT_EQ(seen.events[1], "bin:" + big);
        EXPECT_EQ(seen.events[2], "bin:z");
        // With the last message delivered, nothing may be left in the buffer.
        EXPECT_EQ(reader.heldBytes(), 0u);
    }
}

struct BadStream {
    const char* name;
    std::string bytes;
    std::uint16_t code;
};

TEST(WsReader, BrokenStreamsFailWithACodeAndAReason) {
    // 0xC2 is FIN and a reserved bit with the binary opcode 2. 0x83 is FIN with opcode 3, which
    // WebSocket leaves undefined.
    auto withByte0 = [](std::string f, unsigned char b0) {
        f[0] = static_cast<char>(b0);
        return f;
    };
    std::string unmasked;
    appendServerFrame(unmasked, WsOpcode::Binary, "abc");
    // One byte more than a control frame may carry.
    std::string longPing = client(WsOpcode::Ping, std::string(126, 'p'));
    // Each entry breaks one rule. A close payload is either empty or starts with a two-byte code,
    // so "x" is too short. 1005 may not be sent in a frame, and 0xC3 needs a continuation byte
    // after it, which 0x28 is not.
    const std::vector<BadStream> cases = {
        {"unmasked client frame", unmasked, WsClose::ProtocolError},
        {"reserved bit", withByte0(client(WsOpcode::Binary, "a"), 0xC2), WsClose::ProtocolError},
        {"unknown opcode", withByte0(client(WsOpcode::Binary, "a"), 0x83), WsClose::ProtocolError},
        {"fragmented ping", fragment(WsOpcode::Ping, "a"), WsClose::ProtocolError},
        {"ping over 125 bytes", longPing, WsClose::ProtocolError},
        {"continuation first", client(WsOpcode::Continuation, "a"), WsClose::ProtocolError},
        {"message inside a message", fragment(WsOpcode::Binary, "a") + client(WsOpcode::Binary, "b"),
         WsClose::ProtocolError},
        {"message over the limit", client(WsOpcode::Binary, std::string(101, 'm')), WsClose::TooBig},
        {"fragments over the limit",
         fragment(WsOpcode::Binary, std::string(60, 'm')) + client(WsOpcode::Continuation, std::string(60, 'm')),
         WsClose::TooBig},
        {"close of one byte", client(WsOpcode::Close, "x"), WsClose::ProtocolError},
        {"reserved close code", client(WsOpcode::Close, closePayload(1005, "")), WsClose::ProtocolError},
        {"close reason not UTF-8", client(WsOpcode::Close, closePayload(1000, "\xC3\x28")),
         WsClose::InvalidPayload},
    };
    for (const BadStream& c : cases) {
        // With a limit of 100, a message of 101 bytes is just over. The two fragments of 60 fit
        // singly, but their sum of 120 does not.
        WsReader reader(WsReader::Role::ReadsClientFrames, 100);
        Seen seen;
        std::optional<WsFailure> failed = feedAll(reader, c.bytes, seen);
        ASSERT_TRUE(failed) << c.name;
        EXPECT_EQ(failed->code, c.code) << c.name;
        EXPECT_FALSE(failed->reason.empty()) << c.name;
        EXPECT_TRUE(reader.closed()) << c.name;
        // Nothing of a broken stream is taken after the failure.
        std::string more = client(WsOpcode::Binary, "after");
        // A failure is reported once. Later bytes are ignored without a new one.
        EXPECT_FALSE(feedAll(reader, more, seen));
        for (const std::string& e : seen.events) EXPECT_NE(e, "bin:after") << c.name;
    }
}

TEST(WsReader, OversizeMessageIsRefusedOnItsHeaderAlone) {
    WsReader reader(WsReader::Role::ReadsClientFrames, 1000);
    Seen seen;
    // Only the header of a frame that claims 2^40 bytes: refused without waiting for (or holding) any.
    std::string header = client(WsOpcode::Binary, std::string(70000, 'x')).substr(0, 14);
    // Bytes 2 to 9 are the length, most significant first, and 10 to 13 the key. Byte 4 has weight
    // 2^40, so setting it to 1 adds that to the 70000 already in the low bytes.
    header[2] = 0;
    header[3] = 0;
    header[4] = 1;
    std::optional<WsFailure> failed = feedAll(reader, header, seen);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, WsClose::TooBig);
    EXPECT_EQ(reader.heldBytes(), 0u);
}

TEST(WsReader, ReadsWhatTheServerWrites) {
    WsReader reader(WsReader::Role::ReadsServerFrames, 1 << 20);
    Seen seen;
    std::string bytes;
    // 65535 is the largest length the 16-bit field can hold, and 65536 the first to need the
    // 64-bit one.
    appendServerFrame(bytes, WsOpcode::Binary, std::string(65535, 'a'));
    appendServerFrame(bytes, WsOpcode::Binary, std::string(65536, 'b'));
    appendServerFrame(bytes, WsOpcode::Close, closePayload(1008, "too many calls"));
    EXPECT_FALSE(feedAll(reader, bytes, seen));
    ASSERT_EQ(seen.events.size(), 3u);
    // The 4 is the "bin:" tag that Seen puts in front.
    EXPECT_EQ(seen.events[0].size(), 4u + 65535u);
    EXPECT_EQ(seen.events[1].size(), 4u + 65536u);
    EXPECT_EQ(seen.events[2], "close:1008:too many calls");
}

TEST(ClosePayload, LongReasonIsCutAtACharacterBoundaryWithinAControlFrame) {
    std::string reason;
    for (int i = 0; i < 100; ++i) reason += "\xC3\xA9";  // 200 bytes of two-byte characters
    std::string payload = closePayload(1008, reason);
    // A control frame holds 125 bytes and the code takes 2, leaving 123 for the reason. That is an
    // odd number, so a cut made purely by size would split a two-byte character.
    EXPECT_LE(payload.size(), 125u);
    EXPECT_TRUE(isUtf8(payload.substr(2)));
    EXPECT_EQ((payload.size() - 2) % 2, 0u);
}

TEST(IsUtf8, RejectsWhatIsNotUtf8) {
    struct Case {
        std::string text;
        bool ok;
    };
    // The refused texts are, in order, an overlong form of "/", a surrogate, a value above
    // U+10FFFF, a sequence cut short and a lone continuation byte.
    const std::vector<Case> cases = {
        {"plain", true},         {"\xC3\xA9t\xC3\xA9", true}, {"\xF0\x9F\x83\x8F", true},
        {"\xC0\xAF", false},     {"\xED\xA0\x80", false},     {"\xF4\x90\x80\x80", false},
        {"\xE2\x82", false},     {"\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isUtf8(c.text), c.ok) << c.text;
}

}  // namespace
}  // namespace gr::server::net
