// MessagePack encoding of the protocol messages. The field lists live in fields.h; this file only knows how
// each C++ type maps to MessagePack and back.
#include "protocol/codec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <msgpack.hpp>
#include <type_traits>

#include "protocol/fields.h"

namespace gr::protocol {
namespace {

// Shared by packValue and readValue. Both sides must use the same number, since readValue rejects
// any other extension type.
constexpr std::int8_t kSeatExtType = 1;

// ---------------------------------------------------------------- encoding

struct StringBuffer {
    std::string bytes;
    // The one operation msgpack::packer needs from its stream. Out::float32 calls it too, so both
    // kinds of output land in the same string in call order.
    void write(const char* data, std::size_t size) { bytes.append(data, size); }
};
using Packer = msgpack::packer<StringBuffer>;

// The packer and the bytes it writes to: float32 is written here directly, because the packer stores a float
// with an integral value as an integer, which would turn a float argument into an int on the other side.
struct Out {
    StringBuffer buffer;
    // Bound to buffer when Out is constructed, so buffer has to be declared before it.
    Packer p{buffer};
    void float32(float v) {
        // The float's bits are copied into an integer so that shifts can emit them most
        // significant byte first, whatever the host byte order. 0xca is MessagePack's float32
        // marker: 1.0f has the bits 0x3f800000 and becomes ca 3f 80 00 00.
        std::uint32_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        const char bytes[5] = {static_cast<char>(0xca), static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                               static_cast<char>(u >> 8), static_cast<char>(u)};
        buffer.write(bytes, sizeof bytes);
    }
};

template <typename T>
struct IsVector : std::false_type {};
// This also matches std::vector<bool>, which is why pack tests for that type before it asks
// IsVector.
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsMap : std::false_type {};
// Matches only string-keyed maps with the transparent comparator. A map with another comparator
// would fall through to the record branch, where no wire::fields overload takes it.
template <typename V>
struct IsMap<std::map<std::string, V, std::less<>>> : std::true_type {};

// Declared ahead because packFields and packValue call pack, and pack calls both of them back for
// nested records and values.
template <typename T>
void pack(Out& o, const T& v);

// Writes a tuple of field references as one array. A top-level message puts its kind in front:
// Ping with token 5 is [12, 5], the bytes 92 0c 05. A nested record passes withKind as false, and
// its kind argument is then ignored.
template <typename Tuple>
void packFields(Out& o, std::uint32_t kind, bool withKind, Tuple fields) {
    constexpr std::size_t n = std::tuple_size_v<Tuple>;
    o.p.pack_array(static_cast<std::uint32_t>(n + (withKind ? 1 : 0)));
    if (withKind) o.p.pack_uint32(kind);
    // A fold over the comma operator runs left to right, so fields are written in the order of the
    // tuple, which is the order readFields expects.
    std::apply([&](auto&... f) { (pack(o, f), ...); }, fields);
}

// Nothing on the wire names the alternative held: readValue infers it from the MessagePack type.
// Each alternative therefore needs a wire type of its own, and a Seat, which would otherwise look
// like a plain integer, goes out as an extension.
void packValue(Out& o, const Value& v) {
    std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, Seat>) {
                char be[4];
                // Going through unsigned keeps the two's complement bits of a negative actor.
                // Actor 7 ends up as d6 01 00 00 00 07, where d6 announces a four-byte extension
                // and 01 is its type.
                const auto u = static_cast<std::uint32_t>(x.actor);
                be[0] = static_cast<char>(u >> 24);
                be[1] = static_cast<char>(u >> 16);
                be[2] = static_cast<char>(u >> 8);
                be[3] = static_cast<char>(u);
                o.p.pack_ext(4, kSeatExtType);
                o.p.pack_ext_body(be, 4);
            } else {
                pack(o, x);
            }
        },
        v);
}

template <typename T>
void pack(Out& o, const T& v) {
    // The branch is chosen at compile time from the C++ type. A type that none of the tests name
    // is taken for a record and needs a wire::fields overload.
    if constexpr (std::is_same_v<T, bool>) {
        if (v) o.p.pack_true(); else o.p.pack_false();
    } else if constexpr (std::is_enum_v<T>) {
        // One byte is enough because the wire enums have std::uint8_t as their underlying type.
        o.p.pack_uint8(static_cast<std::uint8_t>(v));
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        // The packer picks the shortest form that holds the number, so a non-negative int32 looks
        // the same on the wire as an unsigned one. This is why readInt accepts both integer kinds.
        o.p.pack_int32(v);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        o.p.pack_uint32(v);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        o.p.pack_uint64(v);
    } else if constexpr (std::is_same_v<T, float>) {
        o.float32(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        o.p.pack_str(static_cast<std::uint32_t>(v.size()));
        o.p.pack_str_body(v.data(), static_cast<std::uint32_t>(v.size()));
    } else if constexpr (std::is_same_v<T, Value>) {
        packValue(o, v);
    } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
        o.p.pack_array(static_cast<std::uint32_t>(v.size()));
        // Copying each element into a bool makes pack see T as bool, not as a proxy type that the
        // library may use for packed bits.
        for (bool b : v) pack(o, b);
    } else if constexpr (IsVector<T>::value) {
        o.p.pack_array(static_cast<std::uint32_t>(v.size()));
        for (const auto& item : v) pack(o, item);
    } else if constexpr (IsMap<T>::value) {
        o.p.pack_map(static_cast<std::uint32_t>(v.size()));
        // std::map iterates in key order, so equal maps give equal bytes regardless of the order
        // of insertion.
        for (const auto& [key, value] : v) {
            pack(o, key);
            pack(o, value);
        }
    } else {
        // A record: its fields as an array.
        packFields(o, 0, false, wire::fields(const_cast<T&>(v)));
    }
}

template <typename Variant>
std::string encodeVariant(const Variant& message) {
    Out o;
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            // The variant index is the message kind, so reordering alternatives or inserting one
            // before the end renumbers the messages after it. The const_cast is there because
            // wire::fields takes a mutable reference for the decoder's sake; encoding only reads
            // through it.
            packFields(o, static_cast<std::uint32_t>(message.index()), true, wire::fields(const_cast<M&>(m)));
        },
        message);
    // A member of a local is not moved implicitly on return, so without std::move the whole frame
    // would be copied.
    return std::move(o.buffer.bytes);
}

// ---------------------------------------------------------------- decoding

// First pass over untrusted bytes, before any object is built: every node of a complete MessagePack value
// takes at least one byte of its own, so a value claiming more nodes than there are bytes is cut short or
// lying, and building it could allocate far more than the frame. Also bounds depth, counts and lengths.
class SizeCheck : public msgpack::null_visitor {
public:
    // The budget starts at the frame's size and is shared by every array and map in it.
    SizeCheck(std::size_t bytes, const DecodeLimits& limits) : budget_(bytes), limits_(limits) {}
    bool start_array(std::uint32_t n) { return open(n); }
    bool end_array() { return close(); }
    // A map of n pairs holds 2n nodes, keys and values each counting as one. The multiplication is
    // done in 64 bits so that a large n cannot wrap.
    bool start_map(std::uint32_t n) { return open(std::uint64_t{n} * 2) && n <= limits_.maxListItems; }
    bool end_map() { return close(); }
    bool visit_str(const char*, std::uint32_t size) { return size <= limits_.maxTextBytes; }
    // None of the message fields is binary, so a bin value ends the parse.
    bool visit_bin(const char*, std::uint32_t) { return false; }
    bool visit_ext(const char*, std::uint32_t size) { return size <= 8; }
    void parse_error(std::size_t, std::size_t) { failed_ = true; }
    void insufficient_bytes(std::size_t, std::size_t) { failed_ = true; }
    bool failed() const { return failed_; }

private:
    // Charges a container's children before they are parsed. The five bytes dd ff ff ff ff claim
    // 4294967295 elements against a budget of 5 and are refused at once. Comparing before
    // subtracting keeps the unsigned budget from wrapping. An array may still pass here with up to
    // twice maxListItems; the exact limit is applied by unpack and Reader.
    bool open(std::uint64_t nodes) {
        if (nodes > limits_.maxListItems * 2 || nodes > budget_) return false;
        budget_ -= nodes;
        return ++depth_ <= limits_.maxDepth;
    }
    // Gives back the depth but not the budget: the bytes of a finished container are used up and
    // cannot pay for its siblings.
    bool close() {
        --depth_;
        return true;
    }
    std::uint64_t budget_;
    const DecodeLimits& limits_;
    std::size_t depth_ = 0;
    bool failed_ = false;
};

class Reader {
public:
    explicit Reader(const DecodeLimits& limits) : limits_(limits) {}
    const std::string& error() const { return error_; }
    // Returns false so that callers can write "return fail(...)". The first reason is kept, which
    // is the one from the innermost failure, as outer calls fail later.
    bool fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    template <typename T>
    bool read(const msgpack::object& o, T& out);

    template <typename Tuple>
    bool readFields(const msgpack::object* items, std::size_t count, Tuple fields) {
        constexpr std::size_t n = std::tuple_size_v<Tuple>;
        // The count must match exactly, so a field added to a message makes peers with the old
        // list refuse it, even when it is added at the end.
        if (count != n) return fail("wrong field count");
        bool ok = true;
        std::size_t i = 0;
        // The && stops reading at the first failure, and i then stays where it is. With count
        // equal to n, items[i] stays inside the array.
        std::apply([&](auto&... f) { ((ok = ok && read(items[i++], f)), ...); }, fields);
        return ok;
    }

private:
    bool readText(const msgpack::object& o, std::string& out) {
        if (o.type != msgpack::type::STR) return fail("expected text");
        if (o.via.str.size > limits_.maxTextBytes) return fail("text too long");
        // Copies the text out of the unpacked object's memory, so the message does not depend on
        // the object_handle in decodeVariant.
        out.assign(o.via.str.ptr, o.via.str.size);
        return true;
    }
    // A positive number is compared only with hi, and a negative one only with lo, so callers must
    // pass lo <= 0 <= hi. The comparison with hi is unsigned, so a value above the int64 range is
    // refused before the cast.
    bool readInt(const msgpack::object& o, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
        if (o.type == msgpack::type::POSITIVE_INTEGER) {
            if (o.via.u64 > static_cast<std::uint64_t>(hi)) return fail("integer out of range");
            out = static_cast<std::int64_t>(o.via.u64);
            return true;
        }
        if (o.type == msgpack::type::NEGATIVE_INTEGER) {
            if (o.via.i64 < lo) return fail("integer out of range");
            out = o.via.i64;
            return true;
        }
        return fail("expected integer");
    }
    bool readValue(const msgpack::object& o, Value& out);

    // A reference, so the limits must outlive the Reader. In decodeVariant they belong to the
    // caller and do.
    const DecodeLimits& limits_;
    std::string error_;
};

// Chooses the alternative from the wire type. Each case finishes its checks before assigning, so
// out keeps its old value on failure.
bool Reader::readValue(const msgpack::object& o, Value& out) {
    switch (o.type) {
        case msgpack::type::BOOLEAN:
            out = o.via.boolean;
            return true;
        case msgpack::type::POSITIVE_INTEGER:
        case msgpack::type::NEGATIVE_INTEGER: {
            std::int64_t v = 0;
            // Integers in a Value are int32 only: 3000000000 exceeds 2147483647 and is refused,
            // not wrapped.
            if (!readInt(o, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                         v))
                return false;
            out = static_cast<std::int32_t>(v);
            return true;
        }
        case msgpack::type::FLOAT32:
        case msgpack::type::FLOAT64: {
            // msgpack-c holds a float32 widened in f64 as well, so one member serves both cases.
            // Infinities and NaN pass through here, unlike in float fields; a finite double too
            // large for float, such as 1e39, is refused before narrowing.
            const double d = o.via.f64;
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                return fail("float out of range");
            out = static_cast<float>(d);
            return true;
        }
        case msgpack::type::STR: {
            std::string s;
            if (!readText(o, s)) return false;
            out = std::move(s);
            return true;
        }
        case msgpack::type::ARRAY: {
            // A list inside a Value holds text only, so a number or another list in it fails in
            // readText.
            TextList list;
            if (!read(o, list)) return false;
            out = std::move(list);
            return true;
        }
        case msgpack::type::EXT: {
            // The size test must come first, because the four bytes below are read without further
            // checks.
            if (o.via.ext.type() != kSeatExtType || o.via.ext.size != 4) return fail("unknown extension");
            // Unsigned bytes keep a value of 0x80 or more from being sign-extended. The bytes 00
            // 00 01 02 give 258, and ff ff ff ff gives -1 after the cast.
            const auto* b = reinterpret_cast<const unsigned char*>(o.via.ext.data());
            const std::uint32_t u = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                    (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
            out = Seat{static_cast<std::int32_t>(u)};
            return true;
        }
        default:
            return fail("value of an unknown type");
    }
}

// Driven by the C++ type of the field, unlike readValue: the wire type must fit what the field
// expects. On failure a list, map or record may be left half filled, which is harmless because
// readKind drops the whole message.
template <typename T>
bool Reader::read(const msgpack::object& o, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (o.type != msgpack::type::BOOLEAN) return fail("expected bool");
        out = o.via.boolean;
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        std::int64_t v = 0;
        // Accepts 0 to count - 1, so the cast below yields a declared enumerator. TargetGroup
        // takes 0 to 4.
        if (!readInt(o, 0, wire::enumCount<T>() - 1, v)) return fail("enumeration out of range");
        out = static_cast<T>(v);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        std::int64_t v = 0;
        if constexpr (std::is_same_v<T, std::uint64_t>) {
            // Bypasses readInt, whose int64 result cannot hold the upper half of the uint64 range.
            if (o.type != msgpack::type::POSITIVE_INTEGER) return fail("expected unsigned integer");
            out = o.via.u64;
            return true;
        } else {
            if (!readInt(o, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v)) return false;
            out = static_cast<T>(v);
            return true;
        }
    } else if constexpr (std::is_same_v<T, float>) {
        double d = 0;
        // Integers are accepted for a float field too, since a MessagePack writer may store 3.0 as
        // the integer 3.
        if (o.type == msgpack::type::FLOAT32 || o.type == msgpack::type::FLOAT64) d = o.via.f64;
        else if (o.type == msgpack::type::POSITIVE_INTEGER) d = static_cast<double>(o.via.u64);
        else if (o.type == msgpack::type::NEGATIVE_INTEGER) d = static_cast<double>(o.via.i64);
        else return fail("expected float");
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            return fail("float out of range");
        out = static_cast<float>(d);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return readText(o, out);
    } else if constexpr (std::is_same_v<T, Value>) {
        return readValue(o, out);
    } else if constexpr (std::is_same_v<T, std::vector<bool>> || IsVector<T>::value) {
        if (o.type != msgpack::type::ARRAY) return fail("expected list");
        if (o.via.array.size > limits_.maxListItems) return fail("list too long");
        out.clear();
        // The size was checked against the limit above, so this allocation is bounded.
        out.reserve(o.via.array.size);
        for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
            // Read into a local first: an element of std::vector<bool> is a proxy and could not
            // bind to read's T&.
            typename T::value_type item{};
            if (!read(o.via.array.ptr[i], item)) return false;
            out.push_back(std::move(item));
        }
        return true;
    } else if constexpr (IsMap<T>::value) {
        if (o.type != msgpack::type::MAP) return fail("expected map");
        if (o.via.map.size > limits_.maxListItems) return fail("map too long");
        out.clear();
        for (std::uint32_t i = 0; i < o.via.map.size; ++i) {
            std::string key;
            typename T::mapped_type value{};
            if (!readText(o.via.map.ptr[i].key, key) || !read(o.via.map.ptr[i].val, value)) return false;
            // emplace leaves the first entry in place when the key exists. A second "a" in one map
            // is therefore an error and not silently dropped.
            if (!out.emplace(std::move(key), std::move(value)).second) return fail("repeated key");
        }
        return true;
    } else {
        if (o.type != msgpack::type::ARRAY) return fail("expected record");
        return readFields(o.via.array.ptr, o.via.array.size, wire::fields(out));
    }
}

// Builds the alternative with index `kind` of the variant, if there is one.
template <typename Variant, std::size_t I = 0>
bool readKind(Reader& reader, std::size_t kind, const msgpack::object* items, std::size_t count, Variant& out) {
    // Turns the run-time kind into a compile-time index by trying 0, 1, 2 and so on, one
    // instantiation for each alternative.
    if constexpr (I < std::variant_size_v<Variant>) {
        if (kind == I) {
            // Built in a local, so out changes only after every field has been read.
            std::variant_alternative_t<I, Variant> message{};
            if (!reader.readFields(items, count, wire::fields(message))) return false;
            out = std::move(message);
            return true;
        }
        return readKind<Variant, I + 1>(reader, kind, items, count, out);
    } else {
        return reader.fail("unknown message kind");
    }
}

template <typename Variant>
Decoded<Variant> decodeVariant(std::string_view bytes, const DecodeLimits& limits) {
    if (bytes.empty()) return DecodeError{"empty frame"};
    if (bytes.size() > limits.maxFrameBytes) return DecodeError{"frame too large"};
    {
        SizeCheck check(bytes.size(), limits);
        std::size_t offset = 0;
        // Walks the bytes without building objects. parse also succeeds when bytes follow the
        // first value, hence the separate offset test.
        const bool parsed = msgpack::parse(bytes.data(), bytes.size(), offset, check);
        if (!parsed || check.failed()) return DecodeError{"malformed or oversized MessagePack"};
        if (offset != bytes.size()) return DecodeError{"bytes after the message"};
    }
    msgpack::object_handle handle;
    try {
        // The arguments limit array, map, str, bin, ext and depth, in that order; bin 0 and ext 8
        // repeat what SizeCheck allows. unpack reports trouble by throwing, and the catch turns
        // that into a DecodeError.
        const msgpack::unpack_limit limit(limits.maxListItems, limits.maxListItems, limits.maxTextBytes, 0, 8,
                                          limits.maxDepth);
        handle = msgpack::unpack(bytes.data(), bytes.size(), nullptr, nullptr, limit);
    } catch (const std::exception& e) {
        return DecodeError{std::string("malformed MessagePack: ") + e.what()};
    }
    const msgpack::object& root = handle.get();
    // An empty array must be refused here, because the kind is read from ptr[0] next.
    if (root.type != msgpack::type::ARRAY || root.via.array.size == 0) return DecodeError{"not a message"};
    const msgpack::object& kindObject = root.via.array.ptr[0];
    if (kindObject.type != msgpack::type::POSITIVE_INTEGER) return DecodeError{"message kind is not a number"};
    // Compared as 64 bits, before the cast to std::size_t could cut the number.
    if (kindObject.via.u64 >= std::variant_size_v<Variant>) return DecodeError{"unknown message kind"};
    Reader reader(limits);
    Variant out;
    // Skips the kind, leaving the fields alone. For JoinLobby, which is just [1], the count is 0.
    if (!readKind(reader, static_cast<std::size_t>(kindObject.via.u64), root.via.array.ptr + 1,
                  root.via.array.size - 1, out))
        return DecodeError{reader.error()};
    return out;
}

template <typename Variant>
const char* nameOf(const Variant& message, const char* const* names) {
    // Works only while the table lists names in the order of the variant's alternatives.
    return names[message.index()];
}

constexpr const char* kClientNames[] = {
    "Hello",          "JoinLobby",        "LeaveLobby",     "JoinRandomRoom", "CreateRoom",
    "JoinRoom",       "LeaveRoom",        "SetNickName",    "SetPlayerProperties", "SetRoomFlags",
    "SetMaster",      "SendCall",         "Ping",           "SetSurvivalTime", "ChatAuthenticate",
    "ChatSubscribe",  "ChatUnsubscribe",  "ChatPublish",    "ChatSendPrivate", "ChatSetStatus",
    "ChatFollow",     "ChatUnfollow",     "PushRegister",   "PushPost",       "RejoinRoom",     "KeepSeat"};
constexpr const char* kServerNames[] = {
    "Failure",        "Welcome",          "LobbyJoined",    "LobbyLeft",      "RoomList",
    "RoomJoined",     "RoomLeft",         "SeatEntered",    "SeatLeft",       "MasterSwitched",
    "SeatUpdated",    "RoomFlagsChanged", "CallDelivered",  "Pong",           "Disconnected",
    "ChatReady",      "ChatSubscribed",   "ChatUnsubscribed", "ChatChannelMessages", "ChatPrivateMessage",
    "ChatStatusUpdate", "PushRegistered", "PushPostResult", "PushNotification", "SeatTicket",
    "SeatAway",       "SeatReturned",     "RoomElsewhere"};
// Catches a missing or extra name but not a swapped pair, so a new name has to go at the same
// position as its alternative.
static_assert(std::size(kClientNames) == std::variant_size_v<ClientMessage>);
static_assert(std::size(kServerNames) == std::variant_size_v<ServerMessage>);

}  // namespace

std::string encode(const ClientMessage& message) { return encodeVariant(message); }
std::string encode(const ServerMessage& message) { return encodeVariant(message); }

// Both directions number their kinds from 0, so the decoder must match the sender: kind 12 is Ping
// from a client but CallDelivered from the server.
Decoded<ClientMessage> decodeClientMessage(std::string_view bytes, const DecodeLimits& limits) {
    return decodeVariant<ClientMessage>(bytes, limits);
}
Decoded<ServerMessage> decodeServerMessage(std::string_view bytes, const DecodeLimits& limits) {
    return decodeVariant<ServerMessage>(bytes, limits);
}

const char* messageName(const ClientMessage& message) { return nameOf(message, kClientNames); }
const char* messageName(const ServerMessage& message) { return nameOf(message, kServerNames); }

// An estimate of weight, not the encoded length: a flat 8 for each value, plus the bytes of its
// text.
std::size_t valueSize(const Value& value) {
    return std::visit(
        [](const auto& x) -> std::size_t {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::string>) {
                return 8 + x.size();
            } else if constexpr (std::is_same_v<X, TextList>) {
                // Each string in the list adds its own 8, so {"ab", "cde"} counts 8 + 10 + 11 =
                // 29.
                std::size_t n = 8;
                for (const auto& s : x) n += 8 + s.size();
                return n;
            } else {
                return 8;
            }
        },
        value);
}

std::size_t propertiesSize(const Properties& properties) {
    std::size_t n = 0;
    // Keys count by length alone: a property "score" holding an integer adds 5 + 8 = 13. An empty
    // map gives 0.
    for (const auto& [key, value] : properties) n += key.size() + valueSize(value);
    return n;
}

}  // namespace gr::protocol
