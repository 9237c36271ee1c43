// Over our real server on a loopback port: two headless players sign in over HTTP, meet as friends, one
// creates a private table and invites the other by push from the invite panel's row, the other joins with
// the code, and both see the chat line. The answers come from the server's threads, so the wait is
// bounded in real time; no step depends on how long it takes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backend/http_backend_client.h"
#include "platform/curl/curl_http_client.h"
#include "platform/ws/ws_services.h"
#include "server/net/server_app.h"
#include "session/social/one_signal_manager.h"
#include "session/social/photon_chat.h"
#include "session/social/social_panels.h"
#include "session/photon_manager.h"
#include "table/hud/ui_chat_popup.h"
#include "table/result_panel.h"
#include "tests/backend/manager_fixture.h"
#include "tests/table/table_fixture.h"

namespace gr::testing {
namespace {

// Each Headless is one complete client, with its own clock, HTTP backend client, chat, push and,
// after openTable, a private table with its chat popup. The fixture starts one embedded server and
// hands its address to both players, so all they share passes through that server. The test must
// keep the order of sign-in, friendship, Ann's table, invitation, Bea's table and chat line, since
// each stage uses what the one before it produced. Between stages runUntil steps both clients
// until a condition holds, because the replies arrive from other threads.
struct Headless {
    Headless(const ws::ServerAddress& address, const std::string& name)
        : address_(address), clock(m.client->scheduler), http(m.client->scheduler),
          backend(http, "http://" + address.text()) {
        // The manager needs its backend before the profile is filled in, and Login stays last in
        // this constructor so that chat, push and the dialog view exist before any sign-in result
        // can arrive.
        m.start(backend);
        m.signedUp(name, 2);
        ClientContext& ctx = *m.client;
        chat = std::make_unique<PhotonChat>(ctx, *m.manager,
                                            [this](Scheduler& s) { return ws::makeChatService(s, address_); });
        push = std::make_unique<OneSignalManager>(ctx, *m.manager,
                                                  [this](Scheduler& s) { return ws::makePushService(s, address_); });
        PushView view;
        view.showTwoButton = [this](const std::string&, const std::string& body, const std::string&,
                                    const std::string&, std::function<void(bool)> answer) {
            // Nothing is answered here. The callback is kept, so a non-empty join also tells the
            // test that the invitation dialog has been shown.
            dialogBody = body;
            join = std::move(answer);
        };
        push->setView(view);
        m.manager->Login(LoginType::Guest);
    }

    // Builds this player's private table: creator, or joiner with the code.
    void openTable(PvtTableMode mode) {
        // The three table settings are written before the scene is built and started.
        // PVT_ROOM_CODE is left alone, so a joiner keeps the code that accepting the invitation
        // stored.
        ClientContext& ctx = *m.client;
        ctx.GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
        ctx.GameConsts.NUM_OF_PLAYERS = 2;
        ctx.GameConsts.PVT_TABLE_MODE = mode;
        rooms = ws::makeRoomService(ctx.scheduler, address_);
        table = std::make_unique<GameScene>(TableServices{ctx, tree.addLayer("Scene", 0), dialogs, hud, ads, nullptr});
        panel = std::make_unique<UIGameOverPanel>(*table, tree.addLayer("Screens", 1));
        table->setResultPanel(panel.get());
        photon = std::make_unique<PhotonManager>(ctx, *table, *rooms);
        table->setSession(photon.get());
        // A submitted line goes out through photon under the player's own name. The popup is
        // filled only by the subscription below, which hands it each message event with a flag
        // telling own lines from others'.
        popup = std::make_unique<UIChatPopup>(ctx, UIChatPopup::View{}, [this, &ctx](const std::string& payload) {
            photon->SendMessageToRoomChat(ctx.PlayerProfile.playerName(), payload);
        });
        lines = ctx.Game.onMessageRecievedEvent.subscribe(
            [this](const std::string& s, const std::string& msg, bool own) { popup->OnMessageRecieved(s, msg, own); });
        // Starting comes last, when the result panel, the session and the chat subscription are
        // all attached.
        table->start();
    }

    void step() { clock.step(1); }

    // The order of the members matters. The factories read address_, clock and http are built on
    // the scheduler inside m, and destruction runs backwards, so lines goes before popup, and
    // photon before the table and rooms it refers to.
    ws::ServerAddress address_;
    ManagedClient m;
    VirtualClock clock;
    CurlHttpClient http;
    HttpBackendClient backend;
    std::unique_ptr<PhotonChat> chat;
    std::unique_ptr<OneSignalManager> push;
    std::string dialogBody;
    std::function<void(bool)> join;

    SceneTree tree;
    gr::test::RecordingDialogs dialogs;
    gr::test::RecordingHud hud;
    gr::test::ScriptedAds ads;
    std::unique_ptr<RoomService> rooms;
    std::unique_ptr<GameScene> table;
    std::unique_ptr<UIGameOverPanel> panel;
    std::unique_ptr<PhotonManager> photon;
    std::unique_ptr<UIChatPopup> popup;
    Subscription lines;
};

class SocialEndToEnd : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, so the real number can be read only after start().
    // A constructor cannot hold a fatal gtest assertion, hence EXPECT.
    SocialEndToEnd() : server(server::net::EmbeddedServer::loopbackSettings(0), nullptr) {
        const auto error = server.start();
        EXPECT_FALSE(error.has_value()) << error.value_or("");
        address.port = server.port();
    }
    // Steps both players until done() holds, for at most 60 s of real time (a loaded machine is slow).
    bool runUntil(Headless& a, Headless& b, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is tested before the deadline, so one that already holds succeeds without
        // a step. The short sleep leaves the server's threads time to run.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            a.step();
            b.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    server::net::EmbeddedServer server;
    ws::ServerAddress address;
};

TEST_F(SocialEndToEnd, AFriendInvitedByPushJoinsAndBothSeeTheChatLine) {
    Headless ann(address, "Ann");
    Headless bea(address, "Bea");
    // chatClient() is tested before state() is called on it, since the chat client may not exist
    // yet in the first steps.
    ASSERT_TRUE(runUntil(ann, bea, [&] {
        return !ann.push->localUserID().empty() && !bea.push->localUserID().empty() && ann.chat->chatClient() &&
               bea.chat->chatClient() && ann.chat->chatClient()->state() == ChatClientState::Connected &&
               bea.chat->chatClient()->state() == ChatClientState::Connected;
    }));
    const std::string annId = ann.m.client->PlayerProfile.playFabID;
    const std::string beaId = bea.m.client->PlayerProfile.playFabID;
    // Only successes are counted, so a refused request leaves the count below 2 and shows up as a
    // timeout.
    int added = 0;
    ann.m.manager->AddFriend(beaId, [&](bool ok, const std::string&) { added += ok ? 1 : 0; });
    bea.m.manager->AddFriend(annId, [&](bool ok, const std::string&) { added += ok ? 1 : 0; });
    ASSERT_TRUE(runUntil(ann, bea, [&] { return added == 2; }));
    ann.chat->UpdatePlayfabFriends();
    ASSERT_TRUE(runUntil(ann, bea, [&] { return ann.chat->isFriendOnline(beaId); }));

    ann.openTable(PvtTableMode::Create);
    // Being in the room is not enough: the code is copied on the next line and must have arrived
    // by then.
    ASSERT_TRUE(runUntil(ann, bea, [&] { return ann.photon->inRoom() && !ann.photon->mRoomCode.empty(); }));
    const std::string code = ann.photon->mRoomCode;

    // The invite panel's row for Bea sends the invitation.
    ann.m.client->Game.SetUIState(UIScreens::InvitePanel);
    UIFriendsPanel friends(*ann.m.client, *ann.m.manager, {}, ann.chat.get(), ann.push.get());
    friends.SetFriends({BackendFriend{beaId, "Bea", "2"}});
    ASSERT_TRUE(friends.rows().at(0).online);
    friends.ChallengeFriend(0);
    ASSERT_TRUE(runUntil(ann, bea, [&] { return static_cast<bool>(bea.join); }));
    EXPECT_NE(bea.dialogBody.find("Ann"), std::string::npos);
    // Accepting stores the room code at once, without a step, and this must come before Bea's
    // table is opened in Join mode.
    bea.join(true);
    EXPECT_EQ(bea.m.client->GameConsts.PVT_ROOM_CODE, code);

    bea.openTable(PvtTableMode::Join);
    // Both sides are checked: Bea's own session is in a room, and Ann's room service counts two
    // seats.
    ASSERT_TRUE(runUntil(ann, bea, [&] { return bea.photon->inRoom() && ann.rooms->seats().size() == 2; }));

    ann.popup->SubmitMessage("  good luck Bea  ");
    // Only Bea's transcript is awaited. Ann's must hold the line by then too, aligned right as her
    // own, while Bea sees it on the left.
    ASSERT_TRUE(runUntil(ann, bea, [&] { return !bea.popup->transcript().empty(); }));
    EXPECT_NE(bea.popup->transcript().find("align=left"), std::string::npos);
    EXPECT_NE(bea.popup->transcript().find("Ann"), std::string::npos);
    EXPECT_NE(bea.popup->transcript().find("good luck Bea"), std::string::npos);
    EXPECT_NE(ann.popup->transcript().find("align=right"), std::string::npos);
    EXPECT_NE(ann.popup->transcript().find("good luck Bea"), std::string::npos);
}

}  // namespace
}  // namespace gr::testing
