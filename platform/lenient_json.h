// The lenient reader for the loose JSON that game clients send each other (chat lines, push invitations):
// member names without quotes, values without quotes, and quoted texts whose inner double quotes and
// backslashes the sender did not escape. With the default options, strict JSON reads as parseJson reads it.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/json.h"

namespace gr {

struct LenientOptions {
    JsonLimits limits;
    // When true, every unquoted value is kept as text, so a player named 42, true or null stays a name.
    // When false, unquoted true, false, null and JSON numbers become those values and the rest is text.
    bool unquotedAsText = false;
    // When false, a backslash is a plain character everywhere: the right reading for texts from senders
    // that escape nothing, where C:\temp would otherwise come out with a tab in it.
    bool backslashEscapes = true;
};

// Recursion of the reader is bounded by the nesting limit; limits above this one are taken as this one.
inline constexpr std::size_t kLenientMaxDepth = 1000;

// Reads text into a value. Besides strict JSON it accepts:
//  - member names without quotes ({ name : x }), a name running to a blank or ':';
//  - unquoted values, trimmed of blanks, running to the ',' that starts the next member (a ',' followed
//    by a name and ':') or the '}' / ']' that closes their container, so "Smith, John" survives as one value;
//    an unquoted value that is empty is the empty text;
//  - a double quote inside a quoted text, which closes the text only where what follows can follow a value
//    (as above), so a line like say "hi" needs no escapes;
//  - trailing commas in objects and arrays;
//  - backslashes that escape nothing: an unknown escape is kept as written, and a document that does not read
//    with escapes is read again taking every backslash as a plain character (see backslashEscapes).
// Strings are valid UTF-8 (invalid bytes become U+FFFD). Numbers too large for a double stay text. Later
// members replace earlier ones of the same name. Never throws; time is linear in the size of the text;
// the size and nesting limits are those of parseJson.
JsonResult readLenientJson(std::string_view text, const LenientOptions& options = {});

}  // namespace gr
