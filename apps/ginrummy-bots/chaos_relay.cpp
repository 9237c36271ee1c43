/*
 * Accepts connections on one loopback port per client, joins each to a new server connection and
 * moves bytes both ways on a single epoll thread. Bytes read from one side go into the other
 * side's pending buffer and are sent from there, so a slow receiver keeps its remainder until
 * epoll reports it writable. Once the thread runs, the map of sides belongs to it; cut and
 * breakFrame merely queue a client number under a mutex and wake the loop through an eventfd.
 * Client bytes also pass through a frame scanner, which finds where a broken message fits.
 */
#include "apps/ginrummy-bots/chaos_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace gr::bots {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

namespace {

// Closes with a reset rather than a goodbye.
void reset(int fd) {
    // Linger switched on with a time of zero makes close discard unsent data and send a TCP reset.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

// Follows a client's byte stream: the HTTP upgrade, then WebSocket frames, so that bytes can be slipped in
// between two frames.
struct FrameScan {
    bool upgraded = false;
    std::string head;         // the upgrade request, or a frame header, not yet whole
    std::uint64_t left = 0;   // payload bytes of the current frame still to come

    bool atBoundary() const { return upgraded && left == 0 && head.empty(); }

    // Reads the next bytes; returns the offset in them of the first frame boundary (a frame's last byte
    // read), or npos when none falls inside them.
    std::size_t read(const char* p, std::size_t n) {
        // The blank line ending the request may be split over two reads, so the search runs over
        // the collected head, not over p. With 98 bytes collected before and the blank line found
        // at 96, used is 96 + 4 - 98 = 2, and the rest of p is scanned as frames.
        if (!upgraded) {
            const std::size_t before = head.size();
            head.append(p, n);
            const auto at = head.find("\r\n\r\n");
            if (at == std::string::npos) return std::string::npos;
            upgraded = true;
            head.clear();
            const std::size_t used = at + 4 - before;  // bytes of p that ended the request
            const std::size_t next = read(p + used, n - used);
            return used + (next == std::string::npos ? 0 : next);
        }
        std::size_t first = std::string::npos;
        std::size_t i = 0;
        while (i < n) {
            if (left > 0) {
                const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(left, n - i));
                i += take;
                left -= take;
                // Later frames in the same bytes are still followed to keep the state right, but
                // the offset returned stays that of the first.
                if (left == 0 && first == std::string::npos) first = i;
                continue;
            }
            head.push_back(p[i++]);
            if (head.size() < 2) continue;
            const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(head[k]); };
            const std::uint8_t length7 = byte(1) & 0x7f;
            // A 7-bit length of 126 or 127 means the real length follows in 2 or 8 bytes, and the
            // mask bit adds 4 bytes of key. A masked frame with 200 payload bytes has length7 126,
            // so need is 2 + 2 + 4 = 8 and left becomes 200.
            const std::size_t extra = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
            const std::size_t need = 2 + extra + ((byte(1) & 0x80) != 0 ? 4 : 0);
            if (head.size() < need) continue;
            std::uint64_t length = length7;
            if (extra > 0) {
                length = 0;
                // The longer length is big-endian: bytes 0x01 0x2c give 1 * 256 + 44 = 300.
                for (std::size_t k = 2; k < 2 + extra; ++k) length = (length << 8) | byte(k);
            }
            left = length;
            head.clear();
            // A frame without payload ends with its header, so the boundary has to be noted here;
            // the payload branch will not run for it.
            if (left == 0 && first == std::string::npos) first = i;
        }
        return first;
    }
};

}  // namespace

struct ChaosRelay::Impl {
    // One side of a joined pair: bytes read here go to the other side.
    struct Side {
        int fd = -1;
        int other = -1;
        int client = 0;
        std::string pending;  // bytes still to write to this side
        bool listener = false;
        bool fromClient = false;  // bytes read here come from a bot client (and go to the server)
        FrameScan scan;
        bool breakDue = false;    // a broken message waits for the next frame boundary
    };

    std::uint16_t serverPort = 0;
    std::vector<int> listeners;
    // Indexed by client number, in step with listeners.
    std::vector<std::uint16_t> ports;
    std::optional<std::string> error;
    int epoll = -1;
    int wake = -1;
    std::map<int, Side> sides;  // by fd; only the relay's thread touches it
    // Guards cutRequests and breakRequests, the two lists other threads append to.
    std::mutex cutMutex;
    std::vector<int> cutRequests;
    std::vector<int> breakRequests;
    std::atomic<int> brokenCount{0};
    std::atomic<bool> stopping{false};
    std::atomic<int> cutCount{0};
    std::thread thread;

    void watch(int fd, std::uint32_t events, int op = EPOLL_CTL_ADD) {
        epoll_event e{};
        e.events = events;
        e.data.fd = fd;
        epoll_ctl(epoll, op, fd, &e);
    }

    // Closes a side and its partner the same way. The entry is erased before the recursive call,
    // so the partner's link back finds nothing and the recursion ends. References and iterators to
    // either side are invalid afterwards, and callers must look the descriptor up again.
    void drop(int fd, bool hard) {
        auto it = sides.find(fd);
        if (it == sides.end()) return;
        const int other = it->second.other;
        epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
        hard ? reset(fd) : static_cast<void>(close(fd));
        sides.erase(it);
        if (other >= 0) drop(other, hard);
    }

    void accept(int listener, int client) {
        for (;;) {
            // The listener is non-blocking, so the loop takes waiting connections until accept4
            // fails.
            const int in = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
            if (in < 0) return;
            const int out = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            const sockaddr_in to = loopback(serverPort);
            if (out < 0 ||
                (connect(out, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0 && errno != EINPROGRESS)) {
                if (out >= 0) close(out);
                reset(in);
                continue;
            }
            const int one = 1;
            setsockopt(in, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            sides[in] = Side{in, out, client, {}, false, true, {}, false};
            sides[out] = Side{out, in, client, {}, false, false, {}, false};
            watch(in, EPOLLIN | EPOLLRDHUP);
            // Watching for writability reports the end of the connect; the flush that follows
            // sends what the client wrote in the meantime.
            watch(out, EPOLLIN | EPOLLOUT | EPOLLRDHUP);
        }
    }

    // Sends as much as the socket takes and keeps the rest. A send error drops the pair, so side
    // may be gone when this returns.
    void flush(Side& side) {
        while (!side.pending.empty()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
            // that would end the process.
            const ssize_t n = ::send(side.fd, side.pending.data(), side.pending.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                return drop(side.fd, false);
            }
            side.pending.erase(0, static_cast<std::size_t>(n));
        }
        // Epoll is level-triggered here, so EPOLLOUT is requested only while bytes wait; otherwise
        // an idle writable socket would wake the loop constantly.
        watch(side.fd, EPOLLIN | EPOLLRDHUP | (side.pending.empty() ? 0u : static_cast<std::uint32_t>(EPOLLOUT)),
              EPOLL_CTL_MOD);
    }

    void readable(int fd) {
        char buffer[16384];
        for (;;) {
            // Looked up again on each pass, because the flush at the end of the previous one may
            // have dropped the pair.
            auto it = sides.find(fd);
            if (it == sides.end()) return;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // An orderly end closes both sides normally, while a read error below resets both.
            if (n == 0) return drop(fd, false);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) return;
                return drop(fd, true);
            }
            auto other = sides.find(it->second.other);
            if (other == sides.end()) return drop(fd, false);
            Side& side = it->second;
            const auto size = static_cast<std::size_t>(n);
            // Server bytes are not scanned: npos sends them down the plain copy path. Client bytes
            // must be scanned even when no break is due, or the frame position would be lost.
            std::size_t at = side.fromClient ? side.scan.read(buffer, size) : std::string::npos;
            if (!side.breakDue || at == std::string::npos) {
                other->second.pending.append(buffer, size);
            } else {
                // The broken message goes right after the first whole frame of these bytes.
                side.breakDue = false;
                at = std::min(at, size);
                // If 16 bytes arrive and the current frame ends at 10, the server gets those 10,
                // the 7 broken bytes, then the other 6.
                other->second.pending.append(buffer, at);
                other->second.pending += ChaosRelay::brokenFrame();
                other->second.pending.append(buffer + at, size - at);
                ++brokenCount;
            }
            flush(other->second);
        }
    }

    // Any thread: the relay's thread takes the request when woken.
    void ask(std::vector<int>& requests, int client) {
        {
            std::lock_guard lock(cutMutex);
            requests.push_back(client);
        }
        // The eventfd adds up writes, so several requests may share one wake; the lists still hold
        // each of them.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto r = write(wake, &one, sizeof one);
    }

    // At the next boundary of the client's stream towards the server; at once when it is on one now.
    void requestBreak(int client) {
        for (auto& [fd, side] : sides) {
            // A connection still in its HTTP upgrade is skipped, as there are no frames to slip a
            // message between yet.
            if (side.client != client || !side.fromClient || !side.scan.upgraded) continue;
            auto other = sides.find(side.other);
            if (other == sides.end()) continue;
            if (side.scan.atBoundary()) {
                other->second.pending += ChaosRelay::brokenFrame();
                ++brokenCount;
                flush(other->second);
            } else {
                // This is a flag, not a count: two requests before the next boundary yield one
                // broken message.
                side.breakDue = true;
            }
        }
    }

    void run() {
        std::vector<epoll_event> events(256);
        while (!stopping) {
            // The 200 ms limit lets the loop look at stopping even when no event arrives.
            const int n = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 200);
            for (int i = 0; i < n; ++i) {
                const int fd = events[static_cast<std::size_t>(i)].data.fd;
                const std::uint32_t ev = events[static_cast<std::size_t>(i)].events;
                if (fd == wake) {
                    std::uint64_t v = 0;
                    // Reading sets the eventfd back to zero; left unread, it would be reported
                    // ready again at once.
                    [[maybe_unused]] const auto r = read(wake, &v, sizeof v);
                    std::vector<int> cuts, breaks;
                    {
                        // Swapping the lists out keeps the lock short and lets other threads queue
                        // more while these are handled.
                        std::lock_guard lock(cutMutex);
                        cuts.swap(cutRequests);
                        breaks.swap(breakRequests);
                    }
                    // Breaks go before cuts, so a client named in both still has its connections
                    // when the break is handled.
                    for (const int client : breaks) requestBreak(client);
                    for (const int client : cuts) {
                        // Descriptors are collected first because drop erases from the map being
                        // walked.
                        std::vector<int> fds;
                        for (const auto& [f, side] : sides)
                            if (side.client == client && !side.listener) fds.push_back(f);
                        // Dropping one side removes its partner too, so the partner fails the
                        // count check and a joined pair adds one to cutCount, not two.
                        for (const int f : fds)
                            if (sides.count(f)) {
                                ++cutCount;
                                drop(f, true);
                            }
                    }
                    continue;
                }
                auto it = sides.find(fd);
                // An earlier event of the same batch may already have dropped this descriptor.
                if (it == sides.end()) continue;
                if (it->second.listener) {
                    accept(fd, it->second.client);
                    continue;
                }
                // A failed connect to the server also arrives here and resets the client's side.
                if (ev & (EPOLLERR | EPOLLHUP)) {
                    drop(fd, true);
                    continue;
                }
                if (ev & EPOLLOUT) flush(it->second);
                // When the peer has stopped sending, its last bytes are still read before recv
                // returns 0.
                if (ev & (EPOLLIN | EPOLLRDHUP)) readable(fd);
            }
        }
    }
};

// Fills the map and the port list before the thread starts, since neither is locked. The first
// failure ends the loop with fewer ports than clients, so error() must be checked before port() is
// used. The thread starts even then, which gives the destructor one to join.
ChaosRelay::ChaosRelay(std::uint16_t serverPort, int clients) : impl_(std::make_unique<Impl>()) {
    Impl& i = *impl_;
    i.serverPort = serverPort;
    i.epoll = epoll_create1(EPOLL_CLOEXEC);
    i.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    i.watch(i.wake, EPOLLIN);
    for (int c = 0; c < clients; ++c) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Port 0 lets the system choose a free port, which getsockname then reads back.
        sockaddr_in at = loopback(0);
        socklen_t len = sizeof at;
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) < 0 || listen(fd, 64) < 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) < 0) {
            i.error = std::string("the relay could not listen: ") + std::strerror(errno);
            if (fd >= 0) close(fd);
            break;
        }
        i.listeners.push_back(fd);
        i.ports.push_back(ntohs(at.sin_port));
        i.sides[fd] = Impl::Side{fd, -1, c, {}, true, false, {}, false};
        i.watch(fd, EPOLLIN);
    }
    i.thread = std::thread([&i] { i.run(); });
}

ChaosRelay::~ChaosRelay() {
    impl_->stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto r = write(impl_->wake, &one, sizeof one);
    // The thread must have ended before the descriptors are closed, as it uses them and the map
    // without a lock. The listeners are in the map too, so the loop below closes them with the
    // rest.
    impl_->thread.join();
    for (auto& [fd, side] : impl_->sides) close(fd);
    close(impl_->wake);
    close(impl_->epoll);
}

const std::optional<std::string>& ChaosRelay::error() const {
    return impl_->error;
}

std::uint16_t ChaosRelay::port(int client) const {
    // Throws std::out_of_range for a client whose listener was not set up.
    return impl_->ports.at(static_cast<std::size_t>(client));
}

void ChaosRelay::cut(int client) {
    impl_->ask(impl_->cutRequests, client);
}

int ChaosRelay::cuts() const {
    return impl_->cutCount.load();
}

void ChaosRelay::breakFrame(int client) {
    impl_->ask(impl_->breakRequests, client);
}

int ChaosRelay::brokenFrames() const {
    return impl_->brokenCount.load();
}

// The length 7 is given explicitly because the message contains zero bytes, at which a string
// built from the bare literal would stop.
std::string ChaosRelay::brokenFrame() {
    // FIN and binary; masked, one byte long, a zero mask; 0xc1 is the one byte no MessagePack value starts with.
    return std::string("\x82\x81\x00\x00\x00\x00\xc1", 7);
}

}  // namespace gr::bots
