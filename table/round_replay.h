// Plays a recorded hand again on a table, one move at a time: the recorded deck order and hand number (so
// the same seat begins), then each move as it was made: the local seat's through the table's own inputs
// (taps on the pile, the stock and a hand card; whole drags to the recorded order before a knock), the
// other seat's as the moves a table receives from another seat. The table is put in replay mode first: no
// computer turn starts and no stake is taken or paid. The hand ends and is scored as it was.
#pragma once

#include <cstddef>

#include "app/match_history.h"
#include "platform/lifetime.h"
#include "table/game_scene.h"

namespace gr {

class RoundReplay {
public:
    // The table must be fresh (not started); it must outlive the replay or the replay stops with it.
    RoundReplay(GameScene& table, RoundRecord round);
    RoundReplay(const RoundReplay&) = delete;
    RoundReplay& operator=(const RoundReplay&) = delete;

    // Deals the recorded hand; false (nothing dealt) when the table refuses the recorded order.
    bool start();
    // Whether the next move can be played now: the deal is done and the table waits for that seat.
    bool ready() const;
    // Plays the next move when ready; false otherwise or when none is left. A move the table cannot play
    // (a record that does not match the deal) stops the replay: failed() turns true.
    bool step();
    // Plays each move as soon as the table is ready for it, at least `interval` seconds apart.
    void autoplay(double interval);

    std::size_t played() const { return next_; }
    std::size_t total() const { return round_.moves.size(); }
    bool done() const { return next_ >= round_.moves.size(); }
    bool failed() const { return failed_; }
    const RoundRecord& round() const { return round_; }

private:
    bool play(const RecordedMove& move);
    void arrangeLocal(const std::vector<std::string>& order);
    Card* inHand(int seat, const std::string& code) const;

    GameScene& table_;
    RoundRecord round_;
    std::size_t next_ = 0;
    bool failed_ = false;
    bool waitingTurnOver_ = false;
    double sinceStep_ = 0;
    LifetimeWatch tableWatch_;
    Subscription autoplay_;
    Lifetime lifetime_;
};

}  // namespace gr
