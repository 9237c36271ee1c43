/*
 * Pins down how protocol messages turn into bytes and back. Samples of every message kind go
 * through encode and decode and must come back equal, and a few frames are compared byte for byte
 * with fixed text. The rest feeds the decoder damaged, cut or oversized frames, built from the
 * same samples or by hand, and expects a failed result instead of a message. The byte layout is
 * MessagePack: each message is an array whose first item is the kind number and whose other items
 * are the fields.
 */
#include "protocol/codec.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/protocol/samples.h"

namespace gr::protocol {
namespace {

using testing::clientSamples;
using testing::serverSamples;

// Collects the variant index of each sample and compares the number of distinct ones with the
// number of alternatives. A kind added to the variant without a sample leaves the set one short,
// so the round trip tests cannot silently skip it.
template <typename Variant>
void expectEveryKindSampled(const std::vector<Variant>& samples) {
    std::set<std::size_t> kinds;
    for (const auto& m : samples) kinds.insert(m.index());
    EXPECT_EQ(kinds.size(), std::variant_size_v<Variant>) << "a message kind has no sample";
}

TEST(Codec, EveryClientMessageSurvivesTheRoundTrip) {
    const auto samples = clientSamples();
    expectEveryKindSampled(samples);
    for (const auto& message : samples) {
        SCOPED_TRACE(messageName(message));
        auto decoded = decodeClientMessage(encode(message));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded.value(), message);
    }
}

TEST(Codec, EveryServerMessageSurvivesTheRoundTrip) {
    const auto samples = serverSamples();
    expectEveryKindSampled(samples);
    for (const auto& message : samples) {
        SCOPED_TRACE(messageName(message));
        auto decoded = decodeServerMessage(encode(message));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded.value(), message);
    }
}

TEST(Codec, ArgumentsKeepTheirTypes) {
    // Whole-valued floats must stay floats, and an int that fits a float must stay an int.
    const std::vector<Value> args = {2.0f, 0.0f, -3.0f, std::int32_t{2}, true, Seat{2}, std::int32_t{0},
                                     std::string("2"), TextList{}};
    auto decoded = decodeServerMessage(encode(ServerMessage{CallDelivered{1, "m", args}}));
    ASSERT_TRUE(decoded.ok());
    const auto& got = std::get<CallDelivered>(decoded.value()).args;
    ASSERT_EQ(got.size(), args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(got[i].index(), args[i].index()) << "argument " << i;
        EXPECT_EQ(got[i], args[i]) << "argument " << i;
    }
}

// The wire form is fixed: a change here breaks every client and server of another build.
TEST(Codec, TheWireFormIsStable) {
    // Writes each byte as two digits, high half first, so 0x92 becomes 92. The loop variable must
    // be unsigned, because a negative char would give an index outside the digits.
    auto hex = [](const std::string& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    };
    // [kind 5, "5312"]
    EXPECT_EQ(hex(encode(ClientMessage{JoinRoom{"5312"}})), "9205a435333132");
    // [kind 11, "a", Seat target, actor 2, [seat ext 1 = 2, float32 1.0], false]
    EXPECT_EQ(hex(encode(ClientMessage{SendCall{"a", TargetGroup::Seat, 2, {Seat{2}, 1.0f}, false}})),
              "960ba161030292d60100000002ca3f800000c2");
    // [kind 8, actor 2, TimedOut]
    EXPECT_EQ(hex(encode(ServerMessage{SeatLeft{2, LeaveCause::TimedOut}})), "93080202");
}

// Tries every length from zero up to one byte short of the whole frame. The array header states
// the number of items up front, so a prefix can never pass for a shorter valid message.
TEST(Codec, EveryCutShortFrameIsRefused) {
    for (const auto& message : clientSamples()) {
        const std::string bytes = encode(message);
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(decodeClientMessage(std::string_view(bytes).substr(0, n)).ok())
                << messageName(message) << " cut to " << n;
    }
    for (const auto& message : serverSamples()) {
        const std::string bytes = encode(message);
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(decodeServerMessage(std::string_view(bytes).substr(0, n)).ok())
                << messageName(message) << " cut to " << n;
    }
}

// Takes ints so that values above 0x7f can be listed without a narrowing error, and builds the
// string byte by byte so that zero bytes are kept.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

TEST(Codec, MalformedFramesGiveAReasonNeverAMessage) {
    const std::string joinRoom = encode(ClientMessage{JoinRoom{"5312"}});
    std::string trailing = joinRoom + bytes({0xc0});
    // The first byte goes from an array of two to an array of three and one more item is added, so
    // the frame is well formed and only the field count is wrong. The trailing frame keeps its
    // header and has a byte left over after a complete message.
    std::string tooManyFields = joinRoom;
    tooManyFields[0] = static_cast<char>(0x93);
    tooManyFields += bytes({0x01});
    // Several frames claim far more than they hold: the list announces 4294967295 items in a frame
    // of seven bytes, the map 65536 pairs and the text 1048576 bytes with one present. Such a
    // count must be refused before it is used to reserve memory or to loop.
    const struct Case {
        const char* label;
        std::string frame;
    } cases[] = {
        {"empty", ""},
        {"not an array", bytes({0x05})},
        {"an empty array", bytes({0x90})},
        {"kind is not a number", bytes({0x91, 0xa1, 'x'})},
        {"unknown kind", bytes({0x91, 0x7f})},
        {"kind beyond 32 bits", bytes({0x91, 0xcf, 1, 0, 0, 0, 0, 0, 0, 0})},
        {"missing fields", bytes({0x91, 0x05})},
        {"one field too many", tooManyFields},
        {"bytes after the message", trailing},
        {"wrong field type", bytes({0x92, 0x05, 0x07})},
        {"binary instead of text", bytes({0x92, 0x05, 0xc4, 0x01, 'x'})},
        {"enum out of range", bytes({0x93, 0x09, 0x07, 0x00}) /* SetRoomFlags open=7 */},
        {"negative for unsigned", bytes({0x92, 0x0c, 0xff}) /* Ping token -1 */},
        {"int beyond 32 bits in a call argument",
         bytes({0x96, 0x0b, 0xa1, 'm', 0x00, 0x00, 0x91, 0xcf, 1, 0, 0, 0, 0, 0, 0, 0, 0xc2})},
        {"a seat of the wrong size", bytes({0x96, 0x0b, 0xa1, 'm', 0x00, 0x00, 0x91, 0xd5, 0x01, 0, 2, 0xc2})},
        {"an unknown extension", bytes({0x96, 0x0b, 0xa1, 'm', 0x00, 0x00, 0x91, 0xd6, 0x09, 0, 0, 0, 2, 0xc2})},
        {"nil where a value goes", bytes({0x96, 0x0b, 0xa1, 'm', 0x00, 0x00, 0x91, 0xc0, 0xc2})},
        {"a list claiming 4 billion items", bytes({0x92, 0x0f, 0xdd, 0xff, 0xff, 0xff, 0xff})},
        {"a map claiming more pairs than bytes", bytes({0x92, 0x08, 0xdf, 0x00, 0x01, 0x00, 0x00})},
        {"a text claiming more bytes than sent", bytes({0x92, 0x05, 0xdb, 0x00, 0x10, 0x00, 0x00, 'x'})},
        {"a repeated property", bytes({0x92, 0x08, 0x82, 0xa1, 'k', 0x01, 0xa1, 'k', 0x02})},
        {"a survival time that is not a number", bytes({0x92, 0x0d, 0xca, 0x7f, 0xc0, 0x00, 0x00})},
        {"a reserved byte", bytes({0xc1})},
    };
    for (const auto& c : cases) {
        auto decoded = decodeClientMessage(c.frame);
        EXPECT_FALSE(decoded.ok()) << c.label;
        // The reason is read only from a failed result, and a case that decodes by mistake does
        // not stop the remaining ones.
        if (!decoded.ok()) {
            EXPECT_FALSE(decoded.error().empty()) << c.label;
        }
    }
}

TEST(Codec, SizesAreBoundedByTheLimits) {
    DecodeLimits limits;
    limits.maxFrameBytes = 1000;
    limits.maxTextBytes = 50;
    limits.maxListItems = 10;
    limits.maxDepth = 4;
    // Holds the limits by reference, so lowering maxDepth further down changes what the same
    // lambda accepts.
    auto fits = [&](const ClientMessage& m) { return decodeClientMessage(encode(m), limits).ok(); };
    // The limits are inclusive: 50 bytes of text pass and 51 do not, and likewise 10 list items
    // pass and 11 do not.
    EXPECT_TRUE(fits(JoinRoom{std::string(50, 'x')}));
    EXPECT_FALSE(fits(JoinRoom{std::string(51, 'x')}));
    EXPECT_TRUE(fits(ChatSubscribe{std::vector<std::string>(10, "c")}));
    EXPECT_FALSE(fits(ChatSubscribe{std::vector<std::string>(11, "c")}));
    EXPECT_FALSE(fits(ChatPublish{"c", std::string(49, 'x') + std::string(900, 'y')}));
    // CreateRoom nests options -> properties -> a text list: depth 4 is enough, 3 is not.
    CreateRoom create{"r", {}};
    create.options.properties["list"] = TextList{"a"};
    EXPECT_TRUE(fits(create));
    limits.maxDepth = 3;
    EXPECT_FALSE(fits(create));
    // Nesting deeper than the codec ever writes is refused before anything is built.
    std::string deep(200, static_cast<char>(0x91));
    deep += bytes({0x01});
    EXPECT_FALSE(decodeClientMessage(deep).ok());
}

}  // namespace
}  // namespace gr::protocol
