/*
 * Checks the two preference stores, one kept in memory and one kept in a JSON file. The file tests
 * work in a temporary folder made for each test: they write through one store or put bytes on disk
 * directly, then open another store to see what it loads. They cover what should survive a
 * restart, an interrupted save, a damaged file and a failed save. The last test checks how the
 * default path is chosen from the data folder and the home folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "platform/store/file_preference_store.h"
#include "platform/store/map_preference_store.h"

namespace gr {
namespace {

namespace fs = std::filesystem;

TEST(MemoryPreferenceStore, KeepsIntegersAndTextsApart) {
    MemoryPreferenceStore store;
    EXPECT_FALSE(store.hasKey("coins"));
    EXPECT_EQ(store.getInt("coins", 7), 7);
    store.setInt("coins", 1000);
    store.setString("playerName", "Mira");
    EXPECT_EQ(store.getInt("coins"), 1000);
    // Reading a key as the wrong kind gives the caller's fallback, with no conversion and no
    // error.
    EXPECT_EQ(store.getString("coins", "none"), "none");  // an integer is not a text
    EXPECT_EQ(store.getInt("playerName", -1), -1);
    store.setString("coins", "many");  // a key may change kind
    EXPECT_EQ(store.getInt("coins", -1), -1);
    EXPECT_EQ(store.getString("coins"), "many");
    EXPECT_THAT(store.keys(), ::testing::ElementsAre("coins", "playerName"));
    store.deleteKey("coins");
    // Deleting a key that is not there has no effect.
    store.deleteKey("absent");
    EXPECT_THAT(store.keys(), ::testing::ElementsAre("playerName"));
    store.deleteAll();
    EXPECT_TRUE(store.keys().empty());
    EXPECT_TRUE(store.save());
    EXPECT_EQ(store.saveCount(), 1);
}

class FileStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // pattern then holds the real name.
        std::string pattern = (fs::temp_directory_path() / "gr-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // The ginrummy folder is deliberately not created here: the first save has to make it.
        file_ = folder_ / "ginrummy" / "preferences.json";
    }
    void TearDown() override {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    static void write(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<fs::path> filesBeside() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(file_.parent_path()))
            out.push_back(entry.path().filename());
        // Directory iteration has no fixed order, and ElementsAre compares position by position.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path folder_;
    fs::path file_;
    RecordingLogger logger_;
};

TEST_F(FileStoreTest, SavedValuesComeBackInTheNextRun) {
    {
        // The block ends this store before the next one opens, so the values read below must have
        // come from disk.
        FilePreferenceStore store(file_, logger_);
        EXPECT_TRUE(store.keys().empty());
        store.setInt("coins", -25);
        store.setInt("big", 2147483647);
        // Quotes, a line break, a backslash and a non-ASCII letter must all survive being written
        // as JSON.
        store.setString("playerName", "Zoë \"the\" ace\n\\");
        store.setString("empty", "");
        ASSERT_TRUE(store.save());  // makes the folder too
    }
    FilePreferenceStore again(file_, logger_);
    EXPECT_EQ(again.getInt("coins"), -25);
    EXPECT_EQ(again.getInt("big"), 2147483647);
    EXPECT_EQ(again.getString("playerName"), "Zoë \"the\" ace\n\\");
    // An empty text is a stored value and is not the same as a missing key.
    EXPECT_TRUE(again.hasKey("empty"));
    EXPECT_EQ(again.setAsideFile(), std::nullopt);
    EXPECT_THAT(filesBeside(), ::testing::ElementsAre("preferences.json"));  // no temporary file left
}

TEST_F(FileStoreTest, TheFileIsReadableJson) {
    FilePreferenceStore store(file_, logger_);
    store.setInt("coins", 1000);
    store.setString("loginType", "Guest");
    ASSERT_TRUE(store.save());
    // The exact bytes are compared, including the two-space indent and the final line break.
    EXPECT_EQ(read(file_), "{\n  \"coins\": 1000,\n  \"loginType\": \"Guest\"\n}\n");
}

TEST_F(FileStoreTest, CrashBeforeTheRenameKeepsThePreviousFile) {
    {
        FilePreferenceStore store(file_, logger_);
        store.setInt("coins", 500);
        ASSERT_TRUE(store.save());
    }
    // What a crash between writing the temporary file and renaming it leaves behind: a partial new file.
    write(fs::path(file_.string() + ".tmp.Ab12Cd"), "{\n  \"coins\": 9");
    // Only the finished file is loaded. The partial one beside it is ignored and does not count as
    // corruption.
    FilePreferenceStore after(file_, logger_);
    EXPECT_EQ(after.getInt("coins"), 500);
    EXPECT_EQ(after.setAsideFile(), std::nullopt);
    after.setInt("coins", 600);
    ASSERT_TRUE(after.save());
    // A leftover temporary file must not get in the way of later saves.
    EXPECT_EQ(FilePreferenceStore(file_, logger_).getInt("coins"), 600);
}

TEST_F(FileStoreTest, CrashOnTheVeryFirstSaveStartsEmpty) {
    write(fs::path(file_.string() + ".tmp.Xy34Zw"), "{\"coins\": 1000, \"1\"");
    FilePreferenceStore store(file_, logger_);
    EXPECT_TRUE(store.keys().empty());
    // With no finished file this is an ordinary first start, so nothing is logged.
    EXPECT_TRUE(logger_.lines().empty());
}

TEST_F(FileStoreTest, CorruptFilesAreKeptAsideAndTheStoreStartsFromDefaults) {
    // Broken JSON is only part of the list. Well-formed JSON is refused too when it is not an
    // object of integers and texts, or when a number does not fit, as 99999999999 exceeds
    // 2147483647. The last entry gives its length because it contains a NUL.
    const std::string_view corrupt[] = {
        "",
        "{",
        "[1, 2]",
        "\"text\"",
        "{\"coins\": 1.5}",
        "{\"isSFXEnabled\": true}",
        "{\"coins\": 99999999999}",
        "{\"nested\": {\"a\": 1}}",
        std::string_view("\x89PNG\r\n\x1a\n\x00\x01", 10),
    };
    std::int64_t when = 0;
    for (std::string_view text : corrupt) {
        write(file_, text);
        logger_.clear();
        // The time comes from the test, in seconds since 1970, so the names of the files set aside
        // can be predicted.
        FilePreferenceStore store(file_, logger_, [&] { return when; });
        EXPECT_TRUE(store.keys().empty()) << text;
        ASSERT_TRUE(store.setAsideFile()) << text;
        EXPECT_EQ(read(*store.setAsideFile()), text);  // the player's data is never thrown away
        // The bad file is moved, not copied, so the next start does not meet it again.
        EXPECT_FALSE(fs::exists(file_));
        EXPECT_TRUE(logger_.contains("kept as")) << text;
        // One second per entry gives each file its own name: nine entries use seconds 0 to 8,
        // hence the names ending in 000000Z and 000008Z below.
        when += 1;
    }
    EXPECT_EQ(FilePreferenceStore(file_, logger_, [] { return 0; }).setAsideFile(), std::nullopt);
    EXPECT_TRUE(fs::exists(file_.string() + ".corrupt-19700101T000000Z"));
    EXPECT_TRUE(fs::exists(file_.string() + ".corrupt-19700101T000008Z"));
}

TEST_F(FileStoreTest, SetAsideNamesDoNotOverwriteEachOther) {
    for (int i = 0; i < 3; ++i) {
        write(file_, "broken");
        // Opening the store is enough to set the file aside. 86400 s is one day, so each round
        // asks for the same 2 January name and later ones get -1 and -2.
        FilePreferenceStore store(file_, logger_, [] { return 86400; });
    }
    EXPECT_THAT(filesBeside(), ::testing::ElementsAre("preferences.json.corrupt-19700102T000000Z",
                                                      "preferences.json.corrupt-19700102T000000Z-1",
                                                      "preferences.json.corrupt-19700102T000000Z-2"));
}

TEST_F(FileStoreTest, CorruptStoreIsUsableAndSavesAFreshFile) {
    write(file_, "{{{{");
    FilePreferenceStore store(file_, logger_);
    store.setInt("1", 1);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(FilePreferenceStore(file_, logger_).getInt("1"), 1);
}

TEST_F(FileStoreTest, SaveFailureIsReportedAndLeavesValuesInMemory) {
    // A plain file in place of the folder makes saving fail for any user, which removed write
    // permission would not do for root.
    write(folder_ / "blocker", "a file where the folder should be");
    const fs::path impossible = folder_ / "blocker" / "preferences.json";
    FilePreferenceStore store(impossible, logger_);
    store.setInt("coins", 3);
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(logger_.contains("Preferences not saved"));
    EXPECT_EQ(store.getInt("coins"), 3);
}

TEST(FilePreferenceStoreLocation, UsesTheUsersDataFolder) {
    EXPECT_EQ(FilePreferenceStore::defaultFile("/data/x", "/home/p"),
              fs::path("/data/x/ginrummy/preferences.json"));
    EXPECT_EQ(FilePreferenceStore::defaultFile(nullptr, "/home/p"),
              fs::path("/home/p/.local/share/ginrummy/preferences.json"));
    // A relative XDG_DATA_HOME is invalid and ignored.
    EXPECT_EQ(FilePreferenceStore::defaultFile("relative", "/home/p"),
              fs::path("/home/p/.local/share/ginrummy/preferences.json"));
    // An empty data folder counts as unset. Without an absolute home folder to fall back on there
    // is no default path.
    EXPECT_EQ(FilePreferenceStore::defaultFile("", nullptr), std::nullopt);
    EXPECT_EQ(FilePreferenceStore::defaultFile(nullptr, "not/absolute"), std::nullopt);
}

}  // namespace
}  // namespace gr
