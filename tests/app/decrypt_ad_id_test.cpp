/*
 * Checks DecryptAdID on empty, plain, encrypted and damaged text. The client's settings choose the
 * path: the skin's didEncryptAdIDs says whether text is decrypted at all, and adIdCipher gives the
 * password and salt. Two tests also run the build's encryption script, so that tool and client are
 * held to one format. Where the script cannot run, one of them skips its remaining part and the
 * other uses a stored copy.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/game.h"
#include "tests/app/test_client.h"

namespace gr {
namespace {

using testing::skinsWith;
using testing::TestClient;

// Made by the build's own tool with the compiled-in password and salt:
//   scripts/encrypt-ad-id.sh sim-android-banner-0001
constexpr std::string_view kBannerFixture =
    "ZEUfWOXM2MgaNjyonB9FVh1IotmyNt0ane+KHfqv9EeKfmdW3TNiT/YLur7PSQcE";
// The same identifier under another password:
//   scripts/encrypt-ad-id.sh --key Zz9Yy8Xx sim-android-banner-0001
// It is recomputed below when openssl is present; this copy keeps the case without it.
constexpr std::string_view kOtherKeyFixture =
    "X8yIe0VZdceE5pXQaz1jY1IuEjOBI6yVUU60zNm3+3n4Z6CMiwFtK314A1yXOoql";

// Gives the script's output, or no value when GR_SOURCE_DIR is not defined, a tool is missing, the
// pipe does not open or the script fails. The arguments reach the shell as they stand, so the
// caller has to quote spaces.
std::optional<std::string> runEncryptScript(const std::string& arguments) {
#ifdef GR_SOURCE_DIR
    // The shell returns 0 only if both tools are found; otherwise the script is not started.
    if (std::system("command -v openssl >/dev/null 2>&1 && command -v iconv >/dev/null 2>&1") != 0)
        return std::nullopt;
    const std::string command =
        "bash '" GR_SOURCE_DIR "/scripts/encrypt-ad-id.sh' " + arguments + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    // fgets takes at most 255 characters at a time; a longer line arrives in pieces that out joins
    // again.
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    // Waits for the script to end and gives its status; after a failure, whatever it printed is
    // dropped. The loop below strips line ends, so that they do not become part of the value.
    if (::pclose(pipe) != 0) return std::nullopt;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
#else
    (void)arguments;
    return std::nullopt;
#endif
}

TEST(DecryptAdID, EmptyTextComesBackWithoutTouchingTheCipher) {
    GameSkinsSettings settings = skinsWith(GameMode::Online);
    settings.adIdCipher.adsDecryptKey.clear();  // a cipher run would fail on these settings
    settings.adIdCipher.salt.clear();
    TestClient client(settings);
    auto result = client->Game.DecryptAdID("");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), "");
}

TEST(DecryptAdID, PlainIdentifiersPassWhenTheSkinDoesNotEncrypt) {
    GameSkinsSettings settings = skinsWith(GameMode::Online);
    settings.skins[0].gameData.didEncryptAdIDs = false;
    TestClient client(settings);
    // Spaces and an exclamation mark are not in the base64 alphabet, so this text can only come
    // back whole if no decoding is tried.
    auto result = client->Game.DecryptAdID("not base64 at all!");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), "not base64 at all!");
}

TEST(DecryptAdID, ReadsAValueMadeByTheEncryptionTool) {
    TestClient client;
    auto fixture = client->Game.DecryptAdID(kBannerFixture);
    ASSERT_TRUE(fixture.ok()) << fixture.error();
    EXPECT_EQ(fixture.value(), "sim-android-banner-0001");

    // The inner quotes keep the space within one shell argument. The accented letters take two
    // bytes each in UTF-8, so this also covers text beyond ASCII.
    const auto made = runEncryptScript("'ad unit/éñ-42'");
    // By now the stored value has been checked, so that half runs without the tools as well.
    if (!made) GTEST_SKIP() << "openssl or iconv not installed";
    auto live = client->Game.DecryptAdID(*made);
    ASSERT_TRUE(live.ok()) << live.error();
    EXPECT_EQ(live.value(), "ad unit/éñ-42");
}

TEST(DecryptAdID, EveryBuiltInIdentifierDecrypts) {
    TestClient client;
    const GameData& data = client->currentGameData();
    // Without the flag the text would come back as stored, and the loop would not exercise the
    // cipher.
    ASSERT_TRUE(data.didEncryptAdIDs);
    // A new identifier field has to be added to this list by hand to be covered.
    for (const std::string* id :
         {&data.androidBannerID, &data.androidInterstitialID, &data.androidExitInterstitialID,
          &data.androidRewardID, &data.androidNativeAdID, &data.iosBannerID, &data.iosInterstitialID,
          &data.iosRewardID, &data.iosNativeAdID}) {
        auto result = client->Game.DecryptAdID(*id);
        ASSERT_TRUE(result.ok()) << *id << ": " << result.error();
        EXPECT_THAT(result.value(), ::testing::StartsWith("sim-"));
    }
}

TEST(DecryptAdID, GarbageGivesAnErrorNotACrash) {
    TestClient client;
    // Broken in different ways: "***" is not base64, the length of "abc" is no multiple of four,
    // "AAAA" decodes to just 3 bytes, and the last is the banner fixture cut after 24 characters.
    for (std::string_view bad :
         {"***", "abc", "AAAA", "AAAAAAAAAAAAAAAAAAAAAA==", "ZEUfWOXM2MgaNjyonB9FVh1I"}) {
        auto result = client->Game.DecryptAdID(bad);
        EXPECT_FALSE(result.ok()) << bad;
        // Only the prefix is fixed; the wording after it may change.
        EXPECT_THAT(result.error(), ::testing::StartsWith("ad identifier: ")) << bad;
    }
}

TEST(DecryptAdID, PasswordAndSaltAreSettings) {
    const std::string other =
        runEncryptScript("--key Zz9Yy8Xx sim-android-banner-0001").value_or(std::string(kOtherKeyFixture));
    TestClient standard;
    EXPECT_FALSE(standard->Game.DecryptAdID(other).ok());  // wrong password: the padding check fails

    // Only the password is replaced. The salt keeps its standard value, as the script was given
    // nothing but --key.
    GameSkinsSettings settings = skinsWith(GameMode::Online);
    settings.adIdCipher.adsDecryptKey = "Zz9Yy8Xx";
    TestClient overridden(settings);
    auto result = overridden->Game.DecryptAdID(other);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), "sim-android-banner-0001");
}

}  // namespace
}  // namespace gr
