// Several online seats in one process: each a client with its own table, result panel, session controller
// and scripted player, all over one in-process room hub, their clocks stepped in lockstep. Scenarios start
// seats by mode, step time, and compare what each screen shows.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/inproc/inproc_hub.h"
#include "session/photon_manager.h"
#include "table/result_panel.h"
#include "table/scripted_player.h"
#include "tests/table/table_fixture.h"

namespace gr::test {

struct SeatOptions {
    PlayMode mode = PlayMode::Online;
    int seats = 2;
    PvtTableMode pvt = PvtTableMode::None;
    std::string roomCode;
    bool play = true;  // a scripted player plays the local seat
    PhotonSettings photon = {};
};

inline SeatOptions online(int seats = 2) {
    SeatOptions o;
    o.seats = seats;
    return o;
}
inline SeatOptions creator(int seats = 2) {
    SeatOptions o = online(seats);
    o.mode = PlayMode::PlayWithFriends;
    o.pvt = PvtTableMode::Create;
    return o;
}
// A joiner's seat count is the room's, whatever it chose.
inline SeatOptions joiner(const std::string& code, int seats = 2) {
    SeatOptions o = online(seats);
    o.mode = PlayMode::PlayWithFriends;
    o.pvt = PvtTableMode::Join;
    o.roomCode = code;
    return o;
}
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

struct AcceptedCall {
    int sender;
    RemoteCall call;
};

class OnlineSeat {
public:
    OnlineSeat(inproc::InprocHub& hub, const std::string& name, std::uint64_t seed, const SeatOptions& options)
        : client(gr::testing::skinsWith(GameMode::Online), seed), clock(client->scheduler) {
        client->PlayerPreference.setPlayerName(name);
        GameConsts& consts = client->GameConsts;
        consts.PLAY_MODE = options.mode;
        consts.NUM_OF_PLAYERS = options.seats;
        consts.PLAYER_BET_AMOUNT = 100;
        consts.PVT_TABLE_MODE = options.pvt;
        consts.PVT_ROOM_CODE = options.roomCode;
        rooms = hub.roomService(client->scheduler);
        table = std::make_unique<GameScene>(
            TableServices{*client.context, tree.addLayer("Scene", 0), dialogs, hud, ads, nullptr});
        panel = std::make_unique<UIGameOverPanel>(*table, tree.addLayer("Screens", 1));
        table->setResultPanel(panel.get());
        photon = std::make_unique<PhotonManager>(*client.context, *table, *rooms, options.photon);
        table->setSession(photon.get());
        accepted_ = photon->onCallAcceptedEvent().subscribe(
            [this](int sender, const RemoteCall& call) { calls.push_back({sender, call}); });
        countdown_ = photon->onPhotonNewGameEvent().subscribe([this](int s) { countdown.push_back(s); });
        if (options.play) player = std::make_unique<ScriptedPlayer>(*table);
    }

    void start() { table->start(); }
    // The application to the background and back: the table, the session and the line go quiet together.
    // The player is away with the application: nobody plays the local seat meanwhile.
    void pause(bool paused) {
        if (paused) {
            hadPlayer_ = player != nullptr;
            player.reset();
        } else if (hadPlayer_) {
            player = std::make_unique<ScriptedPlayer>(*table);
        }
        if (!paused) rooms.link->setSilent(false);
        table->OnApplicationPause(paused);
        photon->OnApplicationPause(paused);
        if (paused) rooms.link->setSilent(true);
    }
    // The seat's player leaves the table.
    void leave() { photon->disconnectFormPhoton(); }

    int actor() const { return rooms->localActorNumber(); }
    int count(const std::string& method) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const AcceptedCall& c) { return c.call.method == method; }));
    }
    bool hasDialog(LKeys title) const {
        const std::string t = client.context->Game.GetLocTxt(title);
        return std::any_of(dialogs.dialogs.begin(), dialogs.dialogs.end(),
                           [&](const ShownDialog& d) { return d.title == t; });
    }
    // The cards a seat holds on this screen, by player ID, in a fixed order.
    std::string handOf(int id) const {
        const Player* p = table->seatById(id);
        if (!p) return "-";
        CardList cards = p->mCards;
        std::sort(cards.begin(), cards.end(),
                  [](const Card* x, const Card* y) { return x->mCardStr < y->mCardStr; });
        return names(cards);
    }
    std::string pile() const { return names(table->mDiscardPile); }
    std::map<int, int> totals() const {
        std::map<int, int> out;
        for (int i = 0; i < table->numSeats(); ++i) out[table->seat(i)->mID] = table->seat(i)->getTotalPoints();
        return out;
    }

    gr::testing::TestClient client;
    VirtualClock clock;
    SceneTree tree;
    RecordingDialogs dialogs;
    RecordingHud hud;
    ScriptedAds ads;
    inproc::InprocClient<RoomClient> rooms;
    std::unique_ptr<GameScene> table;
    std::unique_ptr<UIGameOverPanel> panel;
    std::unique_ptr<PhotonManager> photon;
    std::unique_ptr<ScriptedPlayer> player;
    std::vector<AcceptedCall> calls;
    std::vector<int> countdown;

private:
    Subscription accepted_, countdown_;
    bool hadPlayer_ = false;
};

// The hub with its clock and the seats on one time line.
class OnlineTable {
public:
    explicit OnlineTable(inproc::HubSettings settings = {}) : hub(hubScheduler, settings) { clocks.add(hubClock); }

    OnlineSeat& add(const std::string& name, const SeatOptions& options = {}) {
        seats.push_back(std::make_unique<OnlineSeat>(hub, name, 100 + seats.size(), options));
        clocks.add(seats.back()->clock);
        return *seats.back();
    }
    OnlineSeat& operator[](size_t i) { return *seats.at(i); }

    void advance(double seconds) { clocks.advance(seconds); }
    // Steps frame by frame until done() holds or the time runs out; true when it held.
    bool advanceUntil(const std::function<bool()>& done, double limit, double step = 1.0 / 60) {
        for (double t = 0; t < limit; t += step) {
            if (done()) return true;
            clocks.step(1);
        }
        return done();
    }

    // The seat's application sleeps for `seconds`: every clock but its own runs, then its wall clock moves
    // on by the time it slept (its frames stood still; the wall did not).
    void advanceFrozen(OnlineSeat& frozen, double seconds) {
        const auto frames = static_cast<long>(std::lround(seconds / hubClock.frameTime()));
        for (long i = 0; i < frames; ++i) {
            hubClock.step(1);
            for (auto& s : seats)
                if (s.get() != &frozen) s->clock.step(1);
        }
        frozen.clock.setWallTime(frozen.clock.wallNow() + std::chrono::duration_cast<WallTime::duration>(
                                                              std::chrono::duration<double>(seconds)));
    }

    // Starts every seat added so far, half a second apart, and steps until each has heard the first turn.
    bool startAndDeal(double limit = 20) {
        for (auto& s : seats) {
            s->start();
            advance(0.5);
        }
        return advanceUntil(
            [&] {
                return std::all_of(seats.begin(), seats.end(),
                                   [](auto& s) { return s->count("setNextPlayerTurn") >= 1; });
            },
            limit);
    }
    // Steps until every seat has heard the same number of turns, more than now.
    bool advanceTurn(double limit = 30) {
        const int now = seats.front()->count("setNextPlayerTurn");
        return advanceUntil(
            [&] {
                const int n = seats.front()->count("setNextPlayerTurn");
                return n > now && std::all_of(seats.begin(), seats.end(), [&](auto& s) {
                           return s->count("setNextPlayerTurn") == n;
                       });
            },
            limit);
    }
    // Steps until every seat's match is over.
    bool playToMatchEnd(double limit = 4000) {
        return advanceUntil(
            [&] { return std::all_of(seats.begin(), seats.end(), [](auto& s) { return s->table->mIsGameOver; }); },
            limit);
    }

    Scheduler hubScheduler;
    VirtualClock hubClock{hubScheduler};
    inproc::InprocHub hub;
    inproc::LockstepClocks clocks;
    std::vector<std::unique_ptr<OnlineSeat>> seats;
};

}  // namespace gr::test
