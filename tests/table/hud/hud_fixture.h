// The gameplay HUD for tests: the controller with its layout and the dialog layer on the interface test
// client, recorded scene loads, a scripted session, backend, achievements, share and chat, and on demand
// an offline table on the same client under the HUD.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "table/game_scene.h"
#include "table/hud/game_scene_ui_controller.h"
#include "table/hud/hud_dialogs.h"
#include "table/hud/hud_layout.h"
#include "tests/table/lobby/lobby_fixture.h"
#include "tests/table/table_fixture.h"
#include "ui/ui_screen.h"

namespace gr::test {

// Drives the gameplay HUD without a network, backend or player. Small fakes stand in for the
// controller's services: a test raises an event on one to push data in, and reads back the calls
// it recorded. HudTest builds the controller under an inactive root, so a test can set preferences
// before start() wakes it. startTable() then adds a dealt table and must come after the layout is
// built, since it hands the table to the layout's hand actions too.
class ScriptedHudSession final : public HudSession {
public:
    Event<int>& onPhotonPingBroadcastEvent() override { return ping; }
    void DisconnectFromPhoton() override { calls.push_back("DisconnectFromPhoton"); }
    void disconnectFormPhoton() override { calls.push_back("disconnectFormPhoton"); }
    void notifyFriendAdded(const std::string& name, int actor) override {
        calls.push_back("notifyFriendAdded " + name + " " + std::to_string(actor));
    }
    Event<int> ping;
    std::vector<std::string> calls;
};

class ScriptedHudBackend final : public HudBackend {
public:
    Event<int, int>& OnPlayerCoinsUpdatedEvent() override { return coins; }
    // Nothing is answered here: the id is recorded and the callback kept until a test calls
    // pending. A second request replaces the callback of the first.
    void AddFriend(const std::string& id, std::function<void(bool)> onDone) override {
        requests.push_back(id);
        pending = std::move(onDone);
    }
    Event<int, int> coins;
    std::vector<std::string> requests;
    std::function<void(bool)> pending;
};

class RecordingAchievements final : public HudAchievements {
public:
    void IncrementAchievement(std::string_view id, int count) override { counted.emplace_back(id, count); }
    // Sums the counts reported for the id, not the number of calls: two reports of 2 give 4.
    int count(std::string_view id) const {
        int n = 0;
        for (const auto& [name, c] : counted)
            if (name == id) n += c;
        return n;
    }
    std::vector<std::pair<std::string, int>> counted;
};

class RecordingChat final : public HudChat {
public:
    void OnMessageRecieved(const std::string& sender, const std::string& message, bool) override {
        messages.push_back(sender + ": " + message);
    }
    std::vector<std::string> messages;
};

class HudTest : public LumoUiFramework::testing::UiTest {
public:
    // The root is switched off before the controller is added, so the controller does not begin
    // its work until start(). The services receive addresses of fixture members, which are already
    // constructed when this body runs.
    HudTest() {
        box = &makeDialogBox();
        tableDialogs = std::make_unique<HudDialogs>(*box);
        root = &pageLayer.createChild("GameSceneUIController");
        root->setActive(false);
        hud = &root->addComponent<GameSceneUIController>(HudServices{*client, env, box, scenes, &ads,
                                                                     &session, &backend, &achievements,
                                                                     nullptr, nullptr, &chat, &persistent});
        parts = buildHudLayout(*hud, *client, env, *styles);
    }
    // The table holds references to the dialogs, the HUD and the ads, so it is released before any
    // of them.
    ~HudTest() override { table.reset(); }

    // Shows the HUD scene: the controller starts on the gameplay screen.
    void start() {
        root->setActive(true);
        advance(0.6);
    }
    ClientContext& ctx() { return *client; }
    std::string loc(LKeys key) { return ctx().Game.GetLocTxt(key); }
    LumoUiFramework::Dialog& dialog() { return *box->messageBox(); }
    std::string body() { return LumoUiFramework::testing::textOf(dialog().body); }
    std::string title() { return LumoUiFramework::testing::textOf(dialog().title); }
    std::string label(Node* n) { return LumoUiFramework::testing::textOf(n); }
    bool screenOpen(UIScreens s) { return hud->GetScreen(s)->IsActive(); }

    // An offline table dealt from order under the HUD, its first turn begun.
    void startTable(const std::vector<std::string>& order) {
        table = std::make_unique<GameScene>(
            TableServices{*client, tree.addLayer("Scene", -1), *tableDialogs, *hud, ads, nullptr});
        // Both the controller and the hand actions need the table before start() deals to it.
        hud->setTable(table.get());
        parts.handActions->setTable(table.get());
        // A failed ASSERT returns only from this helper, so the calling test would go on with a
        // table that was never started.
        ASSERT_TRUE(table->mCardsDeck.setDeck(order));
        table->start();
        advance(5.6);
    }

    LumoUiFramework::DialogBox* box = nullptr;
    Node* root = nullptr;
    GameSceneUIController* hud = nullptr;
    HudLayout parts;
    RecordingScenes scenes;
    ScriptedAds ads;
    ScriptedHudSession session;
    ScriptedHudBackend backend;
    RecordingAchievements achievements;
    RecordingChat chat;
    Lifetime persistent;
    // Held by pointer because it needs the dialog box, which exists only once the constructor body
    // runs.
    std::unique_ptr<HudDialogs> tableDialogs;
    std::unique_ptr<GameScene> table;
};

}  // namespace gr::test
