// The HUD over a running table: the helpers beside the hand (sort, arrange, hint), the add-friend
// request for the opponent, and the new-game button handed to the table.
#include <gtest/gtest.h>

#include "table/arrange_action.h"
#include "tests/table/hud/hud_fixture.h"
#include "tests/ui/drawn_text.h"
#include "ui/ui_button.h"

namespace gr::test {
namespace {

// Holds two finished runs, Ac 2c 3c and 7d 8d 9d, and four loose cards, so the helpers have melds
// to keep together and deadwood to order.
const std::string kHand0 = "Ac 2c 3c 7d 8d 9d Kh Qs 4s 6h";
const std::string kHand1 = "2h 3h 4h 5s 5d 5c Th Js Qh 8c";
// The runs come first, then the loose cards grouped by suit and rising within it: 6h Kh, then 4s
// Qs.
const std::string kSorted0 = "Ac 2c 3c 7d 8d 9d 6h Kh 4s Qs";

class HudTableTest : public HudTest {
protected:
    void deal() {
        start();
        // Kd becomes the upcard and Jc is the first card drawn from the deck; neither extends a
        // run in kHand0.
        startTable(dealOrder(kHand0, kHand1, "Kd", "Jc"));
    }
    std::string hand() { return names(table->seat(0)->mCards); }
    // Goes through the button component instead of calling the handler, so the button's wiring is
    // tested too. The path must lead to a node that carries a UIButton.
    void click(const char* path) {
        parts.gameplayScreen->find(path)->getComponent<LumoUiFramework::UIButton>()->TriggerClick();
    }
};

TEST_F(HudTableTest, SortPutsADraggedHandBackInTheDealsOrder) {
    deal();
    ASSERT_EQ(hand(), kSorted0);
    // Takes the Ac from the head of its run to the last slot, which breaks the run.
    table->dragCardToIndex(table->seat(0)->mCards[0], 9);
    advance(0.5);
    // Proves that the drag changed the order; without this the final comparison could pass with a
    // sort that does nothing.
    ASSERT_NE(hand(), kSorted0);
    click("HandActions/SortButton");
    advance(1.0);
    EXPECT_EQ(hand(), kSorted0);
    // The order of mCards is not enough: the card nodes must also have come to rest in their
    // slots, which is why a full second passes after the click.
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(cardNode(*table->seat(0)->mCards[static_cast<size_t>(i)])->position().x,
                        GameScene::handSlotX(i));
}

TEST_F(HudTableTest, ArrangeLeavesTheHandInItsLeastDeadwoodOrder) {
    deal();
    // Pulls the 2c out of Ac 2c 3c, so there is at least one card to move back.
    table->dragCardToIndex(table->seat(0)->mCards[1], 8);
    advance(0.5);
    EXPECT_GT(parts.handActions->onArrangeTap(), 0);
    advance(1.0);
    EXPECT_EQ(parts.handActions->onArrangeTap(), 0) << "a second arrange finds nothing to move";
}

TEST_F(HudTableTest, HintMarksTheCardToThrowForAWhile) {
    deal();
    // The local seat passes on the upcard, the wait lets the opponent pass too, and the turn comes
    // back for a draw from the deck. Only then does the hand hold a card to throw.
    table->onPass();
    advance(2.5);
    ASSERT_TRUE(table->isLocalTurn());
    table->onDeckTap();
    advance(1.5);
    // The expected card comes from the same hint calculation and is read before the click, so the
    // test checks where the mark is put without fixing which card is best.
    const Hint hint = localHint(*table);
    ASSERT_NE(hint.discard, nullptr);
    click("HandActions/HintButton");
    Node* mark = parts.handActions->hintMark;
    ASSERT_TRUE(mark->isActive());
    const Vec2 at = mark->worldPosition(), card = cardNode(*hint.discard)->worldPosition();
    EXPECT_NEAR(at.x, card.x, 0.01);
    EXPECT_NEAR(at.y, card.y, 0.01);
    // The mark goes out by itself a little after two seconds, with no second tap.
    advance(2.1);
    EXPECT_FALSE(mark->isActive());
}

TEST_F(HudTableTest, HintMarksTheUpcardWhenItIsWorthTaking) {
    start();
    startTable(dealOrder(kHand0, kHand1, "4c", "Jc"));  // the four of clubs extends the run Ac 2c 3c
    // Establishes that the hint is about the upcard, so that the positions below are compared for
    // the right reason.
    ASSERT_TRUE(localHint(*table).takeDiscard);
    ASSERT_TRUE(parts.handActions->onHintTap());
    const Vec2 at = parts.handActions->hintMark->worldPosition(),
               pile = cardNode(*table->pileTop())->worldPosition();
    EXPECT_NEAR(at.x, pile.x, 0.01);
    EXPECT_NEAR(at.y, pile.y, 0.01);
}

TEST_F(HudTableTest, HintWithNothingToSuggestShowsNoMark) {
    deal();
    // The opponent's turn: nothing to throw and nothing to take for the local seat.
    table->onPass();
    // No time is advanced after the pass, so the opponent has not answered yet and the turn is
    // still away from the local seat.
    ASSERT_FALSE(table->isLocalTurn());
    EXPECT_FALSE(parts.handActions->onHintTap());
    EXPECT_FALSE(parts.handActions->hintMark->isActive());
}

TEST_F(HudTableTest, TheHelpersDoNothingWithoutATable) {
    // Only start() runs, without startTable(), so each helper has to return its "nothing done"
    // value: false, or 0 moves.
    start();
    EXPECT_FALSE(parts.handActions->onSortTap());
    EXPECT_EQ(parts.handActions->onArrangeTap(), 0);
    EXPECT_FALSE(parts.handActions->onHintTap());
}

class AddFriendTest : public HudTableTest {
protected:
    // Dresses the opponent of a local deal as a connected player, with a name, an id for the
    // request and an actor number for the notification. The deal has to come first, because the
    // profile belongs to the table.
    void SetUp() override {
        deal();
        Profile& opponent = table->profile(GameScene::LEFT);
        opponent.setName("Nora");
        opponent.mPlayfabId = "PF-NORA";
        opponent.showAddFriendBtn();
        // The list needs a slot for LEFT before it is written. The 2 stored there is the actor
        // number expected at the end of "notifyFriendAdded Sam 2".
        table->mPhotonPlayers.resize(2);
        table->mPhotonPlayers[GameScene::LEFT] = TableMember{2, false, true};
        ctx().PlayerPreference.setPlayerName("Sam");
        button = table->profile(GameScene::LEFT).root().findDescendant("mAddFriendBtn");
        ASSERT_NE(button, nullptr);
    }
    // Sends the pointer release straight to the node's own handler, unlike click(), which goes
    // through a UIButton.
    void tapButton() { button->pointer.onUp(PointerEvent{}); }
    // The toast as drawn: its label reads markup.
    std::string toast() { return stripMarkup(label(dialog().toastText)); }
    Node* button = nullptr;
};

TEST_F(AddFriendTest, SuccessHidesTheButtonTellsTheSeatAndSaysSo) {
    tapButton();
    ASSERT_EQ(backend.requests, std::vector<std::string>{"PF-NORA"});
    tapButton();
    EXPECT_EQ(backend.requests.size(), 1u) << "one request at a time";
    // The backend keeps the request's callback in pending, so the test chooses when the answer
    // arrives and what it is. Until then the second tap is swallowed.
    backend.pending(true);
    EXPECT_FALSE(table->profile(GameScene::LEFT).addFriendBtnShown());
    EXPECT_EQ(session.calls, std::vector<std::string>{"notifyFriendAdded Sam 2"});
    EXPECT_EQ(toast(), "You started following Nora");
}

TEST_F(AddFriendTest, ARefusalOnlyShowsTheToastAndTheButtonStays) {
    tapButton();
    backend.pending(false);
    EXPECT_TRUE(table->profile(GameScene::LEFT).addFriendBtnShown());
    EXPECT_TRUE(session.calls.empty());
    EXPECT_EQ(toast(), "Could not add Nora as friend");
    // The answer, even a refusal, ends the request in flight, so this tap is sent and the count
    // goes from 1 to 2.
    tapButton();
    EXPECT_EQ(backend.requests.size(), 2u) << "the player may ask again";
}

// The opponent's name is theirs to type: both toasts draw it exactly as typed.
TEST_F(AddFriendTest, TheToastsDrawTheOpponentsNameAsTyped) {
    for (const bool accepted : {true, false}) {
        for (const std::string& name : gr::testing::hostileNames()) {
            SCOPED_TRACE(name);
            table->profile(GameScene::LEFT).setName(name);
            // An accepted request hides the button, so it is shown again for each name before the
            // tap.
            table->profile(GameScene::LEFT).showAddFriendBtn();
            tapButton();
            backend.pending(accepted);
            const std::string said =
                accepted ? "You started following " + name : "Could not add " + name + " as friend";
            EXPECT_TRUE(gr::testing::drawsLiterally(dialog().toastText, said));
        }
    }
}

TEST_F(HudTableTest, RetryHandsTheNewGameToTheTable) {
    deal();
    // With no coins against a stake of 100 a new game cannot be paid for, and the dialog is the
    // visible sign that the request reached the table.
    ctx().PlayerPreference.setCoins(0);
    ctx().GameConsts.PLAYER_BET_AMOUNT = 100;
    hud->RetryGame();
    // Too few coins: the table's own offer answers, not the HUD.
    EXPECT_TRUE(box->showingDialog());
}

}  // namespace
}  // namespace gr::test
