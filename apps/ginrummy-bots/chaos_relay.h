// A loopback relay between the bots' room connections and the server, so chaos can break a connection the
// way a network does: each client gets a port of its own here, every connection made to it is joined to a
// new connection to the server, and cut(client) resets both sides of that client's connections at once
// (the client's room service sees its connection fail, not a goodbye; the server sees its peer vanish).
// breakFrame(client) slips one malformed WebSocket message into that client's stream towards the server,
// between two of the client's own frames, as a buggy or hostile client would send it.
// One thread moves the bytes with epoll.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace gr::bots {

// The address of a port on 127.0.0.1, the only host the relay and its tests talk to.
sockaddr_in loopback(std::uint16_t port);

class ChaosRelay {
public:
    // Listens on `clients` free loopback ports, forwarding to 127.0.0.1:serverPort.
    ChaosRelay(std::uint16_t serverPort, int clients);
    ~ChaosRelay();
    ChaosRelay(const ChaosRelay&) = delete;
    ChaosRelay& operator=(const ChaosRelay&) = delete;

    // Why the relay could not start, if it could not.
    const std::optional<std::string>& error() const;
    std::uint16_t port(int client) const;
    // Resets every open connection of client (thread-safe; done on the relay's thread).
    void cut(int client);
    // Connections reset by cut() so far.
    int cuts() const;
    // Sends one broken message (a masked binary frame whose payload no message decoder reads) on the client's
    // open connections at their next frame boundary (thread-safe).
    void breakFrame(int client);
    // Broken messages sent so far.
    int brokenFrames() const;
    // The broken message as it goes on the wire.
    static std::string brokenFrame();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace gr::bots
