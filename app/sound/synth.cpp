/*
 * Synthesises sound as floats and turns it into 16-bit samples at the end. Buffer::tone and
 * Buffer::noise walk a note sample by sample, multiply an oscillator or a filtered noise source by
 * the envelope level and sum the result through Buffer::add, so overlapping notes mix. Phases are
 * counted in cycles, note times in seconds. toPcm scales by the loudest sum, so it belongs after
 * the last note has been added.
 */
#include "app/sound/synth.h"

#include <algorithm>
#include <cmath>

namespace gr::synth {

// The extra entry at kSize closes the cycle, so at() can read i + 1 in the last interval.
SineTable::SineTable() : table_(kSize + 1) {
    for (int i = 0; i <= kSize; ++i)
        table_[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(kTau * i / kSize));
}

float SineTable::at(double phase) const {
    const double p = (phase - std::floor(phase)) * kSize;
    // A tiny negative phase can round up to a full cycle, making p equal kSize; the min then keeps
    // i + 1 inside the table.
    const int i = std::min(static_cast<int>(p), kSize - 1);
    const float f = static_cast<float>(p - i);
    return table_[static_cast<std::size_t>(i)] * (1 - f) + table_[static_cast<std::size_t>(i + 1)] * f;
}

float wave(const SineTable& sine, Wave kind, double phase) {
    const double p = phase - std::floor(phase);
    switch (kind) {
        case Wave::Sine:
            return sine.at(phase);
        case Wave::Triangle:
            return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
        case Wave::Square:
            return p < 0.5 ? 1.0f : -1.0f;
        case Wave::Saw:
            return static_cast<float>(2 * p - 1);
        case Wave::SoftSquare:  // odd harmonics 1, 3, 5 only: hollow but never harsh
            return sine.at(phase) + sine.at(3 * phase) / 3 + sine.at(5 * phase) / 5;
    }
    return 0;
}

float Envelope::value(float t, float length) const {
    if (t < 0) return 0;
    auto held = [&](float u) {
        if (u < attack) return attack > 0 ? u / attack : 1.0f;
        u -= attack;
        if (u < decay) return 1 - (1 - sustain) * (decay > 0 ? u / decay : 1.0f);
        return sustain;
    };
    if (t < length) return held(t);
    // The release starts from the level actually reached: with a 0.01 s attack, a note held 0.005
    // s releases from 0.5 and is at 0.5 * 0.25 = 0.125 halfway through.
    const float level = held(length);
    const float r = t - length;
    if (release <= 0 || r >= release) return 0;
    // Exponential-looking release that still reaches zero at its end.
    const float u = 1 - r / release;
    return level * u * u;
}

// Xorshift can never leave a zero state, which is why the constructor replaces a zero seed.
float Noise::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
}

LowPass::LowPass(float cutoff, int rate) : rate_(rate) {
    setCutoff(cutoff);
}

void LowPass::setCutoff(float cutoff) {
    a_ = 1.0f - std::exp(-static_cast<float>(kTau) * cutoff / static_cast<float>(rate_));
}

float LowPass::operator()(float x) {
    y_ += a_ * (x - y_);
    return y_;
}

BandPass::BandPass(float centre, float q, int rate) : damp_(1.0f / std::max(q, 0.5f)), rate_(rate) {
    setCentre(centre);
}

void BandPass::setCentre(float centre) {
    // Capping the centre at a sixth of the rate keeps f_ at or below 2 sin(pi / 6) = 1; at 48000
    // Hz the cap is 8000 Hz.
    const float limited = std::min(centre, static_cast<float>(rate_) / 6);
    f_ = 2.0f * std::sin(static_cast<float>(kTau / 2) * limited / static_cast<float>(rate_));
}

float BandPass::operator()(float x) {
    // The order matters: low_ takes the previous band_, and high needs the updated low_.
    low_ += f_ * band_;
    const float high = x - low_ - damp_ * band_;
    band_ += f_ * high;
    return band_;
}

Buffer::Buffer(double seconds, int rate, bool wraps)
    : data_(static_cast<std::size_t>(std::max(0.0, seconds) * rate)), rate_(rate), wraps_(wraps) {}

void Buffer::add(std::size_t index, float value) {
    if (wraps_) {
        // The empty check avoids a modulo by zero.
        if (!data_.empty()) data_[index % data_.size()] += value;
        return;
    }
    if (index >= data_.size()) data_.resize(index + 1, 0.0f);
    data_[index] += value;
}

void Buffer::tone(const SineTable& sine, Wave kind, double start, double length, double hz, double endHz,
                  float gain, const Envelope& env) {
    const std::size_t first = static_cast<std::size_t>(std::max(0.0, start) * rate_);
    const std::size_t count = static_cast<std::size_t>((length + env.release) * rate_);
    const double ratio = endHz / hz;
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate_;
        // Equal time steps multiply the pitch equally: 200 Hz sliding to 800 Hz passes 400 Hz
        // halfway. The min holds endHz through the release. hz must not be zero.
        const double f = ratio == 1.0 ? hz : hz * std::pow(ratio, std::min(1.0, t / std::max(length, 1e-6)));
        // Summing the phase keeps the wave continuous while the frequency changes; f * t would
        // bend the pitch during a slide.
        phase += f / rate_;
        const float level = env.value(static_cast<float>(t), static_cast<float>(length));
        add(first + i, gain * level * wave(sine, kind, phase));
    }
}

void Buffer::noise(std::uint32_t seed, double start, double length, float fromHz, float toHz, float q,
                   float gain, const Envelope& env) {
    Noise source(seed);
    BandPass filter(fromHz, q, rate_);
    const std::size_t first = static_cast<std::size_t>(std::max(0.0, start) * rate_);
    const std::size_t count = static_cast<std::size_t>((length + env.release) * rate_);
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate_);
        const float u = std::min(1.0f, t / std::max(static_cast<float>(length), 1e-6f));
        filter.setCentre(fromHz * std::pow(toHz / fromHz, u));
        add(first + i, gain * env.value(t, static_cast<float>(length)) * filter(source.next()));
    }
}

std::vector<std::int16_t> Buffer::toPcm(float peak, float fadeMs) const {
    float top = 0;
    for (float v : data_) top = std::max(top, std::fabs(v));
    // A mix peaking at 2.0 with peak 0.5 gets scale 8191.75, so its top becomes 16384 after
    // rounding. A silent mix stays silent instead of dividing by zero.
    const float scale = top > 0 ? peak * 32767.0f / top : 0.0f;
    std::vector<std::int16_t> out(data_.size());
    // A wrapping buffer gets no fade, since that would put a dip at the loop's seam.
    const std::size_t fade =
        wraps_ ? 0 : static_cast<std::size_t>(fadeMs / 1000.0f * static_cast<float>(rate_));
    for (std::size_t i = 0; i < data_.size(); ++i) {
        float v = data_[i] * scale;
        if (fade > 0) {
            const std::size_t fromEnd = data_.size() - 1 - i;
            const std::size_t edge = std::min(i, fromEnd);
            if (edge < fade) v *= static_cast<float>(edge) / static_cast<float>(fade);
        }
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0f, 32767.0f)));
    }
    return out;
}

double noteHz(double midi) {
    // Twelve notes double the frequency, so 81 gives 880 Hz; fractional notes work too.
    return 440.0 * std::pow(2.0, (midi - 69) / 12);
}

}  // namespace gr::synth
