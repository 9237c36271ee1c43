// A sound ready to play: 16-bit signed PCM samples, mono, at a fixed rate, named by its resource name
// ("FX/CardDeal", "Music/TableLoop"). The audio output turns it into whatever its device takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gr {

inline constexpr int kSoundSampleRate = 44100;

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

// Where the sound player gets its clips: the clip of a resource name, made or loaded on first request and
// kept as long as the loader lives; nullptr when there is no such resource.
class ClipLoader {
public:
    virtual ~ClipLoader() = default;
    virtual const SoundClip* load(std::string_view resource) = 0;
};

}  // namespace gr
