// The sound player over the recording audio: effects only when switched on (clips cached either way, a
// missing one looked up once), the effect channel's own clip replaced and every effect stopped, the music
// and effect switches with their stored flags and events, music that is never restarted while playing,
// pause and resume that keep the loop's place.
#include "app/sound/sound_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/sound/client_sound.h"
#include "app/sound/sound_bank.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/store/map_preference_store.h"
#include "tests/app/test_client.h"

namespace gr {
namespace {

// Given both to the loader's bank and to the SoundManager; the two have to agree, or the manager
// would ask for a loop that the bank does not know.
constexpr const char* kMusic = "Music/TableLoop";

// The real bank, counting what is asked of it, with some resources taken away.
class CountingLoader final : public ClipLoader {
public:
    // Resources listed here are answered with null, as if the bank did not have them.
    std::vector<std::string> missing;
    // Requests by resource name. Reading with [] adds an entry of 0, so a test that a name was
    // never asked for uses count() instead.
    std::map<std::string, int> requests;

    const SoundClip* load(std::string_view resource) override {
        // Counted before the check for missing names, so that a failed lookup is counted as well.
        ++requests[std::string(resource)];
        for (const std::string& gone : missing)
            if (gone == resource) return nullptr;
        return bank_.load(resource);
    }

private:
    SoundBank bank_{kMusic};
};

// A SoundManager with all it needs and a record of what it announces. The members are built in the
// order they are declared, so the store and the logger must come before the preferences that use
// them, and the manager comes after the audio, preferences and clips it is given. Destruction runs
// the other way round, with the subscriptions first.
struct Player {
    MemoryPreferenceStore store;
    RecordingLogger logger;
    RecordingAudio audio;
    PlayerPreference preferences{store, logger, [] { return true; }};
    CountingLoader clips;
    // Built in the constructor's body and not in the member list, because the stored switches have
    // to be set before the manager is made.
    std::unique_ptr<SoundManager> sound;
    // Each entry is the value the event carried: true for muted, false for switched on.
    std::vector<bool> musicEvents, fxEvents;
    Subscription musicSub, fxSub;

    explicit Player(bool music = true, bool sfx = true) {
        preferences.setIsMusicEnabled(music);
        preferences.setIsSFXEnabled(sfx);
        // Drops whatever setting up the preferences logged, so that a test can check the log for
        // the manager's lines alone.
        logger.clear();
        sound = std::make_unique<SoundManager>(audio, preferences, clips, logger, kMusic,
                                               SoundSettings{0.45f, 0.8f});
        // Both handlers capture this, so a Player has to stay where it was built.
        musicSub = sound->onMusicToggleEvent.subscribe([this](bool muted) { musicEvents.push_back(muted); });
        fxSub = sound->onFXToggleEvent.subscribe([this](bool muted) { fxEvents.push_back(muted); });
    }
    // Names of the effects handed to the output, in order. Effects that were stopped later stay in
    // this list; audio.sounding() tells what is still heard.
    std::vector<std::string> played() const {
        std::vector<std::string> names;
        for (const auto& p : audio.played()) names.push_back(p.clip);
        return names;
    }
};

using Names = std::vector<std::string>;

// The volumes are in place as soon as the manager is built, and Start only begins the loop. With
// the music switched off, Start does not touch the output and logs nothing.
TEST(SoundManager, StartPlaysTheBackgroundMusicWhenEnabledAndLogsItsVolume) {
    Player on(true);
    EXPECT_EQ(on.sound->musicSource().volume, 0.45f);
    EXPECT_EQ(on.audio.musicVolume(), 0.45f) << "the output plays the loop at the music volume";
    EXPECT_TRUE(on.sound->musicSource().ignoreListenerVolume);
    EXPECT_EQ(on.sound->sfxSource().volume, 0.8f);
    on.sound->Start();
    EXPECT_TRUE(on.audio.musicAudible());
    EXPECT_EQ(on.audio.musicClip(), kMusic);
    EXPECT_EQ(on.audio.musicStarts(), 1);
    EXPECT_EQ(on.sound->musicSource().clip, kMusic);
    EXPECT_TRUE(on.sound->musicSource().playing);
    EXPECT_TRUE(on.logger.has("Playing Music 0.45"));

    Player off(false);
    off.sound->Start();
    EXPECT_FALSE(off.audio.musicEnabled());
    EXPECT_EQ(off.audio.musicSwitches(), 0);
    EXPECT_TRUE(off.logger.lines().empty());
}

// The caller's volume is used as it is and not multiplied by the 0.8 of the settings: Knock plays
// at 0.5, not at 0.4. The two one-shots after it leave the channel's clip at Knock but do change
// its volume, which is why it ends at 1.0.
TEST(SoundManager, EffectsPlayTheirResourceAtTheCallersVolume) {
    Player p;
    p.sound->PlayOneShot(AudioClips::CardDeal, 1.0f);
    p.sound->PlaySound(AudioClips::Knock, 0.5f);
    p.sound->PlayOneShot(AudioClips::slide, 1.0f);
    p.sound->PlayOneShot(AudioClips::Slide, 1.0f);
    EXPECT_EQ(p.played(), (Names{"FX/CardDeal", "FX/Knock", "FX/slide", "FX/Slide"}));
    EXPECT_EQ(p.audio.played()[1].volume, 0.5f);
    EXPECT_EQ(p.sound->sfxSource().clip, "FX/Knock");  // PlaySound replaced the channel's clip
    EXPECT_TRUE(p.sound->sfxSource().ignoreListenerVolume);
    EXPECT_EQ(p.sound->sfxSource().volume, 1.0f);  // the last call's
    p.sound->StopAllSFX();
    EXPECT_FALSE(p.sound->sfxSource().playing);
}

// With effects off, the first call still loads the clip and the second finds it in the cache, so
// there is one request and no sound. Once unmuted, the effect plays from the cache without a new
// request.
TEST(SoundManager, ClipsAreLoadedOnceAndCachedEvenWithEffectsOff) {
    Player p(true, false);
    p.sound->PlayOneShot(AudioClips::CoinJingle, 1.0f);
    p.sound->PlaySound(AudioClips::CoinJingle, 1.0f);
    EXPECT_TRUE(p.audio.played().empty());
    EXPECT_EQ(p.clips.requests["FX/CoinJingle"], 1);
    EXPECT_EQ(p.sound->cachedClipCount(), 1u);
    p.sound->UnMuteSFX();
    p.sound->PlayOneShot(AudioClips::CoinJingle, 1.0f);
    p.sound->PlayOneShot(AudioClips::CoinJingle, 1.0f);
    EXPECT_EQ(p.played(), (Names{"FX/CoinJingle", "FX/CoinJingle"}));
    EXPECT_EQ(p.clips.requests["FX/CoinJingle"], 1);
}

// The failed lookup is remembered too: three attempts to get Spread lead to one request. Without
// that, a missing file would be searched for each time the effect is due.
TEST(SoundManager, AMissingResourceIsLookedUpOnceAndNeverPlays) {
    Player p;
    p.clips.missing = {"FX/Spread"};
    EXPECT_EQ(p.sound->LoadAudioClipWithName(AudioClips::Spread), nullptr);
    p.sound->PlayOneShot(AudioClips::Spread, 1.0f);
    p.sound->PlaySound(AudioClips::Spread, 1.0f);
    EXPECT_EQ(p.clips.requests["FX/Spread"], 1);
    EXPECT_TRUE(p.audio.played().empty());
    p.sound->PlayOneShot(nullptr, 1.0f);  // the clip form with no clip
    EXPECT_TRUE(p.audio.played().empty());
    // A value outside the enumeration names no resource and is not asked for.
    EXPECT_EQ(p.sound->LoadAudioClipWithName(static_cast<AudioClips>(99)), nullptr);
    // An enumeration value without a name would otherwise build the bare prefix "FX/" and ask the
    // loader for it.
    EXPECT_EQ(p.clips.requests.count("FX/"), 0u);
}

// Two toggles lead from on to off and back, and the events report the muted state, so they read
// true and then false. The channel and the output count their starts separately: the channel keeps
// running while muted, the output begins the loop again.
TEST(SoundManager, MusicSwitchStoresTheFlagSwitchesTheOutputAndAnnounces) {
    Player p;
    p.sound->Start();
    p.sound->ToggleMusic();
    EXPECT_FALSE(p.preferences.isMusicEnabled());
    EXPECT_FALSE(p.audio.musicEnabled());
    EXPECT_TRUE(p.sound->musicSource().muted);
    p.sound->ToggleMusic();
    EXPECT_TRUE(p.preferences.isMusicEnabled());
    EXPECT_TRUE(p.audio.musicEnabled());
    EXPECT_EQ(p.musicEvents, (std::vector<bool>{true, false}));
    EXPECT_EQ(p.sound->musicSource().starts, 1);  // the muted channel ran on; unmuting did not play it again
    EXPECT_EQ(p.audio.musicStarts(), 2);          // the output, switched off and on, starts the loop over
}

// The calls that change nothing still announce false each time, but they must not reach the
// output, since switching it would start the loop over. PlayBGMusic on music that already plays is
// ignored in the same way and announces nothing.
TEST(SoundManager, UnmutingMusicThatPlaysDoesNotRestartIt) {
    Player p;
    p.sound->Start();
    const int switches = p.audio.musicSwitches();
    p.sound->UnMuteMusic();
    p.sound->UnMuteMusic();
    p.sound->PlayBGMusic();
    EXPECT_EQ(p.audio.musicSwitches(), switches);
    EXPECT_EQ(p.audio.musicStarts(), 1);
    EXPECT_EQ(p.sound->musicSource().starts, 1);
    EXPECT_EQ(p.musicEvents, (std::vector<bool>{false, false}));
}

// With the music off, Start gave the output no clip, so switching it on has to hand over the clip
// and begin the loop, not just lift the mute.
TEST(SoundManager, MusicSwitchedOnLaterStartsTheBackgroundMusic) {
    Player p(false);
    p.sound->Start();
    p.sound->UnMuteMusic();
    EXPECT_TRUE(p.audio.musicEnabled());
    EXPECT_EQ(p.audio.musicClip(), kMusic) << "the output learns the clip it has never been given";
    EXPECT_EQ(p.sound->musicSource().clip, kMusic);
    EXPECT_EQ(p.sound->musicSource().starts, 1);
}

// ToggleFX twice and MuteSFX once give the muted states true, false, true. The tap made while the
// effects are off is dropped and not played later, so only the second one is in the list.
TEST(SoundManager, EffectSwitchStoresTheFlagAndAnnounces) {
    Player p;
    p.sound->ToggleFX();
    EXPECT_FALSE(p.preferences.isSFXEnabled());
    EXPECT_TRUE(p.sound->sfxSource().muted);
    p.sound->PlayOneShot(AudioClips::ButtonTap, 1.0f);
    EXPECT_TRUE(p.audio.played().empty());
    p.sound->ToggleFX();
    EXPECT_TRUE(p.preferences.isSFXEnabled());
    p.sound->PlayOneShot(AudioClips::ButtonTap, 1.0f);
    EXPECT_EQ(p.played(), (Names{"FX/ButtonTap"}));
    p.sound->MuteSFX();
    EXPECT_EQ(p.fxEvents, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(p.audio.musicSwitches(), 0);  // effects never touch the music
}

// Pausing leaves the music enabled and only holds the loop. The start counters staying at 1 show
// that resuming continues it, where switching off and on would raise the output's count to 2.
TEST(SoundManager, PauseHoldsTheLoopAndResumeContinuesItWithoutARestart) {
    Player p;
    p.sound->Start();
    ASSERT_EQ(p.audio.musicStarts(), 1);
    p.sound->PauseBGMusic();
    EXPECT_TRUE(p.audio.musicPaused());
    EXPECT_FALSE(p.audio.musicAudible());
    EXPECT_TRUE(p.audio.musicEnabled()) << "pausing is not switching the music off";
    EXPECT_TRUE(p.sound->musicSource().paused);
    p.sound->ResumeBGMusic();
    EXPECT_TRUE(p.audio.musicAudible());
    EXPECT_EQ(p.audio.musicStarts(), 1) << "resumed where it was, not started over";
    EXPECT_EQ(p.sound->musicSource().starts, 1);
    p.sound->ResumeBGMusic();  // already playing: nothing changes
    EXPECT_EQ(p.audio.musicStarts(), 1);
    EXPECT_EQ(p.sound->musicSource().starts, 1);
    EXPECT_TRUE(p.musicEvents.empty()) << "pause and resume are not the music switch";
    EXPECT_TRUE(p.preferences.isMusicEnabled());
}

// The mute comes while the loop is held, so two states overlap. Resuming respects the switch and
// does nothing, and unmuting then has to end the pause as well, or the music would be on but not
// heard.
TEST(SoundManager, PausedMusicStaysSilentWhileTheMusicSwitchIsOff) {
    Player p;
    p.sound->Start();
    p.sound->PauseBGMusic();
    p.sound->MuteMusic();
    p.sound->ResumeBGMusic();  // music switched off: stays silent
    EXPECT_FALSE(p.audio.musicEnabled());
    EXPECT_FALSE(p.sound->musicSource().playing);
    p.sound->UnMuteMusic();  // switched on again: the held loop is played, and heard
    EXPECT_TRUE(p.audio.musicAudible());
    EXPECT_FALSE(p.sound->musicSource().paused);

    // Pausing before any music has played must not leave a held state behind that a later resume
    // would turn into a start.
    Player never(false);
    never.sound->PauseBGMusic();  // nothing plays: nothing to hold
    never.sound->ResumeBGMusic();
    EXPECT_FALSE(never.audio.musicEnabled());
    EXPECT_FALSE(never.audio.musicPaused());
    EXPECT_EQ(never.audio.musicStarts(), 0);
}

// PlaySound has one channel whose clip is replaced, so Hit ends Knock, while the one-shot CardDeal
// sounds on beside it. The flag in Played is true for sounds on that channel and false for
// one-shots. The channel's starts count only the two PlaySound calls.
TEST(SoundManager, PlaySoundReplacesItsOwnClipAndOneShotsPlayOn) {
    Player p;
    p.sound->PlaySound(AudioClips::Knock, 1.0f);
    p.sound->PlayOneShot(AudioClips::CardDeal, 1.0f);
    p.sound->PlaySound(AudioClips::Hit, 0.5f);
    EXPECT_EQ(p.audio.sounding(), (Names{"FX/CardDeal", "FX/Hit"}));
    EXPECT_EQ(p.audio.played(),
              (std::vector<RecordingAudio::Played>{
                  {"FX/Knock", 1.0f, true}, {"FX/CardDeal", 1.0f, false}, {"FX/Hit", 0.5f, true}}));
    EXPECT_EQ(p.sound->sfxSource().clip, "FX/Hit");
    EXPECT_EQ(p.sound->sfxSource().starts, 2);
}

TEST(SoundManager, StopAllSFXStopsEveryEffectAndLeavesTheMusic) {
    Player p;
    p.sound->Start();
    p.sound->PlayOneShot(AudioClips::LevelWin, 1.0f);
    p.sound->PlayOneShot(AudioClips::CoinJingle, 1.0f);
    p.sound->PlaySound(AudioClips::Spread, 1.0f);
    // Checked first, so that the empty list after the stop means that three effects were ended,
    // two one-shots and one on the channel.
    ASSERT_EQ(p.audio.sounding().size(), 3u);
    p.sound->StopAllSFX();
    EXPECT_TRUE(p.audio.sounding().empty());
    // One call to the output stops all the effects together.
    EXPECT_EQ(p.audio.effectStops(), 1);
    EXPECT_FALSE(p.sound->sfxSource().playing);
    EXPECT_TRUE(p.audio.musicAudible());
    // Effects still play afterwards: stopping is not muting.
    p.sound->PlayOneShot(AudioClips::ButtonTap, 1.0f);
    EXPECT_EQ(p.audio.sounding(), (Names{"FX/ButtonTap"}));
}

// Muting stops the effect that already sounds and also blocks the ones asked for afterwards.
// LevelLose stays in the played list because it did start; the two Knock calls never reach the
// output.
TEST(SoundManager, MutingEffectsSilencesWhatPlaysNow) {
    Player p;
    p.sound->PlayOneShot(AudioClips::LevelLose, 1.0f);
    p.sound->MuteSFX();
    EXPECT_TRUE(p.audio.sounding().empty());
    p.sound->PlaySound(AudioClips::Knock, 1.0f);
    p.sound->PlayOneShot(AudioClips::Knock, 1.0f);
    EXPECT_TRUE(p.audio.sounding().empty());
    EXPECT_EQ(p.played(), (Names{"FX/LevelLose"}));
}

// Each manager works on its own preferences and output, so muting one must not silence the other
// or raise its events. A switch kept in a static or global variable would fail here.
TEST(SoundManager, TwoClientsKeepTheirOwnSwitches) {
    Player one, two;
    one.sound->Start();
    two.sound->Start();
    one.sound->MuteMusic();
    one.sound->MuteSFX();
    two.sound->PlayOneShot(AudioClips::MessagePing, 1.0f);
    one.sound->PlayOneShot(AudioClips::MessagePing, 1.0f);
    EXPECT_TRUE(two.audio.musicEnabled());
    EXPECT_FALSE(one.audio.musicEnabled());
    EXPECT_EQ(two.played(), (Names{"FX/MessagePing"}));
    EXPECT_TRUE(one.audio.played().empty());
    EXPECT_TRUE(two.musicEvents.empty());
}

// Runs the player over a whole client and not over hand-made parts: the music name comes from the
// current skin, and the sounds arrive at the client's audio.
TEST(ClientSound, PlaysTheSkinsMusicAndEffectsThroughTheClientsAudio) {
    testing::TestClient client;
    ClientSound sound(*client);
    sound.SoundManager.Start();
    EXPECT_EQ(sound.SoundManager.musicSource().clip, client->currentGameData().backgroundMusicClip);
    EXPECT_TRUE(client.audio.musicEnabled());
    // The skin's music name has to be one the bank can make; otherwise the manager would hold a
    // name with no sound behind it.
    ASSERT_NE(sound.bank.load(client->currentGameData().backgroundMusicClip), nullptr);
    sound.SoundManager.PlayOneShot(AudioClips::LevelWin, 1.0f);
    ASSERT_EQ(client.audio.played().size(), 1u);
    EXPECT_EQ(client.audio.played()[0].clip, "FX/LevelWin");
    sound.SoundManager.ToggleMusic();
    EXPECT_FALSE(client->PlayerPreference.isMusicEnabled());  // stored in the client's own preferences
}

TEST(ClientSound, IsTheContextsOwnPlayerAndTakesTheGivenVolumes) {
    testing::TestClient client;
    ClientSound sound(*client, SoundSettings{0.3f, 0.9f});
    // Compares addresses, as equal values would not show it: ClientSound refers to the context's
    // own player and bank, so a switch changed through one is seen through the other.
    EXPECT_EQ(&sound.SoundManager, &client->SoundManager);
    EXPECT_EQ(&sound.bank, &client->soundBank);
    // The given volumes reach the player that the context already had, and the music volume is
    // passed on to the output as well.
    EXPECT_EQ(client->SoundManager.musicSource().volume, 0.3f);
    EXPECT_EQ(client->SoundManager.sfxSource().volume, 0.9f);
    EXPECT_EQ(client.audio.musicVolume(), 0.3f);
    sound.SoundManager.MuteSFX();
    client->playSound(AudioClips::Hit, 1.0f);  // the context's effects obey the same switch
    EXPECT_TRUE(client.audio.played().empty());
}

// Goes through three runs over one store: the music is switched off in the first, found off and
// switched on in the second, and found on in the third.
TEST(ClientSound, TheMusicSwitchIsStoredAnnouncedAndKeptOverARestart) {
    testing::TestClient client;
    std::vector<bool> events;
    {
        // The subscription ends with this block, before client.start() begins the next run.
        Subscription sub =
            client->SoundManager.onMusicToggleEvent.subscribe([&](bool muted) { events.push_back(muted); });
        client->SoundManager.Start();
        client->SoundManager.ToggleMusic();
    }
    EXPECT_EQ(events, (std::vector<bool>{true}));
    // The fallback of -1 makes sure the 0 was really written and is not just the answer for a
    // missing key.
    EXPECT_EQ(client.store.getInt("isMusicEnabled", -1), 0);

    client.start();  // the program run again over the same store
    client->SoundManager.Start();
    EXPECT_FALSE(client.audio.musicEnabled());
    // The muted state of the new player comes from the stored flag, as nothing in this run has
    // switched the music off.
    EXPECT_TRUE(client->SoundManager.musicSource().muted);
    {
        Subscription sub =
            client->SoundManager.onMusicToggleEvent.subscribe([&](bool muted) { events.push_back(muted); });
        // One toggle turns the stored "off" into "on", so the event carries false and the loop,
        // which Start had left silent, is heard.
        client->SoundManager.ToggleMusic();
    }
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
    EXPECT_EQ(client.store.getInt("isMusicEnabled", -1), 1);
    EXPECT_TRUE(client.audio.musicAudible());

    client.start();
    client->SoundManager.Start();
    EXPECT_TRUE(client.audio.musicAudible());
    EXPECT_EQ(client.audio.musicClip(), client->currentGameData().backgroundMusicClip);
}

}  // namespace
}  // namespace gr
