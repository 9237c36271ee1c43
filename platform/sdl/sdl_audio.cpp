/*
 * Plays named effects and one looping piece of music through SDL_mixer. Sounds become WAV bytes in
 * memory, which the mixer loads as chunks; effects are fetched by name on request and started on a
 * free channel. Changes to the music's state end in updateMusic, which fetches, starts, pauses or
 * halts the loop to match the flags. A loop that already fits the device is not converted: a
 * silent chunk keeps its channel running while streamMusic writes the loop's samples over it on
 * the mixer's thread. That channel must therefore be halted before the loop or its chunk is
 * changed.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/sdl_libraries.h"

namespace gr {

namespace {

constexpr int kMusicChannel = 0;
// The mixer's tag for channels 1 to 15, so that searching, halting and finding the oldest never
// touch the music on channel 0.
constexpr int kEffectGroup = 1;

// Appends the lowest bytes of value, least significant first, whatever the machine's byte order:
// 44100 is 0xAC44, so with four bytes it becomes 44 AC 00 00.
void putLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xff));
}

int mixVolume(float volume) {
    if (!(volume > 0)) return 0;  // also a volume that is not a number
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// The channel count is tested first, so the remainder below never divides by zero. That remainder
// refuses a broken last frame, such as three samples in stereo, and the size limit keeps the WAV's
// 32-bit byte counts from overflowing.
bool usableSound(int sampleRate, int channels, const std::vector<std::int16_t>& samples) {
    return (channels == 1 || channels == 2) && sampleRate >= 8000 && sampleRate <= 192000 && !samples.empty() &&
           samples.size() % static_cast<std::size_t>(channels) == 0 && samples.size() < (1u << 30);
}

// Frames of the silent loop a streamed music channel repeats: about a tenth of a second.
constexpr std::size_t kCarrierFrames = 4096;

// Writes a 44-byte header and then the samples. For 100 mono samples at 44100 Hz the data is 200
// bytes, the RIFF size 236, the whole file 244 bytes and the byte rate 88200.
std::vector<std::uint8_t> wavOf(int sampleRate, int channels, const std::vector<std::int16_t>& samples) {
    if (!usableSound(sampleRate, channels, samples)) return {};
    const auto channelCount = static_cast<std::uint32_t>(channels);
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    for (char c : std::string_view("RIFF")) out.push_back(static_cast<std::uint8_t>(c));
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format block and 8 for the
    // data header make 36.
    putLittle(out, 36 + dataBytes, 4);
    for (char c : std::string_view("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
    putLittle(out, 16, 4);  // format block size
    putLittle(out, 1, 2);   // PCM
    putLittle(out, channelCount, 2);
    putLittle(out, rate, 4);
    putLittle(out, rate * channelCount * 2, 4);  // bytes per second
    putLittle(out, channelCount * 2, 2);         // bytes per frame
    putLittle(out, 16, 2);                       // bits per sample
    for (char c : std::string_view("data")) out.push_back(static_cast<std::uint8_t>(c));
    putLittle(out, dataBytes, 4);
    for (std::int16_t s : samples) putLittle(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

}  // namespace

std::vector<std::uint8_t> wavBytes(const PcmSound& sound) {
    return wavOf(sound.sampleRate, sound.channels, sound.samples);
}

std::vector<std::uint8_t> wavBytes(const SoundClip& clip) {
    return wavOf(clip.sampleRate, clip.channels, clip.samples);
}

// From position 3 of a five-frame loop, four output frames take loop frames 3, 4, 0 and 1 and
// leave position at 2, so the next call goes on without a gap.
void copyLoopFrames(const std::int16_t* loop, std::size_t loopFrames, int loopChannels, std::size_t& position,
                    std::int16_t* out, std::size_t outFrames, int outChannels) {
    if (loopFrames == 0) return;
    const auto width = static_cast<std::size_t>(outChannels);
    position %= loopFrames;
    for (std::size_t f = 0; f < outFrames; ++f) {
        std::int16_t* frame = out + f * width;
        if (loopChannels == 1) {
            std::fill(frame, frame + width, loop[position]);
        } else {
            std::copy(loop + position * width, loop + (position + 1) * width, frame);
        }
        if (++position == loopFrames) position = 0;
    }
}

void SdlAudio::ChunkFree::operator()(Mix_Chunk* chunk) const {
    if (chunk != nullptr) Mix_FreeChunk(chunk);
}

// The subsystem and the mixer have a flag each because the second can fail after the first has
// started; the destructor then undoes only what was started.
SdlAudio::SdlAudio(Logger& logger) : logger_(logger) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logger_.log("No sound device (" + sdlError() + "); playing without sound");
        return;
    }
    subsystem_ = true;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        logger_.log("No sound device (" + std::string(Mix_GetError()) + "); playing without sound");
        return;
    }
    open_ = true;
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(1);  // the music channel is never picked for an effect
    Mix_GroupChannels(1, kChannels - 1, kEffectGroup);
}

SdlAudio::~SdlAudio() {
    if (open_) {
        Mix_HaltChannel(-1);
        // The chunks must go while the device is open and before the mixer shuts down.
        effects_.clear();
        music_.reset();
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The bytes are read only during this call, so the caller may drop them afterwards. The 1 makes
// the mixer close rw, also when loading fails.
SdlAudio::ChunkPtr SdlAudio::load(const std::vector<std::uint8_t>& wav) const {
    if (wav.empty() || !open_) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    if (rw == nullptr) return nullptr;
    return ChunkPtr(Mix_LoadWAV_RW(rw, 1));  // the chunk holds its own converted copy
}

// The new chunk is loaded before the old one is touched, so a failed load leaves the old effect in
// place. Without a device only the name is kept, which is enough for hasEffect.
bool SdlAudio::addWav(std::string name, const std::vector<std::uint8_t>& wav) {
    if (wav.empty()) return false;
    if (open_) {
        ChunkPtr chunk = load(wav);
        if (!chunk) return false;
        // A clip replaced while it plays is stopped first: the mixer still reads it.
        if (auto it = effects_.find(name); it != effects_.end()) {
            for (int ch = 1; ch < kChannels; ++ch)
                if (Mix_Playing(ch) != 0 && Mix_GetChunk(ch) == it->second.get()) Mix_HaltChannel(ch);
            // The chunk is freed by the assignment below, so replaceEffect must not keep a pointer
            // to it.
            if (ownChunk_ == it->second.get()) {
                ownChannel_ = -1;
                ownChunk_ = nullptr;
            }
        }
        effects_[name] = std::move(chunk);
    }
    effectNames_.insert(std::move(name));
    return true;
}

bool SdlAudio::addEffect(std::string name, const PcmSound& sound) {
    return addWav(std::move(name), wavBytes(sound));
}

bool SdlAudio::hasEffect(std::string_view name) const {
    return effectNames_.find(name) != effectNames_.end();
}

bool SdlAudio::setMusic(const PcmSound& loop) {
    if (!takeMusic(loop)) return false;
    updateMusic();
    return true;
}

// Without a device a usable loop is accepted but not kept. Otherwise the caller has to run
// updateMusic afterwards, since the channel is left halted.
bool SdlAudio::takeMusic(PcmSound loop) {
    if (!usableSound(loop.sampleRate, loop.channels, loop.samples)) return false;
    if (!open_) return true;
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    // The device may have opened with another format than the one asked for, so the real one is
    // queried. On a 44100 Hz stereo device a 44100 Hz mono loop is streamed, while a 22050 Hz loop
    // is converted by the mixer.
    const bool streamable = Mix_QuerySpec(&rate, &format, &channels) != 0 && format == AUDIO_S16SYS &&
                            rate == loop.sampleRate && (channels == 1 || channels == 2) &&
                            (loop.channels == 1 || loop.channels == channels);
    ChunkPtr chunk;
    if (streamable) {
        chunk = load(wavOf(rate, channels, std::vector<std::int16_t>(kCarrierFrames * static_cast<std::size_t>(channels))));
    } else {
        chunk = load(wavBytes(loop));
    }
    // Returning before the halt leaves the previous loop playing when the new one does not load.
    if (!chunk) return false;
    // The mixer reads the old loop until its channel stops; the halt also drops the stream on it.
    Mix_HaltChannel(kMusicChannel);
    music_ = std::move(chunk);
    // An empty musicLoop_ is how updateMusic knows that the chunk itself holds the sound.
    musicLoop_ = streamable ? std::move(loop.samples) : std::vector<std::int16_t>();
    musicLoopChannels_ = loop.channels;
    deviceChannels_ = channels;
    return true;
}

// Runs on the mixer's thread and replaces the silent block in stream. The length is in bytes: 4096
// bytes in stereo are 1024 frames of two 16-bit samples.
void SdlAudio::streamMusic(int, void* stream, int length, void* self) {
    auto& audio = *static_cast<SdlAudio*>(self);
    const auto width = static_cast<std::size_t>(audio.deviceChannels_);
    const std::size_t frames = static_cast<std::size_t>(length) / (2 * width);
    const std::size_t loopFrames = audio.musicLoop_.size() / static_cast<std::size_t>(audio.musicLoopChannels_);
    copyLoopFrames(audio.musicLoop_.data(), loopFrames, audio.musicLoopChannels_, audio.musicPosition_,
                   static_cast<std::int16_t*>(stream), frames, audio.deviceChannels_);
}

void SdlAudio::setLoader(SoundLoader loader, std::string musicName) {
    loader_ = std::move(loader);
    if (!musicName.empty()) musicName_ = std::move(musicName);
    asked_.clear();  // names the old suppliers lacked may be known now
    updateMusic();
}

// The source is kept as a plain pointer and not owned, so it must outlive its use here or be
// replaced first.
void SdlAudio::setSoundSource(SoundSource* source) {
    source_ = source;
    asked_.clear();
    updateMusic();
}

// A name enters asked_ before it is fetched, so a missing sound costs one search and not one per
// play; a new source or loader clears the set. The loader also gets its turn when the source's
// clip turns out not to be usable.
Mix_Chunk* SdlAudio::effect(std::string_view clip) {
    if (!hasEffect(clip) && (source_ != nullptr || loader_) && asked_.insert(std::string(clip)).second) {
        if (source_ != nullptr) {
            if (const SoundClip* found = source_->load(clip)) addWav(std::string(clip), wavBytes(*found));
        }
        if (!hasEffect(clip) && loader_) {
            if (auto sound = loader_(clip)) addEffect(std::string(clip), *sound);
        }
    }
    if (!hasEffect(clip)) {
        if (reportedMissing_.insert(std::string(clip)).second)
            logger_.log("No sound named " + std::string(clip));
        return nullptr;
    }
    if (!open_) return nullptr;
    auto it = effects_.find(clip);
    return it == effects_.end() ? nullptr : it->second.get();
}

int SdlAudio::startEffect(Mix_Chunk* chunk, float volume) {
    int channel = Mix_GroupAvailable(kEffectGroup);
    if (channel < 0) {
        channel = Mix_GroupOldest(kEffectGroup);
        if (channel < 0) return -1;
        Mix_HaltChannel(channel);
    }
    // The volume is set before the start, so the channel never begins with the level of the effect
    // it played before.
    Mix_Volume(channel, mixVolume(volume * effectVolume_));
    return Mix_PlayChannel(channel, chunk, 0);
}

void SdlAudio::playEffect(std::string_view clip, float volume) {
    Mix_Chunk* chunk = effect(clip);
    // The clip is looked up before the mute is considered, so a muted play still fetches the sound
    // or logs its absence.
    if (chunk == nullptr || muted_) return;
    startEffect(chunk, volume);
}

// An unknown clip returns before the halt and leaves the previous sound playing; a known one stops
// it even while muted.
void SdlAudio::replaceEffect(std::string_view clip, float volume) {
    Mix_Chunk* chunk = effect(clip);
    if (chunk == nullptr) return;
    // The channel may have finished and been taken by another effect since: only our clip is stopped.
    if (ownChannel_ >= 0 && Mix_Playing(ownChannel_) != 0 && Mix_GetChunk(ownChannel_) == ownChunk_)
        Mix_HaltChannel(ownChannel_);
    ownChannel_ = -1;
    ownChunk_ = nullptr;
    if (muted_) return;
    ownChannel_ = startEffect(chunk, volume);
    if (ownChannel_ >= 0) ownChunk_ = chunk;
}

void SdlAudio::stopEffects() {
    if (open_) Mix_HaltGroup(kEffectGroup);
    ownChannel_ = -1;
    ownChunk_ = nullptr;
}

// The same name returns early, so the running loop does not start over.
void SdlAudio::setMusicClip(std::string_view clip) {
    if (clip == musicName_) return;
    musicName_ = std::string(clip);
    // Effects and music share asked_, so the name is removed to let fetchMusic ask for it.
    asked_.erase(musicName_);
    if (open_) Mix_HaltChannel(kMusicChannel);
    music_.reset();
    musicLoop_ = {};
    updateMusic();
}

void SdlAudio::setMusicEnabled(bool enabled) {
    musicEnabled_ = enabled;
    updateMusic();
}

void SdlAudio::pauseMusic() {
    musicPaused_ = true;
    updateMusic();
}

void SdlAudio::resumeMusic() {
    musicPaused_ = false;
    updateMusic();
}

void SdlAudio::fetchMusic() {
    // The insertion comes last, so a name is marked as asked only when there is a supplier to ask.
    if (musicName_.empty() || (source_ == nullptr && !loader_) || !asked_.insert(musicName_).second) return;
    if (source_ != nullptr) {
        if (const SoundClip* found = source_->load(musicName_))
            takeMusic(PcmSound{found->sampleRate, found->channels, found->samples});
    }
    if (!music_ && loader_) {
        if (auto loop = loader_(musicName_)) takeMusic(std::move(*loop));
    }
    if (!music_) logger_.log("No music named " + musicName_);
}

// Brings the music channel in line with the flags and may be called at any time. Muting or
// disabling halts the channel, so the loop later starts from the top, whereas a pause keeps its
// place.
void SdlAudio::updateMusic() {
    if (!open_) return;
    const bool wanted = musicEnabled_ && !muted_;
    if (wanted && !music_) fetchMusic();
    if (!wanted || !music_) {
        Mix_HaltChannel(kMusicChannel);
        return;
    }
    Mix_Volume(kMusicChannel, mixVolume(musicVolume_));
    if (Mix_Playing(kMusicChannel) == 0) {
        // A channel that stops loses its stream, so each start from the top registers it again, before
        // the mixer can first read the channel.
        const bool streamed = !musicLoop_.empty();
        if (streamed) {
            musicPosition_ = 0;
            Mix_RegisterEffect(kMusicChannel, &SdlAudio::streamMusic, nullptr, this);
        }
        // If the start fails the stream is taken off again, or the next attempt would register it
        // a second time.
        if (Mix_PlayChannel(kMusicChannel, music_.get(), -1) < 0 && streamed)
            Mix_UnregisterAllEffects(kMusicChannel);
    }
    // A paused channel still counts as playing, so it keeps its place until resumed.
    if (musicPaused_)
        Mix_Pause(kMusicChannel);
    else
        Mix_Resume(kMusicChannel);
}

// Effects cut off here do not come back when the mute ends; music that is still enabled does.
void SdlAudio::setMuted(bool muted) {
    muted_ = muted;
    if (open_ && muted) Mix_HaltGroup(kEffectGroup);
    updateMusic();
}

// Counts for effects started from now on; those already playing keep their level. A volume that is
// not a number becomes 0.
void SdlAudio::setEffectVolume(float volume) {
    effectVolume_ = volume > 0 ? std::min(volume, 1.0f) : 0.0f;
}

void SdlAudio::setMusicVolume(float volume) {
    musicVolume_ = volume > 0 ? std::min(volume, 1.0f) : 0.0f;
    if (open_) Mix_Volume(kMusicChannel, mixVolume(musicVolume_));
}

int SdlAudio::playingEffects() const {
    if (!open_) return 0;
    int count = 0;
    for (int ch = 1; ch < kChannels; ++ch) count += Mix_Playing(ch) != 0 ? 1 : 0;
    return count;
}

bool SdlAudio::musicPlaying() const {
    return open_ && Mix_Playing(kMusicChannel) != 0 && Mix_Paused(kMusicChannel) == 0;
}

}  // namespace gr
