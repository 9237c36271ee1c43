// The lobby's checks before a table opens: the balance against the mode's stake (offline 100), the
// connection of the online modes, the not-enough-coins offers with and without a rewarded video, and the
// room-code join, which checks the code but not the balance.
#include <gtest/gtest.h>

#include "table/lobby/lobby_stakes.h"
#include "tests/table/lobby/lobby_fixture.h"
#include "ui/dialog.h"
#include "ui/ui_data.h"
#include "ui/ui_flash_animation.h"

namespace gr::test {
namespace {

// Rebuilds the first part of the dialog's body, markup included. Callers add the ending, which
// depends on whether a video can be offered.
std::string minimumText(LobbyTest& t, int min) {
    return t.loc(LKeys::NOTENOUGHCOINS) + "\n" + t.loc(LKeys::MINCOINSREQ) + " <size=40> <color=#FFFF00>" +
           std::to_string(min) + "</color></size>";
}

TEST_F(LobbyTest, BalanceAgainstTheStakeOfEachMode) {
    struct Case {
        PlayMode mode;
        int storedStake;
        int coins;
        bool opens;
    };
    // Each mode is tried with exactly its stake and with one coin less, so a balance equal to the
    // stake must be enough. The offline cases store 500 but open with 100 coins, which shows that
    // the stored stake is ignored there.
    for (const Case& c : {Case{PlayMode::Online, 500, 500, true}, Case{PlayMode::Online, 500, 499, false},
                          Case{PlayMode::Offline, 500, 100, true}, Case{PlayMode::Offline, 500, 99, false},
                          Case{PlayMode::PlayWithFriends, 250, 250, true},
                          Case{PlayMode::PlayWithFriends, 250, 249, false}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " coins " + std::to_string(c.coins));
        // A load left from the case before would make openedTable() true for a case that must be
        // refused.
        scenes.loads.clear();
        setOnlineBetAmount(ctx(), c.storedStake);
        setPWFbetAmount(ctx(), c.storedStake);
        setCoins(c.coins);
        lobby->loadGameSceneEx(c.mode);
        EXPECT_EQ(scenes.openedTable(), c.opens);
        EXPECT_EQ(box->showingDialog(), !c.opens);
        // Mode and stake are written even when the table is refused, so these checks are not tied
        // to c.opens.
        EXPECT_EQ(ctx().GameConsts.PLAY_MODE, c.mode);
        EXPECT_EQ(ctx().GameConsts.PLAYER_BET_AMOUNT, c.mode == PlayMode::Offline ? 100 : c.storedStake);
        if (!c.opens) {
            const int min = c.mode == PlayMode::Offline ? 100 : c.storedStake;
            EXPECT_EQ(body(), minimumText(*this, min) + " Coins\n");
            EXPECT_EQ(title(), LumoUiFramework::upperCaseText(loc(LKeys::ALERT)));
            // The next case checks whether a dialog is showing, so this one must be closed and
            // given time to disappear.
            box->ForceCloseDialogWithCancelCallback();
            advance(1.0);
        }
    }
}

TEST_F(LobbyTest, OnlineModesNeedAConnectionAndOfflinePlayDoesNot) {
    client.network.setReachable(false);
    // Far more than the stake, so that the refusals below can only come from the connection.
    setCoins(5000);
    lobby->loadGameSceneEx(PlayMode::Online);
    EXPECT_TRUE(scenes.loads.empty());
    EXPECT_EQ(body(), loc(LKeys::CHECKCONNECTION));
    box->ForceCloseDialogWithCancelCallback();
    advance(1.0);
    lobby->onPlayWithFriends();
    EXPECT_FALSE(windowOpen(UIWindows::PlayWithFrndsWindow));
    EXPECT_EQ(body(), loc(LKeys::CHECKCONNECTION));
    box->ForceCloseDialogWithCancelCallback();
    advance(1.0);
    // The network is still unreachable here; offline play must not look at it.
    lobby->loadGameSceneEx(PlayMode::Offline);
    EXPECT_TRUE(scenes.openedTable());
}

TEST_F(LobbyTest, AReadyVideoOffersCoinsThatArriveWhenTheRewardDialogCloses) {
    setOnlineBetAmount(ctx(), 500);
    setCoins(100);
    // Readiness is looked at when the refusal is made: with a video ready the dialog becomes a
    // yes/no offer in place of a plain alert.
    ads.ready = true;
    lobby->loadGameSceneEx(PlayMode::Online);
    EXPECT_EQ(body(), minimumText(*this, 500) + "\n" + loc(LKeys::CHANCETOEARNCOINS));
    EXPECT_EQ(LumoUiFramework::testing::textOf(dialog().yesButtonText), loc(LKeys::GET));
    dialog().OnYesButton();
    advance(1.0);
    ASSERT_EQ(ads.shows, 1);
    // Finishes the video by hand with a reward of 250. The coins are only promised at this point,
    // so the balance stays at 100 until the dialog closes, then 100 + 250 = 350.
    ads.pending(true, 250);
    EXPECT_EQ(title(), LumoUiFramework::upperCaseText(loc(LKeys::FREECOINS)));
    EXPECT_EQ(body(), loc(LKeys::YOUGOT) + " 250 " + loc(LKeys::COINS));
    EXPECT_EQ(ctx().PlayerProfile.totalCoins(), 100);
    dialog().OnOkButton();
    advance(1.0);
    EXPECT_EQ(ctx().PlayerProfile.totalCoins(), 350);
    EXPECT_TRUE(scenes.loads.empty());  // the player taps play again
    // The dialog layer calls the stored callback again on a later forced close: paid once.
    box->ForceCloseDialogWithCancelCallback();
    EXPECT_EQ(ctx().PlayerProfile.totalCoins(), 350);
}

TEST_F(LobbyTest, TheRewardDialogClosedByTheBackKeyStillPays) {
    setCoins(10);
    ads.ready = true;
    lobby->loadGameSceneEx(PlayMode::Offline);
    dialog().OnYesButton();
    advance(1.0);
    ads.pending(true, 250);
    advance(1.0);
    // Closes the dialog through its cancel path and not with OK; the reward must be paid on either
    // way out: 10 + 250 = 260.
    box->CloseDialogWithCancelCallback();
    advance(1.0);
    EXPECT_EQ(ctx().PlayerProfile.totalCoins(), 260);
}

// The reward dialog cannot open over another dialog; the coins the player watched for are not lost.
TEST_F(LobbyTest, AnotherDialogOpenWhenTheVideoEndsPaysAtOnce) {
    setCoins(10);
    ads.ready = true;
    lobby->loadGameSceneEx(PlayMode::Offline);
    dialog().OnYesButton();
    advance(1.0);
    // Opened while the video is still pending, so the dialog layer is taken when the reward
    // arrives. There is then no closing to wait for, and the payment has to come within the
    // callback itself.
    box->Show("Other", "dialog", "OK", [](bool, bool) {});
    advance(1.0);
    ads.pending(true, 250);
    EXPECT_EQ(ctx().PlayerProfile.totalCoins(), 260);
    EXPECT_EQ(body(), "dialog");
}

TEST_F(LobbyTest, AfterTheRewardTheMenusChipsShowWhetherAnotherVideoIsReady) {
    Node& chipsNode = menu->GetScreen(UIScreens::MainMenuScreen)->node().createChild("FreeChips");
    auto& chips = chipsNode.addComponent<LumoUiFramework::FlashPlayer>(client->scheduler);
    chips.setClip(styles->flashClip(LumoUiFramework::Styles::FreeChipsAnimation));
    Node& node = menu->GetScreen(UIScreens::MainMenuScreen)->node().createChild("ChipsLobby");
    // A second lobby is built with the chips animation among its services, and the offers in this
    // test are made through it.
    auto& withChips =
        node.addComponent<IntroSceneEx>(LobbyServices{*client, *menu, scenes, &ads, nullptr, nullptr, &chips});
    setCoins(10);
    for (bool another : {true, false}) {
        // Must be true at the start of each round, or the refusal would offer no video.
        ads.ready = true;
        withChips.loadGameSceneEx(PlayMode::Offline);
        dialog().OnYesButton();
        advance(1.0);
        // Changed before the video's callback runs, because the animation is chosen then from
        // whether another video is ready.
        ads.ready = another;
        ads.pending(true, 250);
        EXPECT_TRUE(chips.isPlaying());
        EXPECT_TRUE(chips.isLooping());
        EXPECT_EQ(chips.sequenceName(), another ? "FreeChips" : "DisableFreeChips");
        dialog().OnOkButton();
        advance(1.0);
        // The reward has raised the balance to 260, enough for the offline stake of 100. Without
        // the reset the second round would open a table and make no offer.
        setCoins(10);
    }
}

TEST_F(LobbyTest, AnOfferWhoseLobbyIsGoneShowsNoVideo) {
    setCoins(10);
    ads.ready = true;
    lobby->loadGameSceneEx(PlayMode::Offline);
    // The open dialog still holds the callback of the lobby that made the offer. Answering yes
    // afterwards must do nothing, since the lobby it refers to is gone.
    lobby->node().destroy();
    dialog().OnYesButton();
    advance(1.0);
    EXPECT_EQ(ads.shows, 0);
}

TEST_F(LobbyTest, LaterOrAnUnfinishedVideoGivesNothing) {
    setCoins(10);
    ads.ready = true;
    lobby->loadGameSceneEx(PlayMode::Offline);
    dialog().OnNoButton();
    advance(1.0);
    EXPECT_EQ(ads.shows, 0);
    lobby->loadGameSceneEx(PlayMode::Offline);
    dialog().OnYesButton();
    advance(1.0);
    // The video was shown but ended without a reward, so neither a reward dialog nor any coins may
    // follow.
    ads.pending(false, 0);
    advance(1.0);
    EXPECT_FALSE(box->showingDialog());
    EXPECT_EQ(ctx().PlayerProfile.totalCoins(), 10);
}

TEST_F(LobbyTest, RoomCodesOfFewerThanFourCharactersAreRefused) {
    setPWFbetAmount(ctx(), 250);
    // Zero coins against a stake of 250 would fail a balance check; the messages below show that
    // the code is what gets refused.
    setCoins(0);
    // A marker value: a refused code must not overwrite the one already stored.
    ctx().GameConsts.PVT_ROOM_CODE = "old";
    struct Case {
        std::string code;
        LKeys refusal;
    };
    // An empty field and a code that is too short are told apart, each with its own message.
    for (const Case& c : {Case{"", LKeys::EMPTYROOMCODE}, Case{"123", LKeys::ENTERVALIDROOMCODE}}) {
        lobby->onJoinPrivateRoom();
        lobby->mRoomcodeField->setText(c.code);
        lobby->LoadGameSceneEx(*lobby->mRoomcodeField);
        EXPECT_EQ(body(), loc(c.refusal)) << c.code;
        EXPECT_TRUE(scenes.loads.empty());
        EXPECT_EQ(ctx().GameConsts.PVT_ROOM_CODE, "old");
        box->ForceCloseDialogWithCancelCallback();
        advance(1.0);
    }
}

TEST_F(LobbyTest, AJoinerWithNoCoinsIsLetThroughWithTheStoredStake) {
    setPWFbetAmount(ctx(), 250);
    setCoins(0);
    // The leading zeros have to survive, so the code must be handled as text; as a number it would
    // become 42.
    lobby->mRoomcodeField->setText("0042");
    lobby->LoadGameSceneEx(*lobby->mRoomcodeField);
    EXPECT_TRUE(scenes.openedTable());
    EXPECT_FALSE(box->showingDialog());
    EXPECT_EQ(ctx().GameConsts.PVT_ROOM_CODE, "0042");
    EXPECT_EQ(ctx().GameConsts.PVT_TABLE_MODE, PvtTableMode::Join);
    EXPECT_EQ(ctx().GameConsts.PLAY_MODE, PlayMode::PlayWithFriends);
    EXPECT_EQ(ctx().GameConsts.PLAYER_BET_AMOUNT, 250);
    EXPECT_EQ(session.checks, 1);
    // Forgets the first join, so that the next check can only be met by the second one.
    scenes.loads.clear();
    lobby->LoadGameSceneEx(std::string("abcd"));  // taken as typed, from any field
    EXPECT_TRUE(scenes.openedTable());
    EXPECT_EQ(ctx().GameConsts.PVT_ROOM_CODE, "abcd");
}

TEST_F(LobbyTest, AJoinIsNotStoppedByTheVersionCheckButNeedsAConnection) {
    // Stays set for the whole test. The first join fails for the connection alone, and the same
    // call succeeds once the network is back, still with a new version reported.
    session.newVersion = true;
    lobby->mRoomcodeField->setText("7777");
    client.network.setReachable(false);
    lobby->LoadGameSceneEx(*lobby->mRoomcodeField);
    EXPECT_TRUE(scenes.loads.empty());
    EXPECT_EQ(body(), loc(LKeys::CHECKCONNECTION));
    box->ForceCloseDialogWithCancelCallback();
    advance(1.0);
    client.network.setReachable(true);
    lobby->LoadGameSceneEx(*lobby->mRoomcodeField);
    EXPECT_TRUE(scenes.openedTable());
}

TEST_F(LobbyTest, TheRoomCodeFieldTakesFourCharactersOnceMadeEditable) {
    RoomCodeField& field = *lobby->mRoomcodeField;
    // The field begins read-only and refuses input until onJoinPrivateRoom() makes it editable.
    EXPECT_FALSE(field.type('1'));
    lobby->onJoinPrivateRoom();
    advance(1.0);
    EXPECT_TRUE(windowOpen(UIWindows::GameModeSelWindow));
    // Five characters are typed and the fifth is dropped, leaving "1234".
    for (char c : std::string("12345")) field.type(c);
    EXPECT_EQ(field.text(), "1234");
    EXPECT_EQ(LumoUiFramework::testing::textOf(field.node().find("Text")), "1234");
    EXPECT_FALSE(field.node().find("Placeholder")->isActive());
    field.backspace();
    EXPECT_EQ(field.text(), "123");
}

// The main menu's invitation path fills the field through the lobby's input and makes it read-only; the
// lobby's own join button makes it editable again.
TEST_F(LobbyTest, TheMenusRoomCodeInputIsTheLobbysField) {
    RoomCodeField& field = *lobby->mRoomcodeField;
    // The menu's view of the same field: what is set through input has to be readable through
    // field at once.
    LumoUiFramework::RoomCodeInput& input = lobby->roomCodeInput();
    input.SetRoomCode("4321");
    input.SetReadOnly(true);
    EXPECT_EQ(field.text(), "4321");
    EXPECT_EQ(input.RoomCode(), "4321");
    EXPECT_TRUE(input.IsReadOnly());
    EXPECT_FALSE(field.type('5'));
    // Has to be ignored while the field is read-only; the join below shows that, since the stored
    // code is still "4321" and not "432".
    field.backspace();
    lobby->LoadGameSceneEx(field);
    EXPECT_TRUE(scenes.openedTable());
    EXPECT_EQ(ctx().GameConsts.PVT_ROOM_CODE, "4321");
    lobby->onJoinPrivateRoom();
    EXPECT_FALSE(input.IsReadOnly());
}

}  // namespace
}  // namespace gr::test
