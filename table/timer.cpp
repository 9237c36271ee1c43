#include "table/timer.h"

#include <algorithm>
#include <chrono>

namespace gr {

Timer::Timer(Scheduler& scheduler, TimerShared& shared, Node& ring, int id)
    : timerImage(&ring), mId(id), scheduler_(scheduler), shared_(shared) {
    ring.setActive(false);
    updates_ = scheduler_.onUpdate(lifetime_, UpdateOrder::Normal, [this](double dt) { update(dt); });
}

void Timer::setFill(float fill) {
    fill_ = fill;
    // The ring is drawn as a bar whose width follows the fill; the renderer may draw it as an arc.
    if (timerImage) timerImage->setScale({fill_, 1});
}

void Timer::startTimer() {
    stopTimer();
    setFill(0);
    if (timerImage) timerImage->setActive(true);
    coolingDown = true;
    onlineTimer = 0;
    shared_.waitTime = 0;
}

void Timer::stopTimer() {
    coolingDown = false;
    if (timerImage) timerImage->setActive(false);
    setFill(0);
    onlineTimer = 0;
    shared_.waitTime = 0;
}

void Timer::update(double dt) {
    if (!coolingDown) return;
    onlineTimer += dt;
    shared_.waitTime = onlineTimer;
    setFill(static_cast<float>(std::min(1.0, time > 0 ? onlineTimer / time : 1.0)));
    if (fill_ >= 1.0f) {
        coolingDown = false;
        shared_.onTimeOut.raise(mId);
    }
}

void Timer::OnApplicationPause(bool paused) {
    if (isFakePlayer) return;
    if (paused) {
        timeBeforePause = scheduler_.wallNow();
        pausedNow_ = true;
        return;
    }
    timeAfterPause = scheduler_.wallNow();
    // A resume without a pause seen first adds nothing.
    if (pausedNow_ && coolingDown) {
        onlineTimer += std::chrono::duration<double>(timeAfterPause - timeBeforePause).count();
    }
    pausedNow_ = false;
}

}  // namespace gr
