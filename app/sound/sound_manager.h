// The one sound player of a client: a looping music channel and an effect channel over the platform audio,
// both switched by the stored settings isMusicEnabled and isSFXEnabled. Effects are the AudioClips members,
// loaded on first use as "FX/" + member name and kept (a missing one is remembered as missing); the music
// is the build settings' background clip. The player names clips to the output; the output fetches their
// samples from its own sound source.
#pragma once

#include <map>
#include <string>

#include "app/audio_clips.h"
#include "app/player_preference.h"
#include "app/sound/sound_clip.h"
#include "platform/audio.h"
#include "platform/event.h"
#include "platform/log.h"

namespace gr {

// What one channel is doing, as the sound player has set it.
struct SoundChannel {
    std::string clip;  // the clip the channel holds ("" for none)
    float volume = 1;
    bool ignoreListenerVolume = false;  // plays at its own volume whatever the master volume is
    bool muted = false;
    bool playing = false;
    bool paused = false;
    int starts = 0;  // times the channel started its clip from the beginning
};

struct SoundSettings {
    float musicVolume = 0.45f;
    float sfxVolume = 1.0f;
};

class SoundManager {
public:
    // All references are borrowed and must outlive the player. `backgroundMusicClip` is the resource
    // name of the music (GameData::backgroundMusicClip).
    SoundManager(Audio& audio, PlayerPreference& preferences, ClipLoader& clips, Logger& logger,
                 std::string backgroundMusicClip, SoundSettings settings = {});
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Starts the music when it is enabled, logging "Playing Music " and the music volume.
    void Start();
    // New channel volumes (the build settings), as at creation.
    void setVolumes(SoundSettings settings);

    // An effect over whatever effect is playing, at `volume` (callers pass 1), when effects are on and
    // the clip exists. The clip is loaded (and cached) even when effects are off.
    void PlayOneShot(AudioClips clipName, float volume);
    void PlayOneShot(const SoundClip* clip, float volume);
    // The same, but the effect channel's clip is replaced and restarted: the clip the last PlaySound
    // started stops, one-shots play on.
    void PlaySound(AudioClips clipName, float volume);
    void PlaySound(const SoundClip* clip, float volume);
    // The clip of "FX/" + member name, looked up once: later calls return the cached result, also when it
    // was nothing.
    const SoundClip* LoadAudioClipWithName(AudioClips clipName);

    // Sets the music channel's clip to the background music and plays it when music is enabled.
    void PlayBGMusic();
    // Stores isMusicEnabled false, mutes the music and raises onMusicToggleEvent(true).
    void MuteMusic();
    // Stores isMusicEnabled true, unmutes, starts the music unless it is already playing (it is never
    // restarted) and raises onMusicToggleEvent(false).
    void UnMuteMusic();
    void ToggleMusic();  // by the stored flag
    // Mutes effects (what plays now stops too), stores isSFXEnabled false, raises onFXToggleEvent(true).
    void MuteSFX();
    void UnMuteSFX();   // the reverse, raising onFXToggleEvent(false)
    void ToggleFX();    // by the stored flag
    void StopAllSFX();  // stops every effect that plays, one-shots included
    // Holds the music where it is (unlike muting, which switches it off).
    void PauseBGMusic();
    // Continues paused music from where it was held, or starts it when it was not playing; only when
    // music is enabled.
    void ResumeBGMusic();

    const SoundChannel& musicSource() const { return musicSource_; }
    const SoundChannel& sfxSource() const { return sfxSource_; }
    float musicVolume() const { return settings_.musicVolume; }
    float sfxVolume() const { return settings_.sfxVolume; }
    std::size_t cachedClipCount() const { return audioClipsMap_.size(); }

    // Argument: muted.
    Event<bool> onMusicToggleEvent;
    Event<bool> onFXToggleEvent;

private:
    // Gives the channel (and the output) the background music clip.
    void holdBackgroundMusic();
    void playMusic();
    // Brings the platform's music output in line with the music channel, switching it only on a change:
    // on while the channel holds a clip, plays or is paused, and is not muted; paused while paused.
    void syncMusicOutput();
    bool canPlayEffect(const SoundClip* clip) const;

    Audio& audio_;
    PlayerPreference& preferences_;
    ClipLoader& clips_;
    Logger& logger_;
    std::string backgroundMusicClip_;
    SoundSettings settings_;
    SoundChannel musicSource_;
    SoundChannel sfxSource_;
    std::map<AudioClips, const SoundClip*> audioClipsMap_;
};

}  // namespace gr
