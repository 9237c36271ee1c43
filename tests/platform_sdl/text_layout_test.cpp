// Line breaking and placement of texts, measured with a fixed-width stand-in for the fonts, and the
// rewriting of the game's markup forms.
#include <gtest/gtest.h>

#include "platform/sdl/text_layout.h"

namespace gr {
namespace {

// Every character is 10 pixels wide at size 10 and scales with the size; lines are size + 2 high.
class FixedMeasurer final : public TextMeasurer {
public:
    int width(std::string_view text, const MarkupStyle& style) override {
        int characters = 0;
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes: the two bytes of
        // \xc3\xa9 measure as one character.
        for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        return characters * static_cast<int>(style.size);
    }
    FontMetrics metrics(const MarkupStyle& style) override {
        const int size = static_cast<int>(style.size);
        // Size 10 gives 8, 2 and 12, size 20 gives 16, 4 and 22. The baseline and height expected
        // for mixed sizes follow from these numbers.
        return {size * 4 / 5, size / 5, size + 2};
    }
};

// Joins the runs of a line, so the expected texts say where lines break but not where styles
// change.
std::vector<std::string> lineTexts(const TextLayout& layout) {
    std::vector<std::string> out;
    for (const LaidOutLine& line : layout.lines) {
        std::string text;
        for (const LaidOutRun& run : line.runs) text += run.text;
        out.push_back(text);
    }
    return out;
}

// The base size of 10 makes each unstyled character 10 pixels wide, so a break width of 70 means
// seven characters.
TextLayout lay(std::string_view markup, TextOverflow overflow, int breakWidth, int boxWidth = 0,
               HAlign align = HAlign::Left) {
    FixedMeasurer measurer;
    LayoutRequest request;
    request.markup = markup;
    request.base.size = 10;
    request.base.align = align;
    request.overflow = overflow;
    request.breakWidth = breakWidth;
    request.boxWidth = boxWidth;
    return layoutText(request, measurer);
}

struct BreakCase {
    const char* name;
    std::string markup;
    TextOverflow overflow;
    int width;
    std::vector<std::string> lines;
};

class LineBreakTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreakTest, BreaksAsExpected) {
    const BreakCase& c = GetParam();
    EXPECT_EQ(lineTexts(lay(c.markup, c.overflow, c.width)), c.lines);
}

// At width 70 "one two" fits exactly and the blank at the break disappears. An ellipsis takes 30
// pixels: width 80 leaves room for five letters, "Playe", and width 100 for seven characters,
// "Player " with its blank, which is then dropped. Overflow mode ignores the width and breaks only
// at newlines and break tags.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineBreakTest,
    ::testing::Values(
        BreakCase{
            "OverflowKeepsParagraphs", "one two\nthree", TextOverflow::Overflow, 30, {"one two", "three"}},
        BreakCase{"WrapAtSpaces", "one two three", TextOverflow::Wrap, 70, {"one two", "three"}},
        BreakCase{"WrapExactFit", "ab cd", TextOverflow::Wrap, 50, {"ab cd"}},
        BreakCase{"LongWordIsCut", "abcdefgh", TextOverflow::Wrap, 30, {"abc", "def", "gh"}},
        BreakCase{"WordAcrossStyles", "ab<b>cd</b> ef", TextOverflow::Wrap, 40, {"abcd", "ef"}},
        BreakCase{"BlankLineStays", "a\n\nb", TextOverflow::Wrap, 100, {"a", "", "b"}},
        BreakCase{"BreakTagIsANewLine", "a<br>b", TextOverflow::Overflow, 0, {"a", "b"}},
        BreakCase{"EllipsisCuts", "Player Name Long", TextOverflow::Ellipsis, 80, {"Playe..."}},
        BreakCase{"EllipsisDropsTrailingBlank", "Player Name", TextOverflow::Ellipsis, 100, {"Player..."}},
        BreakCase{"EllipsisNotNeeded", "Short", TextOverflow::Ellipsis, 100, {"Short"}},
        BreakCase{"EllipsisIsOneLine", "a\nb", TextOverflow::Ellipsis, 100, {"a b"}},
        BreakCase{"MultibyteCharactersStayWhole",
                  "\xc3\xa9\xc3\xa9\xc3\xa9",
                  TextOverflow::Wrap,
                  20,
                  {"\xc3\xa9\xc3\xa9", "\xc3\xa9"}},
        BreakCase{"ZeroSizeShowsNothing", "a<size=0>hidden</size>b", TextOverflow::Overflow, 0, {"ab"}}),
    [](const ::testing::TestParamInfo<BreakCase>& param) { return std::string(param.param.name); });

TEST(TextLayoutTest, LinesAlignInTheBoxByTheirOwnAlignment) {
    // In the box of 200 the five letters of "right" take 50 and start at 150, and "mid" takes 30
    // and starts at (200 - 30) / 2 = 85. The width reported is that of the box, not of the longest
    // line.
    const TextLayout layout =
        lay("left\n<align=right>right</align>\n<align=center>mid", TextOverflow::Overflow, 0, 200);
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.width, 200);
    EXPECT_EQ(layout.lines[0].runs.front().x, 0);
    EXPECT_EQ(layout.lines[1].runs.front().x, 150);
    EXPECT_EQ(layout.lines[2].runs.front().x, 85);
}

TEST(TextLayoutTest, MixedSizesShareABaseline) {
    const TextLayout layout = lay("in <size=20>15", TextOverflow::Overflow, 0);
    ASSERT_EQ(layout.lines.size(), 1u);
    const LaidOutLine& line = layout.lines.front();
    ASSERT_EQ(line.runs.size(), 2u);
    // The first run is "in " with its blank, three characters of 10 pixels, so the second starts
    // at 30.
    EXPECT_EQ(line.runs[1].x, 30);
    EXPECT_EQ(line.runs[1].style.size, 20) << "sizes in pixels";
    // The tallest run sets the line: size 20 has an ascent of 16 and a height of 22, against 8 and
    // 12 for size 10.
    EXPECT_EQ(line.baseline, 16) << "the larger run's ascent";
    EXPECT_EQ(line.height, 22);
    EXPECT_EQ(layout.height, 22);
}

TEST(TextLayoutTest, PixelsPerUnitScalesSizes) {
    FixedMeasurer measurer;
    LayoutRequest request;
    request.markup = "ab<size=20>c";
    request.base.size = 10;
    request.pixelsPerUnit = 1.5f;
    const TextLayout layout = layoutText(request, measurer);
    // The scale applies to the base size and to sizes set by tags alike: 10 becomes 15 for two
    // characters and 20 becomes 30 for one, 60 in all.
    EXPECT_EQ(layout.width, 2 * 15 + 30);
}

struct NormalizeCase {
    std::string in, out;
};

class NormalizeMarkupTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeMarkupTest, RewritesOnlyTheGamesForms) {
    EXPECT_EQ(normalizeMarkup(GetParam().in), GetParam().out);
}

// A short colour tag is rewritten when it has 3, 6 or 8 hex digits; five digits, other letters, a
// blank or a missing bracket leave it alone. The blank before the closing bracket goes from align
// and size tags but stays in <b >. Text inside noparse is kept, in either letter case, and without
// a closing tag that holds to the end.
INSTANTIATE_TEST_SUITE_P(
    Forms, NormalizeMarkupTest,
    ::testing::Values(
        NormalizeCase{" <size=35><#FFFF00>15", " <size=35><color=#FFFF00>15"},
        NormalizeCase{"<#fff>a<#FFFF0080>b", "<color=#fff>a<color=#FFFF0080>b"},
        NormalizeCase{"\n<align=\"right\" ><color=\"white\">hi", "\n<align=\"right\"><color=\"white\">hi"},
        NormalizeCase{"<size=40 >x", "<size=40>x"},
        NormalizeCase{"<#GGGGGG> <#12345> <# > <#FFF", "<#GGGGGG> <#12345> <# > <#FFF"},
        NormalizeCase{"<b >", "<b >"},
        NormalizeCase{"<noparse><#FFFF00></noparse><#FFFF00>", "<noparse><#FFFF00></noparse><color=#FFFF00>"},
        NormalizeCase{"<NOPARSE><align=left ></NOPARSE>", "<NOPARSE><align=left ></NOPARSE>"},
        NormalizeCase{"<noparse><#FFF>", "<noparse><#FFF>"}));

TEST(NormalizeMarkupTest, TheGamesTextsParseIntoStyledRuns) {
    const auto runs = parseMarkup(normalizeMarkup("Next game in <size=35><#FFFF00>15"));
    // The size and colour tags stand side by side and must not leave an empty run between them:
    // one run for the plain words, one for "15" with both styles.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].text, "15");
    EXPECT_EQ(runs[1].style.size, 35);
    EXPECT_EQ(runs[1].style.color, Color::rgb(0xFFFF00));
    const auto chat = parseMarkup(normalizeMarkup("<align=\"right\" ><color=\"white\">hello"));
    // Tags at the very start leave no empty run in front, so the single run carries both the
    // alignment and the text.
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0].text, "hello");
    EXPECT_EQ(chat[0].style.align, HAlign::Right);
}

}  // namespace
}  // namespace gr
