/*
 * Checks how skin settings are read from JSON and how a client picks the skin it works with.
 * parseGameSkins yields either settings or an error text, and the tests look at both sides: the
 * built-in document, a sparse one that leans on defaults, and a series of broken ones. Settings
 * can also be altered in memory and handed to a TestClient, whose accessors then show which entry
 * of the table is in force.
 */
#include "app/game_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ui_states.h"
#include "tests/app/test_client.h"

namespace gr {
namespace {

using testing::TestClient;

TEST(BuiltInSkins, ReadAndListThePageNamesInEnumerationOrder) {
    GameSkinsParse parsed = parseGameSkins(builtInGameSkinsJson());
    // Stops the test here on failure, since the next line dereferences the settings; the parser's
    // own message is printed with it.
    ASSERT_TRUE(parsed.settings) << parsed.error;
    const GameSkinsSettings& s = *parsed.settings;
    // The comparison is sensitive to order, so adding or moving a screen or window in the
    // enumeration means making the same change in the built-in JSON.
    EXPECT_THAT(s.gameUIStates, ::testing::ElementsAreArray(kUIScreensNames));
    EXPECT_THAT(s.gameWindowTypes, ::testing::ElementsAreArray(kUIWindowsNames));
    ASSERT_FALSE(s.skins.empty());
    const GameData& data = s.skins[0].gameData;
    EXPECT_GT(data.rewardAdCoins, 0);
    EXPECT_FALSE(data.guestAvatars.empty());
    EXPECT_EQ(s.adIdCipher.adsDecryptKey.size(), 8u);
    // The salt is written as hex, two digits a byte, so 24 digits in the document give the 12
    // bytes expected here.
    EXPECT_EQ(s.adIdCipher.salt.size(), 12u);
    EXPECT_EQ(data.storeHost, "https://ginrummy.example.org");
}

// The menu's store links are built from the client's store address, which the build settings supply.
TEST(BuiltInSkins, TheClientHandsOutTheStoreAddressOfItsSkin) {
    TestClient builtIn;
    EXPECT_EQ(builtIn->storeHost(), "https://ginrummy.example.org");
    GameSkinsSettings settings = ClientContext::builtInGameSkins();
    settings.skins[0].gameData.storeHost = "https://store.example.net";
    TestClient second(settings);
    EXPECT_EQ(second->storeHost(), "https://store.example.net");
}

TEST(StoreHost, OnlyAWebSchemeAndAHost) {
    for (const char* ok : {"https://ginrummy.example.org", "http://localhost:8080", "https://A-b.example"})
        EXPECT_TRUE(isStoreHost(ok)) << ok;
    for (const char* bad : {"", "ginrummy.example.org", "https://", "https://x.org/", "https://x.org/store",
                            "https://x.org?id=1", "https://user@x.org", "ftp://x.org", "javascript:alert(1)",
                            "https://x.org:", "https://x.org:80a", "https://.x.org", "https://x .org",
                            "https://x.org#top", " https://x.org"})
        EXPECT_FALSE(isStoreHost(bad)) << bad;
}

// Cuts the table to one skin before duplicating it, so there are exactly two however many are
// built in. The first keeps its built-in UI name and the second gets its own, which lets a test
// tell the two apart by game data and by UI data.
GameSkinsSettings twoSkins(int skinIndex) {
    GameSkinsSettings settings = ClientContext::builtInGameSkins();
    settings.skins.resize(1);
    settings.skins.push_back(settings.skins[0]);
    settings.skins[0].gameData.gameTitle = "zero";
    settings.skins[1].gameData.gameTitle = "one";
    settings.skins[1].uiData.name = "second look";
    settings.skinIndex = skinIndex;
    return settings;
}

TEST(CurrentSkin, FollowsTheIndexClampedToTheTable) {
    struct Case {
        int skinIndex;
        bool cleaner;
        int current;
        const char* title;
    };
    // The reported index and the entry used can differ. Index 7 is reported as 7, but the lookup
    // clamps it to the last entry, 1; -3 is reported as -3 and reads entry 0. The cleaner switch
    // overrides a configured 1 with 0.
    const Case cases[] = {
        {1, false, 1, "one"}, {1, true, 0, "zero"}, {7, false, 7, "one"}, {-3, false, -3, "zero"}};
    for (const auto& c : cases) {
        TestClient client(twoSkins(c.skinIndex));
        client->Game.useGameSkinCleaner = c.cleaner;
        EXPECT_EQ(client->GameSkins.currentSkinIndex(), c.current);
        EXPECT_EQ(client->currentGameData().gameTitle, c.title);
        EXPECT_EQ(client->GameSkins.currentUIData().name,
                  std::string(c.title) == "one" ? "second look" : "Classic");
    }
}

TEST(ParseGameSkins, MissingMembersKeepTheirDefaults) {
    GameSkinsParse parsed = parseGameSkins(
        R"({"adsDecryptKey": "abcdefgh", "adsDecryptSalt": "000102030405060708090a0b",
            "skins": [{"gameData": {"gameMode": "Offline", "rewardAdCoins": 40}}]})");
    ASSERT_TRUE(parsed.settings) << parsed.error;
    const GameData& data = parsed.settings->skins[0].gameData;
    EXPECT_EQ(data.gameMode, GameMode::Offline);
    EXPECT_EQ(data.rewardAdCoins, 40);
    // Compared with a default-constructed GameData rather than a literal, so the test stays right
    // when the default version changes.
    EXPECT_EQ(data.gameVersion, GameData{}.gameVersion);
    EXPECT_FALSE(data.useLogs);
    EXPECT_EQ(parsed.settings->skinIndex, 0);
}

TEST(ParseGameSkins, RefusesDocumentsThatAreNotSettings) {
    // A valid key and salt, shared by the cases that break something else, so that the cipher
    // members cannot be the cause of their refusal.
    const std::string cipher = R"("adsDecryptKey": "abcdefgh", "adsDecryptSalt": "000102030405060708090a0b")";
    struct Case {
        std::string json;
        const char* error;
    };
    // The expected texts are fragments of the message. For a bad member they include its path,
    // such as skins[0].gameData.gameMode, so the error leads to the faulty entry. A wrong type is
    // refused rather than converted: "yes" is no boolean and 1.5 is no integer.
    const Case cases[] = {
        {"not json", "game skins: line 1"},
        {"[]", "must be an object"},
        {"{" + cipher + "}", "skins must be a non-empty list"},
        {"{" + cipher + R"(, "skins": []})", "skins must be a non-empty list"},
        {"{" + cipher + R"(, "skins": [{"gameData": {"gameMode": "Sideways"}}]})",
         "skins[0].gameData.gameMode"},
        {"{" + cipher + R"(, "skins": [{"gameData": {"useLogs": "yes"}}]})", "skins[0].gameData.useLogs"},
        {"{" + cipher + R"(, "skins": [{"gameData": {"gameVersion": 1.5}}]})",
         "gameVersion must be an integer"},
        {"{" + cipher + R"(, "skins": [{"gameData": {"guestAvatars": [1, 2]}}]})", "guestAvatars"},
        {"{" + cipher + R"(, "skins": [7]})", "skins[0]"},
        {"{" + cipher + R"(, "skins": [{"gameData": {"storeHost": "https://x.org/store"}}]})",
         "skins[0].gameData.storeHost must be an http or https address"},
        {"{" + cipher + R"(, "skins": [{"gameData": {"storeHost": 7}}]})", "skins[0].gameData.storeHost"},
        {R"({"adsDecryptKey": "short", "adsDecryptSalt": "000102030405060708090a0b", "skins": [{}]})",
         "adsDecryptKey must be 8 characters"},
        {R"({"adsDecryptKey": "abcdefgh", "adsDecryptSalt": "0001", "skins": [{}]})", "adsDecryptSalt"},
        {R"({"adsDecryptKey": "abcdefgh", "adsDecryptSalt": "zz0102030405060708090a0b", "skins": [{}]})",
         "adsDecryptSalt"},
    };
    for (const auto& c : cases) {
        GameSkinsParse parsed = parseGameSkins(c.json);
        // A refused document yields no settings at all, not a partly filled set.
        EXPECT_FALSE(parsed.settings) << c.json;
        EXPECT_THAT(parsed.error, ::testing::HasSubstr(c.error)) << c.json;
    }
}

}  // namespace
}  // namespace gr
