// The client's one random generator. It is seeded from a setting, so a run with the same seed makes the same
// shuffles and choices and can be replayed; its sequence is the same on every platform and compiler.
#pragma once

#include <cstdint>
#include <functional>
#include <random>

namespace gr {

class Random {
  public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    // A uniformly distributed integer in [lo, hi); lo when hi <= lo.
    int range(int lo, int hi);
    // A uniformly distributed float in [0, 1).
    float value();
    // A uniformly distributed float in [lo, hi).
    float range(float lo, float hi) { return lo + (hi - lo) * value(); }

    // This generator as a callable of range(lo, hi) (the rules core's UniformInt); valid while this lives.
    std::function<int(int, int)> uniformInt() {
        return [this](int lo, int hi) { return range(lo, hi); };
    }

    // A seed from the operating system's entropy, for runs that do not ask for replay.
    static std::uint64_t freshSeed();

  private:
    std::uint64_t next() { return engine_(); }
    std::mt19937_64 engine_;  // fully specified by the standard, unlike the distributions
};

}  // namespace gr
