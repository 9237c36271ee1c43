// One WebSocket connection from a client to ginrummy-server, on a network thread of its own. The network
// thread never touches the client: every receiver call is posted to the client's Scheduler, so it runs on
// the client's thread, and is skipped once the receiver is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scheduler.h"

namespace gr::ws {

inline constexpr std::uint16_t kDefaultPort = 47800;

struct ServerAddress {
    std::string host = "127.0.0.1";
    std::uint16_t port = kDefaultPort;
    std::string text() const { return host + ":" + std::to_string(port); }
    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

// "HOST:PORT" (a host alone takes the default port); nothing for an empty host or a bad port.
std::optional<ServerAddress> parseServerAddress(std::string_view text);

// How a link ended.
struct LinkEnd {
    bool wasOpen = false;         // the upgrade had succeeded
    int httpStatus = 0;           // the server's status when it refused the upgrade (503: full)
    std::uint16_t closeCode = 0;  // the server's close code; 0 when the connection just broke
    std::string reason;           // the close reason, or what went wrong
};

class LinkReceiver {
public:
    virtual ~LinkReceiver() = default;
    virtual void onLinkOpen() = 0;
    virtual void onLinkMessage(std::string bytes) = 0;
    // The last call of a link.
    virtual void onLinkEnd(const LinkEnd& end) = 0;
};

class WsLink {
public:
    WsLink(Poster poster, std::weak_ptr<LinkReceiver> receiver);
    WsLink(const WsLink&) = delete;
    WsLink& operator=(const WsLink&) = delete;
    // Drops the connection without calling the receiver again and joins the network thread.
    ~WsLink();

    // Connects and upgrades on path; onLinkOpen or onLinkEnd follows. Once per link.
    void open(const ServerAddress& address, std::string path);
    // Queues one binary message (dropped unless open).
    void send(std::string message);
    // Closes normally after what is queued; onLinkEnd follows.
    void close();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace gr::ws
