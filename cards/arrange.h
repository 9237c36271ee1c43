// The exact best arrangement of a hand, for the player's "arrange" action and throw hint: the melds that
// leave the least deadwood and, with eleven cards, the card to throw; plus the display order in which the
// local seat's side-by-side evaluation (Player::updateMelds) finds exactly those melds. Hands are card
// masks (cards/card_mask.h); the search allocates nothing.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "cards/card_mask.h"

namespace gr {

// The largest hand a seat holds: ten cards plus the one drawn.
inline constexpr int kMaxArrangeCards = 11;
// Eleven cards hold at most three melds.
inline constexpr int kMaxArrangeMelds = 3;

struct Arrangement {
    std::array<CardMask, kMaxArrangeMelds> melds{};  // runs first (by suit, then rank), then sets by rank
    int meldCount = 0;
    CardMask deadwoodCards = 0;  // in no meld; the throw card is not among them
    int deadwood = 0;            // points of deadwoodCards
    int throwCard = -1;          // eleven cards: the bit of the card to throw; otherwise -1
    bool bigGin = false;  // with a throw: every card melds, a meld longer than three (eleven cards: big gin)

    std::span<const CardMask> meldList() const { return {melds.data(), static_cast<size_t>(meldCount)}; }
};

// Runs (three or more consecutive ranks of one suit, ace low, no wrap) and sets (three or four of a rank)
// leaving the least deadwood. An eleven-card hand is evaluated with a throw: the card whose removal leaves
// the least deadwood among the other ten (on a big gin, one that leaves all ten melded); cards in `keep`
// (the one just taken from the discard pile) are never the throw. Nothing for a hand of more than eleven
// cards, with bits beyond the pack, or whose every card is kept. Ties between equally good arrangements are
// broken the same way every time.
std::optional<Arrangement> arrangeHand(CardMask hand, CardMask keep = 0);

// The same without a throw, whatever the size: the melds of all the cards (at most eleven).
std::optional<Arrangement> bestMelds(CardMask hand);
// The same with a throw, for one to twelve cards.
std::optional<Arrangement> bestThrow(CardMask hand, CardMask keep = 0);

// Melds the local seat's evaluation finds in a displayed order of card bits: where at least three cards of
// a run lie side by side in ascending or descending rank, runs first, then three or four of a rank side by
// side among the rest. Mirrors Player::updateMelds so orders can be checked without card objects.
struct DisplayedMelds {
    std::array<CardMask, kPackCards / 3> melds{};  // as many as any order of any hand can show
    int meldCount = 0;
    CardMask deadwoodCards = 0;
};
DisplayedMelds displayedMelds(std::span<const int> order);

// A display order of `hand` (card bits, left to right) showing `arrangement`, an arrangement of this hand
// from the functions above: the melds side by side,
// runs in ascending rank, then the deadwood, and the throw card last. The local seat's evaluation of that
// order finds exactly the arrangement's melds (of the ten kept cards; with the throw card in place too,
// it stays deadwood, or joins its meld on a big gin so all eleven show melded).
std::vector<int> arrangedOrder(CardMask hand, const Arrangement& arrangement);

// The same for card objects: `cards` reordered for display (the same objects); a card that may not be
// thrown this turn (mCanDiscard false) is not put up as the throw. Nothing when the hand has more than
// eleven cards or names a card twice.
std::optional<CardList> arrangedCards(const CardList& cards);
// The card an eleven-card hand should throw, never one that may not be thrown this turn; nullptr for any
// other size or an invalid hand.
Card* suggestedThrow(const CardList& cards);

}  // namespace gr
