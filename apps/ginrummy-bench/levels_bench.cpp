// The computer levels against each other: each level's share of 10,000 seeded matches won against each
// other level, the two taking turns to begin. Played on the rules core alone, so a figure takes seconds.
#include <benchmark/benchmark.h>

#include <string>

#include "cards/level_match.h"

namespace gr::bench {
namespace {

constexpr int kLevelMatches = 10000;

void levelWinRate(benchmark::State& state, ComputerLevel level, ComputerLevel opponent) {
    int wins = 0;
    for (auto _ : state) wins = levelMatchWins(level, opponent, 1, kLevelMatches);
    state.counters["fraction"] = static_cast<double>(wins) / kLevelMatches;
}

[[maybe_unused]] const bool registered = [] {
    for (ComputerLevel level : kComputerLevels) {
        for (ComputerLevel opponent : kComputerLevels) {
            if (level == opponent) continue;
            std::string name = "level_" + std::string(toString(level)) + "_vs_" +
                               std::string(toString(opponent)) + "_match_win_rate";
            benchmark::RegisterBenchmark(
                name.c_str(), [level, opponent](benchmark::State& s) { levelWinRate(s, level, opponent); })
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        }
    }
    return true;
}();

}  // namespace
}  // namespace gr::bench
