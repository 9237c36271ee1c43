// The room, chat and push services in process: one hub runs the same server rules as ginrummy-server
// (server/rooms, server/chat, server/push) on the hub's own Scheduler, and every client talks to it through
// the wire codec over an in-process transport, so tests of two and three clients run in one process on
// the virtual clock. Each client lives on its own Scheduler; the hub only posts to it.
//
// A connection serves the service its first message names: Hello (rooms), ChatAuthenticate (chat) or
// PushRegister (push), as on the real server.
//
// Test hooks per client line (InprocLink): cut() breaks the connection both ways (the hub sees it close,
// the client sees it lost); setSilent(true) puts the application in the background: frames are held both
// ways, the hub hears nothing and after the survival time drops the seat; setSilent(false) releases them.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include "platform/lifetime.h"
#include "platform/scheduler.h"
#include "platform/service_client/chat_client.h"
#include "platform/service_client/push_client.h"
#include "platform/service_client/room_client.h"
#include "server/chat/chat_rules.h"
#include "server/push/push_rules.h"
#include "server/rooms/room_directory.h"

namespace gr::inproc {

struct HubSettings {
    server::RoomLimits rooms;
    server::ChatLimits chat;
    server::PushLimits push;
    double deliveryDelay = 0;    // seconds each way between a client and the hub
    double tickInterval = 0.25;  // how often the hub checks survival times and push queue ages
    std::size_t maxConnections = 0;  // 0: no limit; beyond it a new connection is told the server is full
};

class InprocHub;
struct HubCore;
struct HubConnection;

// One client's line to the hub. Every connect() of the client makes a new connection on it. Made by the
// hub as a shared object.
class InprocLink : public std::enable_shared_from_this<InprocLink> {
public:
    InprocLink(std::weak_ptr<HubCore> hub, Scheduler& clientScheduler);
    InprocLink(const InprocLink&) = delete;
    InprocLink& operator=(const InprocLink&) = delete;
    ~InprocLink();

    TransportFactory factory();
    // Breaks the current connection: the hub treats it as closed, the client hears it was lost.
    void cut();
    // Holds frames both ways while silent (also for later connections of this line).
    void setSilent(bool silent);
    bool silent() const { return silent_; }
    // Whether the current connection is open at the hub.
    bool connected() const;
    std::size_t connectionsMade() const { return made_; }

private:
    friend struct HubCore;
    std::weak_ptr<HubCore> hub_;
    Scheduler& scheduler_;
    std::weak_ptr<HubConnection> current_;
    bool silent_ = false;
    std::size_t made_ = 0;
};

template <typename Client>
struct InprocClient {
    std::shared_ptr<InprocLink> link;
    std::unique_ptr<Client> client;
    Client* operator->() const { return client.get(); }
    Client& operator*() const { return *client; }
};

class InprocHub {
public:
    // `scheduler` is the hub's: its time is the server's time, and delayed deliveries wait on it.
    explicit InprocHub(Scheduler& scheduler, HubSettings settings = {});
    InprocHub(const InprocHub&) = delete;
    InprocHub& operator=(const InprocHub&) = delete;
    ~InprocHub();

    std::shared_ptr<InprocLink> link(Scheduler& clientScheduler);
    InprocClient<RoomClient> roomService(Scheduler& clientScheduler, RoomClientTiming timing = {});
    InprocClient<ChatClient> chatService(Scheduler& clientScheduler);
    InprocClient<PushClient> pushService(Scheduler& clientScheduler);

    // ---- What the rules hold now (for tests)
    const server::RoomDirectory& directory() const;
    const server::ChatRules& chat() const;
    const server::PushRules& push() const;
    std::size_t connections() const;
    // Frames the hub refused as malformed (each closed its connection).
    std::size_t malformedFrames() const;
    // Sees every frame the hub takes in (toHub) or sends out, in the hub's order (for transcripts).
    using FrameTap = std::function<void(server::ConnectionId, bool toHub, std::string_view frame)>;
    void setFrameTap(FrameTap tap);

private:
    std::shared_ptr<HubCore> core_;
};

// Steps several virtual clocks (the hub's and each client's) one frame at a time in turn, so that they
// stay on one time line. All clocks should share one frame time.
class LockstepClocks {
public:
    void add(VirtualClock& clock) { clocks_.push_back(&clock); }
    void advance(double seconds);
    void step(int frames = 1);

private:
    std::vector<VirtualClock*> clocks_;
    double carry_ = 0;
};

}  // namespace gr::inproc
