// The JSON layer: reading JSON from outside (backend records, title data, downloaded lists) into
// nlohmann::json without exceptions and within size and nesting limits, safe typed getters that fall back
// to a default on a missing member or a wrong type, and writing JSON text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace gr {

// Bounds for text that comes from outside. A document over either bound is refused with an error, so a
// hostile sender can neither exhaust memory nor the stack of code that walks the value.
struct JsonLimits {
    std::size_t maxBytes = std::size_t{1} << 20;  // 1 MiB: far above any record or list the game reads
    std::size_t maxDepth = 64;                    // nested objects and arrays; the root container is 1
};

// Where and why a document was refused. offset is the 0-based byte offset of the fault; line and column
// are 1-based (column counts bytes).
struct JsonError {
    std::string message;
    std::size_t offset = 0;
    std::size_t line = 1;
    std::size_t column = 1;

    // "line L, column C: message", for logs and error dialogs.
    std::string text() const;

    // Builds an error for the fault at offset in text, working out its line and column.
    static JsonError at(std::string_view text, std::size_t offset, std::string message);
};

// The outcome of reading a document: a value, or the error that stopped the reading.
struct JsonResult {
    std::optional<nlohmann::json> value;
    JsonError error;  // meaningful only when value is empty

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
};

// Reads strict JSON (RFC 8259; a leading UTF-8 byte order mark is skipped). Never throws. Refused with an
// error: malformed text or invalid UTF-8 in a string, text longer than limits.maxBytes, nesting deeper than
// limits.maxDepth, and numbers too large for a double (1e400), which JSON text could not write back.
JsonResult parseJson(std::string_view text, const JsonLimits& limits = {});

// Writes value as JSON text: compact when indent is negative, else pretty with that many blanks per level.
// Invalid UTF-8 in strings is written as U+FFFD instead of failing; object members come out in key order.
std::string dumpJson(const nlohmann::json& value, int indent = -1);
// The same for documents that keep their members in insertion order (stored records whose field order is
// part of their form).
std::string dumpJson(const nlohmann::ordered_json& value, int indent = -1);

// Typed reading of one value; each gives fallback when value is null (absent) or of another type.
// Integers accept any JSON number whose value is a whole number in range (3 and 3.0, not 3.5 or 1e30).
std::string asString(const nlohmann::json* value, std::string_view fallback = {});
std::int64_t asInt64(const nlohmann::json* value, std::int64_t fallback = 0);
int asInt(const nlohmann::json* value, int fallback = 0);
double asDouble(const nlohmann::json* value, double fallback = 0.0);
bool asBool(const nlohmann::json* value, bool fallback = false);

// The member key of object, or null when object is not an object or has no such member.
const nlohmann::json* findMember(const nlohmann::json& object, std::string_view key);

// Typed reading of one member of an object; fallback when object is not an object, the member is absent or
// of another type (see asString and friends).
std::string getString(const nlohmann::json& object, std::string_view key, std::string_view fallback = {});
std::int64_t getInt64(const nlohmann::json& object, std::string_view key, std::int64_t fallback = 0);
int getInt(const nlohmann::json& object, std::string_view key, int fallback = 0);
double getDouble(const nlohmann::json& object, std::string_view key, double fallback = 0.0);
bool getBool(const nlohmann::json& object, std::string_view key, bool fallback = false);

// The member key when it is an object, else null.
const nlohmann::json* getObject(const nlohmann::json& object, std::string_view key);
// The elements of member key when it is an array, else an empty span. The span lives as long as object.
std::span<const nlohmann::json> getArray(const nlohmann::json& object, std::string_view key);
// The string elements of array member key, in order; elements of other types are skipped.
std::vector<std::string> getStringArray(const nlohmann::json& object, std::string_view key);

}  // namespace gr
