/*
 * Builds the sound effects from tones and noise instead of recordings. makeEffect picks a case by
 * clip, which mixes its parts into one buffer at start times given in seconds, and finish turns
 * that buffer into a named clip at the peak level the case chose. The helpers ping, knuckle and
 * swish hold the shapes that several cases share. Each noise burst has its own fixed seed, and
 * nothing is kept between calls.
 */
#include <array>

#include "app/sound/sound_recipes.h"

namespace gr {

namespace {

using synth::Buffer;
using synth::Envelope;
using synth::noteHz;
using synth::Wave;

constexpr int kRate = kSoundSampleRate;

// A struck metal or glass tone: a few inharmonic partials that die away at different speeds.
void ping(Buffer& b, const synth::SineTable& sine, double start, double hz, float gain, float decay) {
    // Multiples of the base pitch: hz 1000 gives 1000, 2760, 5400 and 8930. The last envelope
    // value is divided by 1 + i, so a decay of 0.5 becomes 0.5, 0.25, 0.17 and 0.125 and the high
    // partials fade first.
    const std::array<double, 4> partials = {1.0, 2.76, 5.4, 8.93};
    // Paired with partials by index, so both arrays must keep the same length.
    const std::array<float, 4> levels = {1.0f, 0.5f, 0.25f, 0.12f};
    for (std::size_t i = 0; i < partials.size(); ++i)
        b.tone(sine, Wave::Sine, start, 0.002, hz * partials[i], hz * partials[i], gain * levels[i],
               Envelope{0.001f, 0.001f, 1.0f, decay / static_cast<float>(1 + i)});
}

// A knuckle on a wooden table: a low thud that drops in pitch plus a short bright click.
void knuckle(Buffer& b, const synth::SineTable& sine, std::uint32_t seed, double start, float gain) {
    b.tone(sine, Wave::Sine, start, 0.01, 210, 120, gain, Envelope{0.001f, 0.01f, 0.6f, 0.09f});
    b.tone(sine, Wave::Triangle, start, 0.005, 420, 300, gain * 0.3f, Envelope{0.001f, 0.005f, 0.5f, 0.04f});
    b.noise(seed, start, 0.012, 2500, 1500, 1.2f, gain * 0.9f, Envelope{0.0005f, 0.004f, 0.3f, 0.02f});
}

// A card brushing over cloth: band-passed noise whose centre slides.
void swish(Buffer& b, std::uint32_t seed, double start, double length, float from, float to, float gain) {
    // The envelope times are fractions of length, so a short and a long brush keep the same
    // contour: 0.09 s gives about 0.023, 0.045 and 0.036 s around a level of 0.4.
    b.noise(seed, start, length, from, to, 1.5f, gain,
            Envelope{static_cast<float>(length) * 0.25f, static_cast<float>(length) * 0.5f, 0.4f,
                     static_cast<float>(length) * 0.4f});
}

// The name comes from audioClipResource, the same function the sound player uses to ask for the
// clip. The loop flag keeps its default.
SoundClip finish(AudioClips clip, const Buffer& b, float peak) {
    SoundClip out;
    out.name = audioClipResource(clip);
    out.samples = b.toPcm(peak);
    return out;
}

}  // namespace

SoundClip makeEffect(AudioClips clip, const synth::SineTable& sine) {
    Buffer b(0.05, kRate);
    switch (clip) {
        case AudioClips::ButtonTap:
            b.tone(sine, Wave::Sine, 0, 0.004, 1320, 880, 1.0f, Envelope{0.001f, 0.01f, 0.3f, 0.05f});
            b.noise(11, 0, 0.004, 4000, 3000, 2, 0.3f, Envelope{0.0005f, 0.003f, 0.0f, 0.01f});
            return finish(clip, b, 0.6f);
        case AudioClips::CardDeal:
            swish(b, 21, 0, 0.09, 5200, 1800, 1.0f);
            // The tap starts at 0.085 s, just inside the 0.09 s brush, so the card seems to land
            // as the brush ends.
            b.tone(sine, Wave::Sine, 0.085, 0.005, 160, 110, 0.35f, Envelope{0.001f, 0.01f, 0.4f, 0.05f});
            return finish(clip, b, 0.7f);
        case AudioClips::CardDraw:
            // The centre rises here, where CardDeal's falls.
            swish(b, 31, 0, 0.14, 1800, 4200, 1.0f);
            b.noise(32, 0.13, 0.01, 2200, 2000, 2, 0.5f, Envelope{0.001f, 0.005f, 0.3f, 0.03f});
            return finish(clip, b, 0.65f);
        case AudioClips::CoinJingle: {
            const std::array<double, 4> notes = {88, 92, 95, 100};  // E6 G#6 B6 E7
            for (std::size_t i = 0; i < notes.size(); ++i)
                ping(b, sine, 0.07 * static_cast<double>(i), noteHz(notes[i]), 0.7f, 0.5f);
            // The four notes start at 0, 0.07, 0.14 and 0.21 s; the top one is struck again at 0.3
            // s, softer but with a longer decay.
            ping(b, sine, 0.3, noteHz(100), 0.5f, 0.7f);
            return finish(clip, b, 0.7f);
        }
        case AudioClips::coinSlide:
            swish(b, 41, 0, 0.22, 3000, 6500, 0.8f);
            // Notes 91, 93 and 95 at 0.05, 0.11 and 0.17 s, all inside the 0.22 s brush.
            for (int i = 0; i < 3; ++i) ping(b, sine, 0.05 + 0.06 * i, noteHz(91 + 2 * i), 0.25f, 0.15f);
            return finish(clip, b, 0.6f);
        case AudioClips::CoinTick:
            ping(b, sine, 0, noteHz(96), 1.0f, 0.06f);
            return finish(clip, b, 0.55f);
        case AudioClips::Hit:
            b.tone(sine, Wave::Sine, 0, 0.02, 140, 55, 1.0f, Envelope{0.001f, 0.02f, 0.7f, 0.18f});
            b.noise(61, 0, 0.03, 1200, 400, 0.9f, 0.8f, Envelope{0.001f, 0.02f, 0.3f, 0.08f});
            return finish(clip, b, 0.8f);
        case AudioClips::Knock:
            knuckle(b, sine, 71, 0.0, 1.0f);
            // The second knock has another seed and slightly less gain, so it is not a plain copy
            // of the first.
            knuckle(b, sine, 72, 0.16, 0.9f);
            return finish(clip, b, 0.85f);
        case AudioClips::LevelLose: {
            const std::array<double, 4> notes = {67, 66, 65, 60};  // G4 F#4 F4 C4, falling
            for (std::size_t i = 0; i < notes.size(); ++i) {
                const double start = 0.28 * static_cast<double>(i);
                // Notes start 0.28 s apart and last 0.22 s, except the last, which starts at 0.84
                // s and is held for 0.6 s.
                const double length = i + 1 == notes.size() ? 0.6 : 0.22;
                // Only the last note bends, sinking half a semitone from 60 to 59.5; the others
                // start and end on one pitch.
                const double bend = i + 1 == notes.size() ? noteHz(notes[i] - 0.5) : noteHz(notes[i]);
                b.tone(sine, Wave::Triangle, start, length, noteHz(notes[i]), bend, 0.8f,
                       Envelope{0.01f, 0.1f, 0.6f, 0.25f});
                // A sine an octave (12 semitones) below adds body and does not follow the bend.
                b.tone(sine, Wave::Sine, start, length, noteHz(notes[i] - 12), noteHz(notes[i] - 12), 0.4f,
                       Envelope{0.02f, 0.1f, 0.6f, 0.25f});
            }
            return finish(clip, b, 0.7f);
        }
        case AudioClips::LevelWin: {
            const std::array<double, 5> notes = {72, 76, 79, 84, 88};  // C5 E5 G5 C6 E6, rising
            for (std::size_t i = 0; i < notes.size(); ++i) {
                const double start = 0.11 * static_cast<double>(i);
                const double length = i + 1 == notes.size() ? 0.7 : 0.1;
                b.tone(sine, Wave::SoftSquare, start, length, noteHz(notes[i]), noteHz(notes[i]), 0.45f,
                       Envelope{0.005f, 0.08f, 0.5f, 0.3f});
                // Here the sine doubles the note an octave above, for brightness.
                b.tone(sine, Wave::Sine, start, length, noteHz(notes[i] + 12), noteHz(notes[i] + 12), 0.2f,
                       Envelope{0.005f, 0.05f, 0.3f, 0.2f});
            }
            // The start of 0.44 s is 4 * 0.11, the start of the fifth note, and both last 0.7 s.
            // Changing the note spacing or count means changing this start too.
            for (double n : {60.0, 64.0, 67.0})  // the chord under the last note
                b.tone(sine, Wave::Triangle, 0.44, 0.7, noteHz(n), noteHz(n), 0.3f,
                       Envelope{0.02f, 0.2f, 0.6f, 0.4f});
            return finish(clip, b, 0.75f);
        }
        case AudioClips::MessagePing:
            ping(b, sine, 0, noteHz(83), 0.8f, 0.35f);
            ping(b, sine, 0.12, noteHz(88), 0.8f, 0.45f);
            return finish(clip, b, 0.6f);
        case AudioClips::Slide:
            swish(b, 111, 0, 0.26, 900, 3800, 1.0f);
            return finish(clip, b, 0.6f);
        // A separate enumerator from Slide, differing only in case: this brush is shorter, falls
        // instead of rising and has a lower peak.
        case AudioClips::slide:
            swish(b, 121, 0, 0.12, 4200, 2400, 1.0f);
            return finish(clip, b, 0.5f);
        case AudioClips::Spread:
            // Five brushes start at 0, 0.07, 0.14, 0.21 and 0.28 s. Their centres begin at 3500,
            // 3800, 4100, 4400 and 4700 and all slide to 2000; the closing tap follows at 0.36 s.
            for (int i = 0; i < 5; ++i)
                swish(b, 131 + static_cast<std::uint32_t>(i), 0.07 * i, 0.06,
                      3500 + 300.0f * static_cast<float>(i), 2000, 0.9f);
            b.tone(sine, Wave::Sine, 0.36, 0.005, 150, 100, 0.4f, Envelope{0.001f, 0.01f, 0.4f, 0.06f});
            return finish(clip, b, 0.7f);
    }
    // Reached only by a value without a case above. Leaving out a default label lets compilers
    // warn when a new enumerator has no recipe.
    return {};
}

}  // namespace gr
