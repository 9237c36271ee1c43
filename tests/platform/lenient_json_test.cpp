/*
 * Tests the reader for JSON-like text with unquoted names and values, unescaped quotes and
 * trailing commas. Input goes through readLenientJson, whose options set the limits and decide
 * whether unquoted values stay text and whether backslashes are escapes. Payload builders
 * reproduce the text that senders write, and readOk turns a reading into a plain value for
 * comparison. Further tests hold it to the strict reader's results on valid JSON, pin its error
 * positions and limits, and feed it shapes that invite repeated scanning.
 */
#include "platform/lenient_json.h"

#include <gtest/gtest.h>

#include <string>

namespace gr {
namespace {

using nlohmann::json;

// Chat lines and invitations come from senders that escape nothing and whose names may look like numbers.
const LenientOptions kPayload{.limits = {}, .unquotedAsText = true, .backslashEscapes = false};

// The chat line payload exactly as a seat writes it.
std::string chatPayload(const std::string& name, const std::string& line) {
    // The name goes in bare and the line in quotes without escaping, so chatPayload("Ann", "hi")
    // gives { name : Ann,message :"hi"}. Quotes and commas in either part reach the reader as they
    // are.
    return "{ name : " + name + ",message :\"" + line + "\"}";
}

// The invitation payload exactly as a friend row writes it.
std::string invitationPayload(const std::string& room, const std::string& name, const std::string& id,
                              const std::string& type, const std::string& pushId) {
    // Here the texts are quoted but still unescaped, while gameMode is a bare number.
    return "{ gameMode :2,roomName :\"" + room + "\",senderName :\"" + name + "\",senderID :\"" + id +
           "\",gameType :\"" + type + "\",senderPushID :\"" + pushId + "\"}";
}

// Records a failure but does not end the test; a refused document yields a null value, so the
// callers' getters fall back instead of dereferencing an empty result.
json readOk(std::string_view text, const LenientOptions& options = {}) {
    const JsonResult r = readLenientJson(text, options);
    EXPECT_TRUE(r.ok()) << "'" << text << "': " << r.error.text();
    return r.ok() ? *r.value : json();
}

TEST(LenientJson, ReadsChatLinePayloads) {
    struct Case {
        std::string name, line;
    };
    // The hard cases hold characters that could end a value early. In "Smith, John" the comma is
    // followed by no name and colon, so it belongs to the value; the comma before message does
    // start a member. Likewise the quote in a", b is text, because what follows it is not a new
    // member.
    const Case cases[] = {
        {"Ann", "hello"},
        {"Player_512", "good game, well played"},
        {"John Smith", "name with a blank"},
        {"Smith, John", "name with a comma"},
        {"42", "a name that looks like a number"},
        {"null", "a name that looks like null"},
        {"Ann", "he said \"hi\" to me"},
        {"Ann", "\"quoted\""},
        {"Ann", "smile \"}"},
        {"Ann", "a\", b"},
        {"Ann", "x\",} y"},
        {"Ann", "C:\\temp\\new"},
        {"Ann", "ends with a backslash \\"},
        {"Ann", "{ braces } [ and ] brackets, colons : too"},
        {"Ann", "tab\tand raw \x01 control"},
    };
    for (const auto& c : cases) {
        const json v = readOk(chatPayload(c.name, c.line), kPayload);
        // Names such as 42 and null come back as text because kPayload switches off the typing of
        // unquoted values.
        EXPECT_EQ(getString(v, "name"), c.name) << c.line;
        EXPECT_EQ(getString(v, "message"), c.line) << c.line;
    }
}

TEST(LenientJson, BlanksAroundAnUnquotedValueAreNotPartOfIt) {
    const json v = readOk("{ name :   Ann Lee \t,message :\"  spaced  \"}", kPayload);
    EXPECT_EQ(getString(v, "name"), "Ann Lee");
    // Quotes protect the blanks inside them; just the unquoted name is trimmed, tab included.
    EXPECT_EQ(getString(v, "message"), "  spaced  ");
}

TEST(LenientJson, ReadsInvitationPayloads) {
    struct Case {
        std::string room, name, id, type, pushId;
    };
    const Case cases[] = {
        {"48213", "Ann", "7F3A9C21D0E4B5A6", "NoKnock", "3f1c2b8e-9a7d-4c6e-8b5a-1d2e3f4a5b6c"},
        {"", "Bob", "1", "Knock", ""},
        {"9", "Bo\"b, the \"Knocker\"", "A1", "Knock", "p"},
        {"5", "O'Neil", "A2", "Knock", "p"},
    };
    for (const auto& c : cases) {
        // The default options are enough here: the quoted room number stays text, and the bare
        // gameMode becomes a number.
        const json v = readOk(invitationPayload(c.room, c.name, c.id, c.type, c.pushId));
        EXPECT_EQ(getInt(v, "gameMode"), 2) << c.name;
        // The fallback "?" tells an empty room name, which must read as empty, from a missing one.
        EXPECT_EQ(getString(v, "roomName", "?"), c.room) << c.name;
        EXPECT_EQ(getString(v, "senderName"), c.name);
        EXPECT_EQ(getString(v, "senderID"), c.id);
        EXPECT_EQ(getString(v, "gameType"), c.type);
        EXPECT_EQ(getString(v, "senderPushID", "?"), c.pushId);
    }
}

TEST(LenientJson, ReadsStrictJsonAsTheStrictReaderDoes) {
    const std::string documents[] = {
        R"({"a": 1, "b": [true, false, null], "c": {"d": "e", "f": []}})",
        R"([-0, -7, 0.5, -2.5e-3, 1E2, 18446744073709551615, 18446744073709551616, -9223372036854775809])",
        R"(["\"\\\/\b\f\n\r\t", "\u00e9\ud83d\ude00\u0000", "a\"b", "x\\"])",
        R"({"quote\"key": "v", "": "", "k": "\",\"fake\":\""})",
        "\xEF\xBB\xBF {\"utf8\": \"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC\"} ",
        R"("root string")",
        "  12.75  ",
        R"({"a": 1, "a": {"b": 2}})",
        R"({"nested": [[[{"x": [{}]}]], {"y": [[], [[]]]}]})",
        R"({"a" : "}" , "b" : "]", "c": ",", "d": ":"})",
    };
    for (const auto& text : documents) {
        // The strict reading is the reference, so these documents need no expected values written
        // by hand. One has text that resembles a further member behind escaped quotes, which must
        // not be split.
        const JsonResult strict = parseJson(text);
        ASSERT_TRUE(strict.ok()) << text << ": " << strict.error.text();
        EXPECT_EQ(readOk(text), *strict.value) << text;
    }
}

// An unquoted value becomes a number, true, false or null just when it is valid JSON for one. So
// 0123 with its leading zero, True with its capital, a lone minus and the overflowing 1e400 stay
// text, and a missing value becomes empty text.
TEST(LenientJson, TypesUnquotedValuesOrKeepsThemAsText) {
    const std::string text =
        "{a: 1, b: -2.5e3, c: true, d: null, e: hello world, f: 1e400, g: 0123, h: True, "
        "i: -, j: 18446744073709551616, k: , l: \"7\"}";
    const json typed = readOk(text);
    const json expectedTyped = {
        {"a", 1},       {"b", -2500.0}, {"c", true},   {"d", nullptr}, {"e", "hello world"},
        {"f", "1e400"}, {"g", "0123"},  {"h", "True"}, {"i", "-"},     {"j", 18446744073709551616.0},
        {"k", ""},      {"l", "7"}};
    EXPECT_EQ(typed, expectedTyped);

    // With typing off the digits are kept exactly, which matters for j: as a number it turns into
    // a double.
    const json asText = readOk(text, LenientOptions{.limits = {}, .unquotedAsText = true});
    EXPECT_EQ(asText["a"], "1");
    EXPECT_EQ(asText["c"], "true");
    EXPECT_EQ(asText["d"], "null");
    EXPECT_EQ(asText["j"], "18446744073709551616");
    // Quoted in the source, so it is text under both settings.
    EXPECT_EQ(asText["l"], "7");
}

TEST(LenientJson, ReadsNestedUnquotedDocuments) {
    // Arrays follow the same rules as members: a blank inside y z does not split the element, and
    // objects and arrays may stand among bare words.
    const json v = readOk("{outer: {inner: [x, y z, {k: v}, [1, two]], n: -3}, last: {}}");
    const json expected = {{"outer", {{"inner", {"x", "y z", {{"k", "v"}}, {1, "two"}}}, {"n", -3}}},
                           {"last", json::object()}};
    EXPECT_EQ(v, expected);
}

TEST(LenientJson, ToleratesTrailingCommas) {
    EXPECT_EQ(readOk("{a:1,}"), (json{{"a", 1}}));
    // The comma adds no empty element: the array has two entries, not three.
    EXPECT_EQ(readOk("[1, 2, ]"), (json{1, 2}));
    EXPECT_EQ(readOk(R"({"a": [1,], "b": {"c": "d",},})"), (json{{"a", {1}}, {"b", {{"c", "d"}}}}));
}

TEST(LenientJson, DecodesEscapesAndRepairsText) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // Damaged input is repaired or kept, not refused. EF BF BD is U+FFFD; in these cases each byte
    // of a malformed sequence gets its own, so the three bytes ED A0 80 give three. In the last
    // case, reading the backslash and quote as an escape would leave the text without an end, so
    // the backslash is kept and the quote closes it.
    const Case cases[] = {
        {"known escapes", R"("\"\\\/\n\u00e9\uD83D\uDE00")", "\"\\/\n\xC3\xA9\xF0\x9F\x98\x80"},
        {"unknown escape kept", R"("C:\dir")", "C:\\dir"},
        {"short unicode escape kept", R"("\u12G4")", "\\u12G4"},
        {"lone high surrogate", R"("a\ud800b")",
         "a\xEF\xBF\xBD"
         "b"},
        {"lone low surrogate", R"("\udc00")", "\xEF\xBF\xBD"},
        {"invalid UTF-8 byte",
         "\"a\xFF"
         "b\"",
         "a\xEF\xBF\xBD"
         "b"},
        {"truncated sequence", "\"\xE2\x82\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"encoded surrogate", "\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong encoding", "\"\xC0\xAF\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"valid four bytes", "\"\xF0\x9F\x83\x8F\"", "\xF0\x9F\x83\x8F"},
        {"backslash before the closing quote", "\"ends \\\"", "ends \\"},
    };
    for (const auto& c : cases) EXPECT_EQ(readOk(c.text), json(c.expected)) << c.name;
    // Invalid bytes in names and unquoted values are repaired too.
    EXPECT_EQ(readOk("{k\xFF: v\xFE}"), (json{{"k\xEF\xBF\xBD", "v\xEF\xBF\xBD"}}));
}

TEST(LenientJson, WithoutEscapesEveryBackslashIsPlain) {
    const LenientOptions plain{.limits = {}, .unquotedAsText = false, .backslashEscapes = false};
    // Each backslash stays a character of its own, so the value holds a backslash and a t instead
    // of a tab; the unquoted x\y is treated the same way.
    EXPECT_EQ(readOk(R"({a: "tab\tnew\n", b: x\y})", plain), (json{{"a", "tab\\tnew\\n"}, {"b", "x\\y"}}));
    // With escapes the same text decodes them.
    EXPECT_EQ(readOk(R"({a: "tab\tnew\n"})"), (json{{"a", "tab\tnew\n"}}));
}

TEST(LenientJson, ReportsWhereAndWhyADocumentIsRefused) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        std::size_t offset;
    };
    // Offsets count from 0 and point at the offending character, or at the text's length when
    // input runs out. Unterminated text is the exception: it is reported at its opening quote,
    // offset 4 in {a: "abc}, because the place where it should have ended is unknown.
    const Case cases[] = {
        {"empty", "", "empty document", 0},
        {"only blanks", " \n\t ", "empty document", 4},
        {"missing colon", "{a 1}", "expected ':' after the member name", 3},
        {"unclosed object", "{a:1", "unexpected end of input; an object is not closed", 4},
        {"unclosed array", "[1, 2", "unexpected end of input; an array is not closed", 5},
        {"empty element", "[1,,2]", "expected a value before ','", 3},
        {"leading comma", "{,}", "expected a member name", 1},
        {"unterminated text", "{a: \"abc}", "unterminated text", 4},
        {"text after the document", "{a:{}} x", "unexpected text after the document", 7},
        {"stray closer", "}", "expected a value", 0},
        {"member without value", "{a:", "unexpected end of input; expected a value", 3},
    };
    for (const auto& c : cases) {
        const JsonResult r = readLenientJson(c.text);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error.message, c.message) << c.name;
        EXPECT_EQ(r.error.offset, c.offset) << c.name;
    }
    const JsonResult multiLine = readLenientJson("{\n  a: \"1\n  b: 2\n}");
    ASSERT_FALSE(multiLine.ok());
    EXPECT_EQ(multiLine.error.text(), "line 2, column 6: unterminated text");
}

TEST(LenientJson, RefusesNestingAndSizePastTheLimits) {
    const std::string deep64 = std::string(64, '[') + std::string(64, ']');
    EXPECT_TRUE(readLenientJson(deep64).ok());
    // One more pair around the 64 levels makes 65, and the innermost opening bracket, at offset
    // 64, is refused.
    const JsonResult deep = readLenientJson("[" + deep64 + "]");
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error.message, "nesting deeper than 64 levels");
    EXPECT_EQ(deep.error.offset, 64u);

    const JsonResult hostile = readLenientJson(std::string(200000, '['));
    ASSERT_FALSE(hostile.ok());
    EXPECT_EQ(hostile.error.offset, 64u);
    std::string members;
    for (int i = 0; i < 70000; ++i) members += "{a:";
    const JsonResult deepMembers = readLenientJson(members);
    ASSERT_FALSE(deepMembers.ok());
    // Each level takes the three characters {a: so the 65th brace is at 64 * 3 = 192.
    EXPECT_EQ(deepMembers.error.offset, 64u * 3);

    // A limit past what the reader's recursion allows is held at that bound.
    const LenientOptions huge{.limits = {.maxBytes = std::size_t{1} << 24, .maxDepth = 1u << 30}};
    // The byte limit is raised as well so that depth, not size, decides the result. The brackets
    // go one past the bound, and the last one is refused although the options ask for far more.
    const JsonResult clamped = readLenientJson(std::string(kLenientMaxDepth + 1, '['), huge);
    ASSERT_FALSE(clamped.ok());
    EXPECT_EQ(clamped.error.offset, kLenientMaxDepth);

    const LenientOptions small{.limits = {.maxBytes = 8, .maxDepth = 64}};
    // Exactly 8 bytes, which is still allowed; the next document has one digit more.
    EXPECT_TRUE(readLenientJson("{a:1234}", small).ok());
    const JsonResult big = readLenientJson("{a:12345}", small);
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error.message, "document of 9 bytes exceeds the limit of 8 bytes");
}

// Shapes that make a careless lookahead rescan the rest of the text at every step; each must read (or be
// refused) in one pass over 300 KB.
TEST(LenientJson, PathologicalShapesFinish) {
    auto repeat = [](std::string_view piece, std::size_t times) {
        std::string s;
        for (std::size_t i = 0; i < times; ++i) s += piece;
        return s;
    };
    // The shapes repeat what forces a decision: commas that may start a member, quotes that may
    // close a text, and backslashes that may escape. Looking ahead to the end from each of 100,000
    // commas would cost over 10 billion steps.
    const std::string shapes[] = {
        "{a: x" + repeat(",\"a", 100000) + "}", "{a: \"x" + repeat("\", \"", 75000) + "\"}",
        "{a: x" + repeat(", b", 100000) + "}",  "{a: \"" + repeat("\"}", 150000),
        "[\"" + repeat("\" ", 150000) + "\"]",  "{a: \"" + repeat("\\", 300000),
        "{" + repeat("a:1,", 75000) + "}",
    };
    for (const auto& text : shapes) {
        const JsonResult r = readLenientJson(text);
        // Either outcome is fine; the test is that it returns, with a value or an error at a real place.
        if (!r.ok()) {
            EXPECT_LE(r.error.offset, text.size());
        }
    }
    // The first shape holds one member whose value runs over every comma that starts no member.
    const JsonResult first = readLenientJson(shapes[0]);
    ASSERT_TRUE(first.ok());
    // The value is everything except the four characters before it, {a: and a blank, and the
    // closing brace.
    EXPECT_EQ(getString(*first.value, "a").size(), shapes[0].size() - 5);
}

}  // namespace
}  // namespace gr
