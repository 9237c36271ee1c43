// The building blocks the game's sounds are made from: oscillators read from a sine table, envelopes,
// seeded noise, one-pole and resonant filters, and a float mix buffer that becomes 16-bit PCM. Nothing here
// keeps state between sounds, so the same recipe always makes the same samples.
#pragma once

#include <cstdint>
#include <vector>

namespace gr::synth {

inline constexpr double kTau = 6.283185307179586;

// A sine table with linear interpolation: a few times faster than std::sin for the millions of samples a
// music loop needs.
class SineTable {
public:
    SineTable();
    // sin(2 pi phase) for a phase in cycles (any real number).
    float at(double phase) const;

private:
    static constexpr int kSize = 4096;
    std::vector<float> table_;
};

enum class Wave { Sine, Triangle, Square, Saw, SoftSquare };

// One sample of a wave at `phase` cycles.
float wave(const SineTable& sine, Wave kind, double phase);

// Attack, decay to sustain, release; times in seconds. value(t, length) gives the level at t of a note
// held for `length` seconds (the release starts there).
struct Envelope {
    float attack = 0.005f, decay = 0.05f, sustain = 0.0f, release = 0.05f;
    float value(float t, float length) const;
};

// xorshift noise in [-1, 1]; each generator is its own state, seeded by the recipe.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    float next();

private:
    std::uint32_t state_;
};

// One-pole low-pass; cutoff in Hz.
class LowPass {
public:
    LowPass(float cutoff, int rate);
    void setCutoff(float cutoff);
    float operator()(float x);

private:
    float a_ = 0, y_ = 0;
    int rate_;
};

// State-variable band-pass with resonance q (higher is narrower); centre in Hz.
class BandPass {
public:
    BandPass(float centre, float q, int rate);
    void setCentre(float centre);
    float operator()(float x);

private:
    float f_ = 0, damp_ = 0, low_ = 0, band_ = 0;
    int rate_;
};

// A mix in floats. add() writes beyond the end by growing, or, for a looping buffer, wraps around so a
// note that outlasts the end continues at the start: that is what makes a loop seamless.
class Buffer {
public:
    Buffer(double seconds, int rate, bool wraps = false);
    int rate() const { return rate_; }
    std::size_t size() const { return data_.size(); }
    void add(std::size_t index, float value);
    float& operator[](std::size_t i) { return data_[i]; }
    float operator[](std::size_t i) const { return data_[i]; }

    // A tone from `start` seconds for `length` (plus the envelope's release), frequency `hz` sliding
    // exponentially to `endHz`, at `gain`.
    void tone(const SineTable& sine, Wave kind, double start, double length, double hz, double endHz,
              float gain, const Envelope& env);
    // Filtered noise: band-passed between `fromHz` and `toHz` (centre slides), shaped by env.
    void noise(std::uint32_t seed, double start, double length, float fromHz, float toHz, float q, float gain,
               const Envelope& env);

    // Scales to `peak` of full scale (no clipping) and converts; fades the first and last `fadeMs`
    // milliseconds of a non-looping sound so it starts and ends on silence.
    std::vector<std::int16_t> toPcm(float peak, float fadeMs = 2.0f) const;

private:
    std::vector<float> data_;
    int rate_;
    bool wraps_;
};

// Equal-tempered frequency of a MIDI note number (69 = A 440 Hz).
double noteHz(double midi);

}  // namespace gr::synth
