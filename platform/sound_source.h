// Sounds by name. The game's sounds are made by our own code (synthesised on first request), so an audio
// output asks a SoundSource for "FX/CardDeal" or "Music/TableLoop" and plays the samples it gets; it never
// loads files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gr {

inline constexpr int kSoundSampleRate = 44100;

// A sound ready to play: 16-bit signed PCM, interleaved when there are two channels, named by its
// resource name. A source that only says which sounds exist (the sound player needs no more) hands out
// clips without samples; an output treats those as silent.
struct SoundClip {
    std::string name;
    int sampleRate = kSoundSampleRate;
    int channels = 1;
    std::vector<std::int16_t> samples;
    bool loops = false;  // made to repeat without a seam (the music)

    double seconds() const {
        return samples.empty() ? 0.0 : static_cast<double>(samples.size()) / (sampleRate * channels);
    }
};

class SoundSource {
public:
    virtual ~SoundSource() = default;
    // The clip of that resource name, made or loaded on first request and kept: the pointer stays valid
    // as long as the source lives. nullptr when there is no such sound.
    virtual const SoundClip* load(std::string_view resource) = 0;
};

// The sound player's name for the same interface: where it gets its clips.
using ClipLoader = SoundSource;

}  // namespace gr
