// The typed values that travel in remote calls and in room and player properties: int, bool, float, text,
// a seat of the room (by actor number) and a text list. Plain value types, shared by the client libraries,
// the server rules and the codec.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace gr::protocol {

// A reference to a seat of the current room, carried as its actor number.
struct Seat {
    std::int32_t actor = 0;
    friend bool operator==(const Seat&, const Seat&) = default;
};

using TextList = std::vector<std::string>;

// The order of the alternatives is part of the wire format (the codec tags by kind, not by index), but keep
// it stable anyway: code switches on index() in places.
using Value = std::variant<std::int32_t, bool, float, std::string, Seat, TextList>;

// Room or player properties: name -> value. Ordered so encodings and listings are deterministic.
using Properties = std::map<std::string, Value, std::less<>>;

// The property names and values a client sends must stay within these; the codec refuses frames beyond the
// hard caps and the room rules apply their own (smaller, configurable) limits.
inline constexpr std::size_t kMaxTextBytes = 16 * 1024;
inline constexpr std::size_t kMaxListItems = 256;

// Bytes a value takes against a property-size limit (text payload plus a small fixed cost).
std::size_t valueSize(const Value& value);
std::size_t propertiesSize(const Properties& properties);

}  // namespace gr::protocol
