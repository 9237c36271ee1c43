/*
 * Keeps one seat's cards and splits them into melds and deadwood, from which the knock count, the
 * gin flags and the discard follow. `updateMelds` accepts only melds whose cards lie side by side
 * in the hand, while `groupCards` ignores their places. Both index the hand by pack bit and turn
 * to the list-based versions when it does not qualify. The results stay in `mMelds` and
 * `mDeadWoodList`, and the knock, gin and string methods read them as they are, so the hand must
 * be evaluated again after its cards change.
 */
#include "cards/player.h"

#include <algorithm>
#include <bit>

#include "cards/fast_hand.h"
#include "cards/spread.h"

namespace gr {

void Player::onTurnOver() {
    // One call settles one thing, in this order. With a hit pending and a counter of 2, the first
    // call clears the hit and the second lowers the counter to 1.
    if (isCurrentHit) {
        isCurrentHit = false;
    } else if (isCurrentSpread) {
        isCurrentSpread = false;
    } else if (mKnockCounter > 0) {
        --mKnockCounter;
    }
}

void Player::addCard(Card* card, int index) {
    if (!card) return;
    // Index 0 marks the seat whose cards can be dragged. `removeCard` takes the mark back for the
    // same index.
    if (index == 0) card->mIsDraggable = true;
    mLastAddedCard = card;
    mCards.push_back(card);
}

void Player::removeCard(Card* card, int index) {
    if (!card) return;
    if (index == 0) card->mIsDraggable = false;
    auto it = std::find(mCards.begin(), mCards.end(), card);
    if (it != mCards.end()) mCards.erase(it);
}

Card* Player::getCard(std::string_view cardStr) const {
    for (Card* card : mCards) {
        if (card->mCardStr == cardStr) return card;
    }
    return nullptr;
}

Card* Player::findMatching(const Card& card) const {
    for (Card* c : mCards) {
        if (card.compare(c)) return c;
    }
    return nullptr;
}

CardList Player::toHandCards(const CardList& cards) const {
    CardList own;
    for (const Card* card : cards) {
        // Matches go by face and suit, so cards of another object set are turned into this hand's
        // own. The order of the input is kept, and cards the hand does not hold are dropped.
        if (Card* match = card ? findMatching(*card) : nullptr) own.push_back(match);
    }
    return own;
}

int Player::positionOf(const Card* card) const {
    auto it = std::find(mCards.begin(), mCards.end(), card);
    return it == mCards.end() ? -1 : static_cast<int>(it - mCards.begin());
}

void Player::removeTintFromHand() {
    // What setHighlighted(kWhite, false) does, written out: this runs on every move of the local seat.
    for (Card* card : mCards) {
        card->mTintColor = kWhite;
        card->mTintVisible = false;
    }
}

void Player::collectDeadwood() {
    // Reads `mMelds`, so the melds must be complete before this runs.
    mDeadWoodList.clear();
    for (Card* card : mCards) {
        if (!Meld::containsCard(mMelds, card)) mDeadWoodList.push_back(card);
    }
}

// Cuts a list of hand places wherever neighbours are not one apart, and keeps stretches of three
// or more: 4, 5, 6, 9, 10 gives just 4, 5, 6. Falling places count as well, so a run may lie in
// the hand from high to low.
std::vector<std::vector<int>> Player::getConsecutiveSequences(const std::vector<int>& input) {
    std::vector<std::vector<int>> result;
    if (input.empty()) return result;
    std::vector<int> current{input.front()};
    auto close = [&]() {
        if (current.size() > 2) result.push_back(current);
        current.clear();
    };
    for (size_t i = 1; i < input.size(); ++i) {
        int diff = input[i] - input[i - 1];
        if (diff != 1 && diff != -1) close();
        current.push_back(input[i]);
    }
    close();
    return result;
}

std::vector<Meld> Player::lookForConsecutiveMelds(const std::vector<Meld>& candidates, bool isSet) const {
    std::vector<Meld> kept;
    for (const Meld& candidate : candidates) {
        std::vector<int> positions;
        for (const Card* card : candidate.mCards) positions.push_back(positionOf(card));
        for (const std::vector<int>& stretch : getConsecutiveSequences(positions)) {
            Meld meld;
            for (int position : stretch) {
                // A card not found in the hand has place -1, which can even adjoin place 0 in a
                // stretch, so it must be skipped before indexing.
                if (position >= 0) meld.addCard(mCards[static_cast<size_t>(position)]);
            }
            // A piece cut from a run is tested again; a piece of a set passes by its length alone.
            if (isSet || Spread::isPureSequence(meld)) kept.push_back(std::move(meld));
        }
    }
    return kept;
}

// Hands out the next meld slot, emptied, and counts it in `used`. It returns an index because
// adding a slot may move the vector's elements; a reference to a meld holds only until the next
// call. Slots from `used` on may still show the last evaluation until `closeMelds` cuts them off.
size_t Player::openMeld(size_t& used) {
    // A hand evaluated again mostly finds as many melds as last time: the slot is there already.
    if (used == mMelds.size()) [[unlikely]] addMeldSlot();
    mMelds[used].mCards.clear();
    return used++;
}

void Player::addMeldSlot() {
    if (mSpareMelds.melds.empty()) {
        mMelds.emplace_back();
    } else {
        // A spare meld brings its card buffer along, so filling it again seldom allocates.
        mMelds.push_back(std::move(mSpareMelds.melds.back()));
        mSpareMelds.melds.pop_back();
    }
}

// Must end each evaluation that used `openMeld`, or melds of an earlier hand would remain listed
// behind the new ones.
void Player::closeMelds(size_t used) {
    if (mMelds.size() == used) [[likely]] return;
    while (mMelds.size() > used) {
        mSpareMelds.melds.push_back(std::move(mMelds.back()));
        mMelds.pop_back();
    }
}

// On every move of the local seat: the runs the meld finder lists, cut where their cards stop lying side
// by side (ascending or descending), then the sets of what is left, cut the same way.
int Player::updateMelds(bool isColor) {
    fast::HandIndex index;
    if (!index.scan(mCards)) return updateMeldsAnyCards(isColor);
    removeTintFromHand();
    // No three ranks in a row in a suit and no rank held three times means no meld wherever the
    // cards lie, so the places need not be worked out.
    if (!fast::runCover(index.mask) && !fast::tripleRanks(index.mask)) {
        closeMelds(0);
        mDeadWoodList.assign(mCards.begin(), mCards.end());
        return index.points;
    }
    // `card`, `position` and `bitAt` are filled only by this call, and everything below relies on
    // them.
    index.place();
    fast::RunList runs;
    fast::findRuns(index, runs);
    size_t used = 0;
    CardMask melded = 0;
    // Makes a meld of the bits from `fromBit` up to but not including `toBit`. The cards go in by
    // ascending rank even when they lie the other way round in the hand. Runs are coloured
    // whatever `isColor` says; the flag governs only the sets.
    auto keep = [&](int fromBit, int toBit) {
        Meld& meld = mMelds[openMeld(used)];
        for (int bit = fromBit; bit < toBit; ++bit) {
            Card* card = index.card(mCards, bit);
            meld.addCard(card);
            card->setHighlighted(getColorForSymbol(static_cast<int>(card->mSymbol)), true);
        }
        // For bits 4 to 6 the bounds are 4 and 7: three low ones shifted up by 4 mark exactly
        // those cards.
        melded |= ((CardMask{1} << (toBit - fromBit)) - 1) << fromBit;
    };
    for (int k = 0; k < runs.count; ++k) {
        const int low = runs.low[static_cast<size_t>(k)];
        const int end = low + runs.length[static_cast<size_t>(k)];
        int from = low;
        for (int bit = low + 1; bit <= end; ++bit) {
            // A step of 0 past the last card forces a cut and closes the final piece without
            // reading a place beyond the run. With ranks 4 to 8 at places 2, 3, 4, 9, 10 the steps
            // are 1, 1, 5, 1: 4-5-6 is kept, and 7-8 is too short.
            int step = bit == end ? 0
                                  : index.position[static_cast<size_t>(bit)] -
                                        index.position[static_cast<size_t>(bit - 1)];
            if (step == 1 || step == -1) continue;
            if (bit - from >= 3) keep(from, bit);
            from = bit;
        }
    }

    // Cards of pieces that were too short are still in here, so they can serve in a set.
    const CardMask rest = index.mask & ~melded;
    const unsigned triples = fast::tripleRanks(rest);
    if (triples) {
        // The hand places of each such rank's cards, and the ranks in order of their first card.
        std::array<std::array<int, 4>, kRankCount> places;
        std::array<int, kRankCount> placeCount{};
        std::array<int, kRankCount> order;
        int orderCount = 0;
        const CardMask inSets = fast::allSuits(triples) & rest;
        for (int i = 0; i < index.count; ++i) {
            int bit = index.bitAt[static_cast<size_t>(i)];
            if (!(inSets & bitMask(bit))) continue;
            size_t rank = static_cast<size_t>(rankOfBit(bit) - 1);
            // `places` and `order` start out unfilled; only entries below `placeCount` and
            // `orderCount` may be read.
            if (placeCount[rank] == 0) order[static_cast<size_t>(orderCount++)] = static_cast<int>(rank);
            places[rank][static_cast<size_t>(placeCount[rank]++)] = i;
        }
        for (int o = 0; o < orderCount; ++o) {
            size_t rank = static_cast<size_t>(order[static_cast<size_t>(o)]);
            const std::array<int, 4>& at = places[rank];
            const int n = placeCount[rank];
            int from = 0;
            for (int k = 1; k <= n; ++k) {
                // The places were collected in ascending order, so only a step of +1 can join
                // them. Four sevens at places 2, 3, 4, 8 give a set of the first three, and the
                // last stays deadwood.
                if (k < n && at[static_cast<size_t>(k)] - at[static_cast<size_t>(k - 1)] == 1) continue;
                if (k - from >= 3) {
                    Meld& meld = mMelds[openMeld(used)];
                    for (int m = from; m < k; ++m) {
                        Card* card = mCards[static_cast<size_t>(at[static_cast<size_t>(m)])];
                        meld.addCard(card);
                        if (isColor) card->setHighlighted(getColorForSymbol(kSetMarker), true);
                        // Marked card by card, since a fourth card lying apart must not leave the
                        // deadwood.
                        melded |= bitMask(index.bitAt[static_cast<size_t>(at[static_cast<size_t>(m)])]);
                    }
                }
                from = k;
            }
        }
    }
    closeMelds(used);
    collectDeadwood(index, melded);
    // The total less the melded points equals the deadwood sum, with no walk over the list.
    return index.points - maskPoints(melded);
}

void Player::collectDeadwood(const fast::HandIndex& index, CardMask melded) {
    if (!melded) {
        mDeadWoodList.assign(mCards.begin(), mCards.end());
        return;
    }
    // Written in place: the list mostly keeps its length from the last evaluation, so resizing costs a
    // compare. Melded cards go to `spill`, which keeps the loop free of branches.
    const size_t kept = static_cast<size_t>(index.count - fast::bitCount(melded & index.mask));
    // The loop writes through a raw pointer, so the list must first have exactly as many entries
    // as there are unmelded cards.
    mDeadWoodList.resize(kept);
    Card** out = mDeadWoodList.data();
    Card* const* hand = mCards.data();
    Card* spill = nullptr;
    size_t k = 0;
    for (int i = 0; i < index.count; ++i) {
        const bool dead = !((melded >> index.bitAt[static_cast<size_t>(i)]) & 1);
        // `k` moves on only after a deadwood card. With places 1 to 3 of five cards melded, places
        // 0 and 4 land in entries 0 and 1, and the other three overwrite `spill`.
        Card** to = dead ? out + k : &spill;
        *to = hand[i];
        k += static_cast<size_t>(dead);
    }
}

// The same evaluation for a hand the bit index cannot hold, such as one with two copies of a card.
// Runs are settled first and sets are sought only among the cards they leave.
int Player::updateMeldsAnyCards(bool isColor) {
    removeTintFromHand();
    std::vector<Meld> runs = lookForConsecutiveMelds(Spread::getSequence(mCards, 3), false);
    colorMelds(runs, false);
    mMelds = runs;
    CardList rest;
    for (Card* card : mCards) {
        if (!Meld::containsCard(runs, card)) rest.push_back(card);
    }
    std::vector<Meld> sets = lookForConsecutiveMelds(Spread::getAllSets(rest), true);
    if (isColor) colorMelds(sets, true);
    mMelds.insert(mMelds.end(), sets.begin(), sets.end());
    collectDeadwood();
    return getCardSum(mDeadWoodList);
}

// For the computer and the end of a hand: every maximal run, then every rank held three or four times
// among the rest; the sets in order of their rank's first card in the hand, cards in hand order.
int Player::groupCards(bool isColor) {
    fast::HandIndex index;
    // Unlike `updateMelds`, this does not clear old tints, and with `isColor` false it leaves the
    // cards' highlighting untouched.
    if (!index.scan(mCards)) return groupCardsAnyCards(isColor);
    if (!fast::runCover(index.mask) && !fast::tripleRanks(index.mask)) {
        // No meld at all: the whole hand is deadwood.
        closeMelds(0);
        mDeadWoodList.assign(mCards.begin(), mCards.end());
        return index.points;
    }
    index.place();
    CardMask melded = groupPackCards(index, isColor);
    collectDeadwood(index, melded);
    return index.points - maskPoints(melded);
}

// Needs an index whose `place` half has run. It fills `mMelds` and returns the melded cards as a
// mask; the deadwood list is left to the caller, which passes that mask to `collectDeadwood`.
CardMask Player::groupPackCards(const fast::HandIndex& index, bool isColor) {
    fast::RunList runs;
    fast::findRuns(index, runs);
    size_t used = 0;
    CardMask inRuns = 0;
    for (int k = 0; k < runs.count; ++k) {
        const int low = runs.low[static_cast<size_t>(k)];
        const int length = runs.length[static_cast<size_t>(k)];
        Meld& meld = mMelds[openMeld(used)];
        for (int bit = low; bit < low + length; ++bit) {
            Card* card = index.card(mCards, bit);
            meld.addCard(card);
            if (isColor) card->setHighlighted(getColorForSymbol(static_cast<int>(card->mSymbol)), true);
        }
        inRuns |= ((CardMask{1} << length) - 1) << low;
    }
    const CardMask rest = index.mask & ~inRuns;
    // Runs take their cards first. If one uses a single seven of four, the other three still form
    // a set; if only two sevens are left, both are deadwood.
    const CardMask inSets = fast::allSuits(fast::tripleRanks(rest)) & rest;
    if (inSets) {
        // The hand places of the set cards as bits, so the walk in hand order visits only those cards (a
        // test per hand card mispredicts on most hands).
        std::uint64_t places = 0;
        // Each round drops the lowest set bit, so the loop runs once per set card.
        for (CardMask left = inSets; left; left &= left - 1)
            places |= std::uint64_t{1} << index.position[static_cast<size_t>(std::countr_zero(left))];
        std::array<int, kRankCount> slot;
        // Holds the index of each rank's meld, or -1 before its first card is met. An index stays
        // right when `openMeld` makes the vector grow, where a pointer would not.
        slot.fill(-1);
        for (; places; places &= places - 1) {
            const int i = std::countr_zero(places);
            const int bit = index.bitAt[static_cast<size_t>(i)];
            int& at = slot[static_cast<size_t>(rankOfBit(bit) - 1)];
            // Opening the meld at the first card met is what puts the sets in hand order.
            if (at < 0) at = static_cast<int>(openMeld(used));
            Card* card = mCards[static_cast<size_t>(i)];
            mMelds[static_cast<size_t>(at)].addCard(card);
            if (isColor) card->setHighlighted(getColorForSymbol(kSetMarker), true);
        }
    }
    closeMelds(used);
    return inRuns | inSets;
}

int Player::groupCardsAnyCards(bool isColor) {
    mMelds = Spread::getSequence(mCards, 3);
    if (isColor) colorMelds(mMelds, false);
    CardList rest;
    for (Card* card : mCards) {
        if (!Meld::containsCard(mMelds, card)) rest.push_back(card);
    }
    std::vector<Meld> sets = Spread::getAllSets(rest);
    if (isColor) colorMelds(sets, true);
    mMelds.insert(mMelds.end(), sets.begin(), sets.end());
    collectDeadwood();
    return getCardSum(mDeadWoodList);
}

// Rebuilds melds and deadwood from a text in which '|' separates groups and '*' separates card
// names. Names are looked up in this hand, so unknown ones are skipped. Each group is tested anew:
// a valid run or set becomes a meld, and the cards of any other group go to the deadwood.
void Player::updateMelds(std::string_view meldDeadwoodStr, bool isColor) {
    meldStr = std::string(meldDeadwoodStr);
    mMelds.clear();
    mDeadWoodList.clear();
    CardList placed;
    auto isPlaced = [&](const Card* card) {
        return std::find(placed.begin(), placed.end(), card) != placed.end();
    };
    size_t pieceStart = 0;
    // The comparison includes the end, so an empty text or an empty last group is still handled
    // once; the breaks on a missing separator end both loops.
    while (pieceStart <= meldDeadwoodStr.size()) {
        size_t bar = meldDeadwoodStr.find('|', pieceStart);
        size_t pieceEnd = bar == std::string_view::npos ? meldDeadwoodStr.size() : bar;
        std::string_view piece = meldDeadwoodStr.substr(pieceStart, pieceEnd - pieceStart);
        Meld group;
        size_t codeStart = 0;
        while (codeStart <= piece.size()) {
            size_t star = piece.find('*', codeStart);
            size_t codeEnd = star == std::string_view::npos ? piece.size() : star;
            Card* card = getCard(piece.substr(codeStart, codeEnd - codeStart));
            // A peer's string is outside input: a card named twice is placed once.
            if (card && !isPlaced(card)) {
                group.addCard(card);
                placed.push_back(card);
            }
            if (star == std::string_view::npos) break;
            codeStart = star + 1;
        }
        if (Spread::isPureSequence(group)) {
            mMelds.push_back(group);
            if (isColor) colorMelds({group}, false);
        } else if (Spread::isValidSet(group, 2)) {
            mMelds.push_back(group);
            if (isColor) colorMelds({group}, true);
        } else {
            mDeadWoodList.insert(mDeadWoodList.end(), group.mCards.begin(), group.mCards.end());
        }
        if (bar == std::string_view::npos) break;
        pieceStart = bar + 1;
    }
    // Cards of the hand the string left out still count against the seat.
    for (Card* card : mCards) {
        if (!isPlaced(card)) mDeadWoodList.push_back(card);
    }
}

// Writes the form that `updateMelds` reads from a string: each card name is followed by '*', each
// meld is closed by '|', and the deadwood comes last without a bar. Two melds and some deadwood
// thus give three groups.
std::string Player::getMeldstr() const {
    std::string text;
    for (const Meld& meld : mMelds) {
        for (const Card* card : meld.mCards) text += card->mCardStr + "*";
        text += "|";
    }
    for (const Card* card : mDeadWoodList) text += card->mCardStr + "*";
    return text;
}

// Counts the whole hand against the seat without looking for melds. Tints stay as they were.
void Player::makeAllDeadwood() {
    mMelds.clear();
    mDeadWoodList = mCards;
}

void Player::colorMelds(const std::vector<Meld>& allMelds, bool isSet) {
    for (const Meld& meld : allMelds) {
        for (Card* card : meld.mCards) {
            // A set mixes suits, so it takes one common marker colour, while a run takes the
            // colour of its suit.
            int symbol = isSet ? kSetMarker : static_cast<int>(card->mSymbol);
            card->setHighlighted(getColorForSymbol(symbol), true);
        }
    }
}

CardRgba Player::getColorForSymbol(int symbol) {
    switch (symbol) {
        case static_cast<int>(CardSymbols::Diamond):
            return kMeldColors[1];
        case static_cast<int>(CardSymbols::Heart):
            return kMeldColors[0];
        case static_cast<int>(CardSymbols::Club):
            return kMeldColors[2];
        default:
            return kMeldColors[3];
    }
}

int Player::getCardSum(const CardList& cards) {
    int sum = 0;
    for (const Card* card : cards) sum += cardPoints(*card);
    return sum;
}

namespace {

// The card a stable ascending rank sort puts last: the highest rank, the last listed among equals.
Card* highestRanked(const CardList& cards) {
    Card* top = nullptr;
    for (Card* card : cards) {
        // The comparison lets a later card of equal rank win. An empty list gives nullptr.
        if (!top || card->mRank >= top->mRank) top = card;
    }
    return top;
}

}  // namespace

// The deadwood that would remain after throwing its highest card: 9, 4 and 2 at face value come to
// 15, less 9 leaves 6. The early return is needed because an empty list has no highest card to
// read.
int Player::getCountForKnock() const {
    if (mDeadWoodList.empty()) return 0;
    return getCardSum(mDeadWoodList) - cardPoints(*highestRanked(mDeadWoodList));
}

Card* Player::getDiscardCardOnKnock() const {
    // The same helper as in `getCountForKnock`, so the card thrown is the one that count left out.
    // It is nullptr when there is no deadwood.
    return highestRanked(mDeadWoodList);
}

bool Player::isGin() {
    isGinRummy = mDeadWoodList.empty();
    return isGinRummy;
}

bool Player::isBigGin() {
    // Eleven cards means the drawn card is still in the hand and is melded too.
    isBigG = mDeadWoodList.empty() && mCards.size() == 11;
    return isBigG;
}

int Player::getTotalPoints() const {
    // Summed afresh from the rounds; `mTotalPoints` is not consulted.
    int total = 0;
    for (int points : mRoundPoints) total += points;
    return total;
}

// Chooses a throw in order of least use: loose deadwood from the lowest rank up, then cards of
// half sequences, then any throwable card of the hand. It regroups the hand on the way, so
// `mMelds` and `mDeadWoodList` are replaced, without colouring.
Card* Player::getCardToDiscard() {
    fast::HandIndex index;
    if (index.build(mCards)) {
        const CardMask melded = groupPackCards(index, false);
        collectDeadwood(index, melded);
        // The deadwood by ascending rank, equal ranks in hand order.
        std::array<std::uint8_t, kPackCards> loose, halves;
        int looseCount = 0;
        const CardMask deadwood = index.mask & ~melded;
        for (int rank = 0; rank < kRankCount; ++rank) {
            CardMask ofRank = deadwood & fast::allSuits(1u << rank);
            if (!ofRank) continue;
            const int first = looseCount;
            // Bits of one rank come up in suit order, so each is inserted by its hand place. If
            // the bits found lie at places 6 and 2, the second moves ahead of the first. `first`
            // keeps the shifting within the rank.
            for (; ofRank; ofRank &= ofRank - 1) {
                auto bit = static_cast<std::uint8_t>(std::countr_zero(ofRank));
                int at = looseCount++;
                while (at > first &&
                       index.position[loose[static_cast<size_t>(at - 1)]] > index.position[bit]) {
                    loose[static_cast<size_t>(at)] = loose[static_cast<size_t>(at - 1)];
                    --at;
                }
                loose[static_cast<size_t>(at)] = bit;
            }
        }
        const int halfCards = fast::halfSequenceBits(loose.data(), looseCount, halves.data());
        // What is left in `loose` is outside every half sequence, still in ascending rank; the half
        // sequences' cards follow one another in `halves` in the order found.
        for (int i = 0; i < looseCount; ++i) {
            Card* card = index.card(mCards, loose[static_cast<size_t>(i)]);
            // A card just taken from the pile has this flag down and is passed over.
            if (card->mCanDiscard) return card;
        }
        for (int i = 0; i < halfCards; ++i) {
            Card* card = index.card(mCards, halves[static_cast<size_t>(i)]);
            if (card->mCanDiscard) return card;
        }
    } else {
        groupCardsAnyCards(false);
        std::array<Card*, fast::kMaxListCards> loose, halves;
        std::array<int, fast::kMaxListCards> ends;
        int looseCount = static_cast<int>(mDeadWoodList.size());
        int halfCards = 0;
        // The fixed arrays hold `kMaxListCards` entries, so a longer list has to take the vector
        // path.
        if (looseCount <= fast::kMaxListCards) {
            std::copy(mDeadWoodList.begin(), mDeadWoodList.end(), loose.begin());
            fast::sortByRank(loose.data(), looseCount);
            int groups = fast::halfSequencesInPlace(loose.data(), looseCount, halves.data(), ends.data());
            // Each entry of `ends` is an offset into the joined groups, so the last one is the
            // number of cards in all of them.
            halfCards = groups ? ends[static_cast<size_t>(groups - 1)] : 0;
        } else {
            CardList sorted = mDeadWoodList;
            std::stable_sort(sorted.begin(), sorted.end(), CardRankSort);
            std::vector<Meld> halfSequences = Spread::getHalfSequences(sorted);
            // The vector path looks at its own lists; with both counts at zero the two array loops
            // below read nothing.
            looseCount = 0;
            for (Card* card : sorted) {
                if (card->mCanDiscard) return card;
            }
            for (const Meld& half : halfSequences) {
                for (Card* card : half.mCards) {
                    if (card->mCanDiscard) return card;
                }
            }
        }
        for (int i = 0; i < looseCount; ++i) {
            if (loose[static_cast<size_t>(i)]->mCanDiscard) return loose[static_cast<size_t>(i)];
        }
        for (int i = 0; i < halfCards; ++i) {
            if (halves[static_cast<size_t>(i)]->mCanDiscard) return halves[static_cast<size_t>(i)];
        }
    }
    // Every deadwood card was just taken from the pile: throw the highest-ranked throwable card (the last
    // listed among equals) rather than leave the turn without a throw.
    Card* choice = nullptr;
    for (Card* card : mCards) {
        if (card->mCanDiscard && (!choice || card->mRank >= choice->mRank)) choice = card;
    }
    // Still nullptr when the hand is empty or holds no throwable card, so callers must allow for
    // that.
    return choice;
}

// Clears the cards and the state of one hand; the points of earlier rounds go only with
// `isNewGame`. `mMelds` and `mIsKnocked` are not touched, so a caller that reuses the player has
// to reset them.
void Player::setDefaluts(bool isNewGame) {
    mCards.clear();
    mDeadWoodList.clear();
    mRoundPoint = 0;
    mDeadwoodSum = 0;
    isGinRummy = false;
    isBigG = false;
    isUnderCutBonus = false;
    mIsCardTaken = false;
    mIsFirstPick = true;
    mCanTakeDiscard = true;
    if (isNewGame) {
        mTotalPoints = 0;
        mRoundPoints.clear();
    }
}

bool Player::isAnyCardSelected() const {
    return std::any_of(mCards.begin(), mCards.end(), [](const Card* c) { return c->mSelected; });
}

void Player::deselectAllCards() {
    for (Card* card : mCards) card->mSelected = false;
}

void Player::enableDraggable() {
    // This switches `mIsPlayerCard`, not the `mIsDraggable` flag that `addCard` and `removeCard`
    // handle.
    for (Card* card : mCards) card->mIsPlayerCard = true;
}

void Player::disableDraggable() {
    for (Card* card : mCards) card->mIsPlayerCard = false;
}

void Player::deHighlightMeldCards() {
    // Walks `mSpreads`, not the melds of the last evaluation in `mMelds`.
    for (const Meld& meld : mSpreads) {
        for (Card* card : meld.mCards) card->setHighlighted(false);
    }
}

void sortHand(CardList& cards) {
    // Suits keep the order in which they first appear: spade 9, diamond 4, spade 2 becomes spade
    // 2, spade 9, diamond 4. The order is recorded before sorting because the comparison needs it
    // fixed while cards move. Sorting a sorted hand again changes nothing.
    std::vector<CardSymbols> suitOrder;
    for (const Card* card : cards) {
        if (std::find(suitOrder.begin(), suitOrder.end(), card->mSymbol) == suitOrder.end())
            suitOrder.push_back(card->mSymbol);
    }
    auto suitIndex = [&](const Card* card) {
        return std::find(suitOrder.begin(), suitOrder.end(), card->mSymbol) - suitOrder.begin();
    };
    std::stable_sort(cards.begin(), cards.end(), [&](const Card* a, const Card* b) {
        auto ia = suitIndex(a), ib = suitIndex(b);
        if (ia != ib) return ia < ib;
        return CardRankSort(a, b);
    });
}

}  // namespace gr
