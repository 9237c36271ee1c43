// The operator's title data file and the checks of the texts players send.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/backend/title_data.h"
#include "server/backend/validation.h"

namespace gr::server::backend {
namespace {

// defaultTitleData() returns the data itself, not a result that can fail, so a missing key shows
// up only through checks such as these.
TEST(TitleDataFile, ShippedDefaultsHoldEveryKeyTheGameReads) {
    const TitleData title = defaultTitleData();
    EXPECT_EQ(title.initialCoins, 1000);
    for (const char* key :
         {"photongameversion", "crosspromotiondata", "admobpriority", "gameredirectconfig_2021", "shareurl",
          "showinterstitialonlaunch", "interstitialonlaunchfrequency"})
        EXPECT_TRUE(title.values.contains(key)) << key;
    // Nested settings reach the clients as JSON text they can parse.
    const auto redirect = nlohmann::json::parse(title.values.at("gameredirectconfig_2021"));
    EXPECT_FALSE(redirect["android"]["suspended"].get<bool>());
    EXPECT_EQ(title.values.at("showinterstitialonlaunch"), "false");
    ASSERT_FALSE(title.news.empty());
}

// The news rows are given oldest first, with timestamps 1 and 2, so "new" can stand at index 0
// only if the parser reordered them.
TEST(TitleDataFile, ReadsValuesAndOrdersNewsNewestFirst) {
    const auto parsed = parseTitleData(R"({"initialCoins":0,"titleData":{"a":"1","b":{"x":true},"c":7},
        "news":[{"newsId":"old","title":"T1","body":"B1","timestamp":1},{"newsId":"new","title":"T2","body":"B2","timestamp":2}]})");
    ASSERT_TRUE(parsed) << parsed.error().message;
    // Zero is the lowest amount accepted; -1 is refused by the next test.
    EXPECT_EQ(parsed->initialCoins, 0);
    EXPECT_EQ(parsed->values.at("a"), "1");
    // Every value ends up as text: a string loses its quotes, an object becomes compact JSON, and
    // the number 7 becomes "7".
    EXPECT_EQ(parsed->values.at("b"), R"({"x":true})");
    EXPECT_EQ(parsed->values.at("c"), "7");
    ASSERT_EQ(parsed->news.size(), 2u);
    EXPECT_EQ(parsed->news[0].newsId, "new");
}

// Each bad text must be refused with the path of the faulty field, list index included: a news
// entry lacking only its timestamp gives "news[0].timestamp". An empty field means the text as a
// whole is at fault, being no JSON or no object at the top.
TEST(TitleDataFile, NamesWhatIsWrong) {
    struct Row {
        const char* text;
        const char* field;
    };
    for (const Row& row : std::initializer_list<Row>{
             {"", ""},
             {"[]", ""},
             {R"({"initialCoins":-1})", "initialCoins"},
             {R"({"initialCoins":"1000"})", "initialCoins"},
             {R"({"titleData":[]})", "titleData"},
             {R"({"titleData":{"":"x"}})", "titleData"},
             {R"({"news":{}})", "news"},
             {R"({"news":[{"newsId":"a","title":"t","body":"b"}]})", "news[0].timestamp"},
             {R"({"news":[{"newsId":"a","title":5,"body":"b","timestamp":1}]})", "news[0].title"},
             {R"({"news":[3]})", "news[0]"},
         }) {
        const auto parsed = parseTitleData(row.text);
        ASSERT_FALSE(parsed) << row.text;
        EXPECT_EQ(parsed.error().field, row.field) << row.text;
    }
    // A file that isn't there is an error for the caller to handle; the defaults don't silently
    // take its place.
    EXPECT_FALSE(loadTitleDataFile("no-such-title-data.json"));
}

TEST(PlayerTexts, DisplayNames) {
    struct Row {
        std::string text;
        bool ok;
    };
    // The limit passed below is 25, so 25 letters pass and 26 fail. The last row gives its length
    // because a plain literal would end at the NUL and leave "a", a good name.
    for (const Row& row : std::initializer_list<Row>{
             {"Robin", true},
             {"Zoë Ærø", true},
             {std::string(25, 'a'), true},
             {std::string(26, 'a'), false},
             {"日本語の名前", true},
             {"", false},
             {"   ", false},
             {"a\tb", false},
             {"a\x7f", false},
             {"\xc3", false},          // cut UTF-8
             {"\xc0\xaf", false},      // overlong
             {"\xed\xa0\x80", false},  // surrogate
             {std::string("a\0b", 3), false},
         })
        EXPECT_EQ(isDisplayName(row.text, 25), row.ok) << row.text;
}

TEST(PlayerTexts, AvatarAddresses) {
    struct Row {
        std::string text;
        bool ok;
    };
    // Two forms pass: a short whole number, with or without a minus, and an http or https address
    // with something after the slashes. "-" has no digits, and ten digits are too many.
    for (const Row& row : std::initializer_list<Row>{
             {"0", true},
             {"12", true},
             {"-1", true},
             {"https://pics.example.org/p.png?w=300", true},
             {"http://pics.example.org/p.png", true},
             {"", false},
             {"-", false},
             {"1234567890", false},
             {"https://", false},
             {"javascript:alert(1)", false},
             {"file:///etc/passwd", false},
             {"https://a.org/x y", false},
             {"https://a.org/\n", false},
         })
        EXPECT_EQ(isAvatarUrl(row.text, 512), row.ok) << row.text;
}

TEST(PlayerTexts, StorableText) {
    EXPECT_TRUE(isValidUtf8("plain ascii"));
    EXPECT_TRUE(isValidUtf8("\xf0\x9f\x83\x8f"));  // a playing card, four bytes
    // The length 10 counts the NUL between "nul" and "inside"; without it the string would end
    // after three letters and be valid.
    EXPECT_FALSE(isValidUtf8(std::string("nul\0inside", 10)));
    // These bytes decode to 0x110000, one past the last code point.
    EXPECT_FALSE(isValidUtf8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
    // A continuation byte with no lead byte before it.
    EXPECT_FALSE(isValidUtf8("\x80"));
}

}  // namespace
}  // namespace gr::server::backend
