// The rules core draws random numbers only through this callable, supplied by the caller (the client's
// generator), so a seeded client replays the same shuffles and computer choices.
#pragma once

#include <functional>

namespace gr {

// Returns a uniformly distributed integer in [lo, hi); callers guarantee lo < hi.
using UniformInt = std::function<int(int lo, int hi)>;

}  // namespace gr
