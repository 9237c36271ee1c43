// The load tool's clients: many WebSocket connections to the server per thread on one epoll loop, each
// speaking the room protocol through a Behavior. Framing and encoding are the server's own codecs, so the
// load costs the server exactly what real clients cost it.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "protocol/messages.h"
#include "server/net/ws_frame.h"

namespace gr::load {

// Microseconds on the tool's steady clock (shared by all its threads).
std::int64_t nowMicros();

class Loop;

struct Connection {
    int fd = -1;
    Loop* loop = nullptr;
    int index = 0;  // the behavior's own numbering
    bool handshaking = true;
    bool connected = false;
    bool open = false;
    bool ended = false;
    std::string in;   // the upgrade answer until it is complete
    std::string out;  // not yet written
    server::net::WsReader reader{server::net::WsReader::Role::ReadsServerFrames, 1 << 24};
    std::uint32_t mask = 0x12345678;
    bool wantsWrite = false;
    // Free for the behavior.
    int state = 0;
    int lane = 0;  // which loop, for per-thread counters
    std::int64_t nextAt = 0;
    std::int64_t pingAt = 0;
    int inFlight = 0;
};

class Behavior {
public:
    virtual ~Behavior() = default;
    virtual void opened(Connection& c) = 0;
    virtual void received(Connection& c, const protocol::ServerMessage& m) = 0;
    // About every millisecond.
    virtual void tick(Connection&, std::int64_t /*nowUs*/) {}
    virtual void ended(Connection&) {}
};

class Loop {
public:
    // The loop's thread runs on the cores firstCore .. firstCore + cores - 1 (all of them, so the system can
    // move it off a core that is busy with something else).
    Loop(sockaddr_in server, Behavior& behavior, int firstCore, int cores, int nice = 0);
    ~Loop();
    // Starts connecting; the connection opens (or ends) as the loop runs.
    Connection& add(int index);
    void send(Connection& c, const protocol::ClientMessage& message);
    void close(Connection& c);
    // Runs on a thread of its own, pinned to the core, until stop().
    void start();
    void stop();
    std::size_t openCount() const { return opened_.load(); }
    std::size_t endedCount() const { return endedCount_.load(); }
    std::vector<std::unique_ptr<Connection>>& connections() { return connections_; }
    // Work handed to the loop's thread (adds made before start need none).
    void post(std::function<void()> work);

private:
    void run();
    void readable(Connection& c);
    void writable(Connection& c);
    void flush(Connection& c);
    void end(Connection& c);
    void watch(Connection& c, bool write);

    sockaddr_in server_;
    Behavior& behavior_;
    int firstCore_;
    int cores_;
    int nice_;
    int epoll_ = -1;
    int wake_ = -1;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::atomic<bool> running_{false};
    std::atomic<std::size_t> opened_{0};
    std::atomic<std::size_t> endedCount_{0};
    std::vector<std::function<void()>> posted_;
    std::mutex postedMutex_;
    std::thread thread_;
};

}  // namespace gr::load
