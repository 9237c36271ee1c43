// Whole matches between two seats played by the rules core alone, over many seeds, checking what must
// always hold: 52 cards conserved, no card in two places, melds and deadwood partition every hand after
// every evaluation, scoring gives points to exactly one seat or none, every match ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "cards/computer.h"
#include "cards/deck.h"
#include "cards/scoring.h"
#include "cards/spread.h"

namespace gr {
namespace {

// All matches of the test add to one Stats. Each hand is counted either as dead or as a knock, and
// gins and big gins are counted within the knocks, so hands equals knocks plus dead.
struct Stats {
    int hands = 0, knocks = 0, dead = 0, gins = 0, bigGins = 0, undercuts = 0, layoffs = 0, takes = 0;
};

// mEngine is declared, and so constructed, before mDeck, whose callback draws from it. That
// callback captures this, and mSeats points at this object's own seats, so a Match must stay where
// it was built and not be copied.
class Match {
  public:
    // The deck asks for a number from lo up to but not including hi, while
    // uniform_int_distribution includes both ends, hence hi - 1: a request for 0 and 52 gives 0 to
    // 51. The deck and the coin flips during play share one engine, so a failing seed can be
    // replayed.
    explicit Match(unsigned seed)
        : mEngine(seed),
          mDeck([this](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(mEngine); }) {
        mYou.mSeatID = 0;
        mOther.mSeatID = 1;
        mOther.mIsAI = true;
    }

    // An ASSERT leaves only the function it stands in, so a fatal failure inside playHand has to
    // be looked for here, or the match would go on from a broken state.
    void play(Stats& stats) {
        for (int hand = 0; hand < 500; ++hand) {
            playHand(stats);
            if (::testing::Test::HasFatalFailure()) return;
            if (isGameOver(mSeats, 100)) {
                Player* winner = getWinner(mSeats, 100);
                ASSERT_NE(winner, nullptr);
                EXPECT_GE(winner->getTotalPoints(), 100);
                return;
            }
        }
        FAIL() << "match did not end";
    }

  private:
    // Sorting by pointer makes only membership count, not the order of melds or cards. Once melds
    // plus deadwood equal the hand, the duplicate check on the hand covers the melds and deadwood
    // too.
    void checkPartition(const Player& seat, const char* when) {
        CardList all = Meld::getAllCards(seat.mMelds);
        all.insert(all.end(), seat.mDeadWoodList.begin(), seat.mDeadWoodList.end());
        CardList hand = seat.mCards;
        std::sort(all.begin(), all.end());
        std::sort(hand.begin(), hand.end());
        ASSERT_EQ(all, hand) << when;
        ASSERT_EQ(std::adjacent_find(hand.begin(), hand.end()), hand.end()) << "card twice in hand, " << when;
    }

    // Another seat reading this seat's meld string sees the same melds and deadwood, except that deadwood
    // forming a meld is read as one (so the deadwood read is never larger).
    void checkMeldStringRoundTrip(const Player& seat) {
        Player reader;
        reader.mCards = seat.mCards;
        // With the hand reversed, a matching order of melds and deadwood must come from the string
        // and not from the order in which the seat held its cards.
        std::reverse(reader.mCards.begin(), reader.mCards.end());
        reader.updateMelds(seat.getMeldstr(), false);
        checkPartition(reader, "meld string read");
        Meld deadwood(seat.mDeadWoodList);
        if (Spread::isPureSequence(deadwood) || Spread::isValidSet(deadwood, 2)) {
            EXPECT_EQ(reader.mMelds.size(), seat.mMelds.size() + 1);
            EXPECT_TRUE(reader.mDeadWoodList.empty());
        } else {
            ASSERT_EQ(reader.mMelds.size(), seat.mMelds.size());
            for (size_t i = 0; i < seat.mMelds.size(); ++i)
                EXPECT_EQ(reader.mMelds[i].mCards, seat.mMelds[i].mCards);
            EXPECT_EQ(reader.mDeadWoodList, seat.mDeadWoodList);
        }
    }

    // Right after the deal 10 + 10 + 1 cards are placed and 31 undrawn, which makes 52. The deck
    // must also have made exactly one Card object per placed card, and the codes must differ,
    // since distinct pointers alone could still name the same card twice.
    void checkConservation(const char* when) {
        std::set<const Card*> seen;
        size_t placed = 0;
        for (const CardList* list : {&mYou.mCards, &mOther.mCards, &mPile}) {
            for (const Card* c : *list) {
                seen.insert(c);
                ++placed;
            }
        }
        ASSERT_EQ(seen.size(), placed) << "a card in two places, " << when;
        size_t undrawn = mDeck.mDeck.size() - static_cast<size_t>(mDeck.mDeckTopPtr);
        ASSERT_EQ(placed + undrawn, 52u) << when;
        ASSERT_EQ(mDeck.madeCards().size(), placed) << when;
        std::set<std::string> codes;
        for (const Card* c : seen) codes.insert(c->mCardStr);
        ASSERT_EQ(codes.size(), placed) << "two objects of one card, " << when;
    }

    void newHand() {
        for (Player* seat : mSeats) {
            // mRoundPoints has to survive this reset, because play waits for the totals to grow to
            // 100 over many hands.
            seat->setDefaluts(false);
            seat->mMelds.clear();
            seat->mIsKnocked = false;
        }
        mPile.clear();
        mDeck.clearCards();
        mDeck.createDeck();
        for (int i = 0; i < 10; ++i) {
            for (size_t s = 0; s < mSeats.size(); ++s) {
                Card* card = mDeck.getCard();
                card->mPlayerID = static_cast<int>(s);
                mSeats[s]->addCard(card, static_cast<int>(s));
            }
        }
        Card* upcard = mDeck.getCard();
        upcard->mPlayerID = -1;
        mPile.push_back(upcard);
        // The local seat is evaluated by its displayed order, so some hands start sorted and
        // others as dealt to exercise both.
        if (mEngine() % 2) sortHand(mYou.mCards);
    }

    // A failed ASSERT here returns to playTurn, which carries on; playHand notices the failure
    // after the turn.
    void discard(Player& seat, Card* card) {
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(std::find(seat.mCards.begin(), seat.mCards.end(), card) != seat.mCards.end());
        seat.removeCard(card, seat.mSeatID);
        card->mPlayerID = -1;
        mPile.push_back(card);
    }

    // One turn; returns true when the seat knocked.
    bool playTurn(Player& seat, Stats& stats) {
        // The pile is never empty here: newHand puts one card on it, and a turn that takes a card
        // without knocking also discards one.
        Card* top = mPile.back();
        mTaken = nullptr;
        if (seat.mCanTakeDiscard && canTakeTheCard(top, seat)) {
            mPile.pop_back();
            // Marks the card so that it is not thrown back in the same turn; restoreDiscardable
            // lifts the mark once the turn is over.
            top->mCanDiscard = false;
            mTaken = top;
            seat.addCard(top, seat.mSeatID);
            ++stats.takes;
        } else {
            Card* drawn = mDeck.getCard();
            // ASSERT cannot be used in a function that returns a value, so a null card is reported
            // with EXPECT and then handled by hand.
            EXPECT_NE(drawn, nullptr);
            if (!drawn) return false;
            seat.addCard(drawn, seat.mSeatID);
        }
        EXPECT_EQ(seat.mCards.size(), 11u);
        // The local seat plays by the knock button's rule on its displayed hand, the other by the computer's.
        if (seat.mSeatID == 0) {
            if (mEngine() % 3 == 0) sortHand(seat.mCards);
            seat.updateMelds(true);
            checkPartition(seat, "local evaluation");
            if (seat.canKnock()) {
                seat.setKnocked();
                // No card comes back when all eleven stay in the hand, as in a big gin; the seat
                // then knocks without a discard.
                if (Card* card = seat.getDiscardCardOnKnock()) {
                    card->mCanDiscard = true;
                    discard(seat, card);
                }
                return true;
            }
            discard(seat, seat.getCardToDiscard());
        } else {
            AiThrow choice = chooseThrow(seat, seat);
            checkPartition(seat, "computer evaluation");
            if (choice.knock) {
                seat.setKnocked();
                if (choice.card) discard(seat, choice.card);
                return true;
            }
            // After a draw from the stock mTaken is null, so the check then only demands that a
            // card was chosen.
            EXPECT_NE(choice.card, mTaken) << "the card taken from the pile was thrown back";
            discard(seat, choice.card);
        }
        restoreDiscardable(seat);
        return false;
    }

    void playHand(Stats& stats) {
        newHand();
        ++stats.hands;
        checkConservation("after the deal");
        size_t turn = mStarter;
        mStarter = 1 - mStarter;
        bool knocked = false;
        // Taking from the pile does not shrink the stock, so two seats could trade cards for long;
        // the guard bounds that, and the assertion below fails if it ran out.
        for (int guard = 0; guard < 200 && !knocked && !mDeck.isEmpty(); ++guard) {
            knocked = playTurn(*mSeats[turn], stats);
            if (::testing::Test::HasFatalFailure()) return;
            checkConservation("after a turn");
            turn = 1 - turn;
        }
        ASSERT_TRUE(knocked || mDeck.isEmpty());

        // Totals and entry counts are kept from before scoring, so that the loop at the end can
        // tell which seat gained an entry and by how much.
        std::vector<int> before{mYou.getTotalPoints(), mOther.getTotalPoints()};
        std::vector<size_t> entries{mYou.mRoundPoints.size(), mOther.mRoundPoints.size()};
        HandEnd end = endHandOffline(mSeats, mDeck.isEmpty());
        checkPartition(mYou, "hand end");
        checkPartition(mOther, "hand end");
        // The strings are checked before the layoffs, which move cards from the defender into the
        // knocker's hand.
        checkMeldStringRoundTrip(mYou);
        checkMeldStringRoundTrip(mOther);
        if (end.deadHand) {
            ++stats.dead;
            EXPECT_TRUE(mYou.mMelds.empty() && mOther.mMelds.empty());
        } else {
            ++stats.knocks;
            ASSERT_NE(end.knocker, nullptr);
            if (end.anim == HandEndAnim::Gin) ++stats.gins;
            if (end.anim == HandEndAnim::BigGin) ++stats.bigGins;
            // endHandOffline sets this flag for a big gin too, so both kinds of gin skip the
            // layoffs.
            if (!end.knocker->isGinRummy) {
                auto layoffs = makeLayOffs(mSeats);
                if (layoffs) {
                    ++stats.layoffs;
                    for (const Meld& meld : layoffs->melds) {
                        EXPECT_TRUE(Spread::isPureSequence(meld) || Spread::isValidSet(meld, 2))
                            << Meld::toString(meld.mCards);
                    }
                }
            }
            checkPartition(mYou, "after layoffs");
            checkPartition(mOther, "after layoffs");
            checkConservation("after layoffs");
        }
        // Dead hands are scored as well, to show that they add no entry to either seat.
        calculatePoints(mSeats);
        int winners = 0;
        for (size_t s = 0; s < 2; ++s) {
            size_t added = mSeats[s]->mRoundPoints.size() - entries[s];
            ASSERT_LE(added, 1u);
            if (added == 1) {
                ++winners;
                EXPECT_GE(mSeats[s]->mRoundPoint, 0);
                EXPECT_EQ(mSeats[s]->getTotalPoints(), before[s] + mSeats[s]->mRoundPoint);
            } else {
                EXPECT_EQ(mSeats[s]->getTotalPoints(), before[s]);
            }
        }
        if (mOther.isUnderCutBonus || mYou.isUnderCutBonus) ++stats.undercuts;
        EXPECT_EQ(winners, end.deadHand ? 0 : 1);
    }

    std::mt19937 mEngine;
    Deck mDeck;
    Player mYou, mOther;
    std::vector<Player*> mSeats{&mYou, &mOther};
    CardList mPile;
    size_t mStarter = 0;
    Card* mTaken = nullptr;  // taken from the pile in the current turn
};

TEST(RandomMatches, InvariantsHoldOverManySeededMatches) {
    Stats stats;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Match match(seed);
        match.play(stats);
        // HasFailure also sees failed EXPECTs, so the run stops at the first bad seed and names
        // it.
        ASSERT_FALSE(HasFailure()) << "seed " << seed;
    }
    // The matches must have reached every kind of ending, or the checks above proved little.
    EXPECT_GT(stats.knocks, 0);
    EXPECT_GT(stats.dead, 0);
    EXPECT_GT(stats.gins, 0);
    EXPECT_GT(stats.undercuts, 0);
    EXPECT_GT(stats.layoffs, 0);
    EXPECT_GT(stats.takes, 0);
    std::printf("hands %d knocks %d dead %d gin %d big gin %d undercut %d layoffs %d takes %d\n", stats.hands,
                stats.knocks, stats.dead, stats.gins, stats.bigGins, stats.undercuts, stats.layoffs,
                stats.takes);
}

}  // namespace
}  // namespace gr
