/*
 * Closes a hand and scores it: the melds and deadwood of both seats are settled, then lay-offs,
 * points, game end and stakes are worked out from them. All state lives in the Player objects,
 * which these functions change in place through the seat pointers. The order of calls matters: an
 * endHand function must first fill the melds and deadwood, makeLayOffs may then move defender
 * cards to the knocker, and calculatePoints reads whatever deadwood is left. The knocker is found
 * from mIsKnocked each time, so that flag has to stay put until scoring is done.
 */
#include "cards/scoring.h"

#include <algorithm>

#include "cards/computer_level.h"
#include "cards/spread.h"

namespace gr {

Player* findKnocker(Seats seats) {
    for (Player* seat : seats) {
        if (seat && seat->mIsKnocked) return seat;
    }
    return nullptr;
}

// With no knock this returns the first occupied seat, so callers must check findKnocker as well
// before treating the result as a defender.
Player* findDefender(Seats seats) {
    for (Player* seat : seats) {
        if (seat && !seat->mIsKnocked) return seat;
    }
    return nullptr;
}

bool isAnyoneKnocked(Seats seats) {
    return findKnocker(seats) != nullptr;
}

std::optional<std::string> knockLabel(const Player& local, bool state, const TextLookup& text) {
    if (!state || !local.canKnock()) return std::nullopt;
    std::string label = text ? text("KNOCKFOR") : std::string("KNOCKFOR");
    int count = local.getCountForKnock();
    // A count of 0 covers two hands: no deadwood at all, or a single deadwood card that the knock
    // itself throws away. The empty list tells them apart.
    if (count == 0) return label + (local.mDeadWoodList.empty() ? " BIG GIN!" : " GIN!");
    return label + " #" + std::to_string(count);
}

namespace {

// Big gin is tested before gin, so a hand that meets both tests gets the higher result. On a dead
// hand nobody has knocked, and the animation keeps its default.
HandEnd finishHandEnd(Seats seats, bool evaluated) {
    HandEnd end;
    end.deadHand = !evaluated;
    end.knocker = findKnocker(seats);
    if (end.knocker) {
        if (end.knocker->isBigGin()) {
            end.anim = HandEndAnim::BigGin;
            end.knocker->isGinRummy = true;
        } else if (end.knocker->isGin()) {
            end.anim = HandEndAnim::Gin;
            end.knocker->isGinRummy = true;
        }
    }
    return end;
}

void makeDeadHand(Seats seats) {
    for (size_t i = 0; i < seats.size() && i < 2; ++i) {
        if (seats[i]) seats[i]->makeAllDeadwood();
    }
}

}  // namespace

HandEnd endHandOffline(Seats seats, bool stockExhausted, bool exactSeat1) {
    // An exhausted stock kills the hand only if nobody knocked; a knock on the last cards is still
    // evaluated.
    bool evaluate = !stockExhausted || isAnyoneKnocked(seats);
    if (evaluate) {
        // Seat 0 counts only melds lying side by side in its displayed order, whereas groupCards
        // finds seat 1's melds regardless of order.
        if (!seats.empty() && seats[0]) seats[0]->updateMelds(true);
        if (seats.size() > 1 && seats[1]) {
            if (exactSeat1)
                arrangeExactly(*seats[1], true);
            else
                seats[1]->groupCards(true);
        }
    } else {
        makeDeadHand(seats);
    }
    return finishHandEnd(seats, evaluate);
}

HandEnd endHandOnline(Seats seats, bool stockExhausted, std::string_view playerCards, bool isOppntGin) {
    bool evaluate = !stockExhausted || isAnyoneKnocked(seats);
    if (evaluate) {
        if (!seats.empty() && seats[0]) seats[0]->updateMelds(true);
        if (seats.size() > 1 && seats[1]) seats[1]->updateMelds(playerCards, true);
    } else {
        makeDeadHand(seats);
    }
    // Set before finishHandEnd, which can still raise the flag to true if seat 1 knocked and its
    // evaluated hand is a gin.
    if (seats.size() > 1 && seats[1]) seats[1]->isGinRummy = isOppntGin;
    return finishHandEnd(seats, evaluate);
}

std::string deadHandToastText(const TextLookup& text) {
    auto lookup = [&](std::string_view key) { return text ? text(key) : std::string(key); };
    return lookup("TWOCARDSLEFT1") + "\n" + lookup("TWOCARDSLEFT2");
}

std::optional<LayOffs> makeLayOffs(Seats seats) {
    Player* knocker = findKnocker(seats);
    Player* defender = findDefender(seats);
    if (!knocker || !defender) return std::nullopt;
    // Nothing is laid off on a gin; it would also turn a big gin's eleven cards into twelve.
    if (knocker->mDeadWoodList.empty()) return std::nullopt;

    // A working copy, so the defender's own list stays intact until the lay-offs are final.
    CardList cards = defender->mDeadWoodList;
    std::vector<Meld>& melds = knocker->mMelds;
    CardList laidOff;
    auto isLaidOff = [&](const Card* c) {
        return std::find(laidOff.begin(), laidOff.end(), c) != laidOff.end();
    };

    // First pass: each meld takes its whole extension, and those cards leave the working copy so
    // that no later meld can claim them too.
    for (Meld& meld : melds) {
        CardList extension = Meld::getUsefullDeadwoods(meld, cards);
        if (extension.empty()) continue;
        for (Card* card : extension) {
            laidOff.push_back(card);
            cards.erase(std::find(cards.begin(), cards.end(), card));
        }
        meld.addCards(extension);
        meld.rankSort();
    }
    // Second pass: tries the remaining cards singly, inserting each at the index isUseful gives.
    // The loop is iterating over cards, so used ones are skipped through laidOff rather than
    // erased, which would invalidate the iteration.
    for (Meld& meld : melds) {
        for (Card* card : cards) {
            if (isLaidOff(card)) continue;
            int index = Meld::isUseful(meld, card, false);
            if (index == -1) continue;
            laidOff.push_back(card);
            meld.addCardAt(card, index);
        }
    }
    if (laidOff.empty()) return std::nullopt;

    for (Card* card : laidOff) {
        auto& deadwood = defender->mDeadWoodList;
        deadwood.erase(std::remove(deadwood.begin(), deadwood.end(), card), deadwood.end());
        knocker->mCards.push_back(card);
        auto& hand = defender->mCards;
        hand.erase(std::remove(hand.begin(), hand.end(), card), hand.end());
    }
    return LayOffs{knocker->mMelds, laidOff};
}

// Call once per hand, since each call appends to mRoundPoints. With deadwood 6 against 20 the
// knocker wins 14; a gin against 30 wins 30 + 25 = 55, a big gin 61.
void calculatePoints(Seats seats) {
    Player* knocker = findKnocker(seats);
    Player* defender = findDefender(seats);
    if (!knocker || !defender) return;
    int k = Player::getCardSum(knocker->mDeadWoodList);
    int d = Player::getCardSum(defender->mDeadWoodList);
    // The gin tests keep a gin with the knocker even when the defender also has 0 deadwood, where
    // k < d fails.
    if (k < d || knocker->isBigGin() || knocker->isGin()) {
        knocker->mRoundPoint = d - k;
        if (knocker->isBigGin()) {
            knocker->isBigG = true;
            knocker->mRoundPoint += 31;
        } else if (knocker->isGin()) {
            knocker->isGinRummy = true;
            knocker->mRoundPoint += 25;
        }
        knocker->mRoundPoints.push_back(knocker->mRoundPoint);
    } else {
        // Ties land here too: 8 against 8 gives the defender 25, and 9 against 4 gives 30.
        defender->mRoundPoint = k - d + 25;
        defender->mRoundPoints.push_back(defender->mRoundPoint);
        defender->isUnderCutBonus = true;
    }
}

bool isGameOver(Seats seats, int matchPoint) {
    for (size_t i = 0; i < seats.size() && i < 2; ++i) {
        if (seats[i] && seats[i]->getTotalPoints() >= matchPoint) return true;
    }
    return false;
}

// Meaningful only once isGameOver is true: seat 1 is returned without checking its total. Seat 0
// wins if both have reached matchPoint.
Player* getWinner(Seats seats, int matchPoint) {
    if (seats.empty()) return nullptr;
    if (seats[0] && seats[0]->getTotalPoints() >= matchPoint) return seats[0];
    return seats.size() > 1 ? seats[1] : nullptr;
}

int getCollectiveBetAmount(Seats seats, int numPlayers) {
    int total = 0;
    // numPlayers limits seat positions, not occupied seats: an empty seat within the limit uses up
    // a place and adds nothing.
    for (size_t i = 0; i < seats.size() && static_cast<int>(i) < numPlayers; ++i) {
        if (seats[i]) total += seats[i]->mBetAmount;
    }
    return total;
}

// Orders by the value of the whole hand, melded cards included, lowest first. Both pointers must
// be non-null.
bool WinnerSort(const Player* a, const Player* b) {
    return a->getCardSum() < b->getCardSum();
}

}  // namespace gr
