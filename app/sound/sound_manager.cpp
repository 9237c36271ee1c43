/*
 * Keeps a music and an effect channel record in step with the stored switches and drives the
 * platform audio from them. Effect calls resolve a clip, check the effects switch and go straight
 * to the output. Playing, pausing or muting music changes the channel's flags first and then runs
 * syncMusicOutput, which compares them with what the output reports and sends only the
 * differences. The mute and unmute calls raise their event last, when listeners can already read
 * the new state.
 */
#include "app/sound/sound_manager.h"

#include <array>
#include <charconv>

namespace gr {

namespace {

// The shortest text that reads back as the same float ("0.45", "1").
std::string shortest(float value) {
    std::array<char, 32> text{};
    // to_chars writes no terminator, so the string is built up to end.
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? std::string(text.data(), end) : std::string("?");
}

}  // namespace

SoundManager::SoundManager(Audio& audio, PlayerPreference& preferences, ClipLoader& clips, Logger& logger,
                           std::string backgroundMusicClip, SoundSettings settings)
    : audio_(audio),
      preferences_(preferences),
      clips_(clips),
      logger_(logger),
      backgroundMusicClip_(std::move(backgroundMusicClip)),
      settings_(settings) {
    musicSource_.volume = settings_.musicVolume;
    musicSource_.ignoreListenerVolume = true;
    sfxSource_.volume = settings_.sfxVolume;
    // The channels start in the state the stored switches describe.
    musicSource_.muted = !preferences_.isMusicEnabled();
    sfxSource_.muted = !preferences_.isSFXEnabled();
    audio_.setMusicVolume(settings_.musicVolume);
}

void SoundManager::Start() {
    // Returning here also skips the log line, so it appears only when music was asked to play; the
    // default volume gives "Playing Music 0.45".
    if (!preferences_.isMusicEnabled()) return;
    PlayBGMusic();
    logger_.log("Playing Music " + shortest(settings_.musicVolume));
}

void SoundManager::setVolumes(SoundSettings settings) {
    settings_ = settings;
    musicSource_.volume = settings_.musicVolume;
    sfxSource_.volume = settings_.sfxVolume;
    audio_.setMusicVolume(settings_.musicVolume);
}

const SoundClip* SoundManager::LoadAudioClipWithName(AudioClips clipName) {
    if (auto hit = audioClipsMap_.find(clipName); hit != audioClipsMap_.end()) return hit->second;
    // A value without a name never reaches the loader and is cached as nullptr. The cache keeps
    // the loader's raw pointers, so the loader must not drop a clip it has handed out here.
    const SoundClip* clip = toString(clipName).empty() ? nullptr : clips_.load(audioClipResource(clipName));
    audioClipsMap_.emplace(clipName, clip);
    return clip;
}

bool SoundManager::canPlayEffect(const SoundClip* clip) const {
    return clip != nullptr && preferences_.isSFXEnabled();
}

void SoundManager::PlayOneShot(AudioClips clipName, float volume) {
    PlayOneShot(LoadAudioClipWithName(clipName), volume);
}

void SoundManager::PlayOneShot(const SoundClip* clip, float volume) {
    if (!canPlayEffect(clip)) return;
    // Only the channel's volume settings change: clip, playing and starts describe the last
    // PlaySound, not one-shots.
    sfxSource_.volume = volume;
    sfxSource_.ignoreListenerVolume = true;
    audio_.playEffect(clip->name, volume);
}

void SoundManager::PlaySound(AudioClips clipName, float volume) {
    PlaySound(LoadAudioClipWithName(clipName), volume);
}

void SoundManager::PlaySound(const SoundClip* clip, float volume) {
    // Leaving before any change means a missing clip or a switched-off channel does not cut off
    // the effect now playing.
    if (!canPlayEffect(clip)) return;
    sfxSource_.volume = volume;
    sfxSource_.ignoreListenerVolume = true;
    sfxSource_.clip = clip->name;
    sfxSource_.playing = true;
    sfxSource_.paused = false;
    ++sfxSource_.starts;
    audio_.replaceEffect(clip->name, volume);
}

void SoundManager::holdBackgroundMusic() {
    musicSource_.clip = backgroundMusicClip_;
    audio_.setMusicClip(musicSource_.clip);
}

void SoundManager::playMusic() {
    if (musicSource_.clip.empty() || musicSource_.playing) {
        syncMusicOutput();  // a loop that plays carries on
        return;
    }
    // Playing a held loop starts it over rather than continuing it.
    if (musicSource_.paused && audio_.musicEnabled()) audio_.setMusicEnabled(false);
    musicSource_.playing = true;
    musicSource_.paused = false;
    ++musicSource_.starts;
    // For a held loop the output is now off but still paused, so this call resumes it and then
    // switches it on, which begins the clip afresh.
    syncMusicOutput();
}

void SoundManager::syncMusicOutput() {
    // Pause first: a loop switched on while the output still holds it paused would stay silent.
    if (audio_.musicPaused() != musicSource_.paused) {
        if (musicSource_.paused)
            audio_.pauseMusic();
        else
            audio_.resumeMusic();
    }
    // A paused loop still counts as running, so the output stays enabled and keeps its position.
    // Muting or an empty clip makes this false and switches the output off.
    const bool running =
        (musicSource_.playing || musicSource_.paused) && !musicSource_.muted && !musicSource_.clip.empty();
    if (audio_.musicEnabled() != running) audio_.setMusicEnabled(running);
}

void SoundManager::PlayBGMusic() {
    holdBackgroundMusic();
    if (preferences_.isMusicEnabled()) playMusic();
}

void SoundManager::MuteMusic() {
    preferences_.setIsMusicEnabled(false);
    // The playing flag is left as it was, so UnMuteMusic can tell a muted loop from one that never
    // started.
    musicSource_.muted = true;
    syncMusicOutput();
    onMusicToggleEvent.raise(true);
}

void SoundManager::UnMuteMusic() {
    preferences_.setIsMusicEnabled(true);
    musicSource_.muted = false;
    // A muted loop that was playing skips this block and is switched back on by the sync below
    // without counting a start. A paused one goes through playMusic and starts over.
    if (!musicSource_.playing) {
        // The channel may never have been given its clip (music was off at start).
        if (musicSource_.clip.empty()) holdBackgroundMusic();
        playMusic();
    }
    syncMusicOutput();
    onMusicToggleEvent.raise(false);
}

void SoundManager::ToggleMusic() {
    if (preferences_.isMusicEnabled())
        MuteMusic();
    else
        UnMuteMusic();
}

void SoundManager::MuteSFX() {
    sfxSource_.muted = true;
    sfxSource_.playing = false;
    audio_.stopEffects();  // a muted channel is silent at once, not after its clips end
    preferences_.setIsSFXEnabled(false);
    onFXToggleEvent.raise(true);
}

void SoundManager::UnMuteSFX() {
    // Nothing that MuteSFX stopped comes back; the next effect call is the first to sound.
    sfxSource_.muted = false;
    preferences_.setIsSFXEnabled(true);
    onFXToggleEvent.raise(false);
}

void SoundManager::ToggleFX() {
    if (preferences_.isSFXEnabled())
        MuteSFX();
    else
        UnMuteSFX();
}

void SoundManager::StopAllSFX() {
    // The mute flag and the stored switch stay as they are, so new effects can play right after
    // this.
    sfxSource_.playing = false;
    sfxSource_.paused = false;
    audio_.stopEffects();
}

void SoundManager::PauseBGMusic() {
    // A channel that is not playing has nothing to hold, so a second pause changes nothing. The
    // playing and paused flags of the music channel are never both true.
    if (!musicSource_.playing) return;
    musicSource_.playing = false;
    musicSource_.paused = true;
    syncMusicOutput();
}

void SoundManager::ResumeBGMusic() {
    // With music disabled a paused channel stays paused, so its held state survives until a later
    // call.
    if (!preferences_.isMusicEnabled() || musicSource_.playing) return;
    if (musicSource_.paused) {
        // The flags are set here rather than through playMusic, which would switch the output off
        // first, lose the position and count another start.
        musicSource_.playing = true;
        musicSource_.paused = false;
        syncMusicOutput();
    } else {
        // Neither playing nor paused: the channel may not have its clip yet, and playMusic starts
        // nothing without one.
        if (musicSource_.clip.empty()) holdBackgroundMusic();
        playMusic();
    }
}

}  // namespace gr
