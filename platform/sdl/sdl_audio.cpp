#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/sdl_libraries.h"

namespace gr {

namespace {

constexpr int kMusicChannel = 0;
constexpr int kEffectGroup = 1;

void putLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xff));
}

int mixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::vector<std::uint8_t> wavBytes(const PcmSound& sound) {
    const bool usable = (sound.channels == 1 || sound.channels == 2) && sound.sampleRate >= 8000 &&
                        sound.sampleRate <= 192000 && !sound.samples.empty() &&
                        sound.samples.size() % static_cast<std::size_t>(sound.channels) == 0 &&
                        sound.samples.size() < (1u << 30);
    if (!usable) return {};
    const auto channels = static_cast<std::uint32_t>(sound.channels);
    const auto rate = static_cast<std::uint32_t>(sound.sampleRate);
    const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    for (char c : std::string_view("RIFF")) out.push_back(static_cast<std::uint8_t>(c));
    putLittle(out, 36 + dataBytes, 4);
    for (char c : std::string_view("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
    putLittle(out, 16, 4);  // format block size
    putLittle(out, 1, 2);   // PCM
    putLittle(out, channels, 2);
    putLittle(out, rate, 4);
    putLittle(out, rate * channels * 2, 4);  // bytes per second
    putLittle(out, channels * 2, 2);         // bytes per frame
    putLittle(out, 16, 2);                   // bits per sample
    for (char c : std::string_view("data")) out.push_back(static_cast<std::uint8_t>(c));
    putLittle(out, dataBytes, 4);
    for (std::int16_t s : sound.samples) putLittle(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

void SdlAudio::ChunkFree::operator()(Mix_Chunk* chunk) const {
    if (chunk != nullptr) Mix_FreeChunk(chunk);
}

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

SdlAudio::ChunkPtr SdlAudio::load(const PcmSound& sound) const {
    const std::vector<std::uint8_t> wav = wavBytes(sound);
    if (wav.empty() || !open_) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    if (rw == nullptr) return nullptr;
    return ChunkPtr(Mix_LoadWAV_RW(rw, 1));  // the chunk holds its own converted copy
}

bool SdlAudio::addEffect(std::string name, const PcmSound& sound) {
    if (wavBytes(sound).empty()) return false;
    if (open_) {
        ChunkPtr chunk = load(sound);
        if (!chunk) return false;
        // A clip replaced while it plays is stopped first: the mixer still reads it.
        if (auto it = effects_.find(name); it != effects_.end()) {
            for (int ch = 1; ch < kChannels; ++ch)
                if (Mix_Playing(ch) != 0 && Mix_GetChunk(ch) == it->second.get()) Mix_HaltChannel(ch);
        }
        effects_[name] = std::move(chunk);
    }
    effectNames_.insert(std::move(name));
    return true;
}

bool SdlAudio::hasEffect(std::string_view name) const {
    return effectNames_.find(name) != effectNames_.end();
}

bool SdlAudio::setMusic(const PcmSound& loop) {
    if (wavBytes(loop).empty()) return false;
    if (open_) {
        ChunkPtr chunk = load(loop);
        if (!chunk) return false;
        Mix_HaltChannel(kMusicChannel);
        music_ = std::move(chunk);
    }
    updateMusic();
    return true;
}

void SdlAudio::setLoader(SoundLoader loader, std::string musicName) {
    loader_ = std::move(loader);
    musicName_ = std::move(musicName);
    updateMusic();
}

void SdlAudio::playEffect(std::string_view clip, float volume) {
    if (!hasEffect(clip) && loader_ && asked_.insert(std::string(clip)).second) {
        if (auto sound = loader_(clip)) addEffect(std::string(clip), *sound);
    }
    if (!hasEffect(clip)) {
        if (reportedMissing_.insert(std::string(clip)).second)
            logger_.log("No sound named " + std::string(clip));
        return;
    }
    if (!open_ || muted_) return;
    auto it = effects_.find(clip);
    if (it == effects_.end()) return;
    int channel = Mix_GroupAvailable(kEffectGroup);
    if (channel < 0) {
        channel = Mix_GroupOldest(kEffectGroup);
        if (channel < 0) return;
        Mix_HaltChannel(channel);
    }
    Mix_Volume(channel, mixVolume(volume * effectVolume_));
    Mix_PlayChannel(channel, it->second.get(), 0);
}

void SdlAudio::setMusicEnabled(bool enabled) {
    musicEnabled_ = enabled;
    updateMusic();
}

void SdlAudio::updateMusic() {
    if (!open_) return;
    if (musicEnabled_ && !muted_ && !music_ && loader_ && !musicName_.empty() &&
        asked_.insert(musicName_).second) {
        auto loop = loader_(musicName_);
        if (loop) {
            if (ChunkPtr chunk = load(*loop)) music_ = std::move(chunk);
        }
        if (!music_) logger_.log("No music named " + musicName_);
    }
    const bool wanted = musicEnabled_ && !muted_ && music_;
    if (!wanted) {
        Mix_HaltChannel(kMusicChannel);
        return;
    }
    Mix_Volume(kMusicChannel, mixVolume(musicVolume_));
    if (Mix_Playing(kMusicChannel) == 0) Mix_PlayChannel(kMusicChannel, music_.get(), -1);
}

void SdlAudio::setMuted(bool muted) {
    muted_ = muted;
    if (open_ && muted) Mix_HaltGroup(kEffectGroup);
    updateMusic();
}

void SdlAudio::setEffectVolume(float volume) {
    effectVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

void SdlAudio::setMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) Mix_Volume(kMusicChannel, mixVolume(musicVolume_));
}

int SdlAudio::playingEffects() const {
    if (!open_) return 0;
    int count = 0;
    for (int ch = 1; ch < kChannels; ++ch) count += Mix_Playing(ch) != 0 ? 1 : 0;
    return count;
}

bool SdlAudio::musicPlaying() const {
    return open_ && Mix_Playing(kMusicChannel) != 0;
}

}  // namespace gr
