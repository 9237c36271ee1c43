// Multicast events with typed arguments. A subscriber keeps the returned Subscription; dropping it (or the
// subscriber's Lifetime ending) removes the handler, so no handler outlives the object it captures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/lifetime.h"

namespace gr {

// Removes its handler from the event when destroyed or reset. Safe to outlive the event.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
    Subscription(Subscription&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            remove_ = std::exchange(other.remove_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (remove_) std::exchange(remove_, nullptr)();
    }
    bool active() const { return static_cast<bool>(remove_); }

private:
    std::function<void()> remove_;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // The handler runs on every raise until the Subscription is dropped.
    [[nodiscard]] Subscription subscribe(Handler handler) {
        state_->compact();  // drops handlers of dead owners even on an event that is seldom raised
        const std::uint64_t id = state_->next++;
        state_->slots.push_back({id, std::move(handler), {}, false});
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) state->remove(id);
        });
    }

    // The handler runs while `owner` lives; no Subscription to keep.
    void subscribe(const Lifetime& owner, Handler handler) {
        state_->compact();
        const std::uint64_t id = state_->next++;
        state_->slots.push_back({id, std::move(handler), owner.watch(), true});
    }

    bool hasSubscribers() const {
        for (const auto& slot : state_->slots)
            if (!slot.removed && (!slot.watched || slot.owner.alive())) return true;
        return false;
    }

    // Handlers added during a raise wait for the next one; handlers removed during a raise are not called.
    void raise(Args... args) {
        auto state = state_;  // a handler may destroy the event's owner
        const std::size_t count = state->slots.size();
        // Ends the raise even when a handler throws, so removed slots are still compacted afterwards.
        struct Raising {
            State& s;
            explicit Raising(State& st) : s(st) { ++s.raising; }
            Raising(const Raising&) = delete;
            Raising& operator=(const Raising&) = delete;
            ~Raising() {
                --s.raising;
                s.compact();
            }
        } raising(*state);
        for (std::size_t i = 0; i < count && i < state->slots.size(); ++i) {
            auto& slot = state->slots[i];
            if (slot.removed || (slot.watched && !slot.owner.alive())) continue;
            Handler handler = slot.handler;  // the slot vector may grow while it runs
            handler(args...);
        }
    }

private:
    struct Slot {
        std::uint64_t id;
        Handler handler;
        LifetimeWatch owner;
        bool watched;
        bool removed = false;
    };
    struct State {
        std::vector<Slot> slots;
        std::uint64_t next = 1;
        int raising = 0;
        void remove(std::uint64_t id) {
            for (auto& slot : slots)
                if (slot.id == id) slot.removed = true;
            compact();
        }
        void compact() {
            if (raising > 0) return;
            std::erase_if(slots, [](const Slot& s) { return s.removed || (s.watched && !s.owner.alive()); });
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace gr
