// Sound output on SDL2_mixer: one channel for the music loop and a group of channels for effects, with
// mute, pause and volumes. Clips are fetched by resource name from a SoundSource (or a loader function)
// on first play and kept as mixer chunks. A machine without a sound device gets a player that plays
// nothing: the game never fails to start for lack of audio.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/sound_source.h"

struct Mix_Chunk;

namespace gr {

// Signed 16-bit samples, interleaved when there are two channels.
struct PcmSound {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<std::int16_t> samples;
};

// The sound as a WAV file in memory (what SDL_mixer converts to the device's format); empty when the
// sound is not usable (no samples, a channel count other than 1 or 2, a rate outside 8..192 kHz).
std::vector<std::uint8_t> wavBytes(const PcmSound& sound);
std::vector<std::uint8_t> wavBytes(const SoundClip& clip);

// Copies `outFrames` frames of a looping sound into `out` (interleaved, `outChannels` a frame), starting
// at frame `position` of the loop and wrapping at its end; a one-channel loop sounds on every output
// channel. `position` is left at the frame after the last one copied. The loop holds `loopFrames` frames
// of `loopChannels` (1, or the same as `outChannels`).
void copyLoopFrames(const std::int16_t* loop, std::size_t loopFrames, int loopChannels, std::size_t& position,
                    std::int16_t* out, std::size_t outFrames, int outChannels);

// The sound of a resource name, made or loaded on request; nothing when there is no such sound.
using SoundLoader = std::function<std::optional<PcmSound>(std::string_view name)>;

class SdlAudio final : public Audio {
public:
    static constexpr int kChannels = 16;  // the music channel plus fifteen for effects

    // Opens the default device; failing that logs one line and plays nothing.
    explicit SdlAudio(Logger& logger);
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    // Stops everything, frees the clips, closes the device.
    ~SdlAudio() override;

    bool deviceOpen() const { return open_; }

    // Registers an effect under its resource name ("FX/CoinJingle"), replacing one of that name. False
    // when the sound is not usable. Works without a device too (the clip is then only counted).
    bool addEffect(std::string name, const PcmSound& sound);
    bool hasEffect(std::string_view name) const;
    // The music loop; it starts when music is enabled.
    bool setMusic(const PcmSound& loop);

    // Where clips come from that were not added: each name is asked for once, on its first play, so the
    // sound module synthesises only what the game plays. The music is fetched under musicName (or the
    // name given to setMusicClip) when music is first enabled without a loop. A sound source, when one
    // is set, is asked before the loader.
    void setLoader(SoundLoader loader, std::string musicName = {});
    void setSoundSource(SoundSource* source) override;
    SoundSource* soundSource() const override { return source_; }

    // Plays the named effect once at volume (clamped to 0..1) times the effect volume; an unknown name is
    // logged once and otherwise ignored. When every effect channel is busy the oldest sound gives way.
    void playEffect(std::string_view clip, float volume) override;
    // The same, first stopping the effect the previous replaceEffect started if it still plays.
    void replaceEffect(std::string_view clip, float volume) override;
    void stopEffects() override;

    // A new name drops the loop held so far; it is fetched when music is next wanted.
    void setMusicClip(std::string_view clip) override;
    void setMusicEnabled(bool enabled) override;
    bool musicEnabled() const override { return musicEnabled_; }
    void pauseMusic() override;
    void resumeMusic() override;
    bool musicPaused() const override { return musicPaused_; }

    // Silences everything without forgetting what is enabled.
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    void setEffectVolume(float volume);
    void setMusicVolume(float volume) override;

    int playingEffects() const;
    // The loop sounds: running on its channel and not paused.
    bool musicPlaying() const;

private:
    struct ChunkFree {
        void operator()(Mix_Chunk* chunk) const;
    };
    using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;

    ChunkPtr load(const std::vector<std::uint8_t>& wav) const;
    bool addWav(std::string name, const std::vector<std::uint8_t>& wav);
    // The chunk of an effect, fetched from the source or loader on its first request.
    Mix_Chunk* effect(std::string_view clip);
    // Starts a chunk on a free effect channel (the oldest gives way); the channel, or -1.
    int startEffect(Mix_Chunk* chunk, float volume);
    void fetchMusic();
    // Takes a loop: played from its own samples where the device's format allows (the mixer's converted
    // copy of a half-minute loop would hold twice to four times as much), else as a mixer chunk.
    bool takeMusic(PcmSound loop);
    void updateMusic();
    static void streamMusic(int channel, void* stream, int length, void* self);

    Logger& logger_;
    bool subsystem_ = false;
    bool open_ = false;
    bool muted_ = false;
    bool musicEnabled_ = false;
    bool musicPaused_ = false;
    float effectVolume_ = 1;
    float musicVolume_ = 1;
    std::map<std::string, ChunkPtr, std::less<>> effects_;
    std::set<std::string, std::less<>> effectNames_;
    std::set<std::string, std::less<>> reportedMissing_;
    std::set<std::string, std::less<>> asked_;
    SoundLoader loader_;
    SoundSource* source_ = nullptr;
    std::string musicName_;
    // The loop's chunk; while the loop is streamed, a short silent loop the music channel repeats, its
    // sound written over by streamMusic from musicLoop_.
    ChunkPtr music_;
    std::vector<std::int16_t> musicLoop_;
    int musicLoopChannels_ = 1;
    int deviceChannels_ = 2;
    std::size_t musicPosition_ = 0;  // read and moved by the mixer's thread only while the channel plays
    // The channel and chunk of the last replaceEffect, while it may still play there.
    int ownChannel_ = -1;
    const Mix_Chunk* ownChunk_ = nullptr;
};

}  // namespace gr
