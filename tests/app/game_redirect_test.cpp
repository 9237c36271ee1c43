#include "app/game_redirect.h"

#include <gtest/gtest.h>

#include "tests/app/recording_dialogs.h"
#include "tests/app/test_client.h"

namespace gr {
namespace {

using testing::RecordingDialogs;
using testing::TestClient;

class RedirectTest : public ::testing::Test {
  protected:
    std::string loc(LKeys key) { return client->Game.GetLocTxt(key); }
    void advance(double seconds) { clock.advance(seconds); }

    TestClient client;
    VirtualClock clock{client->scheduler};
    RecordingDialogs dialogs;
    std::vector<std::string> opened;
    // Declared after the members it uses: C++ builds members in declaration order and destroys
    // them in reverse, so the scheduler, dialogs and opened exist for the whole life of redirect.
    // The callback records the address and reports success instead of leaving the process.
    GameRedirectSystem redirect{client->Game, client->scheduler, &dialogs,
                                [this](const std::string& url) {
                                    opened.push_back(url);
                                    return true;
                                },
                                "https://store.test"};
};

TEST_F(RedirectTest, ShowsADialogOnlyForASuspendedGameWithATarget) {
    struct Case {
        const char* config;
        bool dialog;
    };
    // Only a JSON true under "android" together with a non-empty target leads to a dialog. The
    // string "yes", a block for another platform and a document that does not parse all count as
    // no redirect.
    const Case cases[] = {
        {R"({"android":{"suspended":true,"forceupdate":false,"targetapp":"org.example.next"}})", true},
        {R"({"android":{"suspended":true,"targetapp":""}})", false},
        {R"({"android":{"suspended":true}})", false},
        {R"({"android":{"forceupdate":true,"targetapp":"org.example.next"}})", false},
        {R"({"android":{"suspended":"yes","targetapp":"org.example.next"}})", false},
        {R"({"ios":{"suspended":true,"targetapp":"org.example.next"}})", false},
        {"{broken", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        dialogs.shown.clear();
        // A shown dialog leaves this flag set, so it is reset by hand; otherwise the true from the
        // first case would still be there when the second expects false.
        redirect.showingRedirectDilaog = false;
        redirect.Init(c.config);
        EXPECT_EQ(dialogs.shown.size(), c.dialog ? 1u : 0u);
        EXPECT_EQ(redirect.showingRedirectDilaog, c.dialog);
    }
}

TEST_F(RedirectTest, EmptyConfigurationDoesNothingAtAll) {
    redirect.Init("");
    EXPECT_TRUE(dialogs.shown.empty());
    // The logger is checked as well, because an empty configuration must return before any
    // "Redirect:" line is written.
    EXPECT_FALSE(client.logger.contains("Redirect:"));
}

TEST_F(RedirectTest, OptionalRedirectDownloadsOrIsPutOff) {
    redirect.Init(R"({"android":{"suspended":true,"targetapp":"org.example.next"}})");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const auto& d = dialogs.shown.back();
    EXPECT_EQ(d.title, loc(LKeys::UPDATEGAMETITLE));
    EXPECT_EQ(d.body, loc(LKeys::DOWNLOADMESSAGE));
    EXPECT_EQ(d.yes, loc(LKeys::DOWNLOAD));
    EXPECT_EQ(d.no, loc(LKeys::LATER));
    dialogs.press(false);
    // Putting it off clears the flag and opens nothing, and the same configuration can then ask
    // again below.
    EXPECT_FALSE(redirect.showingRedirectDilaog);
    EXPECT_TRUE(opened.empty());

    redirect.Init(R"({"android":{"suspended":true,"targetapp":"org.example.next"}})");
    dialogs.press(true);
    EXPECT_FALSE(redirect.showingRedirectDilaog);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://store.test/store/apps/details?id=org.example.next");
    EXPECT_TRUE(client.logger.contains("Redirect: targetplaystoreid org.example.next"));
}

TEST_F(RedirectTest, ForcedRedirectStaysOpenAndEveryPressOrCancelGoesToTheStore) {
    redirect.Init(R"({"android":{"suspended":true,"forceupdate":true,"targetapp":"org.example.next"}})");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown.back().keep);
    // An empty second label means the forced dialog offers no way to decline.
    EXPECT_TRUE(dialogs.shown.back().no.empty());
    dialogs.press(true);
    dialogs.press(false, true);
    // One plain press and one cancel each open the store, hence two addresses from a single
    // dialog.
    EXPECT_EQ(opened.size(), 2u);
    // The back key does not dismiss a forced redirect.
    redirect.showingRedirectDilaog = true;
    redirect.onBackKey();
    // The same wait that clears an optional redirect in the next test, so a clear that was wrongly
    // scheduled would show up here.
    advance(0.1);
    EXPECT_TRUE(redirect.showingRedirectDilaog);
}

TEST_F(RedirectTest, BackKeyClearsAnOptionalRedirectAMomentLater) {
    redirect.Init(R"({"android":{"suspended":true,"targetapp":"org.example.next"}})");
    redirect.onBackKey();
    redirect.onBackKey();
    // The flag survives both presses until the clock moves: the back key schedules the clearing
    // rather than doing it at once, and a second press does no harm.
    EXPECT_TRUE(redirect.showingRedirectDilaog);
    advance(0.1);
    EXPECT_FALSE(redirect.showingRedirectDilaog);
}

// Letters, digits, dots and underscores pass unchanged, while "&" becomes %26, "=" %3D, "/" %2F, a
// space %20 and "#" %23. Left raw, the "&" would begin a second parameter and the "#" would cut
// the query short.
TEST(StoreDetailsUrl, EncodesTheTargetSoItStaysOneQueryValue) {
    EXPECT_EQ(storeDetailsUrl("https://s.test", "org.example.app_2"), "https://s.test/store/apps/details?id=org.example.app_2");
    EXPECT_EQ(storeDetailsUrl("https://s.test", "x&y=/../z #"),
              "https://s.test/store/apps/details?id=x%26y%3D%2F..%2Fz%20%23");
}

class VersionGateTest : public RedirectTest {
  protected:
    VersionGate gate{client->Game, &dialogs,
                     [this](const std::string& url) {
                         opened.push_back(url);
                         return true;
                     },
                     "https://store.test", "org.example.ginrummy"};
    int installed() { return client->Game.currentGameData().gameVersion; }
};

TEST_F(VersionGateTest, AsksForAnUpdateOnlyWhenANewerVersionIsPublished) {
    struct Case {
        int remoteOffset;
        bool newer;
    };
    // Offsets are relative to the installed version, so the cases hold whatever number the skin
    // carries: with 10 installed, 11 asks for an update, while 10 and 9 stay silent.
    for (const Case c : {Case{1, true}, Case{0, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.remoteOffset);
        dialogs.shown.clear();
        client->Game.photonRemoteGameVersion = installed() + c.remoteOffset;
        EXPECT_EQ(gate.CheckIfNewVersionAvailable(), c.newer);
        EXPECT_EQ(dialogs.shown.size(), c.newer ? 1u : 0u);
    }
    // The loop ended on an older remote version with no dialog, so a fresh prompt is raised to
    // inspect its texts and press it.
    dialogs.shown.clear();
    client->Game.photonRemoteGameVersion = installed() + 1;
    gate.CheckIfNewVersionAvailable();
    EXPECT_EQ(dialogs.shown.back().title, loc(LKeys::ALERT));
    EXPECT_EQ(dialogs.shown.back().body, loc(LKeys::UPDATEGAME));
    dialogs.press(true);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://store.test/store/apps/details?id=org.example.ginrummy");
}

TEST_F(VersionGateTest, UnreadRemoteVersionIsSilent) {
    // -1 is the value Game starts with before a remote version has been read.
    client->Game.photonRemoteGameVersion = -1;
    client.logger.clear();
    EXPECT_FALSE(gate.CheckIfNewVersionAvailable());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(client.logger.contains("Update Game Version"));
}

}  // namespace
}  // namespace gr
