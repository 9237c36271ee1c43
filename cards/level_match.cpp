/*
 * Plays seeded matches between two computer seats. `playLevelMatch` gives one seeded generator to
 * the deck, then repeats `playHand` until a seat reaches the match points or the hand limit is
 * hit; after a knock it arranges the melds, makes the layoffs and scores, in that order. Within a
 * hand the seats alternate, and each public move is told to both brains through `observeAll`. The
 * seats live for the whole match, so `playHand` first clears what the previous hand left.
 */
#include "cards/level_match.h"

#include <algorithm>
#include <array>

#include "cards/deck.h"
#include "cards/scoring.h"

namespace gr {

namespace {

// A small seeded generator (splitmix64); the tiny modulo bias does not matter for shuffles here.
class SeededInts {
public:
    explicit SeededInts(std::uint64_t seed) : state_(seed) {}
    int operator()(int lo, int hi) {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The range is half open: bounds 9 and 16 take z modulo 7 and give 9 to 15. `hi` must
        // exceed `lo`, since equal bounds would divide by zero.
        return lo + static_cast<int>(z % static_cast<std::uint64_t>(hi - lo));
    }

private:
    std::uint64_t state_;
};

// Dead hands score nothing, so a match needs a limit to be sure of ending; one stopped here may
// have no winner.
constexpr int kMaxHands = 500;

struct Seat {
    Player player{true};
    ComputerBrain brain;
};

// An actor of -1, as for the upcard, matches neither seat, so both brains see the event as not
// their own.
void observeAll(std::array<Seat, 2>& seats, SeenKind kind, int actor, const Card* card) {
    for (int i = 0; i < 2; ++i) seats[static_cast<size_t>(i)].brain.observe(kind, i == actor, card);
}

// Plays one hand; returns whether it was dead (the stock ran out without a knock).
bool playHand(std::array<Seat, 2>& seats, Deck& deck, int firstSeat) {
    deck.clearCards();
    deck.createDeck();
    for (Seat& s : seats) {
        // This keeps the round points of the match and leaves the knock flag and the melds alone,
        // which is why those two are reset separately.
        s.player.setDefaluts(false);
        s.player.mIsKnocked = false;
        s.player.mMelds.clear();
        s.brain.newHand();
    }
    // Ten cards each, dealt alternately from seat 0 whoever begins; index 1 keeps `addCard` from
    // marking them draggable.
    for (int i = 0; i < 20; ++i) seats[static_cast<size_t>(i % 2)].player.addCard(deck.getCard(), 1);
    CardList pile;
    pile.push_back(deck.getCard());
    observeAll(seats, SeenKind::Upcard, -1, pile.back());
    int passCount = -1;
    int turn = firstSeat;
    for (;;) {
        Player& me = seats[static_cast<size_t>(turn)].player;
        Player& other = seats[static_cast<size_t>(1 - turn)].player;
        const ComputerBrain& brain = seats[static_cast<size_t>(turn)].brain;
        Card* top = pile.empty() ? nullptr : pile.back();
        Card* card = nullptr;
        switch (brain.chooseDraw(me, top, deck.getCount() - 2)) {
            case AiDraw::Pass:
                observeAll(seats, SeenKind::Pass, turn, top);
                me.mIsFirstPick = false;
                // The flags cleared by a pass stay down until either seat draws a card, which
                // restores them for both.
                me.mCanTakeDiscard = false;
                if (++passCount > 1) other.mCanTakeDiscard = false;
                turn = 1 - turn;
                continue;
            case AiDraw::TakeDiscard:
                card = top;
                pile.pop_back();
                // The card just taken may not be thrown back in the same turn, so the mark must be
                // set before `chooseThrow` runs.
                card->mCanDiscard = false;
                passCount = -1;
                observeAll(seats, SeenKind::TakeDiscard, turn, card);
                break;
            case AiDraw::DrawStock:
                card = deck.getCard();
                passCount = 0;
                // The brains are told that a stock card was drawn but not which one.
                observeAll(seats, SeenKind::DrawStock, turn, nullptr);
                break;
        }
        if (!card) return true;
        me.mIsFirstPick = other.mIsFirstPick = false;
        me.mCanTakeDiscard = other.mCanTakeDiscard = true;
        me.addCard(card, 1);
        AiThrow choice = brain.chooseThrow(me, deck.getCount() - 2);
        if (choice.knock) me.setKnocked();
        Card* thrown = choice.card;
        // Without a knock the turn has to end with a throw, so the first throwable card stands in
        // when the brain names none. A knock may go without one.
        if (!thrown && !choice.knock) {
            auto it =
                std::find_if(me.mCards.begin(), me.mCards.end(), [](Card* c) { return c->mCanDiscard; });
            if (it != me.mCards.end()) thrown = *it;
        }
        if (thrown) {
            me.removeCard(thrown, 1);
            thrown->mCanDiscard = true;
            pile.push_back(thrown);
            observeAll(seats, SeenKind::Discard, turn, thrown);
        }
        restoreDiscardable(me);
        // The knock is tested before the empty stock, so a knock after drawing the last card still
        // gets scored.
        if (me.mIsKnocked) return false;
        if (deck.isEmpty()) return true;
        turn = 1 - turn;
    }
}

}  // namespace

LevelMatchResult playLevelMatch(ComputerLevel first, ComputerLevel second, std::uint64_t seed,
                                int matchPoint) {
    SeededInts ints(seed);
    // The deck's generator refers to `ints`, which is declared first and so outlives the deck.
    Deck deck([&ints](int lo, int hi) { return ints(lo, hi); });
    std::array<Seat, 2> seats;
    seats[0].brain.setLevel(first);
    seats[1].brain.setLevel(second);
    for (Seat& s : seats) s.player.setDefaluts(true);
    std::array<Player*, 2> list = {&seats[0].player, &seats[1].player};
    LevelMatchResult result;
    while (result.hands < kMaxHands && !isGameOver(list, matchPoint)) {
        ++result.hands;
        const bool dead = playHand(seats, deck, result.hands % 2 == 1 ? 0 : 1);
        if (dead) continue;
        for (Seat& s : seats) {
            if (s.brain.exactMelds())
                arrangeExactly(s.player, false);
            else
                s.player.groupCards(false);
        }
        makeLayOffs(list);
        calculatePoints(list);
    }
    for (int i = 0; i < 2; ++i) result.points[i] = list[static_cast<size_t>(i)]->getTotalPoints();
    if (isGameOver(list, matchPoint)) result.winner = getWinner(list, matchPoint) == list[0] ? 0 : 1;
    return result;
}

int levelMatchWins(ComputerLevel level, ComputerLevel opponent, std::uint64_t firstSeed, int matches) {
    int wins = 0;
    for (int i = 0; i < matches; ++i) {
        const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(i);
        const bool levelFirst = i % 2 == 0;
        LevelMatchResult r =
            levelFirst ? playLevelMatch(level, opponent, seed) : playLevelMatch(opponent, level, seed);
        // In odd matches `level` sits at seat 1, so a win there means winner 1. A match without a
        // winner has -1 and counts for nobody.
        if (r.winner == (levelFirst ? 0 : 1)) ++wins;
    }
    return wins;
}

}  // namespace gr
