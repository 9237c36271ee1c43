/*
 * Runs many non-blocking WebSocket clients on one thread around a level-triggered epoll set. A
 * connection goes from connecting through the upgrade request and its 101 answer to open. From
 * then on received bytes pass through the frame reader and the decoder to the Behavior, and what
 * the Behavior sends is framed into an output buffer and flushed as far as the socket takes it.
 * Connections have no lock: they are added before start, and later work reaches the thread through
 * post. Ended connections stay in the list until the Loop is destroyed, so pointers held by epoll
 * events remain valid.
 */
#include "load_loop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "protocol/codec.h"

namespace gr::load {
namespace {

// One origin for the whole process, so times taken on different loops can be subtracted from each
// other.
const auto kStart = std::chrono::steady_clock::now();

constexpr std::string_view kUpgrade =
    "GET /rooms HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

// Carries messages from the frame reader to the Behavior during one feed. A payload that does not
// decode is dropped and the connection goes on. The decode limit equals the reader's limit in
// Connection, 1 << 24 bytes; change them together.
struct Sink final : server::net::WsSink {
    Connection* c = nullptr;
    Behavior* behavior = nullptr;
    void onMessage(bool, std::string_view payload) override {
        auto decoded = protocol::decodeServerMessage(payload, protocol::DecodeLimits{.maxFrameBytes = 1 << 24});
        if (decoded) behavior->received(*c, decoded.value());
    }
    void onPing(std::string_view) override {}
    void onPong(std::string_view) override {}
    void onClose(std::uint16_t, std::string_view) override {}
};

}  // namespace

std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - kStart).count();
}

Loop::Loop(sockaddr_in server, Behavior& behavior, int firstCore, int cores, int nice)
    : server_(server), behavior_(behavior), firstCore_(firstCore), cores_(cores), nice_(nice) {
    epoll_ = epoll_create1(0);
    wake_ = eventfd(0, EFD_NONBLOCK);
    epoll_event e{};
    e.events = EPOLLIN;
    // A null pointer marks the wake descriptor; the events of sockets carry their Connection.
    e.data.ptr = nullptr;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
}

Loop::~Loop() {
    stop();
    for (auto& c : connections_)
        if (c->fd >= 0) ::close(c->fd);
    ::close(wake_);
    ::close(epoll_);
}

Connection& Loop::add(int index) {
    auto c = std::make_unique<Connection>();
    c->loop = this;
    c->index = index;
    // The product wraps in 32 bits and the multiplier is odd, so different indexes start from
    // different masks; index 0 gets 1.
    c->mask = static_cast<std::uint32_t>(index * 2654435761u + 1);
    c->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (c->fd < 0) {
        // A failed socket is kept as an ended connection, so the caller still gets a reference and
        // endedCount includes it. The Behavior is not told.
        c->ended = true;
        endedCount_.fetch_add(1);
        connections_.push_back(std::move(c));
        return *connections_.back();
    }
    int one = 1;
    setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::connect(c->fd, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
    connections_.push_back(std::move(c));
    Connection& added = *connections_.back();
    epoll_event e{};
    e.events = EPOLLIN | EPOLLOUT;
    e.data.ptr = &added;
    // Has to match the events registered below, because watch skips the system call when the flag
    // already has the wanted value.
    added.wantsWrite = true;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, added.fd, &e);
    return added;
}

void Loop::watch(Connection& c, bool write) {
    if (c.wantsWrite == write || c.fd < 0) return;
    c.wantsWrite = write;
    epoll_event e{};
    e.events = EPOLLIN | (write ? EPOLLOUT : 0u);
    e.data.ptr = &c;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &e);
}

void Loop::send(Connection& c, const protocol::ClientMessage& message) {
    if (c.ended) return;
    server::net::appendClientFrame(c.out, server::net::WsOpcode::Binary, protocol::encode(message), c.mask);
    // Before the connection is open, frames only gather in c.out. While wantsWrite is set, the
    // next EPOLLOUT flushes them in order.
    if (c.open && !c.wantsWrite) flush(c);
}

void Loop::close(Connection& c) { end(c); }

void Loop::flush(Connection& c) {
    while (!c.out.empty()) {
        ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The kernel's buffer is full; the unsent rest stays in c.out until the socket is
            // writable again.
            watch(c, true);
            return;
        }
        end(c);
        return;
    }
    // Under level triggering, EPOLLOUT left on with nothing to send would wake the loop over and
    // over.
    watch(c, false);
}

void Loop::end(Connection& c) {
    if (c.ended) return;
    // Set before the Behavior is called, so a close from inside its ended returns at once and the
    // connection counts once.
    c.ended = true;
    c.open = false;
    if (c.fd >= 0) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
        ::close(c.fd);
        c.fd = -1;
    }
    endedCount_.fetch_add(1);
    behavior_.ended(c);
}

void Loop::writable(Connection& c) {
    if (!c.connected) {
        int error = 0;
        socklen_t length = sizeof error;
        // Writability only says that the non-blocking connect has finished; SO_ERROR says whether
        // it succeeded.
        getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) return end(c);
        c.connected = true;
        std::string request(kUpgrade);
        request += c.out;  // frames queued before the upgrade went out follow it
        c.out = std::move(request);
    }
    flush(c);
}

void Loop::readable(Connection& c) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n == 0) return end(c);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            return end(c);
        }
        std::size_t used = 0;
        if (c.handshaking) {
            c.in.append(buffer, static_cast<std::size_t>(n));
            std::size_t head = c.in.find("\r\n\r\n");
            if (head == std::string::npos) continue;
            if (c.in.rfind("HTTP/1.1 101", 0) != 0) return end(c);
            c.handshaking = false;
            c.open = true;
            opened_.fetch_add(1);
            std::string rest = c.in.substr(head + 4);
            c.in.clear();
            c.in.shrink_to_fit();
            behavior_.opened(c);
            if (rest.empty()) continue;
            // The blank line was incomplete before this receive, so at least one byte of it is new
            // and the rest is shorter than what just arrived. It therefore fits the buffer, and
            // frames sent right behind the upgrade answer are not lost.
            std::memcpy(buffer, rest.data(), rest.size());
            n = static_cast<ssize_t>(rest.size());
        }
        Sink sink;
        sink.c = &c;
        sink.behavior = &behavior_;
        (void)c.reader.feed(std::span<char>(buffer + used, static_cast<std::size_t>(n) - used), sink);
        if (c.reader.closed()) return end(c);
        // The Behavior may have closed the connection while handling a message.
        if (c.ended) return;
        // The socket is watched level-triggered: a short read means it is empty for now, and asking again
        // would cost a receive per message that only says so.
        if (static_cast<std::size_t>(n) < sizeof buffer) return;
    }
}

void Loop::post(std::function<void()> work) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(work));
    }
    std::uint64_t one = 1;
    (void)::write(wake_, &one, sizeof one);
}

void Loop::start() {
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void Loop::stop() {
    // The exchange lets the destructor follow an explicit stop without joining twice. Call it from
    // another thread, since the loop cannot join itself.
    if (!running_.exchange(false)) return;
    std::uint64_t one = 1;
    (void)::write(wake_, &one, sizeof one);
    thread_.join();
}

void Loop::run() {
    if (firstCore_ >= 0 && cores_ > 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c = firstCore_; c < firstCore_ + cores_; ++c) CPU_SET(c, &set);
        sched_setaffinity(0, sizeof set, &set);
    }
    if (nice_ != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice_);
    epoll_event events[256];
    std::int64_t lastTick = 0;
    while (running_) {
        // The 1 ms timeout keeps ticks coming when no socket has traffic.
        const int n = epoll_wait(epoll_, events, 256, 1);
        for (int i = 0; i < n; ++i) {
            auto* c = static_cast<Connection*>(events[i].data.ptr);
            if (c == nullptr) {
                std::uint64_t value;
                (void)::read(wake_, &value, sizeof value);
                std::vector<std::function<void()>> work;
                {
                    std::lock_guard lock(postedMutex_);
                    // Swapping the queue out lets the work run without the lock, so it may itself
                    // call post.
                    work.swap(posted_);
                }
                for (auto& w : work) w();
                continue;
            }
            // An earlier event of the same batch may have ended this connection.
            if (c->ended) continue;
            if (events[i].events & (EPOLLERR | EPOLLHUP)) {
                // When data is also waiting, readable takes it first and then meets the end of the
                // stream itself.
                if (!(events[i].events & EPOLLIN)) {
                    end(*c);
                    continue;
                }
            }
            if (events[i].events & EPOLLOUT) writable(*c);
            if (!c->ended && (events[i].events & EPOLLIN)) readable(*c);
        }
        const std::int64_t now = nowMicros();
        if (now - lastTick >= 1000) {
            lastTick = now;
            // A tick must not call add: growing the vector would invalidate this iteration.
            for (auto& c : connections_)
                if (c->open && !c->ended) behavior_.tick(*c, now);
        }
    }
}

}  // namespace gr::load
