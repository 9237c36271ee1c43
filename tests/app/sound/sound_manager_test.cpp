// The sound player over the recording audio: effects only when switched on (clips cached either way, a
// missing one looked up once), the music and effect switches with their stored flags and events, music
// that is never restarted while playing, pause and resume.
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

constexpr const char* kMusic = "Music/TableLoop";

// The real bank, counting what is asked of it, with some resources taken away.
class CountingLoader final : public ClipLoader {
public:
    std::vector<std::string> missing;
    std::map<std::string, int> requests;

    const SoundClip* load(std::string_view resource) override {
        ++requests[std::string(resource)];
        for (const std::string& gone : missing)
            if (gone == resource) return nullptr;
        return bank_.load(resource);
    }

private:
    SoundBank bank_{kMusic};
};

struct Player {
    MemoryPreferenceStore store;
    RecordingLogger logger;
    RecordingAudio audio;
    PlayerPreference preferences{store, logger, [] { return true; }};
    CountingLoader clips;
    std::unique_ptr<SoundManager> sound;
    std::vector<bool> musicEvents, fxEvents;
    Subscription musicSub, fxSub;

    explicit Player(bool music = true, bool sfx = true) {
        preferences.setIsMusicEnabled(music);
        preferences.setIsSFXEnabled(sfx);
        logger.clear();
        sound = std::make_unique<SoundManager>(audio, preferences, clips, logger, kMusic,
                                               SoundSettings{0.45f, 0.8f});
        musicSub = sound->onMusicToggleEvent.subscribe([this](bool muted) { musicEvents.push_back(muted); });
        fxSub = sound->onFXToggleEvent.subscribe([this](bool muted) { fxEvents.push_back(muted); });
    }
    std::vector<std::string> played() const {
        std::vector<std::string> names;
        for (const auto& p : audio.played()) names.push_back(p.clip);
        return names;
    }
};

using Names = std::vector<std::string>;

TEST(SoundManager, StartPlaysTheBackgroundMusicWhenEnabledAndLogsItsVolume) {
    Player on(true);
    EXPECT_EQ(on.sound->musicSource().volume, 0.45f);
    EXPECT_TRUE(on.sound->musicSource().ignoreListenerVolume);
    EXPECT_EQ(on.sound->sfxSource().volume, 0.8f);
    on.sound->Start();
    EXPECT_TRUE(on.audio.musicEnabled());
    EXPECT_EQ(on.sound->musicSource().clip, kMusic);
    EXPECT_TRUE(on.sound->musicSource().playing);
    EXPECT_TRUE(on.logger.has("Playing Music 0.45"));

    Player off(false);
    off.sound->Start();
    EXPECT_FALSE(off.audio.musicEnabled());
    EXPECT_EQ(off.audio.musicSwitches(), 0);
    EXPECT_TRUE(off.logger.lines().empty());
}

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
    EXPECT_EQ(p.clips.requests.count("FX/"), 0u);
}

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
    EXPECT_EQ(p.sound->musicSource().starts, 1);  // unmuting resumed the loop, it did not start it again
}

TEST(SoundManager, UnmutingMusicThatPlaysDoesNotRestartIt) {
    Player p;
    p.sound->Start();
    const int switches = p.audio.musicSwitches();
    p.sound->UnMuteMusic();
    p.sound->UnMuteMusic();
    EXPECT_EQ(p.audio.musicSwitches(), switches);
    EXPECT_EQ(p.sound->musicSource().starts, 1);
    EXPECT_EQ(p.musicEvents, (std::vector<bool>{false, false}));
}

TEST(SoundManager, MusicSwitchedOnLaterStartsTheBackgroundMusic) {
    Player p(false);
    p.sound->Start();
    p.sound->UnMuteMusic();
    EXPECT_TRUE(p.audio.musicEnabled());
    EXPECT_EQ(p.sound->musicSource().clip, kMusic);
    EXPECT_EQ(p.sound->musicSource().starts, 1);
}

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

TEST(SoundManager, PauseAndResumeFollowTheMusicSwitch) {
    Player p;
    p.sound->Start();
    p.sound->PauseBGMusic();
    EXPECT_FALSE(p.audio.musicEnabled());
    EXPECT_TRUE(p.sound->musicSource().paused);
    p.sound->ResumeBGMusic();
    EXPECT_TRUE(p.audio.musicEnabled());
    EXPECT_EQ(p.sound->musicSource().starts, 1);  // resumed where it was
    p.sound->ResumeBGMusic();                     // already playing: nothing changes
    EXPECT_EQ(p.sound->musicSource().starts, 1);

    p.sound->PauseBGMusic();
    p.sound->MuteMusic();
    p.sound->ResumeBGMusic();  // music switched off: stays silent
    EXPECT_FALSE(p.audio.musicEnabled());
    EXPECT_FALSE(p.sound->musicSource().playing);
}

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

TEST(ClientSound, PlaysTheSkinsMusicAndEffectsThroughTheClientsAudio) {
    testing::TestClient client;
    ClientSound sound(*client);
    sound.SoundManager.Start();
    EXPECT_EQ(sound.SoundManager.musicSource().clip, client->currentGameData().backgroundMusicClip);
    EXPECT_TRUE(client.audio.musicEnabled());
    ASSERT_NE(sound.bank.load(client->currentGameData().backgroundMusicClip), nullptr);
    sound.SoundManager.PlayOneShot(AudioClips::LevelWin, 1.0f);
    ASSERT_EQ(client.audio.played().size(), 1u);
    EXPECT_EQ(client.audio.played()[0].clip, "FX/LevelWin");
    sound.SoundManager.ToggleMusic();
    EXPECT_FALSE(client->PlayerPreference.isMusicEnabled());  // stored in the client's own preferences
}

}  // namespace
}  // namespace gr
