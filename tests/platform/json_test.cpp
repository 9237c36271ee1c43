/*
 * Tests the strict JSON reader, the writer and the typed getters. Text goes through parseJson,
 * which gives either a value or an error with a message and position, and dumpJson turns values
 * back into text. The getters then read members out of a value, falling back to a default where
 * the member is absent or has the wrong type. Most tests are tables of input and expected result,
 * with the case name attached to each failure.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace gr {
namespace {

using nlohmann::json;

// Balanced arrays nested to the given depth: nested(2) is "[[]]".
std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// The expected value is built in C++ instead of being parsed, so a mistake in the reader cannot
// appear on both sides of the comparison.
struct ParseCase {
    const char* name;
    std::string text;
    json expected;
};

TEST(ParseJson, ReadsValidDocuments) {
    const ParseCase cases[] = {
        {"object", R"({"a": 1, "b": [true, false, null], "c": {"d": "e"}})",
         json{{"a", 1}, {"b", {true, false, nullptr}}, {"c", {{"d", "e"}}}}},
        {"scalar root", "  42 ", json(42)},
        {"string root", R"("x")", json("x")},
        {"escapes", R"(["\"\\\/\b\f\n\r\t", "\u00e9\ud83d\ude00"])",
         json{"\"\\/\b\f\n\r\t", "\xC3\xA9\xF0\x9F\x98\x80"}},
        {"raw UTF-8", "\"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC\"", json("gr\xC3\xBC\xC3\x9F \xE2\x82\xAC")},
        {"negative and exponent", "[-7, -0.5, 2.5e3, 1E-2]", json{-7, -0.5, 2500.0, 0.01}},
        {"byte order mark", "\xEF\xBB\xBF{\"a\":1}", json{{"a", 1}}},
        {"later member wins", R"({"a": 1, "a": 2})", json{{"a", 2}}},
        {"empty containers", "[{}, []]", json{json::object(), json::array()}},
    };
    for (const auto& c : cases) {
        const JsonResult r = parseJson(c.text);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error.text();
        EXPECT_EQ(*r.value, c.expected) << c.name;
    }
}

TEST(ParseJson, KeepsTheRangeOfIntegers) {
    // The first number is the largest unsigned 64-bit value, the second the smallest signed one,
    // and the third is one more than the first.
    const JsonResult r = parseJson("[18446744073709551615, -9223372036854775808, 18446744073709551616]");
    ASSERT_TRUE(r.ok()) << r.error.text();
    const json& v = *r.value;
    EXPECT_TRUE(v[0].is_number_unsigned());
    EXPECT_EQ(v[0].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(v[1].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
    // Past 64 bits a number is kept as a double rather than refused.
    EXPECT_TRUE(v[2].is_number_float());
    EXPECT_DOUBLE_EQ(v[2].get<double>(), 18446744073709551616.0);
}

struct ErrorCase {
    const char* name;
    std::string text;
    std::string messagePart;
    std::size_t offset, line, column;
};

TEST(ParseJson, ReportsWhereAndWhyADocumentIsRefused) {
    // Input that ends too soon is reported at the text's length, one past its last byte, and an
    // overflowing number at its last character. The cases with a NUL pass an explicit length,
    // because a string built from the literal alone would stop at the first NUL.
    const ErrorCase cases[] = {
        {"empty", "", "unexpected end of input", 0, 1, 1},
        {"missing value", R"({"a":})", "unexpected '}'", 5, 1, 6},
        {"bad literal on line 2", "{\n  \"a\": trux\n}", "invalid literal", 12, 2, 11},
        {"unclosed array", "[1, 2", "unexpected end of input", 5, 1, 6},
        {"text after the document", R"({"a":1} x)", "expected end of input", 8, 1, 9},
        {"unquoted member name", "{a:1}", "object key", 1, 1, 2},
        {"invalid UTF-8", "\"ab\xFF\"", "UTF-8", 3, 1, 4},
        {"raw control character", "\"a\x01\"", "control character", 2, 1, 3},
        {"NUL after the document", std::string("{}\0{}", 5), "unexpected NUL byte", 2, 1, 3},
        {"NUL inside the document", std::string("[1,\0 2]", 7), "unexpected NUL byte", 3, 1, 4},
        {"NUL inside a string", std::string("[\"a\0\"]", 6), "unexpected NUL byte", 3, 1, 4},
        {"number too large", "[1, 2, 1e400]", "number overflow parsing '1e400'", 11, 1, 12},
    };
    for (const auto& c : cases) {
        const JsonResult r = parseJson(c.text);
        ASSERT_FALSE(r.ok()) << c.name;
        // Only a fragment of the message is compared, so the rest of the library's wording may
        // change.
        EXPECT_NE(r.error.message.find(c.messagePart), std::string::npos)
            << c.name << ": " << r.error.message;
        // The library's own exception prefix must be stripped before the message reaches a caller.
        EXPECT_EQ(r.error.message.find("json.exception"), std::string::npos)
            << c.name << ": " << r.error.message;
        EXPECT_EQ(r.error.offset, c.offset) << c.name;
        EXPECT_EQ(r.error.line, c.line) << c.name;
        EXPECT_EQ(r.error.column, c.column) << c.name;
    }
}

TEST(ParseJson, ErrorTextNamesThePosition) {
    const JsonResult r = parseJson("{\n\"a\" 1}");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error.text().starts_with("line 2, column 5: ")) << r.error.text();
}

TEST(ParseJson, RefusesNestingPastTheLimit) {
    EXPECT_TRUE(parseJson(nested(64)).ok());
    const JsonResult deep = parseJson(nested(65));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error.message, "nesting deeper than 64 levels");
    // Offsets count from 0, so the 65th bracket, the first one too deep, is at 64.
    EXPECT_EQ(deep.error.offset, 64u);

    const JsonLimits shallow{.maxBytes = 1000, .maxDepth = 2};
    EXPECT_TRUE(parseJson(R"({"a": [1]})", shallow).ok());
    const JsonResult r = parseJson(R"({"a": [{"b": 1}]})", shallow);
    ASSERT_FALSE(r.ok());
    // The outer object and the array use up both levels; the inner object opening at offset 7
    // would be the third.
    EXPECT_EQ(r.error.offset, 7u);
    // Brackets inside strings, escaped quotes included, are text and do not nest.
    EXPECT_TRUE(parseJson(R"(["[[[\"[[{{", "]]"])", shallow).ok());
    // Scalars need no depth at all.
    EXPECT_TRUE(parseJson("7", JsonLimits{.maxBytes = 10, .maxDepth = 0}).ok());
}

TEST(ParseJson, SurvivesHostileNesting) {
    const JsonResult r = parseJson(std::string(200000, '['));
    ASSERT_FALSE(r.ok());
    // None of these brackets is closed, yet the error is the depth limit and not the end of input:
    // reading must stop at the 65th bracket instead of recursing through all 200,000.
    EXPECT_EQ(r.error.offset, 64u);
}

TEST(ParseJson, RefusesTextOverTheSizeLimit) {
    const JsonLimits limits{.maxBytes = 9, .maxDepth = 64};
    EXPECT_TRUE(parseJson(R"({"a":12})", limits).ok());   // 8 bytes
    EXPECT_TRUE(parseJson(R"({"a":123})", limits).ok());  // exactly 9
    // One digit more makes 10 bytes, the first size past the limit.
    const JsonResult r = parseJson(R"({"a":1234})", limits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.message, "document of 10 bytes exceeds the limit of 9 bytes");
}

TEST(DumpJson, WritesCompactOrIndented) {
    const json v = {{"b", {1, 2}}, {"a", "x"}};
    // The members were given as b, then a; json keeps its members sorted by name, so a comes out
    // first.
    EXPECT_EQ(dumpJson(v), R"({"a":"x","b":[1,2]})");
    EXPECT_EQ(dumpJson(v, 2), "{\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    2\n  ]\n}");
}

TEST(DumpJson, ReplacesInvalidUtf8InsteadOfFailing) {
    // The literal is split after the byte because b is a hex digit and would otherwise be taken
    // into the escape.
    const json v = std::string(
        "a\xFF"
        "b");
    // The bad byte becomes U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(dumpJson(v),
              "\"a\xEF\xBF\xBD"
              "b\"");
}

TEST(DumpJson, KeepsInsertionOrderForOrderedDocuments) {
    // The ordered type is what preserves the sequence of assignment; plain json would write
    // completed before completedSteps and achievementID.
    nlohmann::ordered_json record;
    record["achievementID"] = "first_win";
    record["completedSteps"] = 1;
    record["stepsToComplete"] = 1;
    record["completed"] = true;
    EXPECT_EQ(dumpJson(record),
              R"({"achievementID":"first_win","completedSteps":1,"stepsToComplete":1,"completed":true})");
}

TEST(DumpJson, WhatIsWrittenReadsBackTheSame) {
    // These are values that are easily lost on the way: a NUL inside text, which must be written
    // as an escape since the reader refuses the raw byte, the smallest positive double, and an
    // integer above the signed 64-bit range.
    const json v = {{"text", "quote \" backslash \\ tab \t nul " + std::string(1, '\0') + " \xC3\xA9"},
                    {"numbers", {0, -1, 1.5, -0.0, 1e300, 5e-324, std::numeric_limits<std::uint64_t>::max()}},
                    {"nested", {{"deep", {{"er", json::array({json::object()})}}}}}};
    const JsonResult r = parseJson(dumpJson(v));
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(*r.value, v);
}

// A record the way outside data really arrives: some members of the wrong type.
const json kRecord = json::parse(R"({
    "name": "Ann", "level": 12, "whole": 3.0, "half": 3.5, "big": 1e30, "wide": 4294967296,
    "huge": 18446744073709551615, "neg": -5, "flag": true, "zero": 0, "text12": "12",
    "list": ["a", 1, "b", null], "obj": {"k": "v"}
})");

TEST(JsonGetters, ReadTheRightTypes) {
    EXPECT_EQ(getString(kRecord, "name"), "Ann");
    EXPECT_EQ(getInt(kRecord, "level"), 12);
    EXPECT_EQ(getInt(kRecord, "neg"), -5);
    // A double without a fraction counts as an integer, so 3.0 reads as 3; 3.5 does not, as the
    // fallback test shows.
    EXPECT_EQ(getInt(kRecord, "whole"), 3);
    // This is 2 to the power 32, too wide for int but within 64 bits.
    EXPECT_EQ(getInt64(kRecord, "wide"), 4294967296);
    EXPECT_DOUBLE_EQ(getDouble(kRecord, "half"), 3.5);
    EXPECT_DOUBLE_EQ(getDouble(kRecord, "level"), 12.0);
    EXPECT_TRUE(getBool(kRecord, "flag"));
    ASSERT_NE(getObject(kRecord, "obj"), nullptr);
    EXPECT_EQ(getString(*getObject(kRecord, "obj"), "k"), "v");
    EXPECT_EQ(getArray(kRecord, "list").size(), 4u);
    // Elements that are not strings are skipped, not converted, so the result is shorter than the
    // array.
    EXPECT_EQ(getStringArray(kRecord, "list"), (std::vector<std::string>{"a", "b"}));
}

TEST(JsonGetters, FallBackOnMissingMembersAndWrongTypes) {
    struct Case {
        const char* key;
        int expectedInt;
    };
    // -1 is the fallback: a fraction, out of int range, text that looks like a number, a bool, absent.
    const Case intCases[] = {{"half", -1},   {"big", -1},  {"wide", -1},    {"huge", -1},
                             {"text12", -1}, {"flag", -1}, {"missing", -1}, {"zero", 0}};
    // The member holding 0 must give 0 and not the fallback, which tells a real zero from an
    // absent value.
    for (const auto& c : intCases) EXPECT_EQ(getInt(kRecord, c.key, -1), c.expectedInt) << c.key;

    EXPECT_EQ(getInt64(kRecord, "huge", -1), -1);
    EXPECT_EQ(getInt64(kRecord, "big", -1), -1);
    EXPECT_EQ(getString(kRecord, "level", "none"), "none");
    EXPECT_EQ(getString(kRecord, "missing", "none"), "none");
    // Numbers and text are not read as truth values; this call and the next each get back the
    // fallback they passed.
    EXPECT_FALSE(getBool(kRecord, "zero", false));
    EXPECT_TRUE(getBool(kRecord, "name", true));
    EXPECT_DOUBLE_EQ(getDouble(kRecord, "name", 2.5), 2.5);
    EXPECT_EQ(getObject(kRecord, "list"), nullptr);
    EXPECT_TRUE(getArray(kRecord, "obj").empty());
    EXPECT_TRUE(getStringArray(kRecord, "missing").empty());
}

TEST(JsonGetters, ToleratesADocumentThatIsNotAnObject) {
    // Null, a number, text and an array: asking any of them for a member must behave like asking
    // an object that lacks it.
    for (const json& notObject : {json(nullptr), json(5), json("text"), json::array({1, 2})}) {
        EXPECT_EQ(findMember(notObject, "a"), nullptr);
        EXPECT_EQ(getString(notObject, "a", "d"), "d");
        EXPECT_EQ(getInt(notObject, "a", 9), 9);
        EXPECT_TRUE(getArray(notObject, "a").empty());
    }
    // A null pointer is what findMember gives for an absent member, so the conversions have to
    // accept it and return the fallback.
    EXPECT_EQ(asString(nullptr, "d"), "d");
    EXPECT_EQ(asInt(nullptr, 4), 4);
}

TEST(JsonGetters, IntegersAtTheEdgesOfTheirRange) {
    const json v = json::parse(R"({"max": 2147483647, "min": -2147483648, "over": 2147483648,
        "i64min": -9223372036854775808, "i64max": 9223372036854775807, "f63": 9223372036854775808.0})");
    EXPECT_EQ(getInt(v, "max", 0), std::numeric_limits<int>::max());
    EXPECT_EQ(getInt(v, "min", 0), std::numeric_limits<int>::min());
    EXPECT_EQ(getInt(v, "over", 0), 0);
    EXPECT_EQ(getInt64(v, "i64min", 0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(getInt64(v, "i64max", 0), std::numeric_limits<std::int64_t>::max());
    // The value is 2 to the power 63, one past the largest int64. That maximum rounds to this same
    // number as a double, so a range check done in doubles with "at most max" would let it
    // through.
    EXPECT_EQ(getInt64(v, "f63", 0), 0);
}

}  // namespace
}  // namespace gr
