// The computer's levels of play. `Basic` is the table's long-standing play (computer.h) and stays the
// default. `Strong` plays the exact arrangement, remembers every card it has seen taken, passed and thrown,
// and never throws a card that completes a meld with cards it knows the opponent holds. `Expert` also
// weighs which unseen cards the opponent is likely to hold: it keeps cards whose partners are still live and
// avoids throws the opponent probably wants. Pure: no clock, no display; the table and the bench feed it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "cards/card_mask.h"
#include "cards/computer.h"
#include "cards/player.h"

namespace gr {

enum class ComputerLevel { Basic = 0, Strong = 1, Expert = 2 };
inline constexpr ComputerLevel kComputerLevels[] = {ComputerLevel::Basic, ComputerLevel::Strong,
                                                    ComputerLevel::Expert};

// "Basic", "Strong", "Expert"; parsing takes exactly these names.
std::string_view toString(ComputerLevel level);
std::optional<ComputerLevel> parseComputerLevel(std::string_view name);

// What one seat sees happen at a two-seat table, card by card. `mine` tells the seat's own moves from the
// opponent's.
enum class SeenKind { Upcard, TakeDiscard, DrawStock, Pass, Discard };

// The cards a computer seat remembers over one hand.
class CardMemory {
public:
    void newHand() { *this = CardMemory{}; }
    // `card` is the card's pack bit: the upcard, the card taken, the upcard passed, the card thrown (ignored
    // for a stock draw, which nobody sees).
    void observe(SeenKind kind, bool mine, int card);

    CardMask pile() const { return pile_; }                        // face up on the discard pile
    CardMask opponentHolds() const { return opponentHolds_; }      // taken from the pile and not thrown since
    CardMask opponentRefused() const { return opponentRefused_; }  // passed on or thrown by the opponent
    CardMask opponentTaken() const { return opponentTaken_; }      // ever taken from the pile by the opponent
    // Cards the seat has not seen: in the stock or hidden in the opponent's hand.
    CardMask unseen(CardMask ownHand) const { return kFullPack & ~ownHand & ~pile_ & ~opponentHolds_; }
    int opponentStockDraws() const { return opponentStockDraws_; }

private:
    CardMask pile_ = 0;
    CardMask opponentHolds_ = 0;
    CardMask opponentRefused_ = 0;
    CardMask opponentTaken_ = 0;
    int opponentStockDraws_ = 0;
};

// Whether `card` (a pack bit) would complete a meld with cards the opponent is known to hold.
bool feedsKnownMeld(CardMask known, int card);

// The probability, per pack bit, that the opponent holds each unseen card, from what it took and refused;
// known cards count 1, seen ones 0. The hidden cards share `hiddenCount` between them.
struct HoldOdds {
    std::array<float, kPackCards> p{};
};
HoldOdds opponentOdds(const CardMemory& memory, CardMask ownHand, int hiddenCount);

// The decisions on masks, for the simulator and the table alike. `hand` holds the seat's cards; `keep` the
// card taken from the pile this turn (it may not be thrown).
struct LevelView {
    CardMask hand = 0;
    CardMask keep = 0;
    int stockLeft = 0;  // undrawn cards beyond the two that end the hand
};
// Whether to take `top` (Strong and Expert only).
bool levelTakes(ComputerLevel level, const CardMemory& memory, const LevelView& view, int top);
// The throw of an eleven-card hand: a knock (the card may be -1 on a big gin) or a discard.
struct LevelThrow {
    bool knock = false;
    int card = -1;
};
LevelThrow levelThrow(ComputerLevel level, const CardMemory& memory, const LevelView& view);

// Evaluates a seat with the exact arrangement: its melds (runs ascending) and deadwood, tinted as the
// table tints melds when isColor. Returns the deadwood total. Hands that are not distinct pack cards fall
// back to groupCards.
int arrangeExactly(Player& seat, bool isColor);

// One computer seat's play at a level, on the table's card objects. Basic ignores the memory and plays
// exactly as chooseDraw / chooseThrow do.
class ComputerBrain {
public:
    explicit ComputerBrain(ComputerLevel level = ComputerLevel::Basic) : level_(level) {}
    ComputerLevel level() const { return level_; }
    void setLevel(ComputerLevel level) { level_ = level; }
    // Whether the seat's hand is scored with the exact arrangement at the end of a hand.
    bool exactMelds() const { return level_ != ComputerLevel::Basic; }

    void newHand() { memory_.newHand(); }
    // A move seen at the table; cards outside the pack are ignored.
    void observe(SeenKind kind, bool mine, const Card* card);
    const CardMemory& memory() const { return memory_; }

    AiDraw chooseDraw(const Player& seat, Card* topDiscard, int stockLeft) const;
    // As gr::chooseThrow; `rememberedTotal` is the Basic play's second half of a taken-over turn.
    AiThrow chooseThrow(Player& seat, int stockLeft, std::optional<int> rememberedTotal = std::nullopt) const;

private:
    ComputerLevel level_;
    CardMemory memory_;
};

}  // namespace gr
