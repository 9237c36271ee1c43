// Several room clients in one process over the in-process hub, each on its own scheduler, all clocks
// stepped together. A Player records what its room client reports, in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/inproc/inproc_hub.h"
#include "platform/scheduler.h"

namespace gr::inproc::testing {

struct Player {
    Player(InprocHub& hub, LockstepClocks& clocks, std::string userId, RoomClientTiming timing = {})
        : id(std::move(userId)), room(hub.roomService(scheduler, timing)) {
        clocks.add(clock);
        room->onCall.subscribe(life, [this](const RemoteCall& call) {
            calls.push_back(call);
            log.push_back("call " + call.method + " from " + std::to_string(call.senderActor));
        });
        room->onSeatEntered.subscribe(life, [this](const RoomSeat& s) {
            log.push_back("entered " + std::to_string(s.actorNumber));
        });
        room->onSeatLeft.subscribe(life, [this](const RoomSeat& s, SeatLeaveCause cause) {
            leaves.push_back({s.actorNumber, cause});
            log.push_back("left " + std::to_string(s.actorNumber));
        });
        room->onMasterSwitched.subscribe(life, [this](int actor, MasterSwitchCause cause) {
            masters.push_back({actor, cause});
        });
        room->onJoinedRoom.subscribe(life, [this] { log.push_back("joined"); });
        room->onLeftRoom.subscribe(life, [this] { log.push_back("left room"); });
        auto failed = [this](const RoomError& e) { failures.push_back(e.code); };
        room->onJoinRandomFailed.subscribe(life, failed);
        room->onJoinRoomFailed.subscribe(life, failed);
        room->onCreateRoomFailed.subscribe(life, failed);
        room->onError.subscribe(life, [this](const RoomError& e) { errors.push_back(e.code); });
        room->onDisconnected.subscribe(life, [this](RoomDisconnectCause c) { disconnects.push_back(c); });
        room->onFailedToConnect.subscribe(life, [this](RoomDisconnectCause c) { disconnects.push_back(c); });
    }

    std::vector<std::string> callNames() const {
        std::vector<std::string> names;
        for (const auto& c : calls) names.push_back(c.method);
        return names;
    }

    std::string id;
    Scheduler scheduler;
    VirtualClock clock{scheduler};
    InprocClient<RoomClient> room;
    Lifetime life;
    std::vector<RemoteCall> calls;
    std::vector<std::string> log;
    std::vector<std::pair<int, SeatLeaveCause>> leaves;
    std::vector<std::pair<int, MasterSwitchCause>> masters;
    std::vector<RoomErrorCode> failures;
    std::vector<RoomErrorCode> errors;
    std::vector<RoomDisconnectCause> disconnects;
};

class HubTest : public ::testing::Test {
protected:
    explicit HubTest(HubSettings settings = {}) : hub(hubScheduler, settings) { clocks.add(hubClock); }

    // A player connected and in the lobby of `version`.
    Player& player(const std::string& userId, const std::string& version = "v1") {
        players.push_back(std::make_unique<Player>(hub, clocks, userId));
        Player& p = *players.back();
        EXPECT_TRUE(p.room->connect({version, userId, "nick-" + userId, true}));
        settle();
        EXPECT_TRUE(p.room->inLobby()) << userId;
        return p;
    }

    // Runs a few frames: enough for every message in flight to arrive when there is no delay.
    void settle() { clocks.step(4); }
    void advance(double seconds) { clocks.advance(seconds); }

    // Creates a room and waits until the creator is in.
    void create(Player& p, const std::string& name, protocol::RoomOptions options = {}) {
        ASSERT_TRUE(p.room->createRoom(name, options));
        settle();
        ASSERT_TRUE(p.room->inRoom()) << p.id << " could not create " << name;
    }
    void join(Player& p, const std::string& name) {
        ASSERT_TRUE(p.room->joinRoom(name));
        settle();
        ASSERT_TRUE(p.room->inRoom()) << p.id << " could not join " << name;
    }

    static protocol::RoomOptions seats(int maxSeats, protocol::Properties properties = {}) {
        protocol::RoomOptions options;
        options.maxSeats = maxSeats;
        options.properties = std::move(properties);
        for (const auto& [key, value] : options.properties) options.lobbyProperties.push_back(key);
        return options;
    }

    Scheduler hubScheduler;
    VirtualClock hubClock{hubScheduler};
    InprocHub hub;
    LockstepClocks clocks;
    std::vector<std::unique_ptr<Player>> players;
};

}  // namespace gr::inproc::testing
