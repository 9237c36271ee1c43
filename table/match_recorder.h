// Records the match played at a table for the match history: each hand's deck order and moves as the
// table raises them, each hand's points once scored, and, when a seat reaches the match points, the whole
// match with its stake and opponent. Works the same at any table, offline or over a room, since every
// move passes through the table's move event; a replay table is never recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/match_history.h"
#include "platform/event.h"
#include "table/game_scene.h"

namespace gr {

class MatchRecorder {
public:
    using WallClock = std::function<std::int64_t()>;
    // `finished` receives every match that ends while the recorder lives.
    MatchRecorder(GameScene& table, std::function<void(MatchRecord)> finished, WallClock wallClock);
    MatchRecorder(const MatchRecorder&) = delete;
    MatchRecorder& operator=(const MatchRecorder&) = delete;

    // The match so far (the hands begun, the last one perhaps unfinished).
    const MatchRecord& current() const { return match_; }

private:
    void onMove(const TableMove& move);
    void onScored();
    void finishMatch();

    GameScene& table_;
    std::function<void(MatchRecord)> finished_;
    WallClock wallClock_;
    MatchRecord match_;
    bool scored_ = false;  // the last hand begun has been scored
    Subscription moves_;
    Subscription scores_;
};

// The move as the history keeps it, when it is one the history keeps (the deal is the hand's order).
std::optional<RecordedMove> recordedMove(const TableMove& move);

}  // namespace gr
