// A blocking WebSocket client on plain sockets for the server's tests: it sends exactly the bytes a test
// wants (broken frames included) and reads the server's frames with the server's own frame reader.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "server/net/ws_frame.h"

namespace gr::server::net::testing {

// Drives one loopback TCP connection and turns the server's WebSocket frames into a queue of
// Received values. RawWsClient::open does the HTTP upgrade and keeps bytes that came after the
// response head as the first pending input. next() hands out queued values first, then feeds
// pending bytes to the reader, whose sink callbacks fill the queue, and reads the socket when both
// are empty. Writes bypass all of this and go straight to the socket. A default Received is a
// Timeout, which is what next() returns when its time runs out.
struct Received {
    enum class Kind { Message, Close, Ping, Pong, Ended, Timeout } kind = Kind::Timeout;
    std::string payload;
    // Taken from the close callback along with reason; the other kinds leave it 0 and reason
    // empty.
    std::uint16_t code = 0;
    std::string reason;
};

class RawSocket {
public:
    static std::optional<RawSocket> connect(std::uint16_t port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return std::nullopt;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        // Turns off Nagle's algorithm, so a small frame goes out at once and does not wait for the
        // acknowledgement of earlier data.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return RawSocket(fd);
    }
    // The source is left with -1, which the destructor skips, so the descriptor is closed once.
    RawSocket(RawSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Swapping hands this object's old descriptor to other, whose destructor closes it.
    RawSocket& operator=(RawSocket&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~RawSocket() {
        if (fd_ >= 0) ::close(fd_);
    }

    // send may take part of the bytes, so the loop drops what went out and tries again: of 10
    // bytes with 4 taken, 6 remain. On false, an earlier part may already have been sent. Empty
    // input returns true without a send.
    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL makes a write to a closed peer return an error; otherwise SIGPIPE could
            // end the test process.
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Some bytes, or empty at the end of the stream or after the timeout (timedOut tells which).
    std::string read(std::chrono::milliseconds timeout, bool* timedOut = nullptr) {
        pollfd p{fd_, POLLIN, 0};
        if (timedOut) *timedOut = false;
        // A poll error is reported as a timeout too, so the looping callers try again until their
        // own deadline.
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
            if (timedOut) *timedOut = true;
            return {};
        }
        char buffer[65536];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // Both an orderly end and a recv error give an empty string with timedOut false, which
        // callers take as the end of the stream.
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    // Everything until the server ends the stream (or the timeout), for HTTP answers.
    std::string readAll(std::chrono::milliseconds timeout) {
        std::string all;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            bool timedOut = false;
            // Waiting in 50 ms slices brings the loop back to its deadline check even when the
            // server stays silent.
            std::string part = read(std::chrono::milliseconds(50), &timedOut);
            if (!timedOut && part.empty()) break;
            all += part;
        }
        return all;
    }
    // One HTTP response head and its body by Content-Length.
    std::string readResponse(std::chrono::milliseconds timeout) {
        std::string all;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            std::size_t head = all.find("\r\n\r\n");
            if (head != std::string::npos) {
                // Without a Content-Length the body counts as empty, and the response is complete
                // as soon as its head is.
                std::size_t length = 0;
                std::size_t at = all.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", and stoul stops at the line's carriage
                // return. Requiring at < head keeps the same text inside a body from being read as
                // the header.
                if (at != std::string::npos && at < head) length = std::stoul(all.substr(at + 16));
                // With the blank line found at 80 and a length of 5, 80 + 4 + 5 = 89 bytes are
                // needed and returned.
                if (all.size() >= head + 4 + length) return all.substr(0, head + 4 + length);
            }
            bool timedOut = false;
            std::string part = read(std::chrono::milliseconds(50), &timedOut);
            if (!timedOut && part.empty()) break;
            all += part;
        }
        return all;
    }
    // The descriptor still belongs to this object, so the caller must not close it.
    int fd() const { return fd_; }

private:
    explicit RawSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
};

class RawWsClient {
public:
    // Connects and upgrades on path; nothing when the server does not answer 101 (the answer is kept in
    // *refusal when given).
    static std::optional<RawWsClient> open(std::uint16_t port, const std::string& path,
                                           std::string* refusal = nullptr) {
        auto socket = RawSocket::connect(port);
        if (!socket) return std::nullopt;
        socket->write("GET " + path +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        std::string head;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
            bool timedOut = false;
            std::string part = socket->read(std::chrono::milliseconds(100), &timedOut);
            if (!timedOut && part.empty()) break;
            head += part;
        }
        const std::size_t end = head.find("\r\n\r\n");
        // rfind with position 0 is a prefix test: the answer must begin with the 101 status line.
        if (end == std::string::npos || head.rfind("HTTP/1.1 101", 0) != 0) {
            // The head loop may have stopped before the body arrived, so the rest is collected for
            // up to 300 ms.
            if (refusal) *refusal = head + socket->readAll(std::chrono::milliseconds(300));
            return std::nullopt;
        }
        RawWsClient client(std::move(*socket));
        // The first frames can arrive together with the 101 answer. Dropping them here would lose
        // messages and could start the reader in the middle of a frame.
        client.pending_ = head.substr(end + 4);
        return client;
    }

    bool sendRaw(std::string_view bytes) { return socket_.write(bytes); }
    int fd() const { return socket_.fd(); }
    bool send(WsOpcode opcode, std::string_view payload) {
        std::string frame;
        appendClientFrame(frame, opcode, payload, 0xA1B2C3D4);
        return socket_.write(frame);
    }
    bool sendBinary(std::string_view payload) { return send(WsOpcode::Binary, payload); }

    // The next thing the server sent (pings answered by the test itself if it wants).
    Received next(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (queue_.empty()) {
            if (!pending_.empty()) {
                std::string bytes;
                // The swap empties pending_ before the feed, so the same bytes are not fed twice.
                // An incomplete frame queues nothing, and the loop goes on to read more.
                bytes.swap(pending_);
                (void)reader_.feed(std::span<char>(bytes.data(), bytes.size()), sink_);
                continue;
            }
            // Checked after the queue and pending bytes, so everything received before the end is
            // handed out first. Later calls return Ended again at once.
            if (ended_) return Received{Received::Kind::Ended, {}, 0, {}};
            const auto now = std::chrono::steady_clock::now();
            if (now >= until) return Received{};
            bool timedOut = false;
            // A remainder under one millisecond is cut to 0, so poll returns at once and the loop
            // repeats until the deadline check ends it.
            pending_ = socket_.read(std::chrono::duration_cast<std::chrono::milliseconds>(until - now), &timedOut);
            if (!timedOut && pending_.empty()) ended_ = true;
        }
        Received r = std::move(queue_.front());
        queue_.pop_front();
        return r;
    }
    // The next message, skipping pings and pongs.
    Received nextMessageOrEnd(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        // Close, Ended and Timeout are returned as well as messages. Each skipped ping or pong
        // starts a new timeout, so the whole wait can be longer than the argument.
        for (;;) {
            Received r = next(timeout);
            if (r.kind != Received::Kind::Ping && r.kind != Received::Kind::Pong) return r;
        }
    }
    // Whether the server ended the TCP stream (after a close frame) within the timeout.
    bool endsWithin(std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            // Whatever arrives meanwhile is taken off the queue and dropped, so read the messages
            // of interest first. A close frame alone does not count as the end.
            Received r = next(std::chrono::milliseconds(50));
            if (r.kind == Received::Kind::Ended) return true;
        }
        return false;
    }

private:
    struct Sink final : WsSink {
        // Points at the owning client's queue_ and must be set before the first feed.
        std::deque<Received>* queue = nullptr;
        void onMessage(bool, std::string_view payload) override {
            // The payload is copied because the view may point into the local buffer in next(),
            // which is gone when the entry is read.
            queue->push_back({Received::Kind::Message, std::string(payload), 0, {}});
        }
        void onPing(std::string_view p) override { queue->push_back({Received::Kind::Ping, std::string(p), 0, {}}); }
        void onPong(std::string_view p) override { queue->push_back({Received::Kind::Pong, std::string(p), 0, {}}); }
        void onClose(std::uint16_t code, std::string_view reason) override {
            queue->push_back({Received::Kind::Close, {}, code, std::string(reason)});
        }
    };

    explicit RawWsClient(RawSocket socket) : socket_(std::move(socket)) { sink_.queue = &queue_; }

public:
    RawWsClient(RawWsClient&& other) noexcept
        : socket_(std::move(other.socket_)),
          reader_(std::move(other.reader_)),
          queue_(std::move(other.queue_)),
          pending_(std::move(other.pending_)),
          ended_(other.ended_) {
        // The sink must point at this object's queue; carrying over the old pointer would send
        // later frames into the moved-from client. open() returns by value, so this matters for
        // ordinary use.
        sink_.queue = &queue_;
    }

private:
    RawSocket socket_;
    WsReader reader_{WsReader::Role::ReadsServerFrames, 1 << 24};
    Sink sink_;
    std::deque<Received> queue_;
    std::string pending_;
    bool ended_ = false;
};

}  // namespace gr::server::net::testing
