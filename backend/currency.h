// The backend coin balance ("CN") of one run, made at sign-in. Changes apply to the local balance at once
// (clamped at 0), are announced, play the coin sound and are mirrored into the local coins; the backend is
// asked for the same change, and its answer does not move the local balance.
#pragma once

#include <functional>

#include "platform/event.h"

namespace gr {

class Currency {
  public:
    // Asks the backend for the change (add true: add amount, else subtract amount).
    using Send = std::function<void(bool add, int amount)>;
    // Plays the coin sound and keeps the new balance in the local store.
    using Mirror = std::function<void(int balance)>;

    // Announces (0, balance) on updated.
    Currency(int balance, Event<int, int>& updated, Send send, Mirror mirror);

    int totalCoins() const { return totalCoins_; }
    void AddCoins(int amount);
    void SubtractCoins(int amount);

  private:
    void change(long long delta, bool add, int amount);

    int totalCoins_ = 0;
    Event<int, int>& updated_;
    Send send_;
    Mirror mirror_;
};

}  // namespace gr
