// Whole matches between two computer levels, played on the rules core alone (no table, no clock): the
// deal, the first pick, draws and throws, the knock, layoffs and scoring as the offline table plays them.
// Seeded, so a seed always plays the same match. The bench's win rates and the levels' tests use it.
#pragma once

#include <cstdint>

#include "cards/computer_level.h"

namespace gr {

struct LevelMatchResult {
    int winner = -1;  // the seat (0 or 1) that reached the match points
    int points[2] = {0, 0};
    int hands = 0;
};

// seat 0 plays `first`, seat 1 `second`; seat 0 begins the odd hands, as at the table.
LevelMatchResult playLevelMatch(ComputerLevel first, ComputerLevel second, std::uint64_t seed,
                                int matchPoint = 100);

// Of `matches` seeded matches from `firstSeed` on, how many `level` wins against `opponent`; the two take
// turns at seat 0 so neither gains from beginning.
int levelMatchWins(ComputerLevel level, ComputerLevel opponent, std::uint64_t firstSeed, int matches);

}  // namespace gr
