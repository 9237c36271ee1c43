// The recipes of the game's sounds: one short synthesised effect for every AudioClips member and a gentle
// music loop that repeats without a seam. Each recipe is fixed, so every run makes the same samples.
#pragma once

#include <string>

#include "app/audio_clips.h"
#include "app/sound/sound_clip.h"
#include "app/sound/synth.h"

namespace gr {

// The effect of that member, named by its resource name ("FX/" + member); an empty clip for a value
// outside the enumeration.
SoundClip makeEffect(AudioClips clip, const synth::SineTable& sine);

inline constexpr double kMusicLoopSeconds = 32.0;  // 16 bars of 4 beats at 120 beats a minute

// The table music: a I-vi-IV-V style progression on a soft pad, bass and a plucked arpeggio, as a loop
// of kMusicLoopSeconds whose end runs into its start.
SoundClip makeMusicLoop(std::string name, const synth::SineTable& sine);

}  // namespace gr
