// A lobby for tests: the menu's page controller with the dialog layer, the lobby and its layout on the
// interface test client, recorded scene loads, a scripted rewarded video, backend and session.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "table/lobby/intro_scene_ex.h"
#include "table/lobby/lobby_layout.h"
#include "tests/table/fake_ports.h"
#include "tests/ui/ui_fixture.h"
#include "ui/ui_controller.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr::test {

// Puts a lobby on the interface test client with doubles for its scene loader, backend and
// session, which answer inside the call and keep a record of what was asked. LobbyTest passes
// these doubles to the lobby, builds the layout around it under an inactive root, then activates
// the root and shows the main menu. A test scripts an answer by setting a double's field before
// the action that reads it, and checks the recorded calls afterwards.
class RecordingScenes final : public SceneLoader {
public:
    void LoadScene(const std::string& name, LoadSceneMode mode) override { loads.emplace_back(name, mode); }
    std::vector<std::pair<std::string, LoadSceneMode>> loads;
    // Compares the whole list, so a repeated opening, an additional load, swapped modes or the
    // reverse order all make it false.
    bool openedTable() const {
        return loads == std::vector<std::pair<std::string, LoadSceneMode>>{
                            {"GameScene", LoadSceneMode::Single}, {"GameSceneHUD", LoadSceneMode::Additive}};
    }
};

class ScriptedLobbyBackend final : public LobbyBackend {
public:
    Event<bool>& onPlayfabSetupCompleteEvent() override { return setupComplete; }
    void GetUserData(const std::string& key,
                     std::function<void(std::optional<std::string>)> onDone) override {
        reads.push_back(key);
        // Runs before GetUserData returns, so a test can check the outcome without moving the
        // clock.
        onDone(userValue);
    }
    void UpdateUserData(const std::string& key, const std::string& value) override {
        writes.emplace_back(key, value);
    }
    void GetLeaderboardAroundPlayer(const std::string& board, int maxResults,
                                    std::function<void(std::vector<int>)> onDone) override {
        boards.emplace_back(board, maxResults);
        onDone(positions);
    }
    Event<bool> setupComplete;
    // Handed to the callback as it stands; nullopt plays the part of a failed read.
    std::optional<std::string> userValue;
    std::vector<int> positions;
    std::vector<std::string> reads;
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<std::pair<std::string, int>> boards;
};

class ScriptedLobbySession final : public LobbySession {
public:
    bool CheckIfNewVersionAvailable() override {
        ++checks;
        return newVersion;
    }
    bool newVersion = false;
    int checks = 0;
};

class LobbyTest : public LumoUiFramework::testing::UiTest {
protected:
    LobbyTest() {
        box = &makeDialogBox();
        Node& root = pageLayer.createChild("IntroScreenUIController");
        // The root stays inactive while the lobby and its layout are put together, so activation
        // first happens with the labels and windows in place.
        root.setActive(false);
        menu = &root.addComponent<LumoUiFramework::UIController>(env, box);
        Node& screen = menu->createScreen(root, UIScreens::MainMenuScreen).node();
        Node& lobbyNode = screen.createChild("IntroSceneEx");
        lobby = &lobbyNode.addComponent<IntroSceneEx>(
            LobbyServices{*client, *menu, scenes, &ads, &backend, &session, nullptr});
        parts = buildLobbyLayout(*lobby, screen, root, *menu, *client, env, *styles);
        root.setActive(true);
        menu->ShowScreen(UIScreens::MainMenuScreen);
        // Gives the menu's opening a second of test time, so tests begin with the screen shown.
        advance(1.0);
    }

public:
    ClientContext& ctx() { return *client; }
    void setCoins(int coins) { ctx().PlayerPreference.setCoins(coins); }
    LumoUiFramework::Dialog& dialog() { return *box->messageBox(); }
    std::string title() { return LumoUiFramework::testing::textOf(dialog().title); }
    std::string body() { return LumoUiFramework::testing::textOf(dialog().body); }
    std::string loc(LKeys key) { return ctx().Game.GetLocTxt(key); }
    // A window the controller has no entry for counts as closed, and the null test keeps IsActive
    // from being called on it.
    bool windowOpen(UIWindows w) { return menu->GetWindow(w) != nullptr && menu->GetWindow(w)->IsActive(); }

protected:
    LumoUiFramework::DialogBox* box = nullptr;
    LumoUiFramework::UIController* menu = nullptr;
    IntroSceneEx* lobby = nullptr;
    LobbyLayout parts;
    RecordingScenes scenes;
    ScriptedAds ads;
    ScriptedLobbyBackend backend;
    ScriptedLobbySession session;
};

}  // namespace gr::test
