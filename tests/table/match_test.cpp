// Whole matches on the virtual clock: the scripted local player against the computer until a seat reaches
// the match points, with the real result panel between the hands. Every frame checks that the 52 cards are
// conserved and that no card lies in two places; the match checks who begins each hand, the countdown to the
// next one, the stake taken once and the pot paid once.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "table/arrange_action.h"
#include "table/result_panel.h"
#include "table/scripted_player.h"
#include "tests/table/table_fixture.h"

namespace gr::test {
namespace {

struct RoundStart {
    int round = 0;
    int firstPosition = -1;
};

class Match {
public:
    explicit Match(std::uint64_t seed, bool pointerTaps = false)
        : client(gr::testing::skinsWith(GameMode::Offline), seed) {
        table = std::make_unique<GameScene>(
            TableServices{*client.context, tree.addLayer("Scene", 0), dialogs, hud, ads, nullptr});
        panel = std::make_unique<UIGameOverPanel>(*table, tree.addLayer("Screens", 1));
        table->setResultPanel(panel.get());
        player = std::make_unique<ScriptedPlayer>(*table, ScriptedPlayerOptions{.pointerTaps = pointerTaps});
        countdown = table->newGameCountdownEvent().subscribe([this](int sec) { seconds.push_back(sec); });
        startCoins = client->PlayerProfile.totalCoins();
    }

    // Checks what must hold on every frame; records failures with the time they happened.
    void checkCards() {
        std::set<const Card*> seen;
        std::set<std::string> codes;
        auto place = [&](const Card* card, const char* where) {
            if (!seen.insert(card).second) fail(std::string("a card twice, in ") + where);
            if (!codes.insert(card->mCardStr).second) fail("a card code twice: " + card->mCardStr);
        };
        const TablePhase phase = table->phase();
        const bool live = phase == TablePhase::FirstPick || phase == TablePhase::Turns;
        if (phase == TablePhase::Cleared) return;  // the hands are being destroyed and dealt again
        for (int i = 0; i < table->numSeats(); ++i)
            for (const Card* card : table->seat(i)->mCards) place(card, "a hand");
        for (const Card* card : table->mDiscardPile) place(card, "the pile");
        std::set<const Card*> made;
        for (const auto& card : table->mCardsDeck.madeCards()) made.insert(card.get());
        for (const Card* card : seen)
            if (!made.count(card)) fail("a hand or the pile holds a destroyed card");
        if (!live) return;
        const int stock = table->stockCount();
        if (static_cast<int>(made.size()) + stock != Deck::kPackSize) fail("made cards and stock are not 52");
        // At most the one card flying to the pile is in neither a hand nor the pile.
        const std::size_t inFlight = made.size() - seen.size();
        if (inFlight > 1) fail("more than one card outside the hands and the pile");
        for (int i = 0; i < table->numSeats(); ++i) {
            const std::size_t n = table->seat(i)->mCards.size();
            if (n != 10 && !(n == 11 && i == table->currentPosition()))
                fail("a hand of " + std::to_string(n));
        }
    }

    int throws() const { return player->counts().discards + player->counts().knocks; }

    // A hand the scripted player arranged on its turn shows its best melds when the other seat knocks.
    void handEnded() {
        ++handsEnded;
        Player& you = *table->seat(0);
        if (you.mIsKnocked || table->mCardsDeck.isEmpty() || throws() == throwsAtDeal) return;
        ++arrangedHandsChecked;
        const auto best = bestDeadwood(you.mCards);
        if (!best || Player::getCardSum(you.mDeadWoodList) != *best)
            fail("the local hand showed deadwood " + std::to_string(Player::getCardSum(you.mDeadWoodList)) +
                 " where its best is " + std::to_string(best.value_or(-1)));
    }

    void fail(const std::string& what) {
        if (failures.size() < 5)
            failures.push_back(what + " at " + std::to_string(clock.sinceStart()) + " s, round " +
                               std::to_string(table->mRound));
    }

    // Plays until the match is over; false when it did not end within the time limit.
    bool play(double limitSeconds) {
        table->start();
        TablePhase last = table->phase();
        while (clock.sinceStart() < limitSeconds) {
            clock.step();
            checkCards();
            const TablePhase now = table->phase();
            if (now == TablePhase::FirstPick && last != TablePhase::FirstPick) {
                starts.push_back({table->mRound, table->currentPosition()});
                if (!table->view().mOppntDeadWoodSumObj->activeInHierarchy() ||
                    !table->view().mKnockSumCounterText->activeInHierarchy())
                    fail("the deadwood counter is hidden");
            }
            if (now == TablePhase::RoundOver && last != TablePhase::RoundOver) handEnded();
            if (now == TablePhase::FirstPick && last != TablePhase::FirstPick) throwsAtDeal = throws();
            last = now;
            if (table->mIsGameOver && panel->settled()) return true;
        }
        return false;
    }

    gr::testing::TestClient client;
    VirtualClock clock{client->scheduler};
    SceneTree tree;
    RecordingDialogs dialogs;
    RecordingHud hud;
    ScriptedAds ads;
    std::unique_ptr<GameScene> table;
    std::unique_ptr<UIGameOverPanel> panel;
    std::unique_ptr<ScriptedPlayer> player;
    Subscription countdown;
    std::vector<int> seconds;
    std::vector<RoundStart> starts;
    std::vector<std::string> failures;
    int handsEnded = 0;
    int throwsAtDeal = 0;
    int arrangedHandsChecked = 0;
    int startCoins = 0;
};

struct MatchCase {
    std::uint64_t seed;
    bool pointerTaps;  // the scripted player taps through the scene tree's pointer input
};

class WholeMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WholeMatch, ScriptedPlayerAgainstTheComputerToTheMatchPoints) {
    Match m(GetParam().seed, GetParam().pointerTaps);
    ASSERT_TRUE(m.play(4 * 3600.0)) << "no winner after four virtual hours";
    EXPECT_EQ(m.failures, std::vector<std::string>{});

    Player& you = *m.table->seat(0);
    Player& computer = *m.table->seat(1);
    const int matchPoint = m.client->GameConsts.MATCH_POINT;
    ASSERT_TRUE(you.getTotalPoints() >= matchPoint || computer.getTotalPoints() >= matchPoint);
    const bool youWon = you.getTotalPoints() >= matchPoint;

    // Rounds start alternately: the local seat begins the odd ones.
    ASSERT_GE(m.starts.size(), 2u);
    for (std::size_t i = 0; i < m.starts.size(); ++i) {
        EXPECT_EQ(m.starts[i].round, static_cast<int>(i) + 1);
        EXPECT_EQ(m.starts[i].firstPosition, m.starts[i].round % 2 == 1 ? 0 : 1)
            << "round " << m.starts[i].round;
    }
    EXPECT_EQ(m.handsEnded, static_cast<int>(m.starts.size()));
    // Every hand but the last counted down from 15 to 1 before the next was dealt.
    std::vector<int> expected;
    for (std::size_t i = 0; i + 1 < m.starts.size(); ++i)
        for (int s = 15; s >= 1; --s) expected.push_back(s);
    EXPECT_EQ(m.seconds, expected);

    // The stake was taken once and the pot paid once, to the winner only.
    EXPECT_TRUE(m.table->mStakeTaken);
    const int pot = m.table->getCollectiveBetAmount();
    EXPECT_EQ(m.client->PlayerProfile.totalCoins(),
              m.startCoins - m.client->GameConsts.PLAYER_BET_AMOUNT + (youWon ? pot : 0));
    m.clock.advance(20.0);  // nothing more is paid or dealt after the match
    EXPECT_EQ(m.client->PlayerProfile.totalCoins(),
              m.startCoins - m.client->GameConsts.PLAYER_BET_AMOUNT + (youWon ? pot : 0));
    EXPECT_EQ(m.table->mRound, static_cast<int>(m.starts.size()));

    // The panel shows the winner and offers a new game.
    EXPECT_TRUE(m.panel->row(youWon ? 0 : 1).mWinnerTag->isActive());
    EXPECT_FALSE(m.panel->row(youWon ? 1 : 0).mWinnerTag->isActive());
    EXPECT_TRUE(m.panel->mNewGameBtn->isActive());
    EXPECT_EQ(ResultItem::labelOf(m.panel->row(0).mTotalPointsText), std::to_string(you.getTotalPoints()));
    EXPECT_EQ(ResultItem::labelOf(m.panel->row(1).mTotalPointsText),
              std::to_string(computer.getTotalPoints()));

    // The scripted player played through the table's inputs.
    const auto& c = m.player->counts();
    EXPECT_GT(c.stockDraws + c.upcardsTaken, 0);
    EXPECT_GT(c.discards + c.knocks, 0);
    EXPECT_EQ(c.missedTaps, 0) << "a tap at a node's place on screen reached another node";
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeMatch,
                         ::testing::Values(MatchCase{1, false}, MatchCase{2, false}, MatchCase{3, false},
                                           MatchCase{17, false}, MatchCase{2024, false}, MatchCase{5, true},
                                           MatchCase{9, true}),
                         [](const auto& param) {
                             return "Seed" + std::to_string(param.param.seed) +
                                    (param.param.pointerTaps ? "ByPointer" : "");
                         });

TEST(WholeMatchTeardown, TheTableGoingAwayInTheMiddleOfAResultLeavesThePanelSafe) {
    Match m(5);
    m.table->start();
    // Play to the first result panel's layoff or scoring step, then take the table away.
    while (m.clock.sinceStart() < 3600 && m.table->phase() != TablePhase::RoundOver) m.clock.step();
    ASSERT_EQ(m.table->phase(), TablePhase::RoundOver);
    m.clock.advance(2.5);
    m.player.reset();
    m.table.reset();
    m.clock.advance(30.0);
    EXPECT_FALSE(m.panel->running());
}

}  // namespace
}  // namespace gr::test
