/*
 * Checks text in place, without copying it. isValidUtf8, codePoints and isDisplayName walk it with
 * decode, which moves the index past a good sequence but leaves it where it was on a bad one.
 * Their loops must therefore stop at a negative result, or they would never end.
 */
#include "server/backend/validation.h"

#include <cstdint>

namespace gr::server::backend {

namespace {

// Decodes one code point at text[i], advancing i; -1 for a malformed, overlong or surrogate sequence.
std::int32_t decode(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t extra = 0;
    std::int32_t cp = 0;
    std::int32_t min = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The bytes E2 82 AC start with cp 2, then give 0x82, then 0x20AC, the euro sign.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        min = 0x10000;
    } else
        return -1;
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
    // stops here, before any read past it.
    if (i + extra >= text.size()) return -1;
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // min catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += extra + 1;
    return cp;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (decode(text, i) <= 0) return false;
    return true;
}

std::size_t codePoints(std::string_view text) {
    std::size_t n = 0;
    // On a malformed sequence the break skips ++n, so the result counts only the good code points
    // before it.
    for (std::size_t i = 0; i < text.size(); ++n)
        if (decode(text, i) < 0) break;
    return n;
}

bool isToken(std::string_view text, std::size_t minLength, std::size_t maxLength, std::string_view extra) {
    if (text.size() < minLength || text.size() > maxLength) return false;
    for (char c : text) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && extra.find(c) == std::string_view::npos) return false;
    }
    return true;
}

bool isDisplayName(std::string_view text, std::size_t maxChars) {
    std::size_t count = 0;
    bool visible = false;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const std::int32_t cp = decode(text, i);
        if (cp < 0 || cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) return false;
        if (cp != ' ' && cp != 0xA0 && cp != 0x3000) visible = true;
    }
    return count >= 1 && count <= maxChars && visible;
}

bool isAvatarUrl(std::string_view text, std::size_t maxBytes) {
    if (text.empty() || text.size() > maxBytes) return false;
    // One leading minus is allowed, so "-1" passes; "-" alone leaves no digits and then fails as
    // an address.
    std::string_view digits = text.front() == '-' ? text.substr(1) : text;
    if (!digits.empty() && digits.size() <= 9 && isToken(digits, 1, 9, "") &&
        digits.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    const bool web = text.starts_with("https://") || text.starts_with("http://");
    if (!web || text.size() <= (text[4] == 's' ? 8u : 7u)) return false;
    // Bytes from 0x80 up fail either way: as negative values where char is signed, as large ones
    // where it is not.
    for (char c : text)
        if (c <= ' ' || c >= 0x7F) return false;
    return true;
}

}  // namespace gr::server::backend
