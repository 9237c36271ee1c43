// Whole rounds per second with the rules core alone, the computer's decisions on both seats: a shuffled
// deal, the first pick of the upcard, draws from the stock or the pile, throws, the knock (or the dead hand
// at the end of the stock), the layoffs and the score. No table, clock or display.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>

#include "cards/computer.h"
#include "cards/deck.h"
#include "cards/player.h"
#include "cards/scoring.h"

namespace gr::bench {
namespace {

constexpr int kHandSize = 10;

// Sums over all rounds of one benchmark run; play() only adds to them, and wholeRounds divides
// them by the number of rounds.
struct RoundTotals {
    std::uint64_t knocks = 0;
    std::uint64_t deadHands = 0;
    std::uint64_t turns = 0;
};

class RulesRound {
public:
    // The deck asks for a number from lo up to but not including hi, while the standard
    // distribution includes its upper bound, hence hi - 1: a call with 0 and 52 yields 0 to 51.
    // The lambda reads rng_ through this, so the object must stay where it was built.
    explicit RulesRound(std::uint64_t seed)
        : rng_(seed),
          deck_([this](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(rng_); }) {
        seats_[0].mSeatID = 0;
        seats_[1].mSeatID = 1;
        seats_[1].mPlayerPosition = 1;
    }

    // One whole round; `dealer` deals and the other seat has the first pick.
    void play(int dealer, RoundTotals& totals) {
        reset();
        // Cards go out one at a time, starting with the seat after the dealer. With dealer 0, i =
        // 0 gives to seat 1 and i = 1 to seat 0, until 20 cards are dealt, ten each.
        for (int i = 0; i < 2 * kHandSize; ++i) deal(seats_[static_cast<std::size_t>((dealer + 1 + i) % 2)]);
        pile_.push_back(deck_.getCard());
        int current = (dealer + 1) % 2;
        int passes = 0;
        while (true) {
            // Counts passes as turns too, and also the turn that finds the stock empty.
            ++totals.turns;
            Player& p = seats_[static_cast<std::size_t>(current)];
            Card* top = pile_.empty() ? nullptr : pile_.back();
            const AiDraw draw = chooseDraw(p, p, top);
            if (draw == AiDraw::Pass) {
                p.mIsFirstPick = false;
                p.mCanTakeDiscard = false;
                // After two passes the first seat draws from the stock.
                if (++passes > 1) seats_[static_cast<std::size_t>((current + 1) % 2)].mCanTakeDiscard = false;
                current = (current + 1) % 2;
                continue;
            }
            for (Player& s : seats_) s.mIsFirstPick = false;
            if (draw == AiDraw::TakeDiscard) {
                pile_.pop_back();
                // Marks the upcard just taken as not discardable before chooseThrow picks this
                // turn's throw.
                top->mCanDiscard = false;
                p.addCard(top, p.mSeatID);
            } else {
                Card* card = deck_.getCard();
                // An empty stock leaves the loop, and the round ends through finish(true).
                if (card == nullptr) break;
                p.addCard(card, p.mSeatID);
            }
            // Any real draw ends the opening passes, so both seats may take from the pile again,
            // including the one barred after two passes.
            for (Player& s : seats_) s.mCanTakeDiscard = true;
            const AiThrow choice = chooseThrow(p, p);
            if (choice.knock) {
                p.setKnocked();
                // A knock can come without a card to throw; the hand then goes to scoring as it
                // is.
                if (choice.card != nullptr) throwCard(p, choice.card);
                finish(false, totals);
                return;
            }
            if (choice.card == nullptr) break;
            throwCard(p, choice.card);
            restoreDiscardable(p);
            // Checked after the throw, so the round ends before the other seat could take that
            // last card.
            if (deck_.isEmpty()) break;
            current = (current + 1) % 2;
        }
        finish(true, totals);
    }

private:
    void reset() {
        for (Player& s : seats_) {
            s.setDefaluts(false);
            s.mMelds.clear();
            s.mIsKnocked = false;
        }
        pile_.clear();
        deck_.clearCards();
        deck_.createDeck();
    }
    void deal(Player& p) { p.addCard(deck_.getCard(), p.mSeatID); }
    void throwCard(Player& p, Card* card) {
        p.removeCard(card, p.mSeatID);
        pile_.push_back(card);
    }
    // A dead hand returns before layoffs and points, so it costs less time than a knocked one.
    // Layoffs must come before the points, since they move cards between the seats.
    void finish(bool stockExhausted, RoundTotals& totals) {
        std::array<Player*, 2> seats{&seats_[0], &seats_[1]};
        const HandEnd end = endHandOffline(seats, stockExhausted);
        if (end.deadHand) {
            ++totals.deadHands;
            return;
        }
        ++totals.knocks;
        makeLayOffs(seats);
        calculatePoints(seats);
        benchmark::DoNotOptimize(seats_[0].mRoundPoint + seats_[1].mRoundPoint);
    }

    std::mt19937_64 rng_;
    Deck deck_;
    std::array<Player, 2> seats_{Player(true), Player(true)};
    CardList pile_;
};

void wholeRounds(benchmark::State& state) {
    RulesRound round(2026);
    RoundTotals totals;
    int dealer = 0;
    for (auto _ : state) {
        round.play(dealer, totals);
        // The deal alternates 0, 1, 0 and so on, so neither seat keeps the first pick. The
        // generator runs on between rounds, which makes every deal new but the sequence
        // repeatable.
        dealer = 1 - dealer;
    }
    state.SetItemsProcessed(state.iterations());
    // At least 1, so the divisions below cannot be by zero. With 3 knocks in 4 rounds,
    // knocked_share is 0.75.
    const double rounds = static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["knocked_share"] = static_cast<double>(totals.knocks) / rounds;
    state.counters["turns_per_round"] = static_cast<double>(totals.turns) / rounds;
}

}  // namespace
}  // namespace gr::bench

BENCHMARK(gr::bench::wholeRounds)->Name("rules_rounds_computer_vs_computer");
