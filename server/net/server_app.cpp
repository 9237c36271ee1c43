/*
 * Assembles the server from its parts and starts and stops them in a fixed order. The constructor
 * builds the rules, opens the backend, puts a ticket gate before each WebSocket service when
 * tickets are checked, and mounts everything on one port; nothing listens yet. Setup problems it
 * finds are kept as a text that start() returns before binding. Client messages reach the chat and
 * push rules through their endpoints, and messages from other nodes are run through the same
 * endpoints. The embedded server is this same assembly with loopback settings.
 */
#include "server/net/server_app.h"

#include <utility>

#include "server/cluster/cluster_directory.h"
#include "server/files/files_handler.h"
#include "server/net/endpoints.h"

namespace gr::server::net {
namespace {

// GET /status: that this port is a ginrummy-server, and its load.
class StatusHandler final : public HttpHandler {
public:
    explicit StatusHandler(NetServer& net) : net_(net) {}
    void handle(HttpRequest request, HttpReply reply) override {
        // The comparison is exact, so HEAD gets the 405 too. The return keeps a refused request
        // from getting a second reply below.
        if (request.method != "GET") {
            reply(HttpResponse{405, "application/json", R"({"error":"MethodNotAllowed"})", {}});
            return;
        }
        // One snapshot serves both numbers. With 3 open connections and 120 messages received the
        // body is {"service":"ginrummy-server","connections":3,"messages":120}.
        const NetCounters c = net_.counters();
        reply(HttpResponse{200, "application/json",
                           R"({"service":"ginrummy-server","connections":)" + std::to_string(c.openConnections) +
                               R"(,"messages":)" + std::to_string(c.messagesIn) + "}",
                           {}});
    }

private:
    NetServer& net_;
};

// Stands in when the caller gives no logger, because ServerApp keeps a reference and needs a real
// object behind it.
class QuietLogger final : public Logger {
protected:
    void writeLine(std::string_view) override {}
};

}  // namespace

void mountHttpServices(HttpRouter& router, const ServerSettings& settings, NetServer& net, Logger&) {
    router.route("/status", std::make_shared<StatusHandler>(net));
    // An empty folder name selects the in-memory samples, so the route exists in either case.
    router.route(std::string(kFilesPrefix), settings.filesFolder.empty()
                                                ? FilesHandler::fromMemory(sampleFiles())
                                                : FilesHandler::fromFolder(settings.filesFolder));
}

// settings_ is declared first and so initialised first; the members after it must read settings_,
// not the moved-from parameter. A bad combination of settings does not throw: it is noted in
// backendError_ and construction runs to its end.
ServerApp::ServerApp(ServerSettings settings, Logger& log)
    : settings_(std::move(settings)),
      log_(log),
      net_(settings_.net, log),
      router_(std::make_shared<HttpRouter>()),
      chat_(std::make_shared<ChatRules>(settings_.chat)),
      push_(std::make_shared<PushRules>(securePushId, settings_.push)) {
    const std::size_t maxMessage = settings_.net.maxMessageBytes;
    // Backend and identity have to match. A backend with SessionTicket makes tickets_; a backend
    // with NamedByClient, or SessionTicket without a backend, leaves an error for start();
    // NamedByClient without a backend runs with no ticket check.
    if (settings_.backend) {
        auto site = backend::BackendSite::open(*settings_.backend, [&log](const std::string& line) { log.log(line); });
        if (site) {
            backend_ = site.value();
            // Beside a backend, an id a client names is never believed.
            if (settings_.identity == UserIdentity::SessionTicket)
                tickets_ = std::make_shared<BackendTicketCheck>(backend_, backend_->service());
            else
                backendError_ = "a server with a backend takes user ids from session tickets only";
        } else {
            backendError_ = "backend: " + site.error().message;
        }
    } else if (settings_.identity == UserIdentity::SessionTicket) {
        backendError_ = "no backend to check session tickets (a rooms-alone server says NamedByClient)";
    }
    // With tickets, each service sees a connection as the ticket's owner (ticket_gate.h).
    auto mount = [&](const char* path, ServiceKind kind, std::shared_ptr<WsService> service) {
        // tickets_ must be settled before the first mount, since each call reads it here. It is
        // also null after a backend error, but then ServerApp::start() returns before the port
        // opens.
        if (tickets_)
            service = std::make_shared<TicketGatedService>(kind, std::move(service), tickets_,
                                                           TicketGatedService::Limits{.maxMessageBytes = maxMessage});
        net_.addWebSocket(path, std::move(service));
    };
    rooms_ = std::make_shared<RoomEndpoint>(net_, settings_.rooms, maxMessage);
    if (settings_.cluster) {
        cluster_ = std::make_shared<cluster::ClusterDirectory>(*settings_.cluster, log_);
        rooms_->directory().share(cluster_);
    }
    mount("/rooms", ServiceKind::Rooms, rooms_);
    auto chat = chat_;
    // The assignment inside the call keeps the bare endpoint in chatEndpoint_ while mount may wrap
    // it in a gate. Bus traffic uses the bare one, as it carries no ticket. The lambdas hold their
    // own shared pointer to the rules.
    mount("/chat", ServiceKind::Chat, chatEndpoint_ = std::make_shared<SharedRulesEndpoint>(
                                   net_,
                                   SharedRulesEndpoint::Rules{
                                       [chat](ConnectionId c, const protocol::ClientMessage& m, double now,
                                              Outbox& out) { chat->receive(c, m, now, out); },
                                       [chat](ConnectionId c, Outbox& out) { chat->close(c, out); },
                                       {}},
                                   maxMessage));
    auto push = push_;
    mount("/push", ServiceKind::Push, pushEndpoint_ = std::make_shared<SharedRulesEndpoint>(
                                   net_,
                                   SharedRulesEndpoint::Rules{
                                       [push](ConnectionId c, const protocol::ClientMessage& m, double now,
                                              Outbox& out) { push->receive(c, m, now, out); },
                                       [push](ConnectionId c, Outbox&) { push->close(c); },
                                       [push](double now) { push->expire(now); }},
                                   maxMessage));
    // Has to follow both mounts: connectNodes copies chatEndpoint_ and pushEndpoint_ into its
    // handlers, and they would still be null earlier.
    if (settings_.cluster) connectNodes(*settings_.cluster);
    mountHttpServices(*router_, settings_, net_, log_);
    if (backend_) router_->route("/backend/", backend_->handler());
    net_.setHttpHandler(router_);
}

// Wires the bus both ways: its handlers feed the rules, and the rules get callbacks that publish.
// A bad node name returns before bus_ is made, leaving it null and the error for start().
void ServerApp::connectNodes(const cluster::ClusterSettings& settings) {
    if (!cluster::isNodeName(settings.node)) {
        backendError_ = "a node name is 1 to 64 letters, digits, '-', '_' or '.'";
        return;
    }
    // The bus's handlers run on its subscriber thread: each hands its work to the chat or push strand.
    auto chat = chat_;
    auto push = push_;
    auto chatEndpoint = chatEndpoint_;
    auto pushEndpoint = pushEndpoint_;
    cluster::RedisBus::Handlers handlers;
    handlers.log = [this](const std::string& line) { log_.log(line); };
    // The handlers run only while the bus does, and the bus stops before this object goes.
    auto busOf = [this] { return bus_.get(); };
    const std::string self = settings.node;
    // Sends one message per user. busOf looks bus_ up at the time of sending, because the handlers
    // are built before bus_ is assigned.
    auto tellPresence = [busOf, self](const std::vector<ChatPresence>& users, const std::string& toNode) {
        for (const auto& presence : users) busOf()->publish({self, presence}, toNode);
    };
    // The body is copied into the posted work, which may run after this handler has returned. The
    // last branch takes whatever type is not named above it, so a new kind of bus message needs
    // its own branch or it goes to the push rules.
    handlers.message = [=](const cluster::BusMessage& message) {
        std::visit(
            [&](const auto& body) {
                using B = std::decay_t<decltype(body)>;
                if constexpr (std::is_same_v<B, cluster::NodeBeat>) {
                    // Liveness only; the bus keeps count of it.
                } else if constexpr (std::is_same_v<B, cluster::NodeHello>) {
                    // A node (re)joined: what it told before may be stale; it learns our users afresh.
                    chatEndpoint->run([chat, tellPresence, node = message.origin](double, Outbox& out) {
                        // Forgetting and answering are one piece of strand work, so no local
                        // change falls between them. The answer is presence only, not another
                        // hello, so two nodes do not greet each other without end.
                        chat->forgetNode(node, out);
                        tellPresence(chat->localPresence(), node);
                    });
                } else if constexpr (std::is_same_v<B, ChatPresence>) {
                    chatEndpoint->run([chat, node = message.origin, body](double, Outbox& out) {
                        chat->fromOtherNode(node, body, out);
                    });
                } else if constexpr (std::is_same_v<B, ChatPrivate>) {
                    chatEndpoint->run([chat, body](double, Outbox& out) { chat->fromOtherNode(body, out); });
                } else {
                    pushEndpoint->run([push, body](double now, Outbox& out) { push->fromOtherNode(body, now, out); });
                }
            },
            message.body);
    };
    handlers.joined = [=] {
        chatEndpoint->run([chat, busOf, self, tellPresence](double, Outbox&) {
            // The hello goes first because its receiver forgets this node's users. With users A
            // and B here the order is hello, A, B; a presence sent ahead of the hello would be
            // wiped by it.
            busOf()->publish({self, cluster::NodeHello{}});
            tellPresence(chat->localPresence(), {});
        });
    };
    // Without the bus, the other nodes' users are unknown here: their followers here see them offline
    // until the bus is back and they are told again.
    // A node taken for dead and heard again (or whose hello this node missed): both sides start afresh.
    handlers.met = [=](const std::string& node) {
        chatEndpoint->run([chat, busOf, self, tellPresence, node](double, Outbox&) {
            // The hello also makes that node send its own users back, so both sides are filled
            // again from this one exchange.
            busOf()->publish({self, cluster::NodeHello{}}, node);
            tellPresence(chat->localPresence(), node);
        });
    };
    handlers.gone = [=](const std::string& node) {
        chatEndpoint->run([chat, node](double, Outbox& out) { chat->forgetNode(node, out); });
    };
    handlers.lost = [=] { chatEndpoint->run([chat](double, Outbox& out) { chat->forgetOtherNodes(out); }); };
    // Only built here; start() runs it. A key prefix of "x:" gives the bus the prefix "x:bus:".
    bus_ = std::make_unique<cluster::RedisBus>(
        cluster::RedisBus::Options{settings.redis, settings.node, settings.keyPrefix + "bus:"}, std::move(handlers));
    cluster::RedisBus* bus = bus_.get();
    // The rules keep a raw pointer, so bus_ must not be replaced after this. stop() halts the bus
    // but leaves the object in place, and a rule that publishes while connections close still has
    // a valid target.
    chat_->connectNodes([bus, self](const ChatPresence& p) { bus->publish({self, p}); },
                        [bus, self](const ChatPrivate& p) { bus->publish({self, p}); });
    push_->connectNodes([bus, self](const PushRelay& r) { return bus->publish({self, r}); });
}

ServerApp::~ServerApp() { stop(); }

// Each step needs the one before: the cluster directory advertises the bound port, and the bus
// starts last. A failed bind therefore leaves neither of them running.
std::optional<std::string> ServerApp::start() {
    if (backendError_) return backendError_;
    if (auto error = net_.start()) return error;
    if (cluster_) {
        // Clients are sent here by the other nodes: the address they can reach, with the port bound.
        std::string address = settings_.cluster->advertise;
        if (address.empty()) address = settings_.net.address + ":" + std::to_string(net_.port());
        cluster_->start(rooms_->directory(), address);
    }
    if (bus_) bus_->start();
    return std::nullopt;
}

// Runs again from the destructor after an explicit call, so each part's stop has to bear being
// repeated.
void ServerApp::stop() {
    if (bus_) bus_->stop();
    net_.stop();
    if (cluster_) cluster_->stop();
    // Checks still queued answer into closed connections; none may outlive the store.
    if (tickets_) tickets_->stop();
}

ServerSettings EmbeddedServer::loopbackSettings(std::uint16_t port) {
    ServerSettings settings;
    settings.net.address = "127.0.0.1";
    settings.net.port = port;
    settings.net.threads = 2;
    settings.net.logConnections = false;
    // A window's own server serves the windows of one machine, within the window's file limit.
    settings.net.maxConnections = 1000;
    // Default backend settings, but present: identity stays SessionTicket, which ServerApp accepts
    // only with a backend.
    settings.backend = backend::BackendSettings{};
    return settings;
}

ServerSettings EmbeddedServer::roomsAloneSettings(std::uint16_t port) {
    ServerSettings settings = loopbackSettings(port);
    // Both lines go together; changing just one gives a pair that ServerApp refuses at start.
    settings.backend.reset();
    settings.identity = UserIdentity::NamedByClient;
    return settings;
}

EmbeddedServer::EmbeddedServer(std::uint16_t port, Logger* log) : EmbeddedServer(loopbackSettings(port), log) {}

EmbeddedServer::EmbeddedServer(ServerSettings settings, Logger* log) {
    if (log == nullptr) {
        // Must exist before app_ is made, which keeps a reference to it. ownLog_ is declared
        // before app_, so it is also destroyed after it.
        ownLog_ = std::make_unique<QuietLogger>();
        log = ownLog_.get();
    }
    // Overrides whatever address the caller's settings name; the port is left as given.
    settings.net.address = "127.0.0.1";
    app_ = std::make_unique<ServerApp>(std::move(settings), *log);
}

EmbeddedServer::~EmbeddedServer() { stop(); }

std::optional<std::string> EmbeddedServer::start() { return app_->start(); }

void EmbeddedServer::stop() { app_->stop(); }

}  // namespace gr::server::net
