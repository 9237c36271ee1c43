// The server's one listening port: WebSocket upgrades go to the service registered for their path, plain HTTP
// requests to the HTTP handler. Work runs on a pool of threads; each connection's work, and each strand a
// service makes (one per room), runs one piece at a time, so nothing a strand owns needs a lock. Every
// per-connection resource has a limit from NetSettings; a connection over a limit gets a clear refusal and
// nothing else is harmed. No Asio type appears here, so only net_server.cpp compiles the heavy headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "server/http_handler.h"

namespace gr::server::net {

inline constexpr std::uint16_t kDefaultPort = 47800;

struct NetSettings {
    std::string address = "127.0.0.1";
    std::uint16_t port = kDefaultPort;  // 0 picks a free port; NetServer::port() tells which
    int threads = 0;                    // 0: one per hardware thread
    // Limits on what one connection may do.
    std::size_t maxMessageBytes = 64 * 1024;  // one WebSocket message, all its fragments together
    // WebSocket messages; more are dropped and the client told. Above the room rules' own call rate, so
    // a client over that hears the rules' clearer refusal first.
    int maxCallsPerSecond = 2000;
    std::size_t maxQueuedBytes = 4 << 20;     // unsent bytes before a reader too slow is cut off
    std::size_t maxHttpHeaderBytes = 16 * 1024;
    std::size_t maxHttpBodyBytes = 1 << 20;
    double headerSeconds = 10.0;  // to send a whole HTTP request (or the upgrade request)
    double idleSeconds = 30.0;    // a silent WebSocket is pinged after this and closed after twice this
    // Connections open at once (HTTP and WebSocket); more are answered 503 and closed.
    std::size_t maxConnections = 100000;
    bool logConnections = true;  // one line when a WebSocket opens and one when it closes
};

// One WebSocket connection as a service sees it. Thread-safe; once the connection is gone every call does
// nothing.
class Peer {
public:
    virtual ~Peer() = default;
    // Queues one binary message.
    virtual void send(std::string_view message) = 0;
    // Sends a close frame with the code and reason after what is queued, then ends the connection.
    virtual void close(std::uint16_t code, std::string reason) = 0;
    // Runs work on the connection's strand, after what is already queued there; dropped once it is gone.
    virtual void dispatch(std::function<void()> work) = 0;
    virtual std::uint64_t id() const = 0;
    virtual const std::string& remoteAddress() const = 0;
};

// What a service does with one connection. Called on the connection's strand, one call at a time.
class WsSession {
public:
    virtual ~WsSession() = default;
    // One binary message from the client.
    virtual void onMessage(std::string_view payload) = 0;
    // A message over the calls-per-second limit was dropped; called at most once a second.
    virtual void onRateLimited() {}
    // About once a second while the connection is open.
    virtual void onTick() {}
    // The server is stopping; what is sent now still goes out before the close frame.
    virtual void onServerStopping() {}
    // The connection is gone, by either side; the last call.
    virtual void onClosed() = 0;
};

class WsService {
public:
    virtual ~WsService() = default;
    // A client completed the upgrade on this service's path.
    virtual std::unique_ptr<WsSession> open(std::shared_ptr<Peer> peer, const HttpRequest& upgrade) = 0;
    // A client upgraded while the server holds maxConnections: tell it so in the service's own terms and
    // close. By default only the close frame says it.
    virtual void refuseFull(Peer& peer) { peer.close(1013, "too many connections"); }
};

// A serial executor on the server's threads: posted work runs one piece at a time, in posting order. On a
// server of one thread, work posted from that thread runs at once, inside post (nothing else can run then).
class Strand {
public:
    virtual ~Strand() = default;
    virtual void post(std::function<void()> work) = 0;
    virtual bool runningHere() const = 0;
};

struct NetCounters {
    std::size_t openConnections = 0;
    std::uint64_t acceptedConnections = 0;
    std::uint64_t refusedConnections = 0;  // over maxConnections
    std::uint64_t messagesIn = 0;
    std::uint64_t droppedForRate = 0;
};

class NetServer {
public:
    NetServer(NetSettings settings, Logger& log);
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;
    ~NetServer();  // stops

    // Set before start.
    void setHttpHandler(std::shared_ptr<HttpHandler> handler);
    void addWebSocket(std::string path, std::shared_ptr<WsService> service);

    // A new strand on the server's threads (usable before start; work posted before start waits for it).
    std::shared_ptr<Strand> makeStrand();

    // Binds, listens and starts the threads; the error text when the address cannot be bound.
    std::optional<std::string> start();
    std::uint16_t port() const;
    // Stops accepting, closes every connection (sessions see onClosed), finishes queued work and joins the
    // threads. Idempotent; not to be called from one of the server's threads.
    void stop();

    NetCounters counters() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace gr::server::net
