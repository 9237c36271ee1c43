// Several room clients in one process over the in-process hub, each on its own scheduler, all clocks
// stepped together. A Player records what its room client reports, in order.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/inproc/inproc_hub.h"
#include "platform/scheduler.h"
#include "protocol/codec.h"

namespace gr::inproc::testing {

// Runs several room clients against one hub on virtual clocks, so a test decides when messages
// travel. World owns the hub and the shared clocks, connects players and steps the clocks between
// a request and the check of its answer. A Player turns its client's events into plain vectors,
// which tests read after stepping. RawConnection goes below the client: it opens a transport
// itself, encodes what it is given and keeps the decoded answers. Objects register their clocks
// and hand out their own address, so they must stay where they were built.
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
        // Master changes go to their own list and not into log, so log cannot show their order
        // relative to calls and entries.
        room->onMasterSwitched.subscribe(life, [this](int actor, MasterSwitchCause cause) {
            masters.push_back({actor, cause});
        });
        room->onJoinedRoom.subscribe(life, [this] { log.push_back("joined"); });
        room->onLeftRoom.subscribe(life, [this] { log.push_back("left room"); });
        // The three failures share one list: a test sees the code and the order, but not which
        // operation failed.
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
    // Declared before clock and room because both are built from it; members are initialized in
    // declaration order.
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

// A connection that speaks raw frames, for what the client library would never send.
struct RawConnection final : TransportSink {
    // Builds link from scheduler, which works because scheduler is declared first.
    RawConnection(InprocHub& hub, LockstepClocks& clocks) : link(hub.link(scheduler)) {
        clocks.add(clock);
        transport = link->factory()();
        // The members have their initial values by now, so a callback that came during open()
        // would find them ready.
        transport->open(*this);
    }
    void transportOpened() override { opened = true; }
    void transportFrame(std::string_view frame) override {
        auto decoded = protocol::decodeServerMessage(frame);
        // A fatal assertion returns from this callback, so a frame that does not decode fails the
        // test and is not added to received.
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        received.push_back(decoded.value());
    }
    void transportClosed(TransportEnd end) override { closed = end; }
    void send(const protocol::ClientMessage& message) { transport->send(protocol::encode(message)); }
    void sendBytes(std::string bytes) { transport->send(std::move(bytes)); }

    template <typename M>
    std::vector<M> all() const {
        // Copies the messages of type M in arrival order; the result is empty when none came.
        std::vector<M> list;
        for (const auto& m : received)
            if (const auto* x = std::get_if<M>(&m)) list.push_back(*x);
        return list;
    }

    Scheduler scheduler;
    VirtualClock clock{scheduler};
    std::shared_ptr<InprocLink> link;
    std::unique_ptr<ServiceTransport> transport;
    bool opened = false;
    std::optional<TransportEnd> closed;
    std::vector<protocol::ServerMessage> received;
};

// One hub with its players, all on one time line.
class World {
public:
    explicit World(HubSettings settings = {}) : hub(hubScheduler, settings), delay_(settings.deliveryDelay) {
        clocks.add(hubClock);
    }

    // A player connected and in the lobby of `version`.
    Player& player(const std::string& userId, const std::string& version = "v1", RoomClientTiming timing = {}) {
        players.push_back(std::make_unique<Player>(hub, clocks, userId, timing));
        Player& p = *players.back();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(p.room->connect({version, userId, "nick-" + userId, true}));
        for (int i = 0; i < 20 && !p.room->inLobby(); ++i) settle();
        EXPECT_TRUE(p.room->inLobby()) << userId;
        return p;
    }

    // Runs a few frames: enough for a request and its answers to arrive.
    void settle() { clocks.step(4 + 2 * static_cast<int>(std::ceil(delay_ / hubClock.frameTime()))); }
    void advance(double seconds) { clocks.advance(seconds); }

    // Creates a room and waits until the creator is in.
    void create(Player& p, const std::string& name, protocol::RoomOptions options = {}) {
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // the player outside the room.
        ASSERT_TRUE(p.room->createRoom(name, options));
        settle();
        ASSERT_TRUE(p.room->inRoom()) << p.id << " could not create " << name;
    }
    void join(Player& p, const std::string& name) {
        ASSERT_TRUE(p.room->joinRoom(name));
        settle();
        ASSERT_TRUE(p.room->inRoom()) << p.id << " could not join " << name;
    }

    Scheduler hubScheduler;
    VirtualClock hubClock{hubScheduler};
    InprocHub hub;
    LockstepClocks clocks;
    // Held by pointer, so a Player& stays valid when more players are added. Declared after hub
    // and clocks, so players are destroyed before both.
    std::vector<std::unique_ptr<Player>> players;

private:
    // settle() turns this into frames, once for each direction: no delay gives 4 steps, and a
    // delay of 2.5 frame times rounds up to 3 and gives 4 + 2 * 3 = 10.
    double delay_;
};

inline protocol::RoomOptions seats(int maxSeats, protocol::Properties properties = {}) {
    protocol::RoomOptions options;
    options.maxSeats = maxSeats;
    options.properties = std::move(properties);
    // Lists each property key for the lobby too. It reads options.properties because the parameter
    // has been moved from.
    for (const auto& [key, value] : options.properties) options.lobbyProperties.push_back(key);
    return options;
}

inline protocol::Value text(const char* s) { return std::string(s); }

class HubTest : public ::testing::Test, public World {
protected:
    // A derived fixture can pass its settings here; the hub takes them at construction.
    explicit HubTest(HubSettings settings = {}) : World(settings) {}
};

}  // namespace gr::inproc::testing
