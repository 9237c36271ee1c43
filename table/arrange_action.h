// The local player's helpers at the table: "arrange", which reorders the hand (as drags would) into the
// exact best arrangement so the deadwood counter and the knock button follow it, and the hint: which card
// to throw, and whether the upcard or the top discard is worth taking. The rules are unchanged: these only
// suggest or reorder, and the player still chooses.
#pragma once

#include "cards/player.h"

namespace gr {

class GameScene;

struct Hint {
    // Eleven cards in hand: the card to throw that leaves the least deadwood among the cards that may be
    // thrown this turn (never the card just taken from the pile); nullptr otherwise.
    Card* discard = nullptr;
    // Ten cards in hand and a card on the pile: taking it lets the hand meld it and end with less deadwood
    // than the hand has now.
    bool takeDiscard = false;
    // The deadwood the hand is left with when the hint is followed (after the throw, for eleven cards).
    int deadwood = 0;
};

// The hint for a hand of ten or eleven cards; pileTop may be nullptr. An invalid hand (a card twice, a card
// outside the pack, more than eleven cards) gets an empty hint.
Hint getHint(const CardList& hand, const Card* pileTop);
// The card of `hand` (eleven cards) to throw among those with mCanDiscard; nullptr when none may be thrown
// or the hand is invalid.
Card* bestThrowable(const CardList& hand);
// The least deadwood of a hand of up to eleven cards without a throw; nothing for an invalid hand.
std::optional<int> bestDeadwood(const CardList& hand);

// The hint for the local seat of the table: its hand and the pile's top card; taking is suggested only
// while the seat may take it now (its turn, not drawn yet, the pile open to it).
Hint localHint(const GameScene& table);

// Reorders the local hand of the table into the arrangement with the least deadwood (the card to throw
// last), by whole drags of single cards through the table's own drag input; the table then refreshes the
// deadwood counter and the knock button as after any drag. Returns the number of drags made; 0 when the
// hand is already in that order, its cards may not be touched, or the hand is invalid.
int arrangeLocalHand(GameScene& table);

}  // namespace gr
