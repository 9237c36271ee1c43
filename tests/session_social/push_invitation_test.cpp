// Push invitations between players over the in-process push service and backend: registration, the
// invitation in front and from the background, joining, the refusal, and every branch of receiving.
#include "backend/inproc/inproc_backend.h"
#include "platform/scene/text_markup.h"
#include "session/photon_manager.h"
#include "table/result_panel.h"
#include "tests/session_social/social_fixture.h"
#include "tests/table/table_fixture.h"

namespace gr::testing {
namespace {

// Invitations are checked first as text, written and parsed back, and then as messages between
// players on one in-process hub. The invite() helper builds the payload from the sender's profile
// and sends it, and the receiver's push manager turns it into a dialog, a toast or nothing. An
// answer given through the fixture then changes the receiver's room code, reloads the menu or
// sends a refusal back. Time moves only through advance(), so the checks between two advances show
// which steps are immediate and which are delayed.
TEST(InvitationPayload, HasTheExactFormAndReadsBack) {
    PushInvitation in{"1234", "Ann", "A1", GameType::NoKnock, "P9"};
    const std::string text = invitationPayload(in);
    // The form is not strict JSON: keys are bare and followed by a space and a colon. The mode is
    // a number, while the game type is written by name.
    EXPECT_EQ(text,
              "{ gameMode :2,roomName :\"1234\",senderName :\"Ann\",senderID :\"A1\",gameType :\"NoKnock\","
              "senderPushID :\"P9\"}");
    auto out = parseInvitationPayload(text);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->roomName, "1234");
    EXPECT_EQ(out->senderName, "Ann");
    EXPECT_EQ(out->senderID, "A1");
    EXPECT_EQ(out->senderPushID, "P9");
    EXPECT_EQ(out->gameType, GameType::NoKnock);
}

TEST(InvitationPayload, NamesWithQuotesCommasAndBackslashesSurvive) {
    // The name 42 must come back as text although it looks like a number, and the room 0042 must
    // keep its leading zeros.
    for (std::string name : {"Smith, John", "say \"hi\"", "C:\\temp", "42"}) {
        auto out = parseInvitationPayload(invitationPayload({"0042", name, "A1", GameType::Knock, "P9"}));
        ASSERT_TRUE(out) << name;
        EXPECT_EQ(out->senderName, name);
        EXPECT_EQ(out->roomName, "0042");
    }
    EXPECT_FALSE(parseInvitationPayload("not an object"));
    EXPECT_FALSE(parseInvitationPayload("[1,2]"));
}

// A name too long for the receiver's limit is shortened at a character boundary, so the invitation still
// arrives with its room and sender; written whole, the receiver refused it.
TEST(InvitationPayload, ALongNameIsShortenedToFitTheLimit) {
    // The two names are 5000 one-byte letters and 3000 two-byte letters, which makes 6000 bytes.
    for (std::string name : {std::string(5000, 'a'), [] {
             std::string accents;
             for (int i = 0; i < 3000; ++i) accents += "\xC3\xA9";
             return accents;
         }()}) {
        const std::string text = invitationPayload({"1234", name, "A1", GameType::Knock, "P9"});
        EXPECT_LE(text.size(), kMaxInvitationPayloadBytes);
        auto out = parseInvitationPayload(text);
        ASSERT_TRUE(out) << name.size();
        EXPECT_EQ(out->roomName, "1234");
        EXPECT_EQ(out->senderID, "A1");
        EXPECT_EQ(out->senderPushID, "P9");
        // More than 3000 bytes of the name must survive, so dropping it or cutting it very short
        // would fail.
        EXPECT_GT(out->senderName.size(), 3000u);
        EXPECT_TRUE(name.starts_with(out->senderName));
        // An odd length would mean that a two-byte letter was cut in half. For the plain name the
        // divisor is 1, which holds for any length.
        EXPECT_EQ(out->senderName.size() % (name[0] == 'a' ? 1 : 2), 0u);
    }
}

class PushTest : public SocialTest {
protected:
    // Ann at her private table invites Bea the way the friend row does.
    void invite(SocialPlayer& from, SocialPlayer& to, const std::string& room) {
        // Only the sender's own room code is set here. The receiver's stays as the test left it,
        // which the cases about an existing table depend on.
        from.ctx().GameConsts.PVT_ROOM_CODE = room;
        const std::string payload = invitationPayload({room, from.ctx().PlayerProfile.playerName(), from.id(),
                                                       GameType::Knock, from.push->localUserID()});
        from.push->InviteAsync(to.id(), "Ann inviting you to play.", payload);
        advance(0.5);
    }
};

TEST_F(PushTest, SignInRegistersThePushIdAsPublicUserData) {
    auto& ann = add("Ann");
    ASSERT_FALSE(ann.push->localUserID().empty());
    EXPECT_EQ(ann.player.manager().oneSignalID, ann.push->localUserID());
    auto& bea = add("Bea");
    std::string seen;
    // The id is looked up through Bea's manager, which proves that another player can read it. A
    // failed lookup leaves seen empty and cannot match, since Ann's id was checked to be
    // non-empty.
    bea.player.manager().GetOneSignalId(ann.id(), [&](bool ok, const std::string& id) {
        if (ok) seen = id;
    });
    advance(0.2);
    EXPECT_EQ(seen, ann.push->localUserID());
}

TEST_F(PushTest, AnInvitationInFrontIsJoined) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    invite(ann, bea, "4321");
    ASSERT_EQ(bea.dialogs.size(), 1u);
    EXPECT_EQ(bea.dialogs[0].title, bea.text(LKeys::PRIVATEGAME));
    // The sender's name is escaped before it goes into the dialog, so markup in a name is shown as
    // plain characters.
    EXPECT_EQ(bea.dialogs[0].body, escapeMarkup("Ann") + " " + bea.text(LKeys::SENTUAREQUEST));
    EXPECT_EQ(bea.dialogs[0].yes, bea.text(LKeys::JOIN));
    EXPECT_EQ(bea.push->senderID(), ann.id());
    EXPECT_EQ(bea.push->senderPushID(), ann.push->localUserID());
    // The flag stays set while the dialog waits for an answer and is cleared by either closing
    // path tested here, the first being acceptance.
    EXPECT_TRUE(bea.push->isProcessingInvite);

    bea.answer(true);
    EXPECT_FALSE(bea.push->isProcessingInvite);
    EXPECT_EQ(bea.ctx().GameConsts.PVT_ROOM_CODE, "4321");
    EXPECT_EQ(bea.ctx().GameConsts.PLAY_MODE, PlayMode::PlayWithFriends);
    ASSERT_EQ(bea.toasts.size(), 1u);
    EXPECT_EQ(bea.toasts[0], bea.text(LKeys::ROOMCODE2) + " " + escapeMarkup("4321"));
    EXPECT_EQ(bea.toastSeconds[0], 3.0);
    EXPECT_EQ(bea.introLoads, 0);  // from the menu: no reload
}

TEST_F(PushTest, AnInvitationWaitingWhileAwayIsOpenedOnReturn) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    bea.pushLink->cut();  // Bea's device is away; her notice waits on the server
    invite(ann, bea, "5555");
    EXPECT_TRUE(bea.dialogs.empty());
    // The time spent inside invite() was too short for the link to return. This longer advance
    // lets it reconnect and collect the waiting notice.
    advance(10);  // the device comes back
    ASSERT_EQ(bea.dialogs.size(), 1u);
    bea.answer(true);
    EXPECT_EQ(bea.ctx().GameConsts.PVT_ROOM_CODE, "5555");
}

TEST_F(PushTest, JoiningFromATableScreenReloadsTheMenu) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    bea.ctx().Game.SetUIState(UIScreens::GameplayScreen);
    invite(ann, bea, "7777");
    bea.answer(true);
    // The loading text appears at once, but the menu load itself comes later, within the next 1.6
    // seconds. The last entry, "hidden", is what the fixture records when the loading text is
    // taken away.
    EXPECT_EQ(bea.loading, std::vector<std::string>{bea.text(LKeys::PLEASEWAIT)});
    EXPECT_EQ(bea.introLoads, 0);
    advance(1.6);
    EXPECT_EQ(bea.introLoads, 1);
    EXPECT_EQ(bea.loading.back(), "hidden");
}

TEST_F(PushTest, ARefusalGoesBackAsAToast) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    invite(ann, bea, "4321");
    // A code is put in place first, so that the empty one found after the refusal shows that
    // refusing clears it.
    bea.ctx().GameConsts.PVT_ROOM_CODE = "0000";
    bea.answer(false);
    EXPECT_TRUE(bea.ctx().GameConsts.PVT_ROOM_CODE.empty());
    advance(0.5);
    ASSERT_EQ(ann.toasts.size(), 1u);
    // The whole line is escaped as one text here, name and message together, unlike the dialog
    // body, where only the name is.
    EXPECT_EQ(ann.toasts[0], escapeMarkup("Bea " + bea.text(LKeys::REJREQ)));
    EXPECT_EQ(ann.toastSeconds[0], 3.0);
    EXPECT_TRUE(ann.dialogs.empty());
}

// An empty room name clears the receiver's code, from 1111 to nothing, without a toast. An
// invitation to the table she is already at, 2222, keeps the code and shows one toast. Neither
// opens a dialog or leaves an invitation in progress.
TEST_F(PushTest, ReceivingRulesWithoutADialog) {
    struct Case {
        const char* name;
        std::string room;
        std::string alreadyAt;
        std::string codeAfter;
        bool alreadyToast;
    } cases[] = {
        {"empty room name", "", "1111", "", false},
        {"already at that table", "2222", "2222", "2222", true},
    };
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    for (const auto& c : cases) {
        bea.toasts.clear();
        bea.ctx().GameConsts.PVT_ROOM_CODE = c.alreadyAt;
        invite(ann, bea, c.room);
        EXPECT_TRUE(bea.dialogs.empty()) << c.name;
        EXPECT_FALSE(bea.push->isProcessingInvite) << c.name;
        EXPECT_EQ(bea.ctx().GameConsts.PVT_ROOM_CODE, c.codeAfter) << c.name;
        // The toast list is compared as a whole, so the expected toast must be the only one.
        EXPECT_EQ(bea.toasts == std::vector<std::string>{bea.text(LKeys::ALRCONNECTED)}, c.alreadyToast) << c.name;
    }
}

TEST_F(PushTest, ASecondInvitationReplacesTheFirstDialog) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    invite(ann, bea, "1000");
    invite(ann, bea, "2000");
    // Both dialogs stay in the record, but the first was closed through the view. The answer
    // therefore goes to the second and its room, 2000.
    EXPECT_EQ(bea.dialogs.size(), 2u);
    EXPECT_EQ(bea.closedDialogs, 1);
    EXPECT_EQ(bea.openDialogs(), 1);
    bea.answer(true);
    EXPECT_EQ(bea.ctx().GameConsts.PVT_ROOM_CODE, "2000");
}

TEST_F(PushTest, AFriendWithoutAPushIdGetsNothing) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    // Bea's entry is gone: a device that never registered.
    bea.player.manager().UpdateUserData("pushid", "", false);
    advance(0.2);
    invite(ann, bea, "3000");
    EXPECT_TRUE(bea.dialogs.empty());
}

TEST_F(PushTest, NoticesWithoutDataOrWithUnknownKeysDoNothing) {
    auto& bea = add("Bea");
    // The three notices are a text without data, data under an unknown key, and the expected key
    // with a value that cannot be parsed.
    bea.push->HandleNotification({{{"en", "hello"}}, {}});
    bea.push->HandleNotification({{}, {{"other", "x"}}});
    bea.push->HandleNotification({{}, {{"data", "garbage"}}});
    advance(0.1);
    EXPECT_TRUE(bea.dialogs.empty());
    EXPECT_TRUE(bea.toasts.empty());
}

}  // namespace
}  // namespace gr::testing

namespace gr::testing {
namespace {

// A private table of a player's own over the hub, as the table screen builds it.
struct OwnTable {
    // The room client runs on the player's own scheduler, so the fixture's advance() drives this
    // table together with the player.
    OwnTable(SocialPlayer& p, inproc::InprocHub& hub) : rooms(hub.roomService(p.ctx().scheduler)) {
        ClientContext& ctx = p.ctx();
        ctx.GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
        ctx.GameConsts.NUM_OF_PLAYERS = 2;
        ctx.GameConsts.PVT_TABLE_MODE = PvtTableMode::Create;
        table = std::make_unique<GameScene>(TableServices{ctx, tree.addLayer("Scene", 0), dialogs, hud, ads, nullptr});
        panel = std::make_unique<UIGameOverPanel>(*table, tree.addLayer("Screens", 1));
        table->setResultPanel(panel.get());
        photon = std::make_unique<PhotonManager>(ctx, *table, *rooms);
        table->setSession(photon.get());
        table->start();
    }
    SceneTree tree;
    gr::test::RecordingDialogs dialogs;
    gr::test::RecordingHud hud;
    gr::test::ScriptedAds ads;
    // Declared before photon, which holds a reference to the room service, so that the session is
    // destroyed first.
    inproc::InprocClient<RoomClient> rooms;
    std::unique_ptr<GameScene> table;
    std::unique_ptr<UIGameOverPanel> panel;
    std::unique_ptr<PhotonManager> photon;
};

TEST_F(PushTest, JoiningFromAnotherTableLeavesItsRoomFirst) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    OwnTable own(bea, hub);
    // Entering the room takes some virtual time, and the test means nothing unless Bea is really
    // seated before the invitation comes.
    advance(2);
    ASSERT_TRUE(own.photon->inRoom());
    bea.ctx().Game.SetUIState(UIScreens::InvitePanel);
    invite(ann, bea, "9876");
    ASSERT_EQ(bea.dialogs.size(), 1u);
    bea.answer(true);
    // Half a second after the answer the room has been left, but no loading text is shown yet. It
    // appears within the following 1.5 seconds, and the menu load within 1.6 more. The invited
    // code must survive the leaving.
    advance(0.5);
    EXPECT_FALSE(own.photon->inRoom());
    EXPECT_TRUE(bea.loading.empty());  // the reload waits for the room to be left
    advance(1.5);
    EXPECT_EQ(bea.loading, std::vector<std::string>{bea.text(LKeys::PLEASEWAIT)});
    advance(1.6);
    EXPECT_EQ(bea.introLoads, 1);
    EXPECT_EQ(bea.ctx().GameConsts.PVT_ROOM_CODE, "9876");
}

}  // namespace
}  // namespace gr::testing
