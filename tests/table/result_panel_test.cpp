// The result panel against a table stand-in: two seats built from card text ("4h 5h 6h"), a picture node
// per card on a scene tree and the rules core's scoring behind the host calls, which records what the
// panel asked for. Everything runs on the virtual clock.

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cards/scoring.h"
#include "platform/scene/scene_tree.h"
#include "platform/scene/text_markup.h"
#include "table/card_node.h"
#include "table/result_panel.h"
#include "table/result_panel_host.h"
#include "tests/app/test_client.h"
#include "tests/ui/drawn_text.h"

#include <gtest/gtest.h>

namespace gr::testing {

// "4h" -> "4,h,", "Td"/"10d" -> "10,d,", "Qs" -> "q,s,".
inline std::string cardCode(std::string shortName) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& ch : shortName) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The last character is the suit and everything before it the face, which lets "10d" work as
    // well as "Td". The name must not be empty.
    std::string face = shortName.substr(0, shortName.size() - 1);
    if (face == "t") face = "10";
    return makeCardCode(face, shortName.substr(shortName.size() - 1));
}

// Owns the cards through made_, while the seats' lists hold plain pointers to them and the
// pictures are nodes of the scene tree. Laying off, scoring and the winner come from the real
// rules functions, so a test sets up hands and not results. The counters show which host calls the
// panel made and how often.
class FakeResultHost final : public ResultPanelHost {
public:
    // seatList_ points into seats_, so the host has to stay at one address. That is why the tests
    // hold it by unique_ptr.
    FakeResultHost(ClientContext& ctx, Node& cardLayer) : ctx_(ctx), cardLayer_(cardLayer) {
        seats_[0].mSeatID = seats_[0].mID = 0;
        seats_[1].mSeatID = seats_[1].mID = 1;
        seats_[0].mName = "You";
        seats_[1].mName = "Computer";
        seatList_ = {&seats_[0], &seats_[1]};
    }

    // Makes the cards of text (one object per card code) and gives them to the seat, in order.
    CardList give(int seat, const std::string& text) {
        CardList cards;
        std::istringstream in(text);
        std::string token;
        while (in >> token) {
            const std::string code = cardCode(token);
            auto parsed = parseCardCode(code);
            // A mistyped card ends the test here instead of quietly giving a shorter hand.
            if (!parsed) throw std::invalid_argument("not a card: " + token);
            auto card = std::make_unique<Card>(*parsed, code, &shared_);
            Node& node = cardLayer_.createChild(code);
            node.setSize(kCardSize);
            node.setContent(PictureContent{cardFacePicture(*card), kCardBackPicture, Color::white()});
            // All cards start at one spot, so differing positions in a row can come only from the
            // panel's layout.
            node.setPosition({640, 100});
            card->mView = std::make_unique<CardNodeView>(node);
            // The plain pointers are stored before the move below, which leaves card null.
            cards.push_back(card.get());
            seats_[seat].mCards.push_back(card.get());
            made_.push_back(std::move(card));
        }
        return cards;
    }
    // Finds a card by its short name. The result is null for a card that was never made or is
    // already destroyed.
    Card* card(const std::string& shortName) const {
        const std::string code = cardCode(shortName);
        for (const auto& c : made_)
            if (c->mCardStr == code) return c.get();
        return nullptr;
    }
    Player& seat(int i) { return seats_[i]; }
    // Ends the hand as the offline table does: seat 0 by display order, seat 1 by best melds.
    HandEnd endHand(int knocker, bool stockExhausted = false) {
        if (knocker >= 0) seats_[knocker].setKnocked();
        return endHandOffline(resultSeats(), stockExhausted);
    }

    ClientContext& context() override { return ctx_; }
    const Lifetime& hostLifetime() const override { return lifetime_; }
    std::span<Player* const> resultSeats() const override { return {seatList_.data(), seatList_.size()}; }
    int resultRound() const override { return round; }
    // The gr:: prefix picks the free function. Without it the name would find this member and call
    // itself forever. The same holds for makeLayOffs and calculatePoints below.
    Node* cardNode(const Card& c) override { return gr::cardNode(c); }
    void destroyCard(Card* c) override {
        // Searches by address without reading the card, so a pointer to a card that is already
        // gone is counted rather than followed.
        auto it = std::find_if(made_.begin(), made_.end(), [c](const auto& m) { return m.get() == c; });
        if (it == made_.end()) {
            ++destroyedTwice;
            return;
        }
        // The seats' plain pointers are dropped before the card is freed, or they would dangle.
        for (Player& p : seats_) {
            std::erase(p.mCards, c);
            std::erase(p.mDeadWoodList, c);
        }
        made_.erase(it);
        ++destroyed;
    }
    std::string avatarPicture(const Player& s) const override { return "avatar/" + s.mName; }
    // The call is counted even when no card can be laid off. With a null target the layoffs are
    // still worked out, but the pictures stay where they are.
    std::optional<LayOffs> makeLayOffs(Node* meldTarget) override {
        ++layOffCalls;
        auto result = gr::makeLayOffs(resultSeats());
        if (result && meldTarget)
            for (Card* c : result->laidOff)
                if (Node* node = gr::cardNode(*c)) node->setParent(*meldTarget, true);
        return result;
    }
    void calculatePoints() override {
        ++scoreCalls;
        gr::calculatePoints(resultSeats());
    }
    // The limit is read from the context on each call, so the game ends by the same MATCH_POINT
    // that the panel shows.
    bool isGameOver() override { return gr::isGameOver(resultSeats(), ctx_.GameConsts.MATCH_POINT); }
    Player* getWinner() override { return gr::getWinner(resultSeats(), ctx_.GameConsts.MATCH_POINT); }
    void updatePlayerStats(bool meWin) override { stats.push_back(meWin); }
    int totalCoins() const override { return coins; }
    int minimumCoinsToPlay() override { return minimumCoins; }
    // Hands out the host's own event, which lets a test play the countdown by raising values on
    // it.
    Event<int>& newGameCountdownEvent() override { return countdown; }
    void startNewGameNotice() override { ++notices; }
    void leaveRoom() override { ++leaves; }
    void onNewGameButton() override { ++newGamePresses; }
    void onHomeButton() override {}

    std::size_t cardsAlive() const { return made_.size(); }

    int round = 1;
    // The default coins are well above the minimum, so only a test that lowers them reaches the
    // branch for too few coins.
    int coins = 1000;
    int minimumCoins = 100;
    Event<int> countdown;
    int layOffCalls = 0, scoreCalls = 0, notices = 0, leaves = 0, newGamePresses = 0;
    // destroyedTwice counts requests for cards the host no longer owns, which must stay at 0.
    int destroyed = 0, destroyedTwice = 0;
    // One entry per call, so the vector shows how often the stats were updated as well as who won.
    std::vector<bool> stats;

private:
    ClientContext& ctx_;
    Node& cardLayer_;
    // Declared before made_, so it is destroyed after the cards that keep its address.
    CardShared shared_;
    Player seats_[2];
    std::vector<Player*> seatList_;
    std::vector<std::unique_ptr<Card>> made_;
    // Declared last and so destroyed first: the lifetime has ended before any card goes away.
    Lifetime lifetime_;
};

// Runs whole frames of 1/60 s until `seconds` have passed.
inline void advance(ClientContext& ctx, double seconds) {
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number loses no
    // frame. For example, 0.01 s gives 0.6 + 0.5 = 1.1, which is one frame.
    const int frames = static_cast<int>(seconds * 60.0 + 0.5);
    for (int i = 0; i < frames; ++i) ctx.scheduler.update(1.0 / 60.0);
}

}  // namespace gr::testing

namespace gr::testing {
namespace {

// Members are destroyed in reverse order: the panel, then the host, the tree and the client, so
// each goes before what it refers to. Host and panel are held by pointer so that tests can end
// either one early.
struct PanelTest : ::testing::Test {
    TestClient client{skinsWith(GameMode::Offline)};
    ClientContext& ctx = *client;
    SceneTree tree;
    Node& tableLayer = tree.addLayer("Table", 0);
    Node& screenLayer = tree.addLayer("Screens", 1);
    std::unique_ptr<FakeResultHost> host = std::make_unique<FakeResultHost>(ctx, tableLayer);
    std::unique_ptr<UIGameOverPanel> panel = std::make_unique<UIGameOverPanel>(*host, screenLayer);

    // Sets the host's round and the one given to Init together, so both sources agree.
    void open(int round = 1) {
        host->round = round;
        panel->Init(true, false, round);
    }
    std::string label(const Node* node) const { return ResultItem::labelOf(node); }
    // x of each card node under area, in child order, with its card code.
    static std::vector<std::pair<std::string, float>> layout(const Node& area) {
        std::vector<std::pair<std::string, float>> out;
        for (std::size_t i = 0; i < area.childCount(); ++i)
            out.emplace_back(area.child(i).name(), area.child(i).position().x);
        return out;
    }
    // Only the clip names, in the order played.
    std::vector<std::string> played() const {
        std::vector<std::string> clips;
        for (const auto& p : client.audio.played()) clips.push_back(p.clip);
        return clips;
    }
};

using Layout = std::vector<std::pair<std::string, float>>;

TEST_F(PanelTest, RowsShowMeldsThenDeadwoodAtSmallScaleAndTheKnocker) {
    // Seat 0 knocks with 4-5-6 of clubs and three queens; deadwood ace and two of spades.
    host->give(0, "4c 5c 6c Qs Qc Qd As 2s 9h 9d");
    // No three of these cards form a set or a run, so the whole hand is deadwood.
    host->give(1, "Kh Jd 8s 7c 3d 2h Ts 5d 9c 4s");
    host->endHand(0);
    open(3);
    EXPECT_EQ(label(panel->mRoundText), "#3");
    EXPECT_EQ(label(panel->mMatchPointsText), " 100");
    EXPECT_FALSE(panel->mNewGameBtn->isActive());

    ctx.scheduler.update(1.0 / 60);  // one row per frame
    ctx.scheduler.update(1.0 / 60);
    ResultItem& you = panel->row(0);
    EXPECT_EQ(layout(*you.mMeldTarget),
              (Layout{{"4,c,", 0}, {"5,c,", 40}, {"6,c,", 80}, {"q,s,", 120}, {"q,c,", 160}, {"q,d,", 200}}));
    // Six meld cards at 40 apart put the last at 5 * 40 = 200, and the deadwood area starts 100
    // further on.
    EXPECT_FLOAT_EQ(you.lastMeldCardPos, 200);
    EXPECT_FLOAT_EQ(you.mDeadwoodTarget->position().x, 300);
    // The ace, the two and both nines.
    EXPECT_EQ(you.mDeadwoodTarget->childCount(), 4u);
    EXPECT_TRUE(gr::testing::drawsLiterally(you.mName, "You"));
    EXPECT_EQ(you.mAvatar->picture()->picture, "avatar/You");
    EXPECT_TRUE(you.mKnockIndicator->isActive());
    EXPECT_FALSE(panel->row(1).mKnockIndicator->isActive());
    // The knocker's meld area is the one that receives layoffs.
    EXPECT_EQ(panel->meldTarget, you.mMeldTarget);
    // The defender has no melds: its deadwood starts at 0.
    EXPECT_FLOAT_EQ(panel->row(1).mDeadwoodTarget->position().x, 0);
    EXPECT_EQ(panel->row(1).mDeadwoodTarget->childCount(), 10u);
    for (Card* c : host->seat(1).mDeadWoodList) {
        const Node* node = cardNode(*c);
        ASSERT_NE(node, nullptr);
        EXPECT_FLOAT_EQ(node->scale().x, 0.7f);
        EXPECT_FALSE(c->mIsPlayerCard);
        EXPECT_TRUE(c->mFaceShown);
        EXPECT_FALSE(c->mTintVisible);
    }
    // Meld cards keep their meld tint.
    EXPECT_TRUE(host->card("4c")->mTintVisible);
}

// Both rows draw the seats' names as typed, whatever markup they hold.
class HostileNameTest : public PanelTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(HostileNameTest, RowsDrawPlayersNamesLiterally) {
    const std::string& name = GetParam();
    host->seat(0).mName = name;
    // The prefix tells the two rows apart and also tries the markup away from the start of the
    // text.
    host->seat(1).mName = "x" + name;
    host->give(0, "4c 5c 6c Qs Qc Qd As 2s 9h 9d");
    host->give(1, "Kh Jd 8s 7c 3d 2h Ts 5d 9c 4s");
    host->endHand(0);
    open();
    // Two frames, because the panel fills one row per frame.
    ctx.scheduler.update(1.0 / 60);
    ctx.scheduler.update(1.0 / 60);
    EXPECT_TRUE(gr::testing::drawsLiterally(panel->row(0).mName, name));
    EXPECT_TRUE(gr::testing::drawsLiterally(panel->row(1).mName, "x" + name));
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest, ::testing::ValuesIn(gr::testing::hostileNames()));

TEST_F(PanelTest, FifteenCardsInOneListAreLaidOutDenser) {
    CardList many = host->give(1, "Ac 2c 3c 4c 5c 6c 7c 8c 9c Tc Jc Qc Kc As 2s");
    // Fourteen is the longest list that keeps the wide spacing of 40, with its last card at 520.
    // One card more switches to 25 and ends at 350.
    CardList fourteen(many.begin(), many.begin() + 14);
    panel->row(1).arrangeCards(fourteen, false, false);
    EXPECT_FLOAT_EQ(panel->row(1).mDeadwoodTarget->child(13).position().x, 13 * 40.0f);
    // Arranges the same cards again with one added. The second card moving from 40 to 25 shows
    // that cards already placed are spaced anew.
    panel->row(1).arrangeCards(many, false, false);
    EXPECT_FLOAT_EQ(panel->row(1).mDeadwoodTarget->child(14).position().x, 14 * 25.0f);
    EXPECT_FLOAT_EQ(panel->row(1).mDeadwoodTarget->child(1).position().x, 25.0f);
}

// A non-empty knockerBonus also marks the hand as a gin, from which the test derives whether
// layoffs are expected.
struct BonusCase {
    const char* name;
    const char* knockerHand;   // seat 0, after its throw (melds adjacent)
    const char* defenderHand;  // seat 1
    const char* knockerBonus;  // "" for none
    const char* defenderBonus;
    int knockerPoints, defenderPoints;
};

class BonusTest : public PanelTest, public ::testing::WithParamInterface<BonusCase> {};

TEST_P(BonusTest, GinHandsScoreAtOnceAndBonusLabelsGoOnTheRightRow) {
    const BonusCase& c = GetParam();
    host->give(0, c.knockerHand);
    host->give(1, c.defenderHand);
    host->endHand(0);
    open();
    // Long enough for the fill, the wait, the layoffs and the settling, which take about two
    // seconds together.
    advance(ctx, 3.0);
    EXPECT_TRUE(panel->settled());
    // One scoring call on either path, whether the layoff step ran or was skipped.
    EXPECT_EQ(host->scoreCalls, 1);
    // Built into a string so that the text is tested. A comparison of the char pointers would not
    // do that.
    const bool gin = std::string(c.knockerBonus).size() > 0;
    // A gin gets no layoffs: the layoff step is skipped entirely.
    EXPECT_EQ(host->layOffCalls, gin ? 0 : 1);
    for (int i = 0; i < 2; ++i) {
        const char* bonus = i == 0 ? c.knockerBonus : c.defenderBonus;
        EXPECT_EQ(panel->row(i).mBonusPointsText->isActive(), std::string(bonus).size() > 0) << i;
        EXPECT_EQ(label(panel->row(i).mBonusPointsText), bonus) << i;
    }
    EXPECT_EQ(label(panel->row(0).mRoundPointsText), std::to_string(c.knockerPoints));
    EXPECT_EQ(label(panel->row(1).mRoundPointsText), std::to_string(c.defenderPoints));
    EXPECT_EQ(host->notices, 1);  // not game over: the countdown starts
    // Deadwood shows its points badge once scored.
    for (Card* card : host->seat(1).mDeadWoodList) EXPECT_TRUE(card->mRankIndicatorShown);
}

// The last argument names each case after its hand. Google Test needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Hands, BonusTest,
                         ::testing::Values(
                             // Gin: ten cards melded; defender deadwood 65 -> 65 + 25.
                             BonusCase{"Gin", "2c 3c 4c 7h 8h 9h Ks Kd Kh Kc",
                                       "Jd Qs Ts As 2d 4s 5d 6s 8c 9d", "Gin +25", "", 90, 0},
                             // Big gin: eleven cards melded.
                             BonusCase{"BigGin", "2c 3c 4c 5c 7h 8h 9h Ks Kd Kh Kc",
                                       "Jd Qs Ts As 2d 4s 5d 6s 8c 9d", "BigGin +31", "", 96, 0},
                             // Undercut: knocker deadwood 8, defender 5 -> 8 - 5 + 25 to the defender.
                             BonusCase{"Undercut", "2c 3c 4c 7h 8h 9h Ks Kd Kh 8d",
                                       "Js Jd Jh 5s 6s 7s Qc Qd Qh 5d", "", "Undercut +25", 0, 28},
                             // Plain knock: deadwood difference.
                             BonusCase{"Knock", "2c 3c 4c 7h 8h 9h Ks Kd Kh 6d",
                                       "Js Jd Jh 5s 6s 7s Qc Qd 4h Ad", "", "", 19, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

// Knocker (runs are found first): run 5-6-7 of hearts, three queens, run 2-3-4 of clubs, deadwood the ace of
// spades. Defender: the four and eight of hearts continue the run at both ends, the queen of hearts completes
// the set.
constexpr const char* kLayoffKnocker = "5h 6h 7h Qs Qc Qd 2c 3c 4c As";
// The other seven cards fit none of the knocker's melds and form none of their own. They are worth
// 10 + 10 + 9 + 2 + 3 + 7 + 10 = 51.
constexpr const char* kLayoffDefender = "4h 8h Qh Kd Js 9d 2d 3s 7c Ts";

TEST_F(PanelTest, LayoffsGoOntoRunsAtBothEndsAndOntoASetOnTheClock) {
    host->give(0, kLayoffKnocker);
    host->give(1, kLayoffDefender);
    host->endHand(0);
    open();
    advance(ctx, 0.9);  // the fill, then the 1 s wait
    EXPECT_EQ(host->layOffCalls, 0);
    EXPECT_EQ(panel->row(1).mDeadwoodTarget->childCount(), 10u);
    // Together with the step before, this brackets the layoff between 0.9 s and 1.1 s.
    advance(ctx, 0.2);
    ASSERT_EQ(host->layOffCalls, 1);
    ResultItem& knocker = panel->row(0);
    ResultItem& defender = panel->row(1);
    // The laid-off cards moved under the knocker's meld area, in meld order, and glide to their places.
    EXPECT_EQ(layout(*knocker.mMeldTarget).size(), 12u);
    // The clubs run fills places 0 to 2, so the four of hearts goes in at 3, ahead of the five,
    // and the eight follows the seven at 7.
    EXPECT_EQ(knocker.mMeldTarget->child(3).name(), "4,h,");
    EXPECT_EQ(knocker.mMeldTarget->child(7).name(), "8,h,");
    // Ten cards less the three laid off.
    EXPECT_EQ(defender.mDeadwoodTarget->childCount(), 7u);
    EXPECT_EQ(label(knocker.mRoundPointsText), "0");  // not scored yet
    advance(ctx, 0.6);
    // At 1.7 s the cards are still settling, and points must not appear before the layout is
    // final.
    EXPECT_EQ(host->scoreCalls, 0);
    advance(ctx, 0.5);  // 0.7 s settle, the deadwood area's 0.2 s slide, one frame
    EXPECT_EQ(host->scoreCalls, 1);
    std::vector<std::string> meldOrder;
    for (const auto& [code, x] : layout(*knocker.mMeldTarget)) meldOrder.push_back(code);
    EXPECT_EQ(meldOrder, (std::vector<std::string>{"2,c,", "3,c,", "4,c,", "4,h,", "5,h,", "6,h,", "7,h,",
                                                   "8,h,", "q,s,", "q,c,", "q,d,", "q,h,"}));
    // Even spacing over all twelve cards shows that the old ones moved aside for those put in
    // between.
    for (std::size_t i = 0; i < knocker.mMeldTarget->childCount(); ++i)
        EXPECT_FLOAT_EQ(knocker.mMeldTarget->child(i).position().x, 40.0f * static_cast<float>(i));
    // Twelve cards end at 11 * 40 = 440, and the knocker's deadwood has moved along to stay 100
    // behind.
    EXPECT_FLOAT_EQ(knocker.lastMeldCardPos, 440);
    EXPECT_FLOAT_EQ(knocker.mDeadwoodTarget->position().x, 540);
    EXPECT_EQ(knocker.mDeadwoodTarget->child(0).name(), "a,s,");
    // The seven cards left have closed the gaps of those that went.
    for (std::size_t i = 0; i < defender.mDeadwoodTarget->childCount(); ++i)
        EXPECT_FLOAT_EQ(defender.mDeadwoodTarget->child(i).position().x, 40.0f * static_cast<float>(i));
    // Defender keeps K J 9 2 3 7 10 = 51 against the knocker's ace.
    EXPECT_EQ(label(knocker.mRoundPointsText), "50");
    EXPECT_EQ(label(knocker.mTotalPointsText), "50");
    EXPECT_EQ(label(defender.mRoundPointsText), "0");
    EXPECT_FALSE(knocker.mBonusPointsText->isActive());
    // A total of 50 is below the match limit of 100, so the next hand is announced.
    EXPECT_EQ(host->notices, 1);
}

TEST_F(PanelTest, ADeadHandShowsEverythingAsDeadwoodAndOnlyStartsTheCountdown) {
    // Both hands contain melds, so an empty meld area can only come from the dead hand.
    host->give(0, "2c 3c 4c 7h 8h 9h Ks Kd Kh 6d");
    host->give(1, "Js Jd Jh 5s 6s 7s Qc Qd 4h Ad");
    // No knocker and an exhausted stock make the hand a dead one.
    const HandEnd end = host->endHand(-1, true);
    ASSERT_TRUE(end.deadHand);
    open();
    advance(ctx, 3.0);
    EXPECT_EQ(host->notices, 1);
    EXPECT_EQ(host->scoreCalls, 0);
    EXPECT_EQ(host->layOffCalls, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(panel->row(i).mMeldTarget->childCount(), 0u);
        EXPECT_EQ(panel->row(i).mDeadwoodTarget->childCount(), 10u);
        // With no melds in front there is nothing to leave room for, so the deadwood starts at the
        // row's beginning.
        EXPECT_FLOAT_EQ(panel->row(i).mDeadwoodTarget->position().x, 0);
        EXPECT_FALSE(panel->row(i).mBonusPointsText->isActive());
        EXPECT_FALSE(panel->row(i).mKnockIndicator->isActive());
        EXPECT_EQ(label(panel->row(i).mRoundPointsText), "0");
    }
}

TEST_F(PanelTest, CountdownNoticeShowsTheSecondsLargeAndOnlyWhileThePanelIsShown) {
    host->countdown.raise(15);
    // The label keeps its raw markup, and the tags are never closed. The number is therefore part
    // of the last run, which is examined below.
    const std::string expected = ctx.Game.GetLocTxt(LKeys::NEWGAMESTARTS) + " <size=35><#FFFF00>15";
    EXPECT_EQ(label(panel->mNewGameNoticeText), expected);
    EXPECT_TRUE(panel->mNewGameNoticeText->isActive());
    const auto runs = parseMarkup(expected);
    ASSERT_FALSE(runs.empty());
    EXPECT_FLOAT_EQ(runs.back().style.size, 35);
    EXPECT_NE(runs.back().text.find("15"), std::string::npos);

    // A tick while the panel is hidden is dropped: the label still reads 15, and once shown again
    // it takes the next value, 13.
    panel->root().setActive(false);
    host->countdown.raise(14);
    EXPECT_EQ(label(panel->mNewGameNoticeText), expected);
    panel->root().setActive(true);
    host->countdown.raise(13);
    EXPECT_EQ(label(panel->mNewGameNoticeText),
              ctx.Game.GetLocTxt(LKeys::NEWGAMESTARTS) + " <size=35><#FFFF00>13");
}

// buttonText is compared only when buttonShown is true, so its value in the case with too few
// coins has no effect.
struct EndCase {
    const char* name;
    int winnerSeat;
    PlayMode mode;
    int coins;
    bool buttonShown;
    LKeys buttonText;
};

class GameEndTest : public PanelTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(GameEndTest, TheWinnerIsMarkedAndTheNewGameButtonFollowsTheCoins) {
    const EndCase& c = GetParam();
    ctx.GameConsts.PLAY_MODE = c.mode;
    host->coins = c.coins;
    // With two seats, 1 - 0 = 1 and 1 - 1 = 0.
    const int loser = 1 - c.winnerSeat;
    // The winner stands at 90 and wins 19 by knocking.
    host->seat(c.winnerSeat).mRoundPoints = {90};
    // The loser's 40 stays far below the limit, leaving a single possible winner.
    host->seat(loser).mRoundPoints = {40};
    // The knocker's deadwood is the six. The other seat keeps Q + Q + 4 + A = 25, so the knock
    // wins 19 and the total is 109.
    host->give(c.winnerSeat, "2c 3c 4c 7h 8h 9h Ks Kd Kh 6d");
    host->give(loser, "Js Jd Jh 5s 6s 7s Qc Qd 4h Ad");
    host->endHand(c.winnerSeat);
    // Drops earlier sounds, so the list compared below holds only what the panel played.
    client.audio.clear();
    open();
    // Stops at the frame where the panel settles, because the delay checked below is timed from
    // there. The cap of 600 frames, or 10 s, makes a panel that never settles fail instead of
    // hang.
    for (int frame = 0; frame < 600 && !panel->settled(); ++frame) ctx.scheduler.update(1.0 / 60);
    ASSERT_TRUE(panel->settled());
    EXPECT_EQ(label(panel->row(c.winnerSeat).mTotalPointsText), "109");
    EXPECT_TRUE(panel->row(c.winnerSeat).mWinnerTag->isActive());
    EXPECT_TRUE(panel->row(c.winnerSeat).mWinAnim->isActive());
    EXPECT_FALSE(panel->row(loser).mWinnerTag->isActive());
    EXPECT_EQ(host->notices, 0);  // no next hand
    // Seat 0 is the local player, so its win is reported as true, and exactly once.
    EXPECT_EQ(host->stats, std::vector<bool>{c.winnerSeat == 0});
    EXPECT_EQ(played(), std::vector<std::string>{c.winnerSeat == 0 ? "FX/LevelWin" : "FX/LevelLose"});
    EXPECT_EQ(panel->mNewGameBtn->isActive(), c.buttonShown);
    if (c.buttonShown) {
        EXPECT_EQ(label(panel->mNewGameButtonText), ctx.Game.GetLocTxt(c.buttonText));
        EXPECT_FALSE(panel->mNewGameNoticeText->isActive());
        // Two seconds is past the point where the branch without a button leaves the room, so
        // staying is confirmed.
        advance(ctx, 2.0);
        EXPECT_EQ(host->leaves, 0);
        // The button's press goes to the table.
        const Vec2 at = panel->mNewGameBtn->worldPosition();
        // Pressing through the scene tree also checks that the button can be hit at its place on
        // the screen.
        tree.pointerDown(at);
        tree.pointerUp(at);
        EXPECT_EQ(host->newGamePresses, 1);
    } else {
        EXPECT_EQ(label(panel->mNewGameNoticeText), "Not enough coins for new game!");
        EXPECT_TRUE(panel->mNewGameNoticeText->isActive());
        // Leaves time to read the notice: still in the room at 0.9 s after settling, gone by 1.1
        // s.
        advance(ctx, 0.9);
        EXPECT_EQ(host->leaves, 0);
        advance(ctx, 0.2);
        EXPECT_EQ(host->leaves, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, GameEndTest,
    ::testing::Values(EndCase{"LocalWinsOffline", 0, PlayMode::Offline, 1000, true, LKeys::NEWGAME},
                      EndCase{"LocalWinsWithFriends", 0, PlayMode::PlayWithFriends, 1000, true,
                              LKeys::REMATCH},
                      EndCase{"ComputerWins", 1, PlayMode::Online, 500, true, LKeys::NEWGAME},
                      EndCase{"TooFewCoinsLeft", 1, PlayMode::Online, 99, false, LKeys::NEWGAME}),
    [](const auto& param) { return std::string(param.param.name); });

// Checks the edge just below the limit: 80 + 19 = 99 must lead to another hand.
TEST_F(PanelTest, NinetyNineDoesNotEndTheGame) {
    host->seat(0).mRoundPoints = {80};
    host->give(0, "2c 3c 4c 7h 8h 9h Ks Kd Kh 6d");
    host->give(1, "Js Jd Jh 5s 6s 7s Qc Qd 4h Ad");  // 25 - 6 = 19: total 99
    host->endHand(0);
    open();
    advance(ctx, 3.0);
    EXPECT_EQ(label(panel->row(0).mTotalPointsText), "99");
    EXPECT_FALSE(panel->mNewGameBtn->isActive());
    EXPECT_EQ(host->notices, 1);
    EXPECT_TRUE(host->stats.empty());
}

TEST_F(PanelTest, ResetDestroysEveryShownCardOnceEvenAfterItChangedRows) {
    host->give(0, kLayoffKnocker);
    host->give(1, kLayoffDefender);
    host->endHand(0);
    open();
    advance(ctx, 3.0);
    ASSERT_EQ(host->cardsAlive(), 20u);
    panel->resetResItems();
    // The three laid-off cards now sit in the knocker's row. If the defender's row still claimed
    // them too, they would show up in destroyedTwice.
    EXPECT_EQ(host->destroyed, 20);
    EXPECT_EQ(host->destroyedTwice, 0);
    EXPECT_EQ(host->cardsAlive(), 0u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(panel->row(i).mMeldTarget->childCount(), 0u);
        EXPECT_EQ(panel->row(i).mDeadwoodTarget->childCount(), 0u);
        EXPECT_EQ(label(panel->row(i).mRoundPointsText), "0");
        EXPECT_FALSE(panel->row(i).mKnockIndicator->isActive());
    }
    // Cleared along with the rows, so no later layoff can aim at the old target.
    EXPECT_EQ(panel->meldTarget, nullptr);
}

TEST_F(PanelTest, AResetInTheMiddleOfTheLayoffStepStopsIt) {
    host->give(0, kLayoffKnocker);
    host->give(1, kLayoffDefender);
    host->endHand(0);
    open();
    // Half a second falls in the wait before the layoffs, so the waiting step itself has to be
    // cancelled.
    advance(ctx, 0.5);
    panel->resetResItems();
    advance(ctx, 3.0);
    EXPECT_EQ(host->layOffCalls, 0);
    EXPECT_EQ(host->scoreCalls, 0);
    EXPECT_EQ(host->notices, 0);
}

TEST_F(PanelTest, TheTableGoingAwayMidAnimationLeavesNothingThatTouchesIt) {
    // The moments cover one frame into the fill, the wait, the glide after the layoffs, and the
    // late settling just before scoring.
    for (double at : {0.01, 0.5, 1.2, 1.75}) {
        // On the first pass this destroys the fixture's host while its panel still exists, so an
        // idle panel has to outlive its table as well.
        host = std::make_unique<FakeResultHost>(ctx, tableLayer);
        panel = std::make_unique<UIGameOverPanel>(*host, screenLayer);
        host->give(0, kLayoffKnocker);
        host->give(1, kLayoffDefender);
        host->endHand(0);
        open();
        advance(ctx, at);
        host.reset();  // its cards and their pictures go with it
        advance(ctx, 3.0);
        EXPECT_EQ(panel->row(0).mMeldTarget->childCount(), 0u) << at;
        EXPECT_EQ(panel->row(1).mDeadwoodTarget->childCount(), 0u) << at;
        panel->resetResItems();  // forgets the gone cards without touching them
        panel->Init(true, false, 2);
        // Init on a panel whose table is gone must not start a sequence.
        EXPECT_FALSE(panel->running()) << at;
        panel.reset();
    }
}

TEST_F(PanelTest, TheScreenLayerGoingAwayFirstLeavesThePanelInert) {
    host->give(0, kLayoffKnocker);
    host->give(1, kLayoffDefender);
    host->endHand(0);
    open();
    advance(ctx, 1.2);  // cards laid off and moving in the rows
    // Takes away the panel's own nodes, along with the card pictures that sit in its rows, while
    // the panel object lives on.
    ASSERT_TRUE(tree.removeLayer("Screens"));
    advance(ctx, 3.0);
    EXPECT_EQ(host->scoreCalls, 0);
    // The panel must not write to its notice label, which went with the layer.
    host->countdown.raise(9);
    panel->resetResItems();
    panel->Init(true, false, 2);
    EXPECT_EQ(host->destroyed, 0) << "the table clears its own cards";
    panel.reset();
    // Losing the pictures does not free the cards: all twenty objects still belong to the table.
    EXPECT_EQ(host->cardsAlive(), 20u);
}

TEST_F(PanelTest, ThePanelGoingAwayMidAnimationLeavesTheTableItsCards) {
    host->give(0, kLayoffKnocker);
    host->give(1, kLayoffDefender);
    host->endHand(0);
    open();
    advance(ctx, 1.2);
    // Ends the panel while cards are gliding, so the unfinished sequence must stop without
    // scoring.
    panel.reset();
    advance(ctx, 3.0);
    EXPECT_EQ(host->scoreCalls, 0);
    EXPECT_EQ(host->cardsAlive(), 20u);
    // The pictures were in the panel's rows and went with it; the card objects remain the table's.
    EXPECT_EQ(cardNode(*host->card("4h")), nullptr);
    host->countdown.raise(10);  // no handler of the gone panel is left
}

}  // namespace
}  // namespace gr::testing
