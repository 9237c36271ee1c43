/*
 * Checks the text table behind the user interface: loading JSON documents, switching the language
 * and looking up keys. A lookup tries the current language, then English, then returns the key
 * itself, and an empty text counts as missing. Calls that can fail return an optional error, so
 * std::nullopt means success, and a failed call leaves both table and language as they were. The
 * fixture loads a small table before each of its tests, while the last test starts with no table
 * at all.
 */
#include "platform/localization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gr {
namespace {

// Each row serves a different lookup path: OK is complete, CLOSE has an empty French text and no
// German one, ONLYFR lacks English, and ACCENT holds a character outside ASCII. Adding a row also
// changes the key count expected after the refused documents.
constexpr std::string_view kTable = R"({
    "OK":     {"en": "OK", "fr": "D'accord", "de": "OK"},
    "CLOSE":  {"en": "Close", "fr": ""},
    "ONLYFR": {"fr": "Seulement"},
    "ACCENT": {"en": "Cafe", "fr": "Café"}
})";

class LocalizationTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test reads a half-prepared
    // table.
    void SetUp() override { ASSERT_EQ(loc.load(kTable), std::nullopt); }
    Localization loc;
};

TEST_F(LocalizationTest, StartsInEnglish) {
    EXPECT_EQ(loc.language(), "en");
    EXPECT_TRUE(loc.isDefaultLanguage());
    EXPECT_EQ(loc.text("OK"), "OK");
}

TEST_F(LocalizationTest, LooksUpCurrentLanguageAndKeepsUtf8) {
    ASSERT_EQ(loc.setLanguage("fr"), std::nullopt);
    EXPECT_FALSE(loc.isDefaultLanguage());
    EXPECT_EQ(loc.text("OK"), "D'accord");
    EXPECT_EQ(loc.text("ACCENT"), "Caf\xC3\xA9");
}

TEST_F(LocalizationTest, FallsBackToEnglishThenToTheKeyName) {
    struct Case {
        std::string_view lang, key, expected;
    };
    const std::vector<Case> cases = {
        {"fr", "CLOSE", "Close"},          // empty text in French: English
        {"de", "CLOSE", "Close"},          // no German text at all: English
        {"de", "ACCENT", "Cafe"},          // language known, key missing in it
        {"en", "ONLYFR", "ONLYFR"},        // no English text: the key itself
        {"de", "ONLYFR", "ONLYFR"},        // neither current nor English
        {"fr", "ONLYFR", "Seulement"},     // present where asked
        {"fr", "NOSUCHKEY", "NOSUCHKEY"},  // unknown key
    };
    // One object serves all cases, so each must set its language first. The switch is asserted
    // because a lookup in the previous case's language would prove nothing.
    for (const auto& c : cases) {
        ASSERT_EQ(loc.setLanguage(c.lang), std::nullopt) << c.lang;
        EXPECT_EQ(loc.text(c.key), c.expected) << c.lang << " " << c.key;
    }
}

TEST_F(LocalizationTest, HasReportsOnlyNonEmptyTextsWithoutFallback) {
    EXPECT_TRUE(loc.has("OK", "fr"));
    EXPECT_FALSE(loc.has("CLOSE", "fr"));
    EXPECT_FALSE(loc.has("ONLYFR", "en"));
    EXPECT_FALSE(loc.has("NOSUCHKEY", "en"));
    // A language that the table does not know gives a plain false, not an error.
    EXPECT_FALSE(loc.has("OK", "xx"));
}

TEST_F(LocalizationTest, UnknownLanguageIsRefusedAndNothingChanges) {
    ASSERT_EQ(loc.setLanguage("fr"), std::nullopt);
    int raised = 0;
    auto sub = loc.onLanguageChanged.subscribe([&] { ++raised; });
    // Language names are matched exactly: a different case or a trailing space makes "fr" unknown.
    for (std::string_view bad : {"xx", "", "FR", "fr "}) {
        const auto error = loc.setLanguage(bad);
        ASSERT_TRUE(error.has_value()) << "'" << bad << "'";
        EXPECT_NE(error->find("unknown language"), std::string::npos);
    }
    EXPECT_EQ(loc.language(), "fr");
    EXPECT_EQ(raised, 0);
}

TEST_F(LocalizationTest, LanguageChangeRaisesOnceAfterTheChange) {
    std::vector<std::string> seen;
    auto sub = loc.onLanguageChanged.subscribe([&] { seen.push_back(loc.text("OK")); });
    ASSERT_EQ(loc.setLanguage("fr"), std::nullopt);
    // Asserted, not expected, because the next line indexes the vector and would read past its end
    // if no event had come.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "D'accord");  // the handler already sees the new language

    ASSERT_EQ(loc.setLanguage("fr"), std::nullopt);  // no change, no event
    EXPECT_EQ(seen.size(), 1u);

    ASSERT_EQ(loc.setLanguage("en"), std::nullopt);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "OK");
}

TEST_F(LocalizationTest, BadDocumentsAreRefusedAndLoseNothing) {
    ASSERT_EQ(loc.setLanguage("fr"), std::nullopt);
    // The list moves from text that is not a JSON object, through rows and texts of the wrong
    // type, to empty key and language names.
    const std::vector<std::string_view> bad = {
        "",
        "{",
        "not json",
        "[]",
        R"("text")",
        R"({"OK": "flat text"})",
        R"({"OK": {"fr": 5}})",
        R"({"OK": {"fr": null}})",
        R"({"OK": {"fr": ["a"]}})",
        R"({"": {"en": "x"}})",
        R"({"OK": {"": "x"}})",
        R"({"NEW": {"en": "fine"}, "OK": {"fr": 1}})",  // good rows before a bad one are not kept either
        "{\"OK\": {\"fr\": \"\xFF\xFE\"}}",             // not UTF-8
    };
    for (auto doc : bad) EXPECT_TRUE(loc.load(doc).has_value()) << doc;
    EXPECT_EQ(loc.text("OK"), "D'accord");
    EXPECT_EQ(loc.text("NEW"), "NEW");
    EXPECT_EQ(loc.language(), "fr");
    // Still the four rows of the fixture's table: NEW came from a refused document and adds
    // nothing.
    EXPECT_EQ(loc.keyCount(), 4u);
}

TEST_F(LocalizationTest, LaterDocumentMergesIntoTheTable) {
    // Merging works per language within a key: OK gets a new French text, while its English one
    // survives although this document does not mention it.
    ASSERT_EQ(loc.load(R"({"OK": {"fr": "Bien"}, "NEW": {"en": "New", "pt": "Novo"}})"), std::nullopt);
    EXPECT_EQ(loc.text("OK"), "OK");  // English row kept
    ASSERT_EQ(loc.setLanguage("fr"), std::nullopt);
    EXPECT_EQ(loc.text("OK"), "Bien");
    EXPECT_EQ(loc.text("ACCENT"), "Caf\xC3\xA9");
    ASSERT_EQ(loc.setLanguage("pt"), std::nullopt);  // a language first seen in the later document
    EXPECT_EQ(loc.text("NEW"), "Novo");
}

TEST(LocalizationEmpty, EnglishIsAcceptedBeforeAnyTableAndKeysShowThemselves) {
    Localization loc;
    // English needs no table behind it, whereas "fr" becomes valid only once a loaded document
    // names it.
    EXPECT_EQ(loc.setLanguage("en"), std::nullopt);
    EXPECT_TRUE(loc.setLanguage("fr").has_value());
    EXPECT_EQ(loc.text("TITLE"), "TITLE");
}

}  // namespace
}  // namespace gr
