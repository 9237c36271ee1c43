/*
 * Builds the clients of a game server and decides which server this process plays on. The choice
 * takes a requested address first, then a server already answering on the local port, then one
 * started in this process, and asks the port once more if that start fails. The result either owns
 * the embedded server or just points at one running elsewhere, and its one address feeds the room,
 * chat and push clients.
 */
#include "apps/ginrummy/game/online_services.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include "platform/ws/ws_services.h"
#include "server/net/server_app.h"

namespace gr {

// Each function holds its own copy of the address, so the caller's may go away; a client is made
// when the function is called.
OnlineServices onlineServicesAt(const ws::ServerAddress& address) {
    return OnlineServices{
        address,
        [address](Scheduler& s) { return ws::makeRoomService(s, address); },
        [address](Scheduler& s) { return ws::makeChatService(s, address); },
        [address](Scheduler& s) { return ws::makePushService(s, address); },
    };
}

bool answersAsGameServer(const ws::ServerAddress& address, int timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found) != 0) return false;
    bool answered = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // One deadline covers the connect and read waits of all the addresses found. Clamping at 0
    // matters because poll takes a negative timeout as no limit.
    auto left = [&] {
        return static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count()));
    };
    for (addrinfo* a = found; a != nullptr && !answered; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        pollfd p{fd, POLLOUT, 0};
        // The socket does not block, so connect can report EINPROGRESS and leave poll to wait for
        // the outcome. A refused connection also wakes poll, which is why SO_ERROR is read before
        // sending.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || (errno == EINPROGRESS && ::poll(&p, 1, left()) == 1)) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            const std::string request = "GET /status HTTP/1.1\r\nHost: " + address.host + "\r\nConnection: close\r\n\r\n";
            if (error == 0 && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
                std::string answer;
                char buffer[1024];
                p = pollfd{fd, POLLIN, 0};
                // Ends when the peer closes, on an error, at the deadline, or once 4096 bytes are
                // in; the last read can carry the total to 5119.
                while (answer.size() < 4096 && ::poll(&p, 1, left()) == 1) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    answer.append(buffer, static_cast<std::size_t>(n));
                }
                // The answer has to start with this status line and hold the service text exactly,
                // so another program's 200 is turned down, as a blank after the colon would be.
                answered = answer.rfind("HTTP/1.1 200", 0) == 0 &&
                           answer.find(R"("service":"ginrummy-server")") != std::string::npos;
            }
        }
        ::close(fd);
    }
    freeaddrinfo(found);
    return answered;
}

OnlineServer::OnlineServer(OnlineServices services, std::unique_ptr<server::net::EmbeddedServer> embedded)
    : services_(std::move(services)), embedded_(std::move(embedded)) {}

// Defined here, where EmbeddedServer is a complete type: the header just forward-declares it, and
// unique_ptr needs the full type to delete it.
OnlineServer::OnlineServer(OnlineServer&&) noexcept = default;
OnlineServer& OnlineServer::operator=(OnlineServer&&) noexcept = default;
OnlineServer::~OnlineServer() = default;

OnlineServer::Choice OnlineServer::choose(std::optional<ws::ServerAddress> requested, std::uint16_t defaultPort,
                                          const std::string& backendFile) {
    if (requested) return Choice{OnlineServer(onlineServicesAt(*requested), nullptr), {}};
    // A window that finds another window's server uses it without opening a store of its own: the server
    // below would make its database file before it learns that the port is taken.
    const ws::ServerAddress there{"127.0.0.1", defaultPort};
    if (defaultPort != 0 && answersAsGameServer(there)) return Choice{OnlineServer(onlineServicesAt(there), nullptr), {}};
    server::net::ServerSettings settings = server::net::EmbeddedServer::loopbackSettings(defaultPort);
    if (!backendFile.empty()) settings.backend->sqlitePath = backendFile;
    // Binding first decides between two windows started at once: one gets the port, the other finds it.
    auto embedded = std::make_unique<server::net::EmbeddedServer>(std::move(settings), nullptr);
    std::optional<std::string> failed = embedded->start();
    if (!failed) {
        // The port is read back from the running server, since a defaultPort of 0 means a free one
        // was picked.
        const ws::ServerAddress here{"127.0.0.1", embedded->port()};
        return Choice{OnlineServer(onlineServicesAt(here), std::move(embedded)), {}};
    }
    // Two windows started at once: the other one bound the port between the look and the bind.
    if (defaultPort != 0 && answersAsGameServer(there)) return Choice{OnlineServer(onlineServicesAt(there), nullptr), {}};
    return Choice{std::nullopt, *failed + " (and no ginrummy-server answers there); pass --server HOST:PORT"};
}

std::string OnlineServer::description() const {
    return "online services at " + services_.address.text() +
           (embedded_ ? " (the server runs in this window)" : "");
}

}  // namespace gr
