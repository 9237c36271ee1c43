// The game's sounds by resource name: "FX/" + an AudioClips member name for the effects and the build
// settings' music clip name for the loop. SoundBank synthesises each on first request and keeps it (the
// audio output's source); SoundNames answers the same names without samples (the sound player's source,
// so a client that never plays to a device never synthesises anything).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/audio_clips.h"
#include "app/sound/sound_clip.h"
#include "app/sound/synth.h"

namespace gr {

class SoundBank final : public ClipLoader {
public:
    // `musicClip` is the resource name the music loop answers to (GameData::backgroundMusicClip).
    explicit SoundBank(std::string musicClip);

    const SoundClip* load(std::string_view resource) override;
    // Lets go of a clip's samples once an output holds its own copy (a later load makes it again); the
    // music loop is the largest.
    void forget(std::string_view resource);

    // The effect a resource name stands for: "FX/" followed by a member name exactly as written ("FX/Slide"
    // and "FX/slide" are two clips).
    static std::optional<AudioClips> effectOf(std::string_view resource);
    const std::string& musicClip() const { return musicClip_; }

private:
    std::string musicClip_;
    synth::SineTable sine_;
    std::map<std::string, SoundClip, std::less<>> made_;
};

class SoundNames final : public ClipLoader {
public:
    explicit SoundNames(std::string musicClip);

    // A clip with the name, rate, channel count and loop flag the bank would give, and no samples;
    // nullptr exactly where the bank has no sound.
    const SoundClip* load(std::string_view resource) override;

private:
    std::string musicClip_;
    std::map<std::string, SoundClip, std::less<>> named_;
};

}  // namespace gr
