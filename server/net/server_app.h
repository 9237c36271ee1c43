// The whole server in one object: the listening port, the room, chat and push services on their paths
// ("/rooms", "/chat", "/push") and the HTTP router on the same port. ginrummy-server runs one; the game
// window and the tests run one in process (EmbeddedServer) on loopback.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/log.h"
#include "server/backend/backend_site.h"
#include "server/chat/chat_rules.h"
#include "server/cluster/cluster_settings.h"
#include "server/cluster/redis_bus.h"
#include "server/http_handler.h"
#include "server/net/net_server.h"
#include "server/net/ticket_gate.h"
#include "server/push/push_rules.h"
#include "server/rooms/room_limits.h"

namespace gr::server::net {

struct ServerSettings {
    NetSettings net;
    RoomLimits rooms;
    ChatLimits chat;
    PushLimits push;
    // The game backend under "/backend/"; none when not set.
    std::optional<backend::BackendSettings> backend;
    // Where connections' user ids come from: the backend's session tickets (the server then needs a backend),
    // or, for a rooms-alone server without one, the id each client names.
    UserIdentity identity = UserIdentity::SessionTicket;
    // The folder served under "/files/"; empty: the sample set compiled into the program.
    std::string filesFolder;
    // Beside other room nodes: the shared room directory on Redis, and the bus that carries chat presence,
    // private messages and push notifications to the other nodes. None: a node alone, no Redis needed.
    std::optional<cluster::ClusterSettings> cluster;
};

class RoomEndpoint;
class SharedRulesEndpoint;
}  // namespace gr::server::net
namespace gr::server::cluster {
class ClusterDirectory;
}  // namespace gr::server::cluster
namespace gr::server::net {

class ServerApp {
public:
    ServerApp(ServerSettings settings, Logger& log);
    ServerApp(const ServerApp&) = delete;
    ServerApp& operator=(const ServerApp&) = delete;
    ~ServerApp();  // stops

    // The plain-HTTP services on the server's port. mountHttpServices (server_app.cpp) mounts the server's
    // own ("/status", and "/backend/", "/files/" where those services exist); more may be added before
    // start.
    HttpRouter& router() { return *router_; }

    // Binds and starts the threads; the error text when the address cannot be bound.
    std::optional<std::string> start();
    void stop();
    std::uint16_t port() const { return net_.port(); }
    NetServer& net() { return net_; }
    // The mounted backend (null without one), e.g. to reload its title data.
    backend::BackendSite* backend() { return backend_.get(); }
    // The shared room directory (null for a node alone).
    cluster::ClusterDirectory* cluster() { return cluster_.get(); }
    const ServerSettings& settings() const { return settings_; }
    // The bus to the other nodes (null for one node alone).
    cluster::RedisBus* bus() { return bus_.get(); }

private:
    void connectNodes(const cluster::ClusterSettings& settings);

    ServerSettings settings_;
    Logger& log_;
    NetServer net_;
    std::shared_ptr<HttpRouter> router_;
    // The rules; net_ stops (in ~ServerApp) before any of them goes.
    std::shared_ptr<ChatRules> chat_;
    std::shared_ptr<PushRules> push_;
    std::shared_ptr<RoomEndpoint> rooms_;
    std::shared_ptr<cluster::ClusterDirectory> cluster_;  // stopped before the rooms' directory goes
    std::shared_ptr<backend::BackendSite> backend_;
    std::shared_ptr<BackendTicketCheck> tickets_;  // with the backend; stopped before the store goes
    std::shared_ptr<SharedRulesEndpoint> chatEndpoint_;
    std::shared_ptr<SharedRulesEndpoint> pushEndpoint_;
    std::unique_ptr<cluster::RedisBus> bus_;  // stopped first: its thread posts into the endpoints
    std::optional<std::string> backendError_;  // why the backend did not open; start() reports it
};

// The one place the HTTP services are mounted, for ginrummy-server and the embedded server alike.
void mountHttpServices(HttpRouter& router, const ServerSettings& settings, NetServer& net, Logger& log);

// A server in this process on a loopback port, on two threads of its own, without connection log lines:
// what the game window starts when no server is given, and what the end-to-end tests start.
class EmbeddedServer {
public:
    // port 0 picks a free one.
    explicit EmbeddedServer(std::uint16_t port = 0, Logger* log = nullptr);
    // With other limits (the address is still loopback, the port as given in them).
    EmbeddedServer(ServerSettings settings, Logger* log);
    // What the game window's server uses: loopback, two threads, no connection log lines.
    // Its backend keeps everything in memory unless settings.backend->sqlitePath names a file.
    static ServerSettings loopbackSettings(std::uint16_t port);
    // The same without a backend, believing the user ids clients name: for tests of the rooms alone.
    static ServerSettings roomsAloneSettings(std::uint16_t port);
    ~EmbeddedServer();
    // The error text when the port cannot be bound (another server holds it).
    std::optional<std::string> start();
    void stop();
    std::uint16_t port() const { return app_->port(); }
    ServerApp& app() { return *app_; }

private:
    std::unique_ptr<Logger> ownLog_;
    std::unique_ptr<ServerApp> app_;
};

}  // namespace gr::server::net
