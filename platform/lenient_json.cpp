/*
 * Reads JSON-like text whose sender may leave names and values unquoted, quotes inside texts
 * unescaped, or a comma before a closing bracket. A Reader walks the text once by recursive
 * descent, moving a shared cursor. Where a quote, comma or bracket could be either content or
 * structure, it looks ahead to see whether the text goes on as the surrounding containers allow.
 * The first error recorded wins and discards the value. readLenientJson checks the size and, when
 * backslashes count as escapes, may run a second Reader that takes them literally.
 */
#include "platform/lenient_json.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace gr {

namespace {

using nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters of a member name written without quotes.
bool isNameChar(char c) {
    switch (c) {
        case ':':
        case ',':
        case '{':
        case '}':
        case '[':
        case ']':
        case '"':
            return false;
        default:
            return !isBlank(c);
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    if (i >= t.size() || !isDigit(t[i])) return false;
    // A leading zero must stand alone, so 007 is no number and scalar() keeps it as text with its
    // zeros.
    if (t[i] == '0') {
        ++i;
    } else {
        while (i < t.size() && isDigit(t[i])) ++i;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        // A point needs a digit behind it, so "1." is refused; the exponent below has the same
        // rule.
        if (i >= t.size() || !isDigit(t[i])) return false;
        while (i < t.size() && isDigit(t[i])) ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (i >= t.size() || !isDigit(t[i])) return false;
        while (i < t.size() && isDigit(t[i])) ++i;
    }
    return i == t.size();
}

// Length of the valid UTF-8 sequence (RFC 3629) at the start of s, or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return i < s.size() && b(i) >= lo && b(i) <= hi;
    };
    const unsigned lead = b(0);
    if (lead < 0x80) return 1;
    // Leads 0xC0 and 0xC1 are left out because they could only encode ASCII in an overlong form.
    if (lead >= 0xC2 && lead <= 0xDF) return cont(1) ? 2 : 0;
    // The raised lower bound refuses overlong forms of characters that fit two bytes; 0xF0 below
    // does the same for three.
    if (lead == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    // The lowered upper bound refuses the surrogates U+D800 to U+DFFF, which are not characters in
    // UTF-8.
    if (lead == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (lead >= 0xE1 && lead <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (lead == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    // The second byte stops at 0x8F because U+10FFFF is the last code point.
    if (lead == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// Puts the high bits in the lead byte and six bits in each following byte: 0xE9 becomes 0xC3 0xA9.
// Surrogates are not checked here; escape() replaces them first.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Copies raw input bytes into out, each byte that starts no valid UTF-8 sequence becoming U+FFFD.
void appendSanitized(std::string& out, std::string_view raw) {
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t n = utf8SequenceLength(raw.substr(i));
        if (n == 0) {
            appendUtf8(out, kReplacement);
            // Moves on by one byte only, so a valid character right after a broken sequence
            // survives: E2 82 41 gives two replacement characters and then A.
            ++i;
        } else {
            out.append(raw.substr(i, n));
            i += n;
        }
    }
}

// Reads just the first four characters and ignores what follows; "00e9" gives 0xE9. Fewer than
// four, or any non-hex character, gives nothing.
std::optional<std::uint32_t> hex4(std::string_view s) {
    if (s.size() < 4) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = s[i];
        v <<= 4;
        if (c >= '0' && c <= '9') {
            v |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            v |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            v |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return v;
}

// One reading of a document. Every position is an offset into the whole text, so errors point at the
// sender's bytes. Each lookahead stops at the next structural character or the next quote, which keeps
// the whole reading linear.
class Reader {
  public:
    // Keeps a view of text and a reference to options, so both must outlive the Reader. The depth
    // is the smaller of the caller's limit and kLenientMaxDepth, because each nested container
    // costs stack through recursion.
    Reader(std::string_view text, const LenientOptions& options, bool rawBackslashes)
        : text_(text),
          options_(options),
          maxDepth_(std::min(options.limits.maxDepth, kLenientMaxDepth)),
          raw_(rawBackslashes) {}

    JsonResult run() {
        JsonResult result;
        // The mark is stepped over rather than cut off, so error offsets still count its bytes.
        const std::size_t start = text_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
        pos_ = skipBlanks(start);
        if (pos_ >= text_.size()) {
            result.error = JsonError::at(text_, pos_, "empty document");
            return result;
        }
        json root;
        if (value(root, Ctx::Top, Ctx::Top, 0)) {
            pos_ = skipBlanks(pos_);
            // The return value is not needed: recording the error is enough, because the result is
            // chosen by error_ below.
            if (pos_ < text_.size()) fail(pos_, "unexpected text after the document");
        }
        if (error_) {
            result.error = std::move(*error_);
        } else {
            result.value = std::move(root);
        }
        return result;
    }

  private:
    // Where a value stands: the whole document, a member value, an array element; Key for member names.
    enum class Ctx { Top, Object, Array, Key };

    // Keeps the first error and ignores later ones. It returns false so that callers can report
    // and leave in one statement.
    bool fail(std::size_t offset, std::string message) {
        if (!error_) error_ = JsonError::at(text_, offset, std::move(message));
        return false;
    }

    std::size_t skipBlanks(std::size_t i) const {
        while (i < text_.size() && isBlank(text_[i])) ++i;
        return i;
    }
    bool charAt(std::size_t i, char c) const { return i < text_.size() && text_[i] == c; }

    // Position of the first quote from i on that no backslash escapes (when backslashes escape); npos if
    // none.
    std::size_t nextQuote(std::size_t i) const {
        while (i < text_.size()) {
            if (text_[i] == '\\' && !raw_) {
                // May step past the end when a backslash is the last character; the loop condition
                // handles that.
                i += 2;
            } else if (text_[i] == '"') {
                return i;
            } else {
                ++i;
            }
        }
        return std::string_view::npos;
    }

    // True when a member starts at i: a name, quoted or not, followed by ':'.
    bool memberStartsAt(std::size_t i) const {
        if (charAt(i, '"')) {
            // Takes the first unescaped quote as the end of the name without asking valueMayEndAt,
            // so this lookahead does not call itself in turn.
            const std::size_t close = nextQuote(i + 1);
            return close != std::string_view::npos && charAt(skipBlanks(close + 1), ':');
        }
        if (i >= text_.size() || !isNameChar(text_[i])) return false;
        while (i < text_.size() && isNameChar(text_[i])) ++i;
        return charAt(skipBlanks(i), ':');
    }

    // True when, after the container closed at i - 1, the text goes on as the container's place allows.
    bool containerEndFits(std::size_t i, Ctx place) const {
        const std::size_t j = skipBlanks(i);
        switch (place) {
            case Ctx::Top:
                return j >= text_.size();
            case Ctx::Object:
                return charAt(j, ',') || charAt(j, '}');
            case Ctx::Array:
                return charAt(j, ',') || charAt(j, ']');
            case Ctx::Key:
                // A container cannot stand as a member name, so this case never fits.
                break;
        }
        return false;
    }

    // True when a value in ctx (whose container stands in parent) may end just before i.
    bool valueMayEndAt(std::size_t i, Ctx ctx, Ctx parent) const {
        const std::size_t j = skipBlanks(i);
        switch (ctx) {
            case Ctx::Top:
                return j >= text_.size();
            case Ctx::Object:
                if (charAt(j, ',')) {
                    const std::size_t k = skipBlanks(j + 1);
                    // A comma ends the value only before another member or a trailing-comma close.
                    // In {"a": hello, world, "b": 2} no colon follows world, so the value is
                    // "hello, world" and the second comma ends it.
                    return charAt(k, '}') ? containerEndFits(k + 1, parent) : memberStartsAt(k);
                }
                return charAt(j, '}') && containerEndFits(j + 1, parent);
            case Ctx::Array:
                // Elements have no names to look for, so in an array any comma fits as an end; an
                // unquoted element therefore cannot contain one.
                return charAt(j, ',') || (charAt(j, ']') && containerEndFits(j + 1, parent));
            case Ctx::Key:
                // A quote closes a member name only when a colon follows it, so names may contain
                // stray quotes as well.
                return charAt(j, ':');
        }
        return false;
    }

    // ctx is where this value stands and parent is where its container stands; both feed the
    // lookahead. On success pos_ is left just behind the value.
    bool value(json& out, Ctx ctx, Ctx parent, std::size_t depth) {
        pos_ = skipBlanks(pos_);
        if (pos_ >= text_.size()) return fail(pos_, "unexpected end of input; expected a value");
        switch (text_[pos_]) {
            case '{':
                // The object's own place is this value's ctx, and depth counts the containers
                // already open, so the root container gets depth 1.
                return object(out, ctx, depth + 1);
            case '[':
                return array(out, ctx, depth + 1);
            case '"': {
                std::string s;
                if (!quoted(s, ctx, parent)) return false;
                out = std::move(s);
                return true;
            }
            case '}':
            case ']':
            case ',':
            case ':':
                // Inside a container these may open an unquoted value; a document cannot start with one.
                if (ctx == Ctx::Top) return fail(pos_, "expected a value");
                // A missing member value ends at once and reads as empty text: {"a":,"b":1} gives
                // "" for a.
                return unquoted(out, ctx, parent);
            default:
                return unquoted(out, ctx, parent);
        }
    }

    // Called with pos_ still on the opening bracket, so the error points at the container that
    // went too deep.
    bool enter(std::size_t depth) {
        if (depth > maxDepth_)
            return fail(pos_, "nesting deeper than " + std::to_string(maxDepth_) + " levels");
        return true;
    }

    // place: where the object itself stands, for telling a closing brace inside a text from the real one.
    bool object(json& out, Ctx place, std::size_t depth) {
        if (!enter(depth)) return false;
        out = json::object();
        ++pos_;
        while (true) {
            pos_ = skipBlanks(pos_);
            if (pos_ >= text_.size()) return fail(pos_, "unexpected end of input; an object is not closed");
            // Also reached right after a comma, which is how a trailing comma as in {"a":1,} is
            // accepted.
            if (text_[pos_] == '}') {
                ++pos_;
                return true;
            }
            std::string key;
            if (text_[pos_] == '"') {
                if (!quoted(key, Ctx::Key, place)) return false;
            } else if (isNameChar(text_[pos_])) {
                const std::size_t start = pos_;
                while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
                // Backslashes in an unquoted name are copied as they are; escapes are read in
                // quoted text only.
                appendSanitized(key, text_.substr(start, pos_ - start));
            } else {
                return fail(pos_, "expected a member name");
            }
            pos_ = skipBlanks(pos_);
            // Fails for unquoted names only. A quoted name without a colon finds no closing quote
            // and is reported as unterminated instead.
            if (!charAt(pos_, ':')) return fail(pos_, "expected ':' after the member name");
            ++pos_;
            json member;
            if (!value(member, Ctx::Object, place, depth)) return false;
            // A repeated name overwrites the earlier member, so the last one wins.
            out[std::move(key)] = std::move(member);
            pos_ = skipBlanks(pos_);
            if (charAt(pos_, ',')) {
                ++pos_;
            } else if (!charAt(pos_, '}')) {
                // Reached only after a nested container, as in {"a":{} x}, because texts and
                // unquoted values stop only where a comma or brace follows.
                return fail(pos_, "expected ',' or '}' after a member");
            }
        }
    }

    bool array(json& out, Ctx place, std::size_t depth) {
        if (!enter(depth)) return false;
        out = json::array();
        ++pos_;
        while (true) {
            pos_ = skipBlanks(pos_);
            if (pos_ >= text_.size()) return fail(pos_, "unexpected end of input; an array is not closed");
            // Accepts an empty array and a trailing comma alike: [1,2,] has two elements.
            if (text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            // Refuses [,1] and [1,,2]. Without this test, unquoted() would read the gap as empty
            // text.
            if (text_[pos_] == ',') return fail(pos_, "expected a value before ','");
            json element;
            if (!value(element, Ctx::Array, place, depth)) return false;
            out.push_back(std::move(element));
            pos_ = skipBlanks(pos_);
            if (charAt(pos_, ',')) {
                ++pos_;
            } else if (!charAt(pos_, ']')) {
                return fail(pos_, "expected ',' or ']' after an element");
            }
        }
    }

    // Reads one escape starting at the backslash at pos_ into out and moves past it.
    void escape(std::string& out) {
        const std::size_t at = pos_;
        // A backslash that ends the input is kept as a character; quoted() then runs out of text
        // and reports the error.
        if (at + 1 >= text_.size()) {
            out += '\\';
            ++pos_;
            return;
        }
        const char c = text_[at + 1];
        const char* simple = nullptr;
        switch (c) {
            case '"':
                simple = "\"";
                break;
            case '\\':
                simple = "\\";
                break;
            case '/':
                simple = "/";
                break;
            case 'b':
                simple = "\b";
                break;
            case 'f':
                simple = "\f";
                break;
            case 'n':
                simple = "\n";
                break;
            case 'r':
                simple = "\r";
                break;
            case 't':
                simple = "\t";
                break;
            default:
                break;
        }
        if (simple != nullptr) {
            out += simple;
            pos_ = at + 2;
            return;
        }
        if (c == 'u') {
            // The offset at + 2 is at most the text's size, since the character at at + 1 exists,
            // so substr does not throw.
            if (const auto first = hex4(text_.substr(at + 2))) {
                pos_ = at + 6;
                std::uint32_t cp = *first;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A high surrogate means something only together with a low one, so the next
                    // six characters are examined before anything is consumed.
                    const auto second = charAt(pos_, '\\') && charAt(pos_ + 1, 'u')
                                            ? hex4(text_.substr(pos_ + 2))
                                            : std::nullopt;
                    if (second && *second >= 0xDC00 && *second <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
                        pos_ += 6;
                    } else {
                        // pos_ stays behind the first escape, so whatever follows the lone half is
                        // read on its own and not lost.
                        cp = kReplacement;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    cp = kReplacement;
                }
                appendUtf8(out, cp);
                return;
            }
        }
        // Not an escape: the sender meant the backslash itself.
        out += '\\';
        ++pos_;
    }

    // Reads a quoted text starting at the quote at pos_; ctx decides which quote closes it.
    bool quoted(std::string& out, Ctx ctx, Ctx parent) {
        const std::size_t open = pos_;
        ++pos_;
        std::size_t runStart = pos_;
        // Copies the plain bytes since the last escape through the UTF-8 check. It must run before
        // escape() appends, or the output would come out of order.
        const auto flush = [&] { appendSanitized(out, text_.substr(runStart, pos_ - runStart)); };
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\\' && !raw_) {
                flush();
                escape(out);
                runStart = pos_;
            } else if (c == '"' && valueMayEndAt(pos_ + 1, ctx, parent)) {
                flush();
                ++pos_;
                return true;
            } else {
                ++pos_;
            }
        }
        // Points at the opening quote, since the end of the input would say little about which
        // text was left open.
        return fail(open, "unterminated text");
    }

    // Reads an unquoted value from pos_ up to where it may end; see readLenientJson.
    bool unquoted(json& out, Ctx ctx, Ctx parent) {
        const std::size_t start = pos_;
        if (ctx == Ctx::Top) {
            // At the top there is no container to end the value, so all the remaining text belongs
            // to it.
            pos_ = text_.size();
        } else {
            const char closer = ctx == Ctx::Object ? '}' : ']';
            while (true) {
                if (pos_ >= text_.size()) {
                    return fail(pos_, ctx == Ctx::Object ? "unexpected end of input; an object is not closed"
                                                         : "unexpected end of input; an array is not closed");
                }
                const char c = text_[pos_];
                // The end character is not consumed; object() or array() reads it next.
                if ((c == ',' || c == closer) && valueMayEndAt(pos_, ctx, parent)) break;
                ++pos_;
            }
        }
        // Leading blanks were skipped by value(), so only those before the end character need
        // trimming; blanks inside the value stay.
        std::size_t end = pos_;
        while (end > start && isBlank(text_[end - 1])) --end;
        const std::string_view token = text_.substr(start, end - start);
        out = scalar(token);
        return true;
    }

    json scalar(std::string_view token) const {
        // With unquotedAsText set, true, null and 12 all come out as strings.
        if (!options_.unquotedAsText) {
            if (token == "true") return true;
            if (token == "false") return false;
            if (token == "null") return nullptr;
            if (isJsonNumber(token)) {
                // The same conversion as strict reading, so a strict document reads to the same numbers.
                json number = json::parse(token.begin(), token.end(), nullptr, false);
                // A number too large for a double, such as 1e400, comes back from the non-throwing
                // parse as no number and is kept as text.
                if (number.is_number() &&
                    (!number.is_number_float() || std::isfinite(number.get<double>()))) {
                    return number;
                }
            }
        }
        std::string s;
        appendSanitized(s, token);
        return s;
    }

    std::string_view text_;
    const LenientOptions& options_;
    std::size_t maxDepth_;
    bool raw_;
    // The shared cursor: each reading method starts at it and leaves it behind what it consumed.
    std::size_t pos_ = 0;
    std::optional<JsonError> error_;
};

}  // namespace

JsonResult readLenientJson(std::string_view text, const LenientOptions& options) {
    if (text.size() > options.limits.maxBytes) {
        JsonResult result;
        result.error =
            JsonError::at(text, options.limits.maxBytes,
                          "document of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                              std::to_string(options.limits.maxBytes) + " bytes");
        return result;
    }
    try {
        // With escapes switched off there is just one way to read a backslash, so a single pass
        // settles it.
        if (!options.backslashEscapes) return Reader(text, options, true).run();
        JsonResult first = Reader(text, options, false).run();
        // Without a backslash the second reading would go exactly like the first, so its error is
        // final.
        if (first.ok() || text.find('\\') == std::string_view::npos) return first;
        // Senders that escape nothing write a line ending in a backslash as \" before the closing quote.
        JsonResult second = Reader(text, options, true).run();
        return second.ok() ? std::move(second) : std::move(first);
    } catch (const std::exception& ex) {
        // Only memory running out gets here.
        JsonResult result;
        result.error = JsonError::at(text, 0, std::string("could not read the document: ") + ex.what());
        return result;
    }
}

}  // namespace gr
