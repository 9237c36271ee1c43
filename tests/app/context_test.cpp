/*
 * Checks what a ClientContext keeps to itself and how it treats the services lent to it. Some
 * tests put two clients side by side, act on one and look for traces in the other. The rest drive
 * one client through its public members and read the effect back from its preferences or from a
 * store, logger or audio output that records what reaches it. Launch counting, flushing, the sound
 * switches and the lending of the sound bank are covered this way.
 */
#include "app/context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "tests/app/test_client.h"

namespace gr {
namespace {

using testing::FakeBackend;
using testing::skinsWith;
using testing::TestClient;

// The audio output holds the address of the context's soundBank, so a copied or moved context
// would leave that pointer at the old object.
static_assert(!std::is_copy_constructible_v<ClientContext>);
static_assert(!std::is_move_constructible_v<ClientContext>);

TEST(ClientContext, TwoClientsInOneProcessDoNotSeeEachOther) {
    TestClient a(skinsWith(GameMode::Offline));
    TestClient b(skinsWith(GameMode::Offline));
    int eventsA = 0;
    int eventsB = 0;
    auto subA = a->PlayerPreference.OnPlayerOfflineCoinsUpdatedEvent.subscribe([&](int, int) { ++eventsA; });
    auto subB = b->PlayerPreference.OnPlayerOfflineCoinsUpdatedEvent.subscribe([&](int, int) { ++eventsB; });
    std::vector<UIScreens> screensB;
    auto uiB = b->Game.onUIStateChangedEvent.subscribe([&](UIScreens s) { screensB.push_back(s); });

    a->PlayerProfile.AddCoins(250);
    a->Game.SetUIState(UIScreens::GameplayScreen);
    // No value means that the language was set; without it the "Quitter" check below would fail
    // for a misleading reason.
    ASSERT_EQ(a->localization.setLanguage("fr"), std::nullopt);
    a->Game.curLevel = 4;

    // Both clients start with 1000 coins, so the 250 added to a give 1250 there and leave b at
    // 1000.
    EXPECT_EQ(a->PlayerProfile.totalCoins(), 1250);
    EXPECT_EQ(b->PlayerProfile.totalCoins(), 1000);
    EXPECT_EQ(eventsA, 1);
    EXPECT_EQ(eventsB, 0);
    EXPECT_EQ(b->Game.uiScreen(), UIScreens::SplashScreen);
    EXPECT_TRUE(screensB.empty());
    EXPECT_EQ(b->localization.language(), "en");
    EXPECT_EQ(b->Game.GetLocTxt(LKeys::QUIT), "Quit");
    EXPECT_EQ(a->Game.GetLocTxt(LKeys::QUIT), "Quitter");
    EXPECT_EQ(b->Game.curLevel, 0);
    // The one clip is the coin sound of AddCoins; the change of screen and of language adds none.
    EXPECT_EQ(a.audio.played().size(), 1u);
    EXPECT_TRUE(b.audio.played().empty());
}

TEST(ClientContext, SignedInBackendOfOneClientDoesNotSilenceTheOther) {
    TestClient a;
    TestClient b;
    FakeBackend backend;
    backend.loggedIn = true;
    a->PlayerProfile.attachBackend(&backend);
    int eventsA = 0;
    int eventsB = 0;
    auto subA = a->PlayerPreference.OnPlayerOfflineCoinsUpdatedEvent.subscribe([&](int, int) { ++eventsA; });
    auto subB = b->PlayerPreference.OnPlayerOfflineCoinsUpdatedEvent.subscribe([&](int, int) { ++eventsB; });
    a->PlayerPreference.setCoins(10);
    b->PlayerPreference.setCoins(10);
    // The same call on both clients: the signed-in backend keeps the offline coin event of its own
    // client quiet, while b has no backend and raises it once.
    EXPECT_EQ(eventsA, 0);
    EXPECT_EQ(eventsB, 1);
}

TEST(LaunchCount, OnlyTheFirstManagerOfAStartCounts) {
    TestClient client;
    // Building the test client already counts as one start. The Awake calls that follow return
    // false and leave the count alone.
    EXPECT_EQ(client->PlayerPreference.launchCount(), 1);
    EXPECT_FALSE(client->GameManager.Awake());  // the menu scene loaded again
    EXPECT_FALSE(client->GameManager.Awake());
    EXPECT_EQ(client->PlayerPreference.launchCount(), 1);
    // Each start() counts again: 1 + 2 = 3.
    client.start();
    client.start();
    EXPECT_EQ(client->PlayerPreference.launchCount(), 3);
}

TEST(LaunchCount, SwitchesThePlatformLoggerOn) {
    // Put together by hand, because a TestClient has already had its first Awake and the state
    // before that call must be seen too.
    MemoryPreferenceStore store;
    RecordingLogger logger;
    ScriptedNetwork network;
    SilentAudio audio;
    // Switched off first, so that the true at the end can only come from Awake.
    logger.setEnabled(false);
    ClientContext context(
        ClientServices{.preferences = store, .logger = logger, .network = network, .audio = audio});
    EXPECT_FALSE(logger.enabled());
    context.GameManager.Awake();
    EXPECT_TRUE(logger.enabled());
}

TEST(ClientContext, FlushesTheStoreOnPauseResumeAndQuit) {
    TestClient client;
    // Taken after construction, so that saves made during start-up do not count. Pause, resume and
    // quit must then add one each.
    const int before = client.store.saveCount();
    client->OnApplicationPause(true);
    client->OnApplicationPause(false);
    client->OnApplicationQuit();
    EXPECT_EQ(client.store.saveCount(), before + 3);
}

TEST(ClientContext, SoundEffectsFollowTheSetting) {
    TestClient client;
    client->playSound(AudioClips::slide, 0.5f);
    // The two clips differ only in the case of one letter, in the constant and in the path, and
    // must stay distinct.
    client->playSound(AudioClips::Slide, 1.0f);
    client->PlayerPreference.setIsSFXEnabled(false);
    client->playSound(AudioClips::Knock, 1.0f);
    EXPECT_THAT(client.audio.played(), ::testing::ElementsAre(RecordingAudio::Played{"FX/slide", 0.5f},
                                                              RecordingAudio::Played{"FX/Slide", 1.0f}));
}

TEST(ClientContext, OfflineCoinsPlayTheCoinSoundOnceThroughTheSoundPlayer) {
    using Played = RecordingAudio::Played;
    TestClient client(skinsWith(GameMode::Offline));
    client->PlayerProfile.AddCoins(40);
    EXPECT_THAT(client.audio.played(), ::testing::ElementsAre(Played{"FX/CoinJingle", 1.0f}));
    EXPECT_EQ(client->SoundManager.cachedClipCount(), 1u) << "the player was asked, not bypassed";
    // The player's own switch silences the context's effects too.
    client->SoundManager.MuteSFX();
    // Muting stops the sound, not the coins: 1000 + 40 + 40 - 10 = 1070, while the count of played
    // clips stays at 1.
    client->PlayerProfile.AddCoins(40);
    client->PlayerProfile.SubtractCoins(10);
    client->playSound(AudioClips::ButtonTap, 1.0f);
    EXPECT_EQ(client.audio.played().size(), 1u);
    EXPECT_EQ(client->PlayerProfile.totalCoins(), 1070);
    client->SoundManager.UnMuteSFX();
    // Taking coins away plays a clip as well, so after unmuting the count goes from 1 to 2.
    client->PlayerProfile.SubtractCoins(10);
    EXPECT_EQ(client.audio.played().size(), 2u);
}

TEST(ClientContext, LendsItsSoundBankToTheAudioOutputWhileItLives) {
    TestClient client;
    ASSERT_EQ(client.audio.soundSource(), &client->soundBank);
    const SoundClip* clip = client.audio.soundSource()->load("FX/CoinTick");
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->samples.empty()) << "the output gets samples, not only names";
    // The clip comes from the bank that goes away here, so it must not be used after this line.
    client.context.reset();
    EXPECT_EQ(client.audio.soundSource(), nullptr) << "the bank goes with the context";

    // Two clients on one output: the newer one's bank stays when the older client goes.
    auto older = std::make_unique<ClientContext>(ClientServices{
        .preferences = client.store, .logger = client.logger, .network = client.network, .audio = client.audio});
    MemoryPreferenceStore otherStore;
    ClientContext newer(ClientServices{
        .preferences = otherStore, .logger = client.logger, .network = client.network, .audio = client.audio});
    // newer was built second, so its bank has replaced the older one at the shared output. A
    // context may withdraw the bank only while it is still its own; clearing without that check
    // would leave null here and silence the newer client.
    older.reset();
    EXPECT_EQ(client.audio.soundSource(), &newer.soundBank);
}

}  // namespace
}  // namespace gr
