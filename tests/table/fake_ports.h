// Test doubles of the table's session and ads seams, shared by the table tests, the HUD and lobby fixtures
// and the table's fuzz target (so nothing here needs the test framework).
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/event.h"
#include "table/table_ports.h"
#include "table/table_session.h"

namespace gr::test {

// A session in a room that drops every message: connected, master as set, the state it is handed
// forgotten. Tests derive from it and override only the messages they watch or relay.
class QuietSession : public MessageDroppingSession {
public:
    bool isConnected() const override { return connected; }
    bool isMasterClient() const override { return master; }
    std::optional<int> masterActorNumber() const override { return masterActor; }
    bool isPlayingWithAi() const override { return playingWithAi; }
    void setPlayingWithAi(bool value) override { playingWithAi = value; }
    void setGameRunning(bool) override {}
    void resetNewGameTimer() override {}
    void startNewGameNotice() override {}
    Event<int>& onPhotonNewGameEvent() override { return newGame; }
    void onNewMatch() override {}
    void onRematch(const std::string&) override {}
    void disconnectFormPhoton() override {}
    void disconnect() override {}

    bool connected = true, master = true, playingWithAi = false;
    std::optional<int> masterActor;
    Event<int> newGame;
};

// A session the test drives: connected or not, master or not, and every message the table sent.
class FakeSession final : public QuietSession {
public:
    void init() override { ++inits; }
    void broadcastProfile(int id, const std::string&, const std::string&, int, const std::string&) override {
        sent.push_back("broadcastProfile " + std::to_string(id));
    }
    void onAddNewCard(int id, const std::string& card, int from) override {
        sent.push_back("onAddNewCard " + std::to_string(id) + " " + card + " " + std::to_string(from));
    }
    void onCardDiscardedByPlayer(int id, const std::string& card, bool knocked) override {
        sent.push_back("onCardDiscardedByPlayer " + std::to_string(id) + " " + card +
                       (knocked ? " 1" : " 0"));
    }
    void onPassByPlayer(int id) override { sent.push_back("onPassByPlayer " + std::to_string(id)); }
    void onKnockByOtherPlayer(int id) override {
        sent.push_back("onKnockByOtherPlayer " + std::to_string(id));
    }
    void ackTurnOver() override { sent.push_back("ackTurnOver"); }
    void onDealComplete() override { sent.push_back("onDealComplete"); }
    void notifyGameOver() override { sent.push_back("notifyGameOver"); }
    void shareCardsOnGameOver(const std::string& meld, bool, bool) override {
        sent.push_back("share " + meld);
    }
    void onTimeOut(int id) override { sent.push_back("onTimeOut " + std::to_string(id)); }
    void askRemTimeFromMaster(int id) override {
        sent.push_back("askRemTimeFromMaster " + std::to_string(id));
    }
    void onPlayerPause(int id, bool paused) override {
        sent.push_back("onPlayerPause " + std::to_string(id) + (paused ? " 1" : " 0"));
    }
    void startNewGameNotice() override { ++notices; }
    void acceptRematchReq() override { sent.push_back("acceptRematchReq"); }
    void declineRematchReq(const std::string&, int) override { sent.push_back("declineRematchReq"); }
    void onNewMatch() override { sent.push_back("onNewMatch"); }
    void onRematch(const std::string&) override { sent.push_back("onRematch"); }
    void disconnectFormPhoton() override { ++disconnects; }
    void disconnect() override { ++disconnects; }

    bool count(const std::string& line) const { return std::count(sent.begin(), sent.end(), line) > 0; }

    std::vector<std::string> sent;
    int inits = 0, notices = 0, disconnects = 0;
};

// Rewarded videos ready when the test says so; a show waits in pending until the test finishes it.
class ScriptedAds final : public TableAds {
public:
    bool isRewardedVideoReady() const override { return ready; }
    void showRewardedVideo(std::function<void(bool, int)> onDone) override {
        ++shows;
        pending = std::move(onDone);
    }
    void requestInterstitial() override { ++interstitials; }

    bool ready = false;
    int shows = 0, interstitials = 0;
    std::function<void(bool, int)> pending;
};

}  // namespace gr::test
