// Tweens: a value moved from `from` to `to` over a duration along an easing curve, handed to a setter each
// frame (position, scale, rotation, colour, alpha, coin count-ups). The clock is the scheduler's frame time;
// the curve is an Ease. A tween belongs to an owner and is dropped silently when the owner dies.
//
//     scheduler.tween(card.lifetime, card.position(), target, 0.3, Ease::OutCubic,
//                     [&card](Vec2 p) { card.setPosition(p); }, [&] { onCardArrived(); });
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/clock.h"
#include "platform/easing.h"
#include "platform/geometry.h"
#include "platform/lifetime.h"
#include "platform/routine.h"

namespace gr {

// The value at eased fraction e between a and b. Integers round to the nearest (coin counts).
inline float tweenLerp(float a, float b, double e) {
    return a + (b - a) * static_cast<float>(e);
}
inline double tweenLerp(double a, double b, double e) {
    return a + (b - a) * e;
}
inline int tweenLerp(int a, int b, double e) {
    return static_cast<int>(std::lround(static_cast<double>(a) + (static_cast<double>(b) - a) * e));
}
inline Vec2 tweenLerp(Vec2 a, Vec2 b, double e) {
    return a + (b - a) * static_cast<float>(e);
}
inline Vec3 tweenLerp(Vec3 a, Vec3 b, double e) {
    return a + (b - a) * static_cast<float>(e);
}
inline Color tweenLerp(Color a, Color b, double e) {
    return a + (b - a) * static_cast<float>(e);
}

template <typename T>
concept Tweenable = requires(T a, double e) {
    { tweenLerp(a, a, e) } -> std::same_as<T>;
};

struct TweenOptions {
    double delay = 0.0;           // seconds before the value starts to move (the setter is not called)
    bool completeOnKill = false;  // when killed, jump to `to` and run onComplete instead of just stopping
};

// What a kill does with the tween's end.
enum class TweenKill {
    AsOptioned,  // as the tween's completeOnKill says
    Complete,    // set `to` and run onComplete
    Discard,     // stop where it is; onComplete does not run
};

namespace detail {
struct TweenRegistry;
}

// Names one tween. Copyable; safe to keep after the tween ended or the scheduler is gone.
class TweenHandle {
public:
    TweenHandle() = default;
    bool active() const;
    void kill(TweenKill mode = TweenKill::AsOptioned) const;

private:
    friend class Tweens;
    TweenHandle(std::weak_ptr<detail::TweenRegistry> registry, std::uint64_t id)
        : registry_(std::move(registry)), id_(id) {}
    std::weak_ptr<detail::TweenRegistry> registry_;
    std::uint64_t id_ = 0;
};

// Lets a routine wait for a tween: `co_await waitForTween(handle)` goes on in the first frame after the tween
// ended, was killed or lost its owner (at once if that already happened).
inline WaitUntil waitForTween(TweenHandle tween) {
    return waitUntil([tween] { return !tween.active(); });
}

// The tweens of one scheduler, stepped once per frame by update() in creation order.
class Tweens {
public:
    explicit Tweens(const FrameInfo& frame);
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;
    ~Tweens();

    // Starts moving from the next frame on. Each frame after the delay the setter gets the eased value; at
    // the end (duration <= 0 ends on the first frame) it gets exactly `to`, then onComplete runs once.
    template <Tweenable T>
    TweenHandle tween(const Lifetime& owner, T from, T to, double duration, Ease ease,
                      std::type_identity_t<std::function<void(T)>> setter,
                      std::function<void()> onComplete = {}, TweenOptions options = {}) {
        auto apply = [from, to, setter](double e) { setter(tweenLerp(from, to, e)); };
        auto finish = [to, setter] { setter(to); };
        return add(owner, duration, ease, std::move(apply), std::move(finish), std::move(onComplete),
                   options);
    }

    // Kills every tween of `owner`; returns how many.
    std::size_t killTweens(const Lifetime& owner, TweenKill mode = TweenKill::AsOptioned);
    bool isTweening(const Lifetime& owner) const;
    std::size_t count() const;

    void update();

private:
    TweenHandle add(const Lifetime& owner, double duration, Ease ease, std::function<void(double)> apply,
                    std::function<void()> finish, std::function<void()> onComplete, TweenOptions options);
    std::shared_ptr<detail::TweenRegistry> registry_;
};

namespace detail {

struct TweenRecord {
    LifetimeWatch owner;
    double start = 0.0;
    double duration = 0.0;
    Ease ease = Ease::Linear;
    TweenOptions options;
    std::uint64_t createdFrame = 0;
    std::function<void(double)> apply;
    std::function<void()> finish;
    std::function<void()> onComplete;
    bool running = false;
    bool killed = false;
    bool completeAfterRun = false;
};

struct TweenRegistry {
    const FrameInfo* frame = nullptr;
    std::map<std::uint64_t, TweenRecord> records;
    std::uint64_t next = 1;
    void kill(std::uint64_t id, TweenKill mode);
};

}  // namespace detail

}  // namespace gr
