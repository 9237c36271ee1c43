/*
 * Checks where the player's coins, experience, counters and name are kept: with the backend while
 * the profile is online, in the local store otherwise. Being online takes an online game mode, an
 * attached backend and a reachable network, and coins also need the backend's currency to be
 * ready. The fixture starts an online client without a backend, and attach() sets those
 * conditions. Each test then compares what the profile answers with what the store holds and what
 * FakeBackend recorded, and some also look at sounds, events and log lines.
 */
#include "app/player_profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "tests/app/test_client.h"

namespace gr {
namespace {

using ::testing::ElementsAre;
using testing::FakeBackend;
using testing::skinsWith;
using testing::TestClient;
using Played = RecordingAudio::Played;

// The client starts in online mode with no backend, so a test that never calls attach() runs
// entirely on the local store.
class ProfileTest : public ::testing::Test {
  protected:
    // Sets up the fakes and then hands the backend to the current context. A test that restarts
    // the client has to attach afterwards, as the new context must be told about the backend. The
    // network can still be switched later through client.network, and the profile follows it on
    // its next call.
    void attach(bool network, bool currency, int balance = 0) {
        client.network.setReachable(network);
        backend.currency = currency;
        backend.balance = balance;
        client->PlayerProfile.attachBackend(&backend);
    }
    // Both accessors go through client on each call, so they still reach the right object after
    // client.start().
    PlayerProfile& profile() { return client->PlayerProfile; }
    PlayerPreference& prefs() { return client->PlayerPreference; }

    TestClient client{skinsWith(GameMode::Online)};
    FakeBackend backend;
};

// The store goes from 1000 to 1050 and then to 1020. The backend's 5000 must not show up anywhere,
// and each of the two changes plays the coin sound once.
TEST_F(ProfileTest, WithoutNetworkCoinsGoToTheStoreWithTheCoinSound) {
    attach(/*network=*/false, /*currency=*/true, 5000);
    EXPECT_FALSE(profile().isOnline());
    profile().AddCoins(50);
    profile().SubtractCoins(30);
    EXPECT_EQ(prefs().coins(), 1020);
    EXPECT_EQ(profile().totalCoins(), 1020);
    EXPECT_TRUE(backend.added.empty());
    EXPECT_TRUE(backend.subtracted.empty());
    EXPECT_THAT(client.audio.played(),
                ElementsAre(Played{"FX/CoinJingle", 1.0f}, Played{"FX/CoinJingle", 1.0f}));
}

// The same calls as without a network, but now they are passed to the backend as they are and the
// local 1000 stays untouched. The fake only records the amounts, so nothing is mirrored back here.
TEST_F(ProfileTest, WithNetworkAndCurrencyCoinsGoToTheBackend) {
    attach(true, true, 5000);
    EXPECT_TRUE(profile().isOnline());
    EXPECT_EQ(profile().totalCoins(), 5000);
    profile().AddCoins(50);
    profile().SubtractCoins(30);
    EXPECT_THAT(backend.added, ElementsAre(50));
    EXPECT_THAT(backend.subtracted, ElementsAre(30));
    EXPECT_EQ(prefs().coins(), 1000);            // the backend mirrors its own balance into the store
    EXPECT_TRUE(client.audio.played().empty());  // and plays its own sound
}

// A reachable backend is not enough: until its currency is ready, the 10 coins are added to the
// local 1000.
TEST_F(ProfileTest, WithNetworkButNoCurrencyYetCoinsStayLocal) {
    attach(true, false);
    profile().AddCoins(10);
    EXPECT_EQ(profile().totalCoins(), 1010);
    EXPECT_TRUE(backend.added.empty());
}

TEST_F(ProfileTest, OfflineBuildNeverUsesTheBackend) {
    // Restarted before attach(), so that the backend is attached to the offline context and the
    // game mode alone keeps it from being used.
    client.start(skinsWith(GameMode::Offline));
    attach(true, true, 5000);
    EXPECT_FALSE(profile().isOnline());
    profile().AddCoins(10);
    EXPECT_EQ(profile().totalCoins(), 1010);
    EXPECT_TRUE(backend.added.empty());
}

TEST_F(ProfileTest, NoBackendAttachedMeansOffline) {
    EXPECT_FALSE(profile().isOnline());
    profile().setPlayerXP(70);
    EXPECT_EQ(profile().playerXP(), 70);
    EXPECT_EQ(prefs().playerXP(), 70);
}

TEST_F(ProfileTest, LocalCoinsHaveNoLowerBoundButDoNotWrap) {
    profile().SubtractCoins(1500);
    EXPECT_EQ(profile().totalCoins(), -500);
    // Adding 100 to INT_MAX - 5 would overflow a signed int, which is undefined behaviour in C++,
    // so the sum has to stop at INT_MAX. Downwards there is no such stop at zero: 1000 - 1500
    // gives -500.
    prefs().setCoins(INT_MAX - 5);
    profile().AddCoins(100);
    EXPECT_EQ(profile().totalCoins(), INT_MAX);
}

TEST_F(ProfileTest, SoundFollowsTheEffectsSetting) {
    prefs().setIsSFXEnabled(false);
    profile().AddCoins(1);
    EXPECT_TRUE(client.audio.played().empty());
}

// The value is raised to 0 before it is passed on, so the store, the event, the backend and the
// log line all carry 0 and none of them sees -40.
TEST_F(ProfileTest, NegativeExperienceIsStoredAsZero) {
    attach(true, true);
    std::vector<int> seen;
    auto sub = profile().onPlayerXPModifiedEvent.subscribe([&](int xp) { seen.push_back(xp); });
    profile().setPlayerXP(-40);
    EXPECT_EQ(profile().playerXP(), 0);
    EXPECT_EQ(prefs().playerXP(), 0);
    EXPECT_THAT(seen, ElementsAre(0));
    EXPECT_THAT(backend.userData, ElementsAre(FakeBackend::UserData{"playerXP", "0", true}));
    EXPECT_TRUE(client.logger.has("Game_Player XP Modified : 0"));
}

// Online, a counter is written twice, to the backend as text and to the store as a number. That is
// why the profile can go on from the store when the network drops.
TEST_F(ProfileTest, CountersWriteBackendWhenOnlineAndStoreAlways) {
    attach(true, true);
    profile().setGamesPlayed(4);
    profile().setGamesWon(2);
    EXPECT_EQ(profile().gamesPlayed(), 4);
    EXPECT_EQ(profile().gamesWon(), 2);
    EXPECT_EQ(prefs().gamesPlayed(), 4);
    EXPECT_EQ(prefs().gamesWon(), 2);
    EXPECT_THAT(backend.userData, ElementsAre(FakeBackend::UserData{"gamesPlayed", "4", true},
                                              FakeBackend::UserData{"gamesWon", "2", true}));
    EXPECT_TRUE(client.logger.has("Game_Games Played count modified : 4"));
    EXPECT_TRUE(client.logger.has("Game_Games Won count modified : 2"));

    client.network.setReachable(false);  // offline: the store is the truth and nothing is sent
    profile().setGamesWon(3);
    // Still the two entries from before, so the write made without a network was not sent.
    EXPECT_EQ(backend.userData.size(), 2u);
    EXPECT_EQ(profile().gamesWon(), 3);
}

// Online reads do not fall back to the store: the older 900 is hidden and the answer is 0 until a
// value is set. Setting 300 then replaces the 900 in the store as well.
TEST_F(ProfileTest, OnlineReadsComeFromTheBackendValuesInMemory) {
    prefs().setPlayerXP(900);  // an older offline value
    attach(true, true);
    EXPECT_EQ(profile().playerXP(), 0);  // nothing loaded from the backend yet
    profile().setPlayerXP(300);
    client.network.setReachable(false);
    EXPECT_EQ(profile().playerXP(), 300);  // the write landed in the store too
}

// The name differs from the counters: an online change does not touch the store, which still holds
// "Player". The event is raised in both cases.
TEST_F(ProfileTest, NameOnlineStaysInMemoryOfflineGoesToTheStore) {
    std::vector<std::string> names;
    auto sub =
        profile().onPlayerNameUpdatedEvent.subscribe([&](const std::string& n) { names.push_back(n); });
    attach(true, true);
    profile().setPlayerName("Online Name");
    EXPECT_EQ(profile().playerName(), "Online Name");
    EXPECT_EQ(prefs().playerName(), "Player");
    client.network.setReachable(false);
    profile().setPlayerName("Offline Name");
    EXPECT_EQ(prefs().playerName(), "Offline Name");
    EXPECT_THAT(names, ElementsAre("Online Name", "Offline Name"));
}

// The backend starts without a currency here, and the call both creates the balance there and
// copies it, so the store and the profile agree on 2500.
TEST_F(ProfileTest, InitCurrencyMakesTheBackendBalanceAndCopiesItLocally) {
    attach(true, false);
    profile().InitCurrency(2500);
    EXPECT_THAT(backend.initialised, ElementsAre(2500));
    EXPECT_EQ(prefs().coins(), 2500);
    EXPECT_EQ(profile().totalCoins(), 2500);
}

TEST_F(ProfileTest, ExperienceIncreaseAdvancesTheExperienceAchievements) {
    attach(true, true);
    profile().setPlayerXP(200);
    profile().UpdatePlayerXP(100, true);
    EXPECT_EQ(profile().playerXP(), 300);
    // The achievements advance by the 100 gained and not by the new total of 300, and the earlier
    // setPlayerXP(200) did not advance them at all.
    EXPECT_THAT(backend.achievements, ElementsAre(std::pair<std::string, int>("score2000xp", 100),
                                                  std::pair<std::string, int>("score5000xp", 100),
                                                  std::pair<std::string, int>("score10000xp", 100)));
    // Cleared so that the check below sees only what the decrease does. Taking 250 from 300 leaves
    // 50, and taking another 100 stops at 0.
    backend.achievements.clear();
    profile().UpdatePlayerXP(250, false);
    EXPECT_EQ(profile().playerXP(), 50);
    EXPECT_TRUE(backend.achievements.empty());
    profile().UpdatePlayerXP(100, false);
    EXPECT_EQ(profile().playerXP(), 0);
}

}  // namespace
}  // namespace gr
