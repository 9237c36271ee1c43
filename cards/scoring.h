// The end of a hand on the seats: the knock button label, evaluation of both hands when a hand ends (dead,
// offline or with the other seat's meld string), layoffs, hand points, the game end and the pot. The table
// calls these on its seat list and plays the animations; these only read and write the seats.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/player.h"

namespace gr {

// The localized text of a key, looked up by the key's name (e.g. "KNOCKFOR").
using TextLookup = std::function<std::string(std::string_view keyName)>;

using Seats = std::span<Player* const>;

// Scoring is between the first seat that knocked and the first seat that did not; nullptr when absent.
Player* findKnocker(Seats seats);
Player* findDefender(Seats seats);
bool isAnyoneKnocked(Seats seats);

// The knock button's label for the local seat, or nothing when the button is hidden (state false or the
// seat cannot knock): the knock-for text, " #" and the knock count; at a count of 0 the text followed by
// " BIG GIN!" with no deadwood or " GIN!" with the one card to throw.
std::optional<std::string> knockLabel(const Player& local, bool state, const TextLookup& text);

// What the table shows when a hand has been evaluated.
enum class HandEndAnim { None, Gin, BigGin };
struct HandEnd {
    bool deadHand = false;                 // stock exhausted without a knock: nobody scores, toast shown
    Player* knocker = nullptr;             // the seat that knocked, if any
    HandEndAnim anim = HandEndAnim::None;  // played on the knocker
};

// Evaluates seats 0 (display-adjacent melds) and 1 (best melds regardless of order) at the end of a hand
// without a remote opponent, or makes both hands all deadwood when the hand is dead; sets the knocker's
// gin flags. With exactSeat1 seat 1 is evaluated with the exact arrangement (a computer above the basic
// level plays for it and is scored on it).
HandEnd endHandOffline(Seats seats, bool stockExhausted, bool exactSeat1 = false);
// The same at an online table, seat 1 read from the meld string it sent; its gin flag arrives with it.
HandEnd endHandOnline(Seats seats, bool stockExhausted, std::string_view playerCards, bool isOppntGin);

// The dead hand's toast: the two texts of the keys "TWOCARDSLEFT1" and "TWOCARDSLEFT2" on two lines.
std::string deadHandToastText(const TextLookup& text);

struct LayOffs {
    std::vector<Meld> melds;  // the knocker's melds with the laid-off cards in place
    CardList laidOff;         // in the order they were laid off; the table moves their display
};

// Lays the defender's deadwood off on the knocker's melds: runs extended at either end first, then the
// fourth card of a set. Moves the laid-off cards from the defender's hand and deadwood into the knocker's
// hand and melds. Nothing (and no change) without layoffs, without two seats, or on a gin.
std::optional<LayOffs> makeLayOffs(Seats seats);

// Scores the hand: the knocker wins the deadwood difference (+31 big gin, +25 gin) unless the defender's
// deadwood is not higher, when the defender wins the difference +25 (undercut). Only the winner's
// mRoundPoints grows. Does nothing without a knocker and a defender (dead hand).
void calculatePoints(Seats seats);

// Seat 0 or seat 1 has reached matchPoint.
bool isGameOver(Seats seats, int matchPoint);
// Seat 0 when it reached matchPoint, else seat 1 (nullptr without seats).
Player* getWinner(Seats seats, int matchPoint);
// The sum of the stakes of the first numPlayers seats.
int getCollectiveBetAmount(Seats seats, int numPlayers);

// Orders seats by the point total of their hands, ascending.
bool WinnerSort(const Player* a, const Player* b);

}  // namespace gr
