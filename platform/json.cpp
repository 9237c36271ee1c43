/*
 * Turns untrusted JSON text into nlohmann values and errors with a position, and reads typed
 * values back out with fallbacks. parseJson checks the size, then lets the library's event parser
 * drive a DomBuilder, which grows the value and stops the parse by returning false once nesting is
 * too deep. The builder records which kind of fault ended the parse, and parseJson turns that into
 * a JsonError with a byte offset. The getters are thin layers: a lookup that gives a null pointer
 * for anything absent, then a conversion that turns null or a wrong type into the fallback.
 */
#include "platform/json.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace gr {

namespace {

using nlohmann::json;

// Offset of the first opening bracket that nests deeper than maxDepth, counting outside strings only.
std::size_t offsetOfNestingExcess(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character too, so the quote in \" does not end the string and
                // brackets after it are not counted as structure.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // With maxDepth 2, the text [[[ gives offset 2, the third bracket. This matches
            // DomBuilder::open, which refuses that same container.
            if (++depth > maxDepth) return i;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return text.size();
}

// nlohmann's messages read "[json.exception.parse_error.101] parse error at line 1, column 2: what";
// we report the position ourselves, so only "what" is kept.
std::string plainMessage(std::string_view what) {
    // Number overflow messages carry this tag but no "parse error" lead, so for them the tag is
    // all that is removed.
    if (what.starts_with("[json.exception")) {
        const auto close = what.find("] ");
        if (close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    for (std::string_view lead :
         {std::string_view("parse error at line "), std::string_view("parse error")}) {
        if (what.starts_with(lead)) {
            const auto colon = what.find(": ");
            if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
            break;
        }
    }
    return std::string(what);
}

// Builds the value from the parser's events, refusing containers past the depth limit.
class DomBuilder {
  public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // Tells parseJson why the parse stopped, since the parser itself only returns false for either
    // kind of fault.
    enum class Fault { None, Syntax, Depth };

    explicit DomBuilder(std::size_t maxDepth) : maxDepth_(maxDepth) {}

    bool null() { return place(json(nullptr)); }
    bool boolean(bool v) { return place(json(v)); }
    bool number_integer(number_integer_t v) { return place(json(v)); }
    bool number_unsigned(number_unsigned_t v) { return place(json(v)); }
    // The parser itself refuses numbers that overflow a double, so v is finite.
    bool number_float(number_float_t v, const string_t& /*raw*/) { return place(json(v)); }
    bool string(string_t& v) { return place(json(std::move(v))); }
    bool binary(binary_t& v) { return place(json::binary(std::move(v))); }
    bool start_object(std::size_t /*size*/) { return open(json::object()); }
    bool start_array(std::size_t /*size*/) { return open(json::array()); }
    // Held until the value arrives. A nested object may overwrite it freely, because put() has
    // already made the outer member's slot by then.
    bool key(string_t& k) {
        pendingKey_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // The position counts bytes read, so it is one past the offending byte; parseJson converts it.
    // Returning false ends the parse.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& /*lastToken*/, const Exception& ex) {
        fault_ = Fault::Syntax;
        syntaxPosition_ = position;
        syntaxMessage_ = plainMessage(ex.what());
        return false;
    }

    // Moves the value out, so it is good for one call after a successful parse.
    json takeRoot() { return std::move(root_); }
    Fault fault() const { return fault_; }
    std::size_t syntaxPosition() const { return syntaxPosition_; }
    const std::string& syntaxMessage() const { return syntaxMessage_; }

  private:
    // Puts a finished value where the parser is: the root, the next array element or the pending member.
    json* put(json&& v) {
        // An empty stack means that no container is open, so this value is the document itself.
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        // A repeated key finds the existing slot and overwrites it, so {"a":1,"a":2} reads as a =
        // 2.
        json& slot = parent[pendingKey_];
        slot = std::move(v);
        return &slot;
    }
    bool place(json&& v) {
        put(std::move(v));
        return true;
    }
    bool open(json&& container) {
        // The stack holds the containers already open. With a limit of 64, the 64th opens while 63
        // are on the stack and the 65th is refused.
        if (stack_.size() >= maxDepth_) {
            fault_ = Fault::Depth;
            return false;
        }
        // The pointer stays good while the container is open: its parent gains no further element
        // or member until close() pops it, so a growing array only moves children that are already
        // closed.
        stack_.push_back(put(std::move(container)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    std::size_t maxDepth_;
    json root_;
    std::vector<json*> stack_;  // open containers; each points into root_, whose parts do not move meanwhile
    std::string pendingKey_;
    Fault fault_ = Fault::None;
    std::size_t syntaxPosition_ = 0;
    std::string syntaxMessage_;
};

// The value as a whole number that fits 64 bits, whatever JSON number form carries it.
std::optional<std::int64_t> wholeNumber(const json* value) {
    if (value == nullptr) return std::nullopt;
    // Must come before the is_number_integer test, which is also true for unsigned values; reading
    // 2^63 as signed there would give a negative number.
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // -2^63 and 2^63 are exact doubles; the range is [-2^63, 2^63).
        constexpr double kLimit = 9223372036854775808.0;
        // The range is checked before the cast because casting a double outside it is undefined
        // behaviour. 3.0 gives 3, 3.5 fails the trunc test, and 2^63 itself fails the strict upper
        // bound.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -kLimit && d < kLimit)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

JsonResult failure(JsonError error) {
    JsonResult result;
    result.error = std::move(error);
    return result;
}

template <class Json>
std::string dumpAny(const Json& value, int indent) {
    return value.dump(indent < 0 ? -1 : indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace

std::string JsonError::text() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

JsonError JsonError::at(std::string_view text, std::size_t offset, std::string message) {
    JsonError error;
    error.message = std::move(message);
    // An offset past the end is clamped to the end, so the substr below cannot throw and
    // end-of-text faults still get a position.
    error.offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, error.offset);
    error.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const auto lastBreak = before.rfind('\n');
    error.column = lastBreak == std::string_view::npos ? error.offset + 1 : error.offset - lastBreak;
    return error;
}

JsonResult parseJson(std::string_view text, const JsonLimits& limits) {
    // Checked before any parsing, so an oversized document costs no more than counting line breaks
    // up to the limit.
    if (text.size() > limits.maxBytes) {
        return failure(JsonError::at(text, limits.maxBytes,
                                     "document of " + std::to_string(text.size()) +
                                         " bytes exceeds the limit of " + std::to_string(limits.maxBytes) +
                                         " bytes"));
    }
    DomBuilder builder(limits.maxDepth);
    bool done = false;
    try {
        // Text after the root value is a syntax error here too, because the parser is strict by
        // default.
        done = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& ex) {
        // The parser reports faults through the builder; this is only memory running out.
        return failure(JsonError::at(text, 0, std::string("could not read the document: ") + ex.what()));
    }
    // The parser takes a NUL byte for the end of the text, which would let "{}\0anything" through.
    const std::size_t nul = text.find('\0');
    if (done) {
        // The parse can succeed on the part before a NUL, so success alone does not prove that the
        // whole text was read.
        if (nul != std::string_view::npos) return failure(JsonError::at(text, nul, "unexpected NUL byte"));
        JsonResult result;
        result.value = builder.takeRoot();
        return result;
    }
    switch (builder.fault()) {
        case DomBuilder::Fault::Depth:
            // The builder gets no position with its events, so the text is scanned again to find
            // the bracket that went too deep.
            return failure(
                JsonError::at(text, offsetOfNestingExcess(text, limits.maxDepth),
                              "nesting deeper than " + std::to_string(limits.maxDepth) + " levels"));
        case DomBuilder::Fault::Syntax:
        case DomBuilder::Fault::None:
            break;
    }
    const std::size_t position = builder.syntaxPosition();
    // Converts the parser's count of bytes read into a 0-based offset; the test keeps 0 from
    // wrapping around.
    const std::size_t offset = position > 0 ? position - 1 : 0;
    // A fault at or behind the first NUL was caused by it. Without a NUL, nul is npos, which no
    // offset reaches.
    if (offset >= nul) return failure(JsonError::at(text, nul, "unexpected NUL byte"));
    return failure(JsonError::at(
        text, offset, builder.syntaxMessage().empty() ? "malformed JSON" : builder.syntaxMessage()));
}

std::string dumpJson(const nlohmann::json& value, int indent) {
    return dumpAny(value, indent);
}
std::string dumpJson(const nlohmann::ordered_json& value, int indent) {
    return dumpAny(value, indent);
}

std::string asString(const json* value, std::string_view fallback) {
    if (value != nullptr && value->is_string()) return value->get_ref<const json::string_t&>();
    return std::string(fallback);
}

std::int64_t asInt64(const json* value, std::int64_t fallback) {
    return wholeNumber(value).value_or(fallback);
}

int asInt(const json* value, int fallback) {
    const auto wide = wholeNumber(value);
    // The range is tested on the 64-bit value, so a number too wide for int gives the fallback
    // instead of a truncated result.
    if (!wide || *wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(*wide);
}

// Takes integers as well as floats; integers beyond 2^53 may be rounded.
double asDouble(const json* value, double fallback) {
    if (value != nullptr && value->is_number()) return value->get<double>();
    return fallback;
}

// Strict about the type: 0, 1 and "true" give the fallback.
bool asBool(const json* value, bool fallback) {
    if (value != nullptr && value->is_boolean()) return value->get<bool>();
    return fallback;
}

// The result points into object, so it must not be used after that member is removed or object is
// destroyed.
const json* findMember(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto& members = object.get_ref<const json::object_t&>();
    // Looking up with find adds nothing to the object, and its transparent comparison needs no
    // temporary string for the key.
    const auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

std::string getString(const json& object, std::string_view key, std::string_view fallback) {
    return asString(findMember(object, key), fallback);
}
std::int64_t getInt64(const json& object, std::string_view key, std::int64_t fallback) {
    return asInt64(findMember(object, key), fallback);
}
int getInt(const json& object, std::string_view key, int fallback) {
    return asInt(findMember(object, key), fallback);
}
double getDouble(const json& object, std::string_view key, double fallback) {
    return asDouble(findMember(object, key), fallback);
}
bool getBool(const json& object, std::string_view key, bool fallback) {
    return asBool(findMember(object, key), fallback);
}

const json* getObject(const json& object, std::string_view key) {
    const json* member = findMember(object, key);
    // A member that is present but null, or an array, is reported like an absent one.
    return member != nullptr && member->is_object() ? member : nullptr;
}

std::span<const json> getArray(const json& object, std::string_view key) {
    const json* member = findMember(object, key);
    if (member == nullptr || !member->is_array()) return {};
    const auto& elements = member->get_ref<const json::array_t&>();
    // A view of the array's own storage, not a copy; changing the array may leave the span
    // dangling.
    return {elements.data(), elements.size()};
}

std::vector<std::string> getStringArray(const json& object, std::string_view key) {
    std::vector<std::string> out;
    for (const json& element : getArray(object, key)) {
        // Skipped elements leave no gap, so ["a",1,"b"] gives two strings and "b" moves to index
        // 1.
        if (element.is_string()) out.push_back(element.get<std::string>());
    }
    return out;
}

}  // namespace gr
