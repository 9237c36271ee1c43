// Checks of the texts players send: the backend stores and shows only what passes them.
#pragma once

#include <cstddef>
#include <string_view>

namespace gr::server::backend {

// Valid UTF-8 without NUL (which neither store keeps intact).
bool isValidUtf8(std::string_view text);
// Code points of valid UTF-8 text.
std::size_t codePoints(std::string_view text);
// Letters of an identifier: ASCII letters, digits and the extra characters given.
bool isToken(std::string_view text, std::size_t minLength, std::size_t maxLength, std::string_view extra);
// A display name: valid UTF-8, 1..maxChars code points, no control character, not only white space.
bool isDisplayName(std::string_view text, std::size_t maxChars);
// An avatar address: a decimal avatar index, or an http(s) address of printable ASCII.
bool isAvatarUrl(std::string_view text, std::size_t maxBytes);

}  // namespace gr::server::backend
