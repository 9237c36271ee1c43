// Online seats without a window, and whole two-seat online matches between them: the end-to-end check and
// the bench play through the same table, result panel, session controller and scripted player the window
// runs, over any room service (the in-process hub or a ginrummy-server on a socket). Each seat keeps the
// causal record of the match as it saw it (its own calls and what the other seat made), which is the same
// on every run of a seeded match.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/context.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/inproc/inproc_hub.h"
#include "platform/network.h"
#include "platform/room_service.h"
#include "platform/scene/scene_tree.h"
#include "platform/store/map_preference_store.h"
#include "session/photon_manager.h"
#include "table/headless_ports.h"
#include "table/result_panel.h"
#include "table/scripted_player.h"

namespace gr {

using RoomServiceFactory = std::function<std::unique_ptr<RoomService>(Scheduler&)>;

struct HeadlessSeatSettings {
    std::string name;
    std::uint64_t seed = 1;
    PlayMode mode = PlayMode::Online;
    int seats = 2;
};

class HeadlessOnlineSeat {
public:
    HeadlessOnlineSeat(const RoomServiceFactory& makeRooms, const HeadlessSeatSettings& settings);
    HeadlessOnlineSeat(const HeadlessOnlineSeat&) = delete;
    HeadlessOnlineSeat& operator=(const HeadlessOnlineSeat&) = delete;
    ~HeadlessOnlineSeat();

    void start() { table_->start(); }
    VirtualClock& clock() { return *clock_; }
    GameScene& table() { return *table_; }
    PhotonManager& photon() { return *photon_; }
    RoomService& rooms() { return *rooms_; }
    // The match as this seat saw it, one call a line ("actor method(args)"); the seats' meld strings of a
    // round, which cross on the wire, in a fixed order.
    std::vector<std::string> transcript() const;
    // Calls this seat sent that leave it, and calls it received from other seats.
    int callsOut() const { return callsOut_; }
    int callsIn() const { return callsIn_; }

private:
    void record(int sender, const std::string& method, const std::vector<RoomValue>& args);

    MemoryPreferenceStore store_;
    RecordingLogger logger_;
    AssumedNetwork network_;
    SilentAudio audio_;
    std::unique_ptr<ClientContext> context_;
    std::unique_ptr<VirtualClock> clock_;
    SceneTree tree_;
    SilentTableDialogs dialogs_;
    HeadlessTableHud hud_;
    NoTableAds ads_;
    std::unique_ptr<RoomService> rooms_;
    std::unique_ptr<GameScene> table_;
    std::unique_ptr<UIGameOverPanel> panel_;
    std::unique_ptr<PhotonManager> photon_;
    std::unique_ptr<ScriptedPlayer> player_;
    std::vector<std::string> lines_;
    std::vector<std::string> melds_;  // the current round's, until the next deal
    int callsOut_ = 0;
    int callsIn_ = 0;
    Subscription accepted_, sent_, received_;
};

struct OnlineMatchResult {
    bool finished = false;  // both seats reached the end of the match
    bool sameOnBothScreens = false;
    int rounds = 0;
    double virtualSeconds = 0;
    std::vector<std::string> transcript;  // the first seat's (the room's master)
    std::string status;                    // how each seat ended, for a report when it did not finish
};

// How the frames of the two seats meet the room service.
struct MatchPacing {
    // Runs after every frame (a hub's clock steps here).
    std::function<void()> betweenFrames;
    // Over real sockets: after each frame, every call one seat sent has reached the other before virtual
    // time moves on (the clients run their posted work meanwhile), so a loaded machine cannot make a
    // call late in the game's time. Bounded by realWaitLimit seconds per frame.
    bool deliverBeforeNextFrame = false;
    double realWaitLimit = 5;
    // The game's time runs at most this many times faster than real time (0: no bound), so that the
    // server's per-connection message rate is kept and joining, which waits on the network, keeps up.
    double maxSpeed = 0;
};

// Two seats meet at random, the first one's room filled by the second, and play until the match is over on
// both screens (or the virtual time limit).
OnlineMatchResult playOnlineMatch(const RoomServiceFactory& makeRooms, std::uint64_t seed, const MatchPacing& pacing,
                                  double limitSeconds = 7200);

// A room service of the program's own with one windowless player in it looking for a table, for scripted
// online runs (screenshots of an online table): the hub and that player step with every frame of the
// client's scheduler, so the run stays on one virtual time line.
class InProcessOpponent {
public:
    InProcessOpponent(Scheduler& clientScheduler, const std::string& name, std::uint64_t seed);
    InProcessOpponent(const InProcessOpponent&) = delete;
    InProcessOpponent& operator=(const InProcessOpponent&) = delete;
    ~InProcessOpponent();

    // The client's room services, made on the same hub.
    RoomServiceFactory factory();

private:
    Scheduler hubScheduler_;
    VirtualClock hubClock_{hubScheduler_};
    inproc::InprocHub hub_{hubScheduler_};
    std::vector<std::shared_ptr<inproc::InprocLink>> links_;
    std::unique_ptr<HeadlessOnlineSeat> seat_;
    Subscription frames_;
    Lifetime lifetime_;
};

}  // namespace gr
