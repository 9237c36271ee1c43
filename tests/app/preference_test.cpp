/*
 * Checks what the player's preferences write on a first start, in which form each setting is
 * stored, and when a change of coins is announced. The tests work on the same state from two
 * sides, the typed accessors of PlayerPreference and the raw keys of client.store, so a value
 * written on one side is checked on the other. Calling client.start() again plays the next run
 * over the same store, where the mark under key "1" decides whether the values are kept or wiped.
 * The coins cases add a game mode and a FakeBackend.
 */
#include "app/player_preference.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/app/test_client.h"

namespace gr {
namespace {

using testing::FakeBackend;
using testing::skinsWith;
using testing::TestClient;

// The launch count is already 1 here because the start itself is counted, so these are the values
// after one start and not those of an untouched store.
TEST(FirstLaunch, FreshInstallStartsWithTheGameDefaults) {
    TestClient client;
    const auto& prefs = client->PlayerPreference;
    EXPECT_TRUE(prefs.isSFXEnabled());
    EXPECT_TRUE(prefs.isMusicEnabled());
    EXPECT_EQ(prefs.coins(), 1000);
    EXPECT_EQ(prefs.avatarIndex(), 0);
    EXPECT_EQ(prefs.playerName(), "Player");
    EXPECT_EQ(prefs.launchCount(), 1);
    EXPECT_EQ(prefs.loginType(), LoginType::None);
    EXPECT_EQ(prefs.defaultSelectedLangCode(), LanguageCode::en);
    EXPECT_FALSE(prefs.isLoggedIn());
    EXPECT_FALSE(prefs.didRate());
    EXPECT_EQ(client->localization.language(), "en");
    // The mark and the starting values are flushed at once, not only at the next pause.
    EXPECT_EQ(client.store.getInt("1"), 1);
    EXPECT_GE(client.store.saveCount(), 1);
}

// The client's first start has already set the mark, so the second start keeps both known and
// unknown keys and only raises the launch count from 1 to 2.
TEST(FirstLaunch, StoreWithTheMarkIsLeftAsItIs) {
    TestClient client;
    client->PlayerPreference.setCoins(35);
    client->PlayerPreference.setPlayerName("Mira");
    client->PlayerPreference.setIsMusicEnabled(false);
    client.store.setString("someOtherKey", "kept");
    client.start();  // reinstall or next run over the same store
    EXPECT_EQ(client->PlayerPreference.coins(), 35);
    EXPECT_EQ(client->PlayerPreference.playerName(), "Mira");
    EXPECT_FALSE(client->PlayerPreference.isMusicEnabled());
    EXPECT_EQ(client.store.getString("someOtherKey"), "kept");
    EXPECT_EQ(client->PlayerPreference.launchCount(), 2);
}

TEST(FirstLaunch, StoreWithoutTheMarkIsWipedAndSetUp) {
    TestClient client;
    // Removes the mark set by the client's first start. It has to come before the old values are
    // written: with the mark still there, the next start would keep them.
    client.store.deleteAll();
    client.store.setInt("coins", 5);
    client.store.setInt("launchCount", 40);
    client.store.setString("playerName", "Old");
    client.store.setString("stale", "x");
    client.start();
    EXPECT_FALSE(client.store.hasKey("stale"));
    EXPECT_EQ(client->PlayerPreference.coins(), 1000);
    EXPECT_EQ(client->PlayerPreference.playerName(), "Player");
    // The old count of 40 is wiped before the start is counted, so the result is 1 and not 41.
    EXPECT_EQ(client->PlayerPreference.launchCount(), 1);
}

TEST(StoredForms, BooleansAreOneOrZeroAndOnlyOneReadsTrue) {
    TestClient client;
    auto& prefs = client->PlayerPreference;
    prefs.setDidRate(true);
    // The fallback of -1 tells a missing key from a stored 0; with a fallback of 0 the check after
    // setDidRate(false) would pass even if nothing were written.
    EXPECT_EQ(client.store.getInt("didRate", -1), 1);
    prefs.setDidRate(false);
    EXPECT_EQ(client.store.getInt("didRate", -1), 0);
    // Reading compares with exactly 1, so 2 counts as false and not as "anything but zero".
    client.store.setInt("isLoggedIn", 2);
    EXPECT_FALSE(prefs.isLoggedIn());
    client.store.setString("defaultLangSelected", "1");  // a text is not the integer 1
    EXPECT_FALSE(prefs.defaultLangSelected());
}

// The stored text is the member's own name, so renaming a member would turn values already stored
// into unknown text, while reordering the members changes nothing.
TEST(StoredForms, EnumerationsAreKeptByMemberName) {
    TestClient client;
    auto& prefs = client->PlayerPreference;
    prefs.setLoginType(LoginType::Guest);
    EXPECT_EQ(client.store.getString("loginType"), "Guest");
    EXPECT_EQ(prefs.loginType(), LoginType::Guest);
    prefs.setDefaultSelectedLangCode(LanguageCode::pt);
    EXPECT_EQ(client.store.getString("defaultSelectedLangCode"), "pt");
    EXPECT_EQ(prefs.defaultSelectedLangCode(), LanguageCode::pt);
}

// An unknown text has two answers: the try form returns nullopt, so a caller can tell it from a
// real choice, and the plain form falls back to None or en. Either way the store keeps the bad
// text and the log quotes it.
TEST(StoredForms, UnknownEnumerationTextReadsAsTheDefaultAndIsLogged) {
    TestClient client;
    auto& prefs = client->PlayerPreference;
    client.store.setString("loginType", "Twitter");
    client.store.setString("defaultSelectedLangCode", "xx");
    EXPECT_EQ(prefs.tryLoginType(), std::nullopt);
    EXPECT_EQ(prefs.loginType(), LoginType::None);
    EXPECT_EQ(prefs.tryDefaultSelectedLangCode(), std::nullopt);
    EXPECT_EQ(prefs.defaultSelectedLangCode(), LanguageCode::en);
    EXPECT_TRUE(client.logger.contains("\"Twitter\" is not a login type"));
    EXPECT_TRUE(client.logger.contains("\"xx\" is not a language code"));
}

TEST(StoredForms, TableSettingsKeepTheirChoiceAndReadBadTextAsTheDefault) {
    TestClient client;
    auto& prefs = client->PlayerPreference;
    EXPECT_EQ(prefs.computerLevel(), ComputerLevel::Basic);
    EXPECT_EQ(prefs.animationSpeed(), AnimationSpeed::Normal);
    EXPECT_FALSE(prefs.fourColourDeck());
    EXPECT_FALSE(prefs.largeCards());
    int changes = 0;
    // One event serves all four table settings, so four setter calls must raise the count to
    // exactly 4.
    Subscription sub = prefs.OnTableLookChangedEvent.subscribe([&] { ++changes; });
    prefs.setComputerLevel(ComputerLevel::Expert);
    prefs.setAnimationSpeed(AnimationSpeed::Fast);
    prefs.setFourColourDeck(true);
    prefs.setLargeCards(true);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(client.store.getString("computerLevel"), "Expert");
    EXPECT_EQ(client.store.getString("animationSpeed"), "Fast");
    EXPECT_EQ(client.store.getInt("fourColourDeck"), 1);
    EXPECT_EQ(client.store.getInt("largeCards"), 1);
    client.start();  // the next run reads them back
    // The values are read through client again and not through prefs, which was taken before the
    // restart.
    EXPECT_EQ(client->PlayerPreference.computerLevel(), ComputerLevel::Expert);
    EXPECT_EQ(client->PlayerPreference.animationSpeed(), AnimationSpeed::Fast);
    EXPECT_TRUE(client->PlayerPreference.fourColourDeck());

    // Bad text is put into the raw keys while the client runs. Both getters return their defaults
    // at once, which shows that they read the store on each call and not a copy made at the start.
    client.store.setString("computerLevel", "Godlike");
    client.store.setString("animationSpeed", "");
    EXPECT_EQ(client->PlayerPreference.computerLevel(), ComputerLevel::Basic);
    EXPECT_EQ(client->PlayerPreference.animationSpeed(), AnimationSpeed::Normal);
    EXPECT_TRUE(client.logger.contains("\"Godlike\" is not a level"));
}

// The language is picked up when the context starts, so it is stored first and the client
// restarted; the looked-up text then shows that the Spanish table is really in use.
TEST(StoredForms, ContextStartsInTheStoredLanguage) {
    TestClient client;
    client->PlayerPreference.setDefaultSelectedLangCode(LanguageCode::es);
    client.start();
    EXPECT_EQ(client->localization.language(), "es");
    EXPECT_EQ(client->Game.GetLocTxt(LKeys::OK), "Aceptar");
}

// The local coins event: (old, new) from the store, raised unless the backend announces the balance itself.
struct CoinsEventCase {
    const char* name;
    GameMode mode;
    bool backendAttached;
    bool loggedIn;
    bool raised;
};

class CoinsEvent : public ::testing::TestWithParam<CoinsEventCase> {};

// The balance starts at 1000, so two calls of setCoins(1200) give the pairs (1000, 1200) and
// (1200, 1200). The coins are stored in each case, even where the event is held back.
TEST_P(CoinsEvent, RaisedByModeAndSession) {
    const CoinsEventCase& c = GetParam();
    TestClient client(skinsWith(c.mode));
    FakeBackend backend;
    backend.loggedIn = c.loggedIn;
    if (c.backendAttached) client->PlayerProfile.attachBackend(&backend);
    std::vector<std::pair<int, int>> seen;
    auto subscription = client->PlayerPreference.OnPlayerOfflineCoinsUpdatedEvent.subscribe(
        [&](int o, int n) { seen.emplace_back(o, n); });
    client->PlayerPreference.setCoins(1200);
    client->PlayerPreference.setCoins(1200);  // unchanged still announces
    EXPECT_EQ(client->PlayerPreference.coins(), 1200);
    if (c.raised)
        EXPECT_THAT(seen, ::testing::ElementsAre(std::pair(1000, 1200), std::pair(1200, 1200)));
    else
        EXPECT_TRUE(seen.empty());
}

// The event is held back only when an online build has a backend attached and the player is signed
// in to it; taking away one of the three brings it back. The names become part of the test names,
// so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    All, CoinsEvent,
    ::testing::Values(CoinsEventCase{"OfflineBuild", GameMode::Offline, false, false, true},
                      CoinsEventCase{"OfflineBuildEvenWhenSignedIn", GameMode::Offline, true, true, true},
                      CoinsEventCase{"OnlineNoBackend", GameMode::Online, false, false, true},
                      CoinsEventCase{"OnlineNotSignedIn", GameMode::Online, true, false, true},
                      CoinsEventCase{"OnlineSignedIn", GameMode::Online, true, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gr
