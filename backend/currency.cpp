/*
 * Routes additions and subtractions through change(), which stores the new balance before telling
 * listeners, the mirror and the backend, in that order.
 */
#include "backend/currency.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace gr {
namespace {

int clampBalance(long long value) {
    return static_cast<int>(std::clamp<long long>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

Currency::Currency(int balance, Event<int, int>& updated, Send send, Mirror mirror)
    : totalCoins_(clampBalance(balance)), updated_(updated), send_(std::move(send)), mirror_(std::move(mirror)) {
    updated_.raise(0, totalCoins_);
}

void Currency::change(long long delta, bool add, int amount) {
    const int old = totalCoins_;
    // Summed in long long so the clamp sees the true result: 30 minus 50 stores 0, yet the full 50
    // is sent.
    totalCoins_ = clampBalance(static_cast<long long>(old) + delta);
    updated_.raise(old, totalCoins_);
    if (mirror_) mirror_(totalCoins_);
    if (send_) send_(add, amount);
}

void Currency::AddCoins(int amount) {
    change(amount, true, amount);
}

void Currency::SubtractCoins(int amount) {
    // Widened before negating, because negating the lowest int would overflow.
    change(-static_cast<long long>(amount), false, amount);
}

}  // namespace gr
