// The turn timer of one seat: a ring that fills over the turn and raises the shared time-out event when it
// is full. Elapsed time keeps running while the application is in the background (wall-clock gap added on
// return), except at tables that play with computer seats.
#pragma once

#include "platform/event.h"
#include "platform/scene/node.h"
#include "platform/scheduler.h"

namespace gr {

// What every timer of one table shares: the elapsed time of the timer that ran or was reset last (what the
// master reports after a pause) and the time-out event, raised with the timer's table position.
struct TimerShared {
    double waitTime = 0;
    Event<int> onTimeOut;
};

class Timer {
public:
    static constexpr double kDefaultTurnTime = 60;

    // ring is the fill picture shown around the seat's profile; it is owned by the scene tree.
    Timer(Scheduler& scheduler, TimerShared& shared, Node& ring, int id);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void startTimer();
    void stopTimer();
    // The ring's fill fraction, 0 to 1.
    float fill() const { return fill_; }
    void OnApplicationPause(bool paused);

    Node* timerImage = nullptr;
    bool coolingDown = false;
    double time = kDefaultTurnTime;
    double onlineTimer = 0;
    WallTime timeBeforePause{};
    WallTime timeAfterPause{};
    int mId = 0;
    bool isFakePlayer = false;

private:
    void update(double dt);
    void setFill(float fill);

    Scheduler& scheduler_;
    TimerShared& shared_;
    float fill_ = 0;
    bool pausedNow_ = false;
    Lifetime lifetime_;
    Subscription updates_;
};

}  // namespace gr
