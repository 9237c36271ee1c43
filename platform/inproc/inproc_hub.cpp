/*
 * Runs the room, chat and push services in the same process and joins clients to them without
 * sockets. A client's transport passes encoded frames to HubCore, which decodes them, lets the
 * first message choose the service, and sends the replies collected in an Outbox back through the
 * client's scheduler. Each connection is a HubConnection shared by the transport and the hub's
 * entry; scheduled work holds it, and the hub, only weakly, so either side may go first. A
 * repeating tick moves time on for rooms and push, and InprocLink can silence or cut the newest
 * connection it made.
 */
#include "platform/inproc/inproc_hub.h"

#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "protocol/codec.h"
#include "server/rooms/room_peer.h"
#include "server/rooms/service_kind.h"

namespace gr::inproc {

using server::ConnectionId;
using server::Outbox;

// The shared state of one connection: the client's transport and the hub both hold it.
struct HubConnection {
    // Stays 0 until the hub opens the connection; ids start at 1, so 0 never names one.
    ConnectionId id = 0;
    Scheduler* clientScheduler = nullptr;
    TransportSink* sink = nullptr;  // cleared when the client closes
    bool openAtHub = false;
    bool silent = false;
    std::deque<std::string> heldToHub;
    std::deque<std::function<void()>> heldToClient;
    Lifetime lifetime;  // work scheduled on the client's scheduler for this connection
};

struct HubCore : std::enable_shared_from_this<HubCore> {
    using Service = server::ServiceKind;
    struct Entry {
        std::shared_ptr<HubConnection> connection;
        std::optional<Service> service;  // named by the first message
        std::unique_ptr<server::RoomPeer> peer;
    };

    // Members are initialised in the order they are declared, so settings must stay above
    // directory, chat and push, which read it. The push id maker captures this, so the core must
    // not be copied or moved.
    HubCore(Scheduler& s, HubSettings hubSettings)
        : scheduler(s),
          settings(hubSettings),
          directory(settings.rooms),
          chat(settings.chat),
          push([this] { return "push-" + std::to_string(++pushIds); }, settings.push) {}

    Scheduler& scheduler;
    HubSettings settings;
    server::RoomDirectory directory;
    server::ChatRules chat;
    std::uint64_t pushIds = 0;
    server::PushRules push;
    ConnectionId nextId = 1;
    std::map<ConnectionId, Entry> entries;
    std::size_t malformed = 0;
    InprocHub::FrameTap tap;
    Lifetime lifetime;

    double now() const { return scheduler.now(); }

    // Client -> hub, after the delivery delay (frames keep their order either way).
    void towardsHub(std::function<void()> work) {
        // Without a delay the hub handles the frame before the client's send() returns, and may
        // have closed the connection by then.
        if (settings.deliveryDelay > 0) scheduler.invokeDelayed(lifetime, settings.deliveryDelay, std::move(work));
        else work();
    }

    // Hub -> client: always through the client's scheduler, never inside the caller.
    void towardsClient(const std::shared_ptr<HubConnection>& c, std::function<void()> work) {
        // Only work handed in while silent is held; what the scheduler already has still arrives.
        if (c->silent) {
            c->heldToClient.push_back(std::move(work));
            return;
        }
        c->clientScheduler->invokeDelayed(c->lifetime, settings.deliveryDelay, std::move(work));
    }

    void frameToClient(const std::shared_ptr<HubConnection>& c, std::string frame) {
        // Weak because held work sits inside the connection itself; a shared pointer there would
        // make the connection own itself.
        std::weak_ptr<HubConnection> weak = c;
        towardsClient(c, [weak, frame = std::move(frame)] {
            auto conn = weak.lock();
            if (conn && conn->sink) conn->sink->transportFrame(frame);
        });
    }

    void endToClient(const std::shared_ptr<HubConnection>& c, TransportEnd end) {
        std::weak_ptr<HubConnection> weak = c;
        towardsClient(c, [weak, end] {
            auto conn = weak.lock();
            if (!conn || !conn->sink) return;
            // The sink is cleared before the call, so the end is told at most once and frames
            // behind it go nowhere.
            TransportSink* sink = std::exchange(conn->sink, nullptr);
            sink->transportClosed(end);
        });
    }

    void open(const std::shared_ptr<HubConnection>& c) {
        // Counted before this connection is added: with a limit of 2, two entries make the third
        // one too many. Zero means no limit. The refused connection still gets an entry, since
        // deliver() skips ids without one and the client would never read why it was turned away.
        const bool full = settings.maxConnections > 0 && entries.size() >= settings.maxConnections;
        c->id = nextId++;
        c->openAtHub = true;
        entries[c->id].connection = c;
        std::weak_ptr<HubConnection> weak = c;
        towardsClient(c, [weak] {
            auto conn = weak.lock();
            if (conn && conn->sink) conn->sink->transportOpened();
        });
        if (!full) return;
        Outbox out;
        server::post(out, c->id, protocol::Disconnected{protocol::DisconnectCause::ServerFull, "the server is full"});
        deliver(out);
        closeAtHub(c->id, true);
    }

    void fromClient(const std::shared_ptr<HubConnection>& c, std::string frame) {
        if (!c->openAtHub) return;
        if (c->silent) {
            c->heldToHub.push_back(std::move(frame));
            return;
        }
        std::weak_ptr<HubCore> self = weak_from_this();
        const ConnectionId id = c->id;
        towardsHub([self, id, frame = std::move(frame)] {
            if (auto core = self.lock()) core->receive(id, frame);
        });
    }

    void deliver(Outbox& out) {
        for (auto& item : out) {
            auto it = entries.find(item.to);
            if (it == entries.end()) continue;
            std::string frame = protocol::encode(item.message);
            if (tap) tap(item.to, false, frame);
            frameToClient(it->second.connection, std::move(frame));
        }
        out.clear();
    }

    void receive(ConnectionId id, const std::string& frame) {
        auto it = entries.find(id);
        if (it == entries.end()) return;
        Entry& entry = it->second;
        if (tap) tap(id, true, frame);
        auto decoded = protocol::decodeClientMessage(frame);
        Outbox out;
        if (!decoded) {
            ++malformed;
            server::post(out, id, protocol::Disconnected{protocol::DisconnectCause::ProtocolError, decoded.error()});
            deliver(out);
            closeAtHub(id, true);
            return;
        }
        const auto& message = decoded.value();
        // The first message settles the service for the life of the connection, and then goes on
        // to that service below like any other.
        if (!entry.service) {
            entry.service = server::serviceOpenedBy(message);
            if (!entry.service) {
                server::post(out, id,
                             protocol::Disconnected{protocol::DisconnectCause::ProtocolError, "say who you are first"});
                deliver(out);
                closeAtHub(id, true);
                return;
            }
            if (*entry.service == Service::Rooms) entry.peer = std::make_unique<server::RoomPeer>(id, directory, now());
        }
        bool close = false;
        switch (*entry.service) {
            case Service::Rooms: {
                server::PeerStep step = entry.peer->receive(message, now());
                // Read before step is moved away. Closing waits until the replies are delivered,
                // because closeAtHub() erases the entry and deliver() would then skip them.
                close = step.closeConnection;
                server::runInline(*entry.peer, std::move(step), out);
                break;
            }
            case Service::Chat: chat.receive(id, message, now(), out); break;
            case Service::Push: push.receive(id, message, now(), out); break;
        }
        deliver(out);
        if (close) closeAtHub(id, true);
    }

    // The hub ends a connection (after a Disconnected message) or learns that it ended.
    void closeAtHub(ConnectionId id, bool tellClient) {
        auto it = entries.find(id);
        if (it == entries.end()) return;
        // The entry leaves the map before the service hears of the close. Messages the service
        // then sends reach other connections only, and a second close of the same id returns
        // above.
        Entry entry = std::move(it->second);
        entries.erase(it);
        entry.connection->openAtHub = false;
        Outbox out;
        // A connection that never said who it is has no service; the empty optional equals none of
        // the three, and there is nothing to leave.
        if (entry.service == Service::Rooms) server::runInline(*entry.peer, entry.peer->close(now()), out);
        if (entry.service == Service::Chat) chat.close(id, out);
        if (entry.service == Service::Push) push.close(id);
        deliver(out);
        if (tellClient) endToClient(entry.connection, TransportEnd::ClosedByPeer);
    }

    void clientClosed(const std::shared_ptr<HubConnection>& c) {
        c->sink = nullptr;
        if (!c->openAtHub) return;
        std::weak_ptr<HubCore> self = weak_from_this();
        const ConnectionId id = c->id;
        towardsHub([self, id] {
            if (auto core = self.lock()) core->closeAtHub(id, false);
        });
    }

    void cut(const std::shared_ptr<HubConnection>& c) {
        c->heldToHub.clear();
        c->heldToClient.clear();
        // Silence must be lifted before endToClient(), or the end itself would be held back.
        c->silent = false;
        // Remembered because closeAtHub() clears openAtHub; a connection the hub had already ended
        // gets no second end.
        const bool wasOpen = c->openAtHub;
        closeAtHub(c->id, false);
        if (wasOpen) endToClient(c, TransportEnd::Lost);
    }

    void setSilent(const std::shared_ptr<HubConnection>& c, bool silent) {
        // The flag changes before the replay, since fromClient() and towardsClient() would
        // otherwise put everything straight back into the queues. Each queue is moved to a local
        // first, so the loops never walk a list that is being added to.
        c->silent = silent;
        if (silent) return;
        auto toHub = std::move(c->heldToHub);
        c->heldToHub.clear();
        for (auto& frame : toHub) fromClient(c, std::move(frame));
        auto toClient = std::move(c->heldToClient);
        c->heldToClient.clear();
        for (auto& work : toClient) towardsClient(c, std::move(work));
    }

    void tick() {
        const double t = now();
        // Closed after the loop: closeAtHub() erases from entries, which would break the
        // iteration, and the messages in out must go first.
        std::vector<ConnectionId> closing;
        Outbox out;
        for (auto& [id, entry] : entries) {
            if (entry.service != Service::Rooms) continue;
            server::PeerStep step = entry.peer->tick(t);
            if (step.closeConnection) closing.push_back(id);
            server::runInline(*entry.peer, std::move(step), out);
        }
        // Acts as sender 0, an id no connection has.
        for (auto& task : server::keptSeatExpiries(directory, t)) task.room->apply(0, task.request, out);
        deliver(out);
        for (ConnectionId id : closing) closeAtHub(id, true);
        push.expire(t);
    }
};

namespace {

class InprocTransport final : public ServiceTransport {
public:
    InprocTransport(std::weak_ptr<HubCore> hub, std::shared_ptr<HubConnection> connection)
        : hub_(std::move(hub)), connection_(std::move(connection)) {}
    // Closing clears the sink, so work still scheduled cannot call into a client that destroyed
    // its transport.
    ~InprocTransport() override { close(); }

    void open(TransportSink& sink) override {
        connection_->sink = &sink;
        auto hub = hub_.lock();
        if (!hub) {
            std::weak_ptr<HubConnection> weak = connection_;
            connection_->clientScheduler->invokeDelayed(connection_->lifetime, 0, [weak] {
                auto conn = weak.lock();
                if (!conn || !conn->sink) return;
                std::exchange(conn->sink, nullptr)->transportClosed(TransportEnd::CannotConnect);
            });
            return;
        }
        hub->open(connection_);
    }
    void send(std::string frame) override {
        if (closed_) return;
        if (auto hub = hub_.lock()) hub->fromClient(connection_, std::move(frame));
    }
    void close() override {
        if (closed_) return;
        closed_ = true;
        connection_->sink = nullptr;
        if (auto hub = hub_.lock()) hub->clientClosed(connection_);
    }
    bool holding() const override { return connection_->silent; }

private:
    std::weak_ptr<HubCore> hub_;
    std::shared_ptr<HubConnection> connection_;
    bool closed_ = false;
};

}  // namespace

// ---------------------------------------------------------------- InprocLink

InprocLink::InprocLink(std::weak_ptr<HubCore> hub, Scheduler& clientScheduler)
    : hub_(std::move(hub)), scheduler_(clientScheduler) {}

InprocLink::~InprocLink() = default;

TransportFactory InprocLink::factory() {
    // The client may outlive the line (moved out of its InprocClient): its connections then go without hooks.
    std::weak_ptr<InprocLink> self = weak_from_this();
    // The hub and the scheduler are captured directly so the factory works after the link is gone;
    // the scheduler must outlive it.
    return [self, hub = hub_, scheduler = &scheduler_]() -> std::unique_ptr<ServiceTransport> {
        auto connection = std::make_shared<HubConnection>();
        connection->clientScheduler = scheduler;
        if (auto link = self.lock()) {
            // A client that reconnects during a silence gets a silent connection again.
            connection->silent = link->silent_;
            link->current_ = connection;
            ++link->made_;
        }
        return std::make_unique<InprocTransport>(hub, std::move(connection));
    };
}

void InprocLink::cut() {
    auto hub = hub_.lock();
    auto connection = current_.lock();
    if (hub && connection) hub->cut(connection);
}

void InprocLink::setSilent(bool silent) {
    silent_ = silent;
    auto hub = hub_.lock();
    auto connection = current_.lock();
    if (hub && connection) hub->setSilent(connection, silent);
}

bool InprocLink::connected() const {
    auto connection = current_.lock();
    return connection && connection->openAtHub;
}

// ---------------------------------------------------------------- InprocHub

InprocHub::InprocHub(Scheduler& scheduler, HubSettings settings)
    : core_(std::make_shared<HubCore>(scheduler, settings)) {
    // A shared pointer in the repeating task would keep the core, and with it the lifetime that
    // ends the task, alive after the hub is gone.
    std::weak_ptr<HubCore> weak = core_;
    scheduler.invokeRepeating(core_->lifetime, "tick", settings.tickInterval, settings.tickInterval, [weak] {
        if (auto core = weak.lock()) core->tick();
    });
}

InprocHub::~InprocHub() = default;

std::shared_ptr<InprocLink> InprocHub::link(Scheduler& clientScheduler) {
    return std::make_shared<InprocLink>(core_, clientScheduler);
}

InprocClient<RoomClient> InprocHub::roomService(Scheduler& clientScheduler, RoomClientTiming timing) {
    auto line = link(clientScheduler);
    // The factory holds the link only weakly, so the returned pair is what keeps it alive for
    // cut() and setSilent().
    return {line, std::make_unique<RoomClient>(clientScheduler, line->factory(), timing)};
}

InprocClient<ChatClient> InprocHub::chatService(Scheduler& clientScheduler) {
    auto line = link(clientScheduler);
    return {line, std::make_unique<ChatClient>(clientScheduler, line->factory())};
}

InprocClient<PushClient> InprocHub::pushService(Scheduler& clientScheduler) {
    auto line = link(clientScheduler);
    return {line, std::make_unique<PushClient>(clientScheduler, line->factory())};
}

const server::RoomDirectory& InprocHub::directory() const { return core_->directory; }
const server::ChatRules& InprocHub::chat() const { return core_->chat; }
const server::PushRules& InprocHub::push() const { return core_->push; }
std::size_t InprocHub::connections() const { return core_->entries.size(); }
std::size_t InprocHub::malformedFrames() const { return core_->malformed; }
void InprocHub::setFrameTap(FrameTap tap) { core_->tap = std::move(tap); }

// ---------------------------------------------------------------- LockstepClocks

void LockstepClocks::advance(double seconds) {
    if (clocks_.empty() || !std::isfinite(seconds) || seconds < 0) return;
    const double frame = clocks_.front()->frameTime();
    // Time short of a frame is carried over: with a frame of 0.1, advance(0.25) runs 2 frames and
    // leaves 0.05 for the next call.
    const double pending = carry_ + seconds;
    // The small addition makes up for rounding: 0.3 / 0.1 comes out just below 3 and would lose a
    // frame. The remainder can then fall a hair below zero, so it is held at 0.
    const auto whole = static_cast<int>(std::floor(pending / frame + 1e-9));
    carry_ = std::max(0.0, pending - whole * frame);
    step(whole);
}

void LockstepClocks::step(int frames) {
    // Every clock takes one frame before any takes the next, so within this loop no clock runs
    // more than a frame ahead of another.
    for (int i = 0; i < frames; ++i)
        for (auto* clock : clocks_) clock->step(1);
}

}  // namespace gr::inproc
