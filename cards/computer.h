// The computer opponent's decisions: whether to take the top discard, whether to knock, the waits between
// its steps. Its discard choice is Player::getCardToDiscard. The turn routine itself is the table's.
#pragma once

#include <optional>
#include <string_view>

#include "cards/game_consts.h"
#include "cards/player.h"

namespace gr {

enum class TakeDecision { TakeForSeq, TakeForSet, NotUseful };

// Whether inCard makes a run with p's hand (checked first) or a set; the diagnostics name the outcome.
TakeDecision evaluateTake(Card* inCard, const Player& p);
bool canTakeTheCard(Card* inCard, const Player& p);
std::string_view toString(TakeDecision decision);  // "Take for Seq...", "Take for Set...", ...

// The computer knocks when its deadwood over all 11 cards, the card still to be thrown included, is at most
// 10: stricter than the test a person's knock button uses. Evaluates `seat` regardless of order.
bool shouldComputerKnock(Player& seat);

// The first decision of the computer's turn: take the top discard when the seat may and it is worth it,
// else pass while still at the first pick, else draw from the stock. `seat` is the computer's seat (its
// flags decide), `p` the seat whose hand is judged (the same seat whenever the routine runs).
enum class AiDraw { TakeDiscard, Pass, DrawStock };
AiDraw chooseDraw(const Player& seat, const Player& p, Card* topDiscard);

// The second decision, after the draw: knock (throwing `card`, or nothing on a big gin) or throw `card`.
struct AiThrow {
    bool knock = false;
    Card* card = nullptr;
};
// Evaluates `seat` for the knock test; otherwise p's discard choice. The second half of a turn taken over
// from a departed player passes the deadwood total it evaluated before its wait, and `seat` is then not
// evaluated again.
AiThrow chooseThrow(Player& seat, Player& p, std::optional<int> rememberedTotal = std::nullopt);

// Seconds to wait between the computer's steps: 0.5 offline, else one of twelve values at random.
double getRandomDelay(PlayMode playMode, const UniformInt& random);
inline constexpr double kAiDelays[12] = {1.0, 1.2, 1.5, 2.0, 2.2, 1.8, 0.75, 2.5, 2.75, 2.8, 3.0, 3.25};

// After its throw the card taken from the pile may be thrown again in later turns: the first card in hand
// that may not be thrown gets the right back. Returns that card, if any.
Card* restoreDiscardable(Player& p);

}  // namespace gr
