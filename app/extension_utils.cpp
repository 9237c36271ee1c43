/*
 * Text helpers that look at bytes and ASCII ranges: cutting UTF-8 by code points, spacing out
 * camel case and checking the form of an address. They keep no state between calls.
 */
#include "app/extension_utils.h"

#include <algorithm>
#include <array>

namespace gr {
namespace {

// Plain range tests, because std::isupper and its kin follow the locale and are undefined for
// negative char values, which UTF-8 bytes are where char is signed.
bool isAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || isAsciiUpper(c);
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (isAsciiUpper(c)) c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string ExtensionUtils::Truncate(std::string_view value, int maxLength) {
    // Cast directly, a negative length would become a huge limit and cut nothing.
    const std::size_t limit = maxLength < 0 ? 0 : static_cast<std::size_t>(maxLength);
    std::size_t count = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A continuation byte belongs to the character before it.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
        // The cut falls just before the character that would exceed the limit. For "a", a two-byte
        // character and "b" with limit 2, the count reaches 2 at index 1, index 2 is skipped, and
        // index 3 ends the text after three bytes.
        if (count == limit) return std::string(value.substr(0, i));
        ++count;
    }
    return std::string(value);
}

// Runs of capitals are split too: "PlayXPGame" becomes "Play X P Game". At most one space is added
// per letter, so the doubled reserve is enough.
std::string ExtensionUtils::AddSpacesForCamelCase(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && isAsciiUpper(text[i]) && text[i - 1] != ' ') out.push_back(' ');
        out.push_back(text[i]);
    }
    return out;
}

bool ExtensionUtils::IsValidURL(std::string_view url) {
    if (url.empty()) return false;
    // The cast keeps bytes from 0x80 up from counting as negative and being refused as control
    // characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view scheme = url.substr(0, colon);
    if (!isAsciiAlpha(scheme[0])) return false;
    for (char c : scheme)
        if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    const std::string_view rest = url.substr(colon + 1);
    if (rest.empty()) return false;
    static constexpr std::array<std::string_view, 5> kWebSchemes = {"http", "https", "ftp", "ws", "wss"};
    const std::string name = lower(scheme);
    // Outside the web schemes any non-empty rest will do, as in "mailto:name". The scheme is
    // compared in lower case, so "HTTP" is held to the web rules.
    if (std::find(kWebSchemes.begin(), kWebSchemes.end(), name) == kWebSchemes.end()) return true;
    if (rest.substr(0, 2) != "//") return false;
    std::string_view authority = rest.substr(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Drops the user part first, or its colon would be taken for the port's: "user:pw@host:80"
    // leaves "host:80".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    std::string_view host = authority;
    // A bracketed IPv6 host has colons of its own, so it is cut out by its brackets: "[::1]:80"
    // gives "::1". A closing bracket at index 1 means nothing is inside.
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        const std::string_view after = host.substr(close + 1);
        if (!after.empty() && after.front() != ':') return false;
        host = host.substr(1, close - 1);
    } else if (const std::size_t portColon = host.find(':'); portColon != std::string_view::npos) {
        const std::string_view port = host.substr(portColon + 1);
        // all_of is true for an empty range, so "host:" passes with no digits.
        if (!std::all_of(port.begin(), port.end(), isAsciiDigit)) return false;
        host = host.substr(0, portColon);
    }
    return !host.empty();
}

}  // namespace gr
