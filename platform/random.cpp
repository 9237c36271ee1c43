#include "platform/random.h"

namespace gr {

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Rejection keeps every value equally likely: drop draws from the last, incomplete copy of the span.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t draw = next();
    while (draw >= limit) draw = next();
    return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(draw % span));
}

float Random::value() {
    // 24 bits fill a float's mantissa exactly, so the result is never rounded up to 1.
    return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f);
}

std::uint64_t Random::freshSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace gr
