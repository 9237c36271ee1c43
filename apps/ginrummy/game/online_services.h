// Where the game's online services are and how the game makes their clients. The game program builds one
// OnlineServer at start and hands its services() to the session, which makes a room client per table (and
// the chat and push clients once).
//
// Without an address (the default) a window plays on the server at 127.0.0.1:47800: the first window on
// the machine starts it in its own process, later windows find it listening there and use it, so two
// windows started the same way meet in one room. `ginrummy --server HOST:PORT` uses another server.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/chat_service.h"
#include "platform/push_service.h"
#include "platform/room_service.h"
#include "platform/scheduler.h"
#include "platform/ws/ws_link.h"

namespace gr {

namespace server::net {
class EmbeddedServer;
}

struct OnlineServices {
    ws::ServerAddress address;
    // Each makes a new client on the given scheduler (the client's thread), talking to `address`.
    std::function<std::unique_ptr<RoomService>(Scheduler&)> makeRoomService;
    std::function<std::unique_ptr<ChatService>(Scheduler&)> makeChatService;
    std::function<std::unique_ptr<PushService>(Scheduler&)> makePushService;
};

// The clients of the ginrummy-server at an address.
OnlineServices onlineServicesAt(const ws::ServerAddress& address);

// Whether a ginrummy-server answers at the address (its GET /status), within the timeout.
bool answersAsGameServer(const ws::ServerAddress& address, int timeoutMs = 1000);

class OnlineServer {
public:
    struct Choice;
    // `requested` is used as given. Without it: a ginrummy-server already answering on
    // 127.0.0.1:defaultPort is used (and backendFile is not touched), or the server is started in this
    // process there (0 picks a free port). Fails (with the reason) when the port is held by something else.
    // The started server's backend keeps the records in backendFile (SQLite), or in memory when it is empty.
    static Choice choose(std::optional<ws::ServerAddress> requested, std::uint16_t defaultPort = ws::kDefaultPort,
                         const std::string& backendFile = {});

    OnlineServer(OnlineServer&&) noexcept;
    OnlineServer& operator=(OnlineServer&&) noexcept;
    ~OnlineServer();  // stops the server it started, if any

    const OnlineServices& services() const { return services_; }
    // Whether this process runs the server.
    bool startedHere() const { return embedded_ != nullptr; }
    // A line for the log: where the services are and whose server it is.
    std::string description() const;

private:
    OnlineServer(OnlineServices services, std::unique_ptr<server::net::EmbeddedServer> embedded);
    OnlineServices services_;
    std::unique_ptr<server::net::EmbeddedServer> embedded_;
};

struct OnlineServer::Choice {
    std::optional<OnlineServer> server;
    std::string error;  // when there is no server
};

}  // namespace gr
