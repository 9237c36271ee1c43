#include <array>

#include "app/sound/sound_recipes.h"

namespace gr {

namespace {

using synth::Buffer;
using synth::Envelope;
using synth::noteHz;
using synth::Wave;

struct Chord {
    int root;                // MIDI note of the root in the bass octave
    std::array<int, 3> pad;  // the three pad notes
    std::array<int, 4> arp;  // the arpeggio's notes, an octave up
};

// C, Am, F, G, C, Em, F, G: two bars each, 4 s a chord at 120 beats a minute.
constexpr std::array<Chord, 8> kProgression = {{
    {36, {60, 64, 67}, {72, 76, 79, 84}},
    {45, {57, 60, 64}, {69, 72, 76, 81}},
    {41, {57, 60, 65}, {69, 72, 77, 81}},
    {43, {59, 62, 67}, {71, 74, 79, 83}},
    {36, {60, 64, 67}, {72, 76, 79, 84}},
    {40, {59, 64, 67}, {71, 76, 79, 83}},
    {41, {57, 60, 65}, {69, 72, 77, 81}},
    {43, {59, 62, 65}, {71, 74, 77, 79}},
}};

constexpr double kBeat = 0.5;
constexpr double kChordSeconds = 8 * kBeat;
static_assert(kProgression.size() * kChordSeconds == kMusicLoopSeconds);

// Up and down the chord in eighth notes, then a turn at the bar's end.
constexpr std::array<int, 16> kArpPattern = {0, 1, 2, 3, 2, 1, 2, 1, 0, 1, 2, 3, 2, 3, 2, 1};

}  // namespace

SoundClip makeMusicLoop(std::string name, const synth::SineTable& sine) {
    // The buffer wraps: notes still sounding at the end of the loop ring on at its start, exactly as they
    // will when the loop repeats, so the seam cannot be heard.
    Buffer b(kMusicLoopSeconds, kSoundSampleRate, true);
    const Envelope pad{0.8f, 0.6f, 0.75f, 1.4f};
    const Envelope bass{0.01f, 0.25f, 0.5f, 0.25f};
    const Envelope pluck{0.004f, 0.18f, 0.0f, 0.2f};
    for (std::size_t c = 0; c < kProgression.size(); ++c) {
        const Chord& chord = kProgression[c];
        const double start = kChordSeconds * static_cast<double>(c);
        for (int note : chord.pad) {
            b.tone(sine, Wave::Sine, start, kChordSeconds - 0.3, noteHz(note), noteHz(note), 0.16f, pad);
            // A slightly sharp twin makes the pad breathe.
            b.tone(sine, Wave::Sine, start, kChordSeconds - 0.3, noteHz(note + 0.08), noteHz(note + 0.08),
                   0.08f, pad);
        }
        for (int beat = 0; beat < 8; beat += 2) {
            const int note = beat == 6 ? chord.root + 7 : chord.root;  // a fifth on the last beat
            b.tone(sine, Wave::Triangle, start + kBeat * beat, kBeat * 0.8, noteHz(note), noteHz(note), 0.3f,
                   bass);
        }
        for (std::size_t step = 0; step < kArpPattern.size(); ++step) {
            const int note = chord.arp[static_cast<std::size_t>(kArpPattern[step])];
            const float accent = step % 4 == 0 ? 0.11f : 0.075f;
            b.tone(sine, Wave::Sine, start + kBeat / 2 * static_cast<double>(step), 0.05, noteHz(note),
                   noteHz(note), accent, pluck);
        }
    }
    SoundClip clip;
    clip.name = std::move(name);
    clip.loops = true;
    clip.samples = b.toPcm(0.6f);
    return clip;
}

}  // namespace gr
