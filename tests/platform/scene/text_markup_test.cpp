/*
 * Checks the markup parser by comparing the styled runs it returns with runs written out by hand.
 * Most cases sit in one table: each row's compact expectations are expanded by build(), and both
 * sides are turned into text by describe() before they are compared. Separate tests cover a
 * caller's own base style, escaped text placed inside other markup, and raw bytes. Where a tag is
 * malformed or unknown, the expected result is that its characters stay in the text.
 */
#include "platform/scene/text_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gr {
namespace {

// A run written compactly: text, size, flags as "biu" letters, and an optional colour.
struct Expect {
    // The defaults equal the style of untagged text, so {"x"} stands for a run that no tag has
    // touched.
    Expect(std::string t, float s = 24, std::string f = "", Color c = Color::white(), HAlign a = HAlign::Left)
        : text(std::move(t)), size(s), flags(std::move(f)), color(c), align(a) {}
    std::string text;
    float size;
    std::string flags;
    Color color;
    HAlign align;
};

// Comparing one string for the whole list makes a failure show every run with its style at once.
// std::to_string prints six decimals, so smaller differences in size or colour go unnoticed.
std::string describe(const std::vector<TextRun>& runs) {
    std::string out;
    for (const auto& r : runs) {
        out += "[" + r.text + "|" + std::to_string(r.style.size) + "|" + (r.style.bold ? "b" : "") +
               (r.style.italic ? "i" : "") + (r.style.underline ? "u" : "") + "|" +
               std::to_string(r.style.color.r) + "," + std::to_string(r.style.color.g) + "," +
               std::to_string(r.style.color.b) + "," + std::to_string(r.style.color.a) + "|" +
               std::to_string(static_cast<int>(r.style.align)) + "]";
    }
    return out;
}

// Flags are looked up by letter, so their order in the string does not matter.
std::vector<TextRun> build(const std::vector<Expect>& expected) {
    std::vector<TextRun> runs;
    for (const auto& e : expected) {
        MarkupStyle s;
        s.size = e.size;
        s.color = e.color;
        s.bold = e.flags.find('b') != std::string::npos;
        s.italic = e.flags.find('i') != std::string::npos;
        s.underline = e.flags.find('u') != std::string::npos;
        s.align = e.align;
        runs.push_back({e.text, s});
    }
    return runs;
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
struct Case {
    const char* name;
    std::string markup;
    std::vector<Expect> runs;
};

const Color kRed = Color::rgb(0xff0000);
const Color kGold = Color::rgb(0xffd700);

class MarkupTable : public ::testing::TestWithParam<Case> {};

TEST_P(MarkupTable, GivesTheRuns) {
    const Case& c = GetParam();
    const auto runs = parseMarkup(c.markup);
    EXPECT_EQ(describe(runs), describe(build(c.runs))) << c.markup;
    std::string joined;
    for (const auto& r : runs) joined += r.text;
    // Stripping must agree with parsing on which tags are real: a tag kept as text by one has to
    // be kept by the other.
    EXPECT_EQ(joined, stripMarkup(c.markup));
}

// Some rows worth tracing: with a base size of 24, +6 gives 30 and 50% gives 12. Alpha 80 is
// hexadecimal, so 128/255. In same_kind_nested a closing tag returns to the enclosing size, 20
// back to 30, not to the base. In colour_short_and_named both tags give the same red, so the
// neighbouring letters form a single run "ab". Tags with nothing between them leave no run.
INSTANTIATE_TEST_SUITE_P(
    Markup, MarkupTable,
    ::testing::Values(
        Case{"empty", "", {}}, Case{"plain", "You Win!", {{"You Win!"}}},
        Case{"size", "Coins <size=40>1000</size>", {{"Coins "}, {"1000", 40}}},
        Case{"colour_rrggbb", "<color=#FF0000>Gin</color> +25", {{"Gin", 24, "", kRed}, {" +25"}}},
        Case{"colour_with_alpha",
             "<color=#ffd70080>x</color>",
             {{"x", 24, "", Color{kGold.r, kGold.g, kGold.b, 128.0f / 255.0f}}}},
        Case{"colour_short_and_named", "<color=#f00>a</color><color=red>b</color>", {{"ab", 24, "", kRed}}},
        Case{"colour_hash_tag", " <size=35><#FF0000>15", {{" "}, {"15", 35, "", kRed}}},
        Case{"colour_hash_tag_closed", "<#f00>a</color>b", {{"a", 24, "", kRed}, {"b"}}},
        Case{"bad_hash_tag_kept", "<#12345>x", {{"<#12345>x"}}},
        Case{"quoted_value_and_blank", "<align=\"right\" >9</align>", {{"9", 24, "", Color::white(), HAlign::Right}}},
        Case{"nested",
             "<b>Big<i>Gin <size=30>+31</size></i></b>!",
             {{"Big", 24, "b"}, {"Gin ", 24, "bi"}, {"+31", 30, "bi"}, {"!"}}},
        Case{"same_kind_nested",
             "<size=30>a<size=20>b</size>c</size>d",
             {{"a", 30}, {"b", 20}, {"c", 30}, {"d"}}},
        Case{"relative_and_percent_sizes", "<size=+6>a</size><size=50%>b</size>", {{"a", 30}, {"b", 12}}},
        Case{"underline_and_case", "<U>link</u>", {{"link", 24, "u"}}},
        Case{"align", "<align=center>Title</align>", {{"Title", 24, "", Color::white(), HAlign::Center}}},
        Case{"line_break", "one<br>two<br/>three", {{"one\ntwo\nthree"}}},
        Case{"unclosed_runs_to_end", "<b>bold", {{"bold", 24, "b"}}},
        Case{"unknown_tag_kept", "<sprite=3>x", {{"<sprite=3>x"}}},
        Case{"bad_size_kept", "<size=abc>x</size>", {{"<size=abc>x</size>"}}},
        Case{"bad_colour_kept", "<color=#12345>x", {{"<color=#12345>x"}}},
        Case{"closing_without_open_kept", "a</b>c", {{"a</b>c"}}},
        Case{"lone_angle_brackets", "3 < 5 > 2 <", {{"3 < 5 > 2 <"}}},
        Case{"double_open", "<<b>x", {{"<"}, {"x", 24, "b"}}}, Case{"empty_tag", "<>x</>", {{"<>x</>"}}},
        Case{"closing_with_value_kept", "<b>x</b=1>", {{"x</b=1>", 24, "b"}}},
        Case{"huge_size_clamped", "<size=999999>x", {{"x", kMaxMarkupSize}}},
        Case{"only_tags", "<b></b><size=3></size>", {}},
        Case{"noparse", "<b>a<noparse><i>b</i></noparse>c</b>", {{"a<i>b</i>c", 24, "b"}}},
        Case{"noparse_unclosed", "<noparse><size=40>x", {{"<size=40>x"}}},
        Case{"stray_noparse_end_kept", "x</noparse>", {{"x</noparse>"}}}),
    [](const auto& param) { return std::string(param.param.name); });

// Relative sizes count from the style passed in, not from the default: 32 - 2 = 30.
TEST(Markup, StartsFromTheBaseStyle) {
    TextContent text;
    text.fontSize = 32;
    text.color = kGold;
    text.underline = true;
    text.hAlign = HAlign::Right;
    const auto runs = parseMarkup("a<size=-2>b", baseStyle(text));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].style.size, 32);
    EXPECT_EQ(runs[0].style.color, kGold);
    EXPECT_TRUE(runs[0].style.underline);
    EXPECT_EQ(runs[0].style.align, HAlign::Right);
    EXPECT_EQ(runs[1].style.size, 30);
}

// The samples try to close the escaping early, in either letter case, or to open tags of their
// own.
TEST(Markup, EscapedTextShowsExactlyAsTyped) {
    const std::string typed[] = {"",
                                 "plain name",
                                 "<size=200>HUGE</size>",
                                 "<color=#00000000>hidden",
                                 "a</noparse><b>bold?</b>",
                                 "</NOPARSE></noparse>x<noparse>",
                                 "<<noparse>>"};
    for (const std::string& text : typed) {
        // Real markup stands in front, so the test also shows that escaping leaves the surrounding
        // tags working.
        const auto runs = parseMarkup("<b>Chat:</b> " + escapeMarkup(text));
        std::string shown;
        for (const auto& r : runs) {
            // Only the label may be bold. The space after it has the base style, so it shares a
            // run with the typed text.
            EXPECT_EQ(r.style.bold, r.text == "Chat:") << text;
            EXPECT_EQ(r.style.size, 24) << text;
            shown += r.text;
        }
        EXPECT_EQ(shown, "Chat: " + text);
    }
}

TEST(Markup, SurvivesArbitraryBytes) {
    // The length is given because the bytes contain NUL characters; without it the string would
    // end after the first "<".
    const std::string bytes("<\0size=\xff>\x80<color=#\0>\n</size></size><<<>>>", 41);
    const auto runs = parseMarkup(bytes);
    std::string joined;
    for (const auto& r : runs) joined += r.text;
    EXPECT_EQ(joined, stripMarkup(bytes));
    EXPECT_EQ(joined, bytes);  // nothing in it is a well-formed tag
}

}  // namespace
}  // namespace gr
