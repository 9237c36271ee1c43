// The listener, the HTTP connections and the WebSocket connections on Asio. HTTP requests (and the upgrade
// request) are read by Beast's parser under header, body and time limits; after the upgrade the socket is
// framed by ws_frame, reading with a wait-then-read so an idle connection holds no read buffer, and writing
// everything queued since the last write in one go.
#include "server/net/net_server.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/net/ws_frame.h"
#include "server/net/ws_handshake.h"

namespace gr::server::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;
using IoStrand = asio::strand<asio::io_context::executor_type>;

// How long a closing WebSocket waits for the client to end its side before the socket is closed anyway.
constexpr auto kLinger = std::chrono::seconds(3);
// How often silent and closing WebSockets are looked at.
constexpr auto kSweepEvery = std::chrono::seconds(1);
// Connections over the limit still get their 503; past this many at once they are just closed.
constexpr std::size_t kMaxRefusing = 64;

std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// What the server tells the registry it can do to a connection when it stops.
class Connection {
public:
    virtual ~Connection() = default;
    virtual void stopByServer() = 0;
    virtual void sweep(Clock::time_point) {}
    // Writes what was queued (the one-thread server's batched writes).
    virtual void flushQueued() {}
};

class WsConnection;
class HttpConnection;

}  // namespace

struct NetServer::Impl : std::enable_shared_from_this<NetServer::Impl> {
    Impl(NetSettings s, Logger& logger)
        : settings(std::move(s)),
          threadCount(settings.threads > 0 ? settings.threads
                                           : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))),
          ioc(threadCount),
          log(logger) {
        singleThread = threadCount == 1;
    }

    // Writes, in one go per connection, what the work run since the last batch queued.
    void flushQueuedOutput() {
        std::vector<std::shared_ptr<Connection>> batch;
        batch.swap(queuedOutput);
        for (auto& c : batch) c->flushQueued();
    }

    // Whether the caller may act for any strand now: the server's only thread is running it.
    bool onIoThread() { return singleThread && ioc.get_executor().running_in_this_thread(); }

    void line(std::string text) {
        std::lock_guard lock(logMutex);
        log.log(text);
    }
    void accept();
    void onAccepted(tcp::socket socket, IoStrand strand);
    void sweep();
    void add(std::uint64_t id, std::weak_ptr<Connection> c) {
        std::lock_guard lock(connectionsMutex);
        connections[id] = std::move(c);
    }
    void remove(std::uint64_t id) {
        std::lock_guard lock(connectionsMutex);
        connections.erase(id);
    }
    void closed() {
        if (open.fetch_sub(1) == 1) {
            std::lock_guard lock(drainMutex);
            drained.notify_all();
        }
    }

    NetSettings settings;
    int threadCount;
    // With one thread everything the server runs is serial already: work for another strand runs at once
    // instead of being queued (see onIoThread).
    bool singleThread = false;
    // Declared before everything that uses it, so it is destroyed after them; connections it still holds
    // touch nothing of the server when they are destroyed.
    asio::io_context ioc;
    Logger& log;
    std::mutex logMutex;
    tcp::acceptor acceptor{asio::make_strand(ioc)};
    asio::steady_timer acceptRetry{acceptor.get_executor()};
    asio::steady_timer sweepTimer{acceptor.get_executor()};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::vector<std::thread> threads;
    std::shared_ptr<HttpHandler> http;
    std::map<std::string, std::shared_ptr<WsService>, std::less<>> services;

    std::mutex connectionsMutex;
    std::unordered_map<std::uint64_t, std::weak_ptr<Connection>> connections;
    std::mutex drainMutex;
    std::condition_variable drained;

    std::atomic<std::size_t> open{0};
    std::atomic<std::size_t> refusing{0};
    std::atomic<std::uint64_t> accepted{0};
    std::atomic<std::uint64_t> refused{0};
    std::atomic<std::uint64_t> messagesIn{0};
    std::atomic<std::uint64_t> droppedForRate{0};
    std::atomic<std::uint64_t> nextId{1};
    std::atomic<bool> stopping{false};
    // One-thread server: connections with output queued since the last batch write (only that thread
    // touches it).
    std::vector<std::shared_ptr<Connection>> queuedOutput;
    bool started = false;
    bool stopped = false;
    bool acceptPaused = false;  // only the accept chain touches it
    std::uint16_t boundPort = 0;
};

namespace {

using Impl = NetServer::Impl;

// ---------------------------------------------------------------------------------------------------------
// WebSocket connection after the upgrade.

class WsConnection final : public Peer,
                           public Connection,
                           public WsSink,
                           public std::enable_shared_from_this<WsConnection> {
public:
    WsConnection(Impl& server, tcp::socket socket, IoStrand strand, std::uint64_t id, std::string address)
        : server_(server),
          socket_(std::move(socket)),
          strand_(std::move(strand)),
          id_(id),
          address_(std::move(address)),
          reader_(WsReader::Role::ReadsClientFrames, server.settings.maxMessageBytes) {}

    void start(const std::shared_ptr<WsService>& service, const HttpRequest& request, std::string leftover,
               bool refused) {
        ErrorCode ec;
        socket_.non_blocking(true, ec);
        lastHeard_ = Clock::now();
        windowStart_ = lastHeard_;
        refused_ = refused;
        if (refused) {
            try {
                service->refuseFull(*this);
            } catch (const std::exception&) {
            }
            fail(WsClose::TryAgainLater, "too many connections");
            waitRead();
            return;
        }
        try {
            session_ = service->open(shared_from_this(), request);
        } catch (const std::exception& e) {
            server_.line("connection " + std::to_string(id_) + " refused by its service: " + e.what());
        }
        if (!session_) {
            fail(WsClose::InternalError, "service unavailable");
            waitRead();
            return;
        }
        if (server_.settings.logConnections)
            server_.line("connection " + std::to_string(id_) + " from " + address_ + " opened " + request.target);
        if (!leftover.empty()) take(leftover.data(), leftover.size(), lastHeard_);
        if (state_ != State::Closed) waitRead();
    }

    // Peer
    void send(std::string_view message) override {
        if (here()) {
            queue(WsOpcode::Binary, message);
            return;
        }
        asio::post(strand_, [self = shared_from_this(), m = std::string(message)] {
            self->queue(WsOpcode::Binary, m);
        });
    }
    void close(std::uint16_t code, std::string reason) override {
        if (here()) {
            fail(code, std::move(reason));
            return;
        }
        asio::post(strand_, [self = shared_from_this(), code, r = std::move(reason)]() mutable {
            self->fail(code, std::move(r));
        });
    }
    void dispatch(std::function<void()> work) override {
        if (here()) {
            if (state_ != State::Closed) work();
            return;
        }
        asio::post(strand_, [self = shared_from_this(), w = std::move(work)] {
            if (self->state_ != State::Closed) w();
        });
    }
    std::uint64_t id() const override { return id_; }
    const std::string& remoteAddress() const override { return address_; }

    // Connection
    void stopByServer() override {
        asio::post(strand_, [self = shared_from_this()] {
            self->finishAfterWrite_ = true;
            if (self->state_ == State::Closing && !self->writingNow_) {
                self->finish(self->closeReason_);
                return;
            }
            if (self->session_ && self->state_ == State::Open)
                self->guarded([&] { self->session_->onServerStopping(); });
            self->fail(WsClose::GoingAway, "server stopping");
        });
    }
    void sweep(Clock::time_point now) override {
        asio::post(strand_, [self = shared_from_this(), now] { self->sweepNow(now); });
    }

    // WsSink
    void onMessage(bool binary, std::string_view payload) override {
        if (state_ != State::Open) return;
        if (!binary) {
            fail(WsClose::UnsupportedData, "binary frames only");
            return;
        }
        if (now_ - windowStart_ >= std::chrono::seconds(1)) {
            windowStart_ = now_;
            windowCount_ = 0;
            toldRate_ = false;
        }
        if (++windowCount_ > server_.settings.maxCallsPerSecond) {
            server_.droppedForRate.fetch_add(1, std::memory_order_relaxed);
            if (!toldRate_) {
                toldRate_ = true;
                guarded([&] { session_->onRateLimited(); });
            }
            return;
        }
        server_.messagesIn.fetch_add(1, std::memory_order_relaxed);
        guarded([&] { session_->onMessage(payload); });
    }
    void onPing(std::string_view payload) override {
        if (state_ == State::Open) queue(WsOpcode::Pong, payload);
    }
    void onPong(std::string_view) override {}
    void onClose(std::uint16_t code, std::string_view reason) override {
        if (state_ == State::Closing) {
            if (!writingNow_) finish(closeReason_);
            finishAfterWrite_ = true;
            return;
        }
        if (state_ != State::Open) return;
        std::string why = "by the client";
        if (code != WsClose::NoStatus) why += " (" + std::to_string(code) + (reason.empty() ? "" : " ") +
                                             std::string(reason) + ")";
        finishAfterWrite_ = true;
        fail(code == WsClose::NoStatus ? WsClose::Normal : code, std::move(why), false);
    }

private:
    enum class State { Open, Closing, Closed };

    bool here() const { return strand_.running_in_this_thread() || server_.onIoThread(); }

    template <typename Fn>
    void guarded(Fn&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            server_.line("connection " + std::to_string(id_) + " service error: " + e.what());
            fail(WsClose::InternalError, "internal error");
        }
    }

    // The read is posted with a small buffer of the connection's own: Asio tries it at once only when the
    // last read may have left bytes behind, and otherwise leaves the socket registered as it is, so a
    // message costs one receive and no re-arming of the poller. A read that fills the small buffer goes on
    // into the thread's large one.
    void waitRead() {
        socket_.async_read_some(asio::buffer(inbox_), [self = shared_from_this()](ErrorCode ec, std::size_t n) {
            self->onRead(ec, n);
        });
    }

    void onRead(ErrorCode ec, std::size_t n) {
        if (state_ == State::Closed) return;
        if (ec) {
            lost(ec);
            return;
        }
        const Clock::time_point now = Clock::now();
        take(inbox_.data(), n, now);
        if (state_ == State::Closed) return;
        if (n == inbox_.size() && !readOn(now)) return;
        waitRead();
    }

    // Reads what is left in the socket, a bounded number of times so one connection cannot hold the thread.
    // False when the connection ended.
    bool readOn(Clock::time_point now) {
        // One buffer per thread: the bytes are framed before the next read, and a partial frame is copied
        // into the reader, so an idle connection owns only its small one.
        thread_local std::array<char, 64 * 1024> buffer;
        for (int reads = 0; reads < 4; ++reads) {
            ErrorCode ec;
            std::size_t n = socket_.read_some(asio::buffer(buffer), ec);
            if (ec == asio::error::would_block || ec == asio::error::try_again) break;
            if (ec) {
                lost(ec);
                return false;
            }
            take(buffer.data(), n, now);
            if (state_ == State::Closed) return false;
            if (n < buffer.size()) break;
        }
        return true;
    }

    void lost(ErrorCode ec) {
        if (state_ == State::Closing) {
            finish(closeReason_);
        } else if (ec == asio::error::operation_aborted) {
            finish(closeReason_);
        } else {
            finish(ec == asio::error::eof ? "ended by the client" : "lost: " + ec.message());
        }
    }

    void take(char* data, std::size_t size, Clock::time_point now) {
        lastHeard_ = now;
        now_ = now;
        pinged_ = false;
        // Closing: what still comes is read only for the client's close frame, which ends the handshake.
        if (state_ != State::Open && reader_.closed()) return;
        if (std::optional<WsFailure> failed = reader_.feed(std::span<char>(data, size), *this))
            fail(failed->code, std::move(failed->reason));
        if (reader_.heldBytes() == 0) reader_.trim();
    }

    void sweepNow(Clock::time_point now) {
        if (state_ == State::Closed) return;
        if (state_ == State::Closing) {
            if (now - closingSince_ >= kLinger) finish(closeReason_);
            return;
        }
        if (session_) guarded([&] { session_->onTick(); });
        if (state_ != State::Open) return;
        const auto silent = now - lastHeard_;
        if (silent >= 2 * seconds(server_.settings.idleSeconds)) {
            fail(WsClose::GoingAway, "silent for too long");
        } else if (silent >= seconds(server_.settings.idleSeconds) && !pinged_) {
            pinged_ = true;
            queue(WsOpcode::Ping, {});
        }
    }

    void queue(WsOpcode opcode, std::string_view payload) {
        if (state_ != State::Open && opcode != WsOpcode::Close) return;
        appendServerFrame(out_, opcode, payload);
        if (out_.size() + writing_.size() > server_.settings.maxQueuedBytes && state_ == State::Open) {
            // A reader this far behind would hold the server's memory; cut it off without a close frame,
            // which could not get through either.
            state_ = State::Closing;
            closeReason_ = "too slow to read what it was sent";
            out_.clear();
            asio::post(strand_, [self = shared_from_this()] { self->finish(self->closeReason_); });
            return;
        }
        // On a one-thread server the write waits for the batch of work now running, so messages to this
        // connection from all of it go out together; a write on its way collects what comes meanwhile.
        if (server_.singleThread && state_ == State::Open && server_.onIoThread()) {
            if (queuedForFlush_) return;
            queuedForFlush_ = true;
            const bool first = server_.queuedOutput.empty();
            server_.queuedOutput.push_back(shared_from_this());
            if (first) asio::post(server_.ioc, [&s = server_] { s.flushQueuedOutput(); });
            return;
        }
        flush();
    }

    void flushQueued() override {
        queuedForFlush_ = false;
        flush();
    }

    // An open connection writes at once what the socket takes and leaves only the rest to an asynchronous
    // write; a closing one always goes through the asynchronous write, whose end finishes the close.
    void flush() {
        if (writingNow_ || out_.empty() || state_ == State::Closed) return;
        if (state_ == State::Open) {
            ErrorCode ec;
            const std::size_t n = socket_.write_some(asio::buffer(out_), ec);
            if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
                state_ = State::Closing;
                closeReason_ = "lost: " + ec.message();
                out_.clear();
                asio::post(strand_, [self = shared_from_this()] { self->finish(self->closeReason_); });
                return;
            }
            if (n == out_.size()) {
                if (out_.capacity() > 4096) {
                    std::string().swap(out_);
                } else {
                    out_.clear();
                }
                return;
            }
            out_.erase(0, n);
        }
        writingNow_ = true;
        writing_.swap(out_);
        asio::async_write(socket_, asio::buffer(writing_),
                          [self = shared_from_this()](ErrorCode ec, std::size_t) { self->written(ec); });
    }

    void written(ErrorCode ec) {
        writingNow_ = false;
        if (state_ == State::Closed) return;
        if (ec) {
            finish(state_ == State::Closing ? closeReason_ : "lost: " + ec.message());
            return;
        }
        // An idle connection should not keep the memory of a burst.
        if (writing_.capacity() > 4096) {
            std::string().swap(writing_);
        } else {
            writing_.clear();
        }
        if (!out_.empty()) {
            flush();
            return;
        }
        if (state_ == State::Closing && closeSent_) {
            if (finishAfterWrite_) {
                finish(closeReason_);
            } else {
                // Our side is done; the client ends its side on reading the close frame.
                ErrorCode ignored;
                socket_.shutdown(tcp::socket::shutdown_send, ignored);
            }
        }
    }

    // Sends a close frame after what is queued and ends the connection once the client has gone (or after
    // the linger time).
    // ours: the server's own reason, sent to the client; otherwise the client's close being answered.
    void fail(std::uint16_t code, std::string reason, bool ours = true) {
        if (state_ != State::Open) return;
        state_ = State::Closing;
        closingSince_ = Clock::now();
        appendServerFrame(out_, WsOpcode::Close, closePayload(code, ours ? reason : std::string()));
        closeReason_ = std::move(reason);
        closeSent_ = true;
        if (!writingNow_) flush();
    }

    void finish(const std::string& reason) {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        ErrorCode ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        if (session_) {
            try {
                session_->onClosed();
            } catch (const std::exception& e) {
                server_.line("connection " + std::to_string(id_) + " service error on close: " + e.what());
            }
            session_.reset();
        }
        if (server_.settings.logConnections)
            server_.line("connection " + std::to_string(id_) + " closed: " + reason);
        server_.remove(id_);
        if (refused_) {
            server_.refusing.fetch_sub(1);
        } else {
            server_.closed();
        }
    }

    Impl& server_;
    tcp::socket socket_;
    IoStrand strand_;
    std::uint64_t id_;
    std::string address_;
    WsReader reader_;
    std::array<char, 512> inbox_;  // holds a typical message whole
    std::unique_ptr<WsSession> session_;
    std::string out_;
    std::string writing_;
    bool writingNow_ = false;
    bool queuedForFlush_ = false;
    State state_ = State::Open;
    bool closeSent_ = false;
    bool finishAfterWrite_ = false;
    std::string closeReason_;
    Clock::time_point closingSince_{};
    Clock::time_point lastHeard_{};
    Clock::time_point now_{};
    bool pinged_ = false;
    Clock::time_point windowStart_{};
    int windowCount_ = 0;
    bool toldRate_ = false;
    bool refused_ = false;
};

// ---------------------------------------------------------------------------------------------------------
// HTTP connection: plain requests for the handler, or the upgrade that turns it into a WebSocket.

class HttpConnection final : public Connection, public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(Impl& server, tcp::socket socket, IoStrand strand, std::uint64_t id, bool refuse)
        : server_(server), stream_(std::move(socket)), strand_(std::move(strand)), id_(id), refuse_(refuse) {
        ErrorCode ec;
        auto endpoint = stream_.socket().remote_endpoint(ec);
        if (!ec) address_ = endpoint.address().to_string();
    }

    void start() { read(); }

    void stopByServer() override {
        asio::post(strand_, [self = shared_from_this()] {
            // An upgrade on its way is closed as a WebSocket once handed over (handOver sees the stop).
            if (!self->upgrading_) self->end();
        });
    }

private:
    void read() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.settings.maxHttpHeaderBytes));
        parser_->body_limit(server_.settings.maxHttpBodyBytes);
        stream_.expires_after(seconds(server_.settings.headerSeconds));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](ErrorCode ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(ErrorCode ec) {
        if (ended_) return;
        if (ec) {
            if (ec == http::error::body_limit) {
                reply(HttpResponse{413, "application/json",
                                   R"({"error":"RequestTooLarge","errorMessage":"request body over the limit"})",
                                   {}},
                      false, 11);
            } else if (ec == http::error::header_limit) {
                reply(HttpResponse{431, "application/json",
                                   R"({"error":"HeadersTooLarge","errorMessage":"request headers over the limit"})",
                                   {}},
                      false, 11);
            } else if (ec.category() == http::make_error_code(http::error::bad_method).category() &&
                       ec != http::error::end_of_stream && ec != http::error::partial_message) {
                reply(HttpResponse{400, "application/json",
                                   R"({"error":"BadRequest","errorMessage":"malformed HTTP request"})", {}},
                      false, 11);
            } else {
                end();  // the client went away, or took too long to send its request
            }
            return;
        }
        auto& message = parser_->get();
        HttpRequest request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        for (const auto& field : message) {
            std::string name(field.name_string());
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            auto [it, fresh] = request.headers.emplace(std::move(name), std::string(field.value()));
            if (!fresh) it->second += ", " + std::string(field.value());
        }
        request.body = std::move(message.body());
        request.peerAddress = address_;
        const unsigned version = message.version();
        const bool keepAlive = message.keep_alive();

        if (refuse_ && !wantsWebSocket(request.headers)) {
            reply(HttpResponse{503, "application/json",
                               R"({"error":"ServerFull","errorMessage":"too many connections"})", {}},
                  false, version);
            return;
        }
        if (wantsWebSocket(request.headers)) {
            upgrade(std::move(request), version);
            return;
        }
        if (!server_.http) {
            reply(HttpResponse{404, "application/json", R"({"error":"NotFound","errorMessage":"no such path"})",
                               {}},
                  keepAlive, version);
            return;
        }
        stream_.expires_never();
        auto once = std::make_shared<std::atomic<bool>>(false);
        auto self = shared_from_this();
        try {
            server_.http->handle(std::move(request), [self, once, keepAlive, version](HttpResponse response) {
                if (once->exchange(true)) return;
                asio::dispatch(self->strand_, [self, keepAlive, version, r = std::move(response)]() mutable {
                    self->reply(std::move(r), keepAlive, version);
                });
            });
        } catch (const std::exception& e) {
            server_.line("HTTP handler error: " + std::string(e.what()));
            if (!once->exchange(true))
                reply(HttpResponse{500, "application/json",
                                   R"({"error":"InternalError","errorMessage":"internal error"})", {}},
                      false, version);
        }
    }

    void upgrade(HttpRequest request, unsigned version) {
        const std::string path = request.target.substr(0, request.target.find('?'));
        auto service = server_.services.find(path);
        if (service == server_.services.end()) {
            reply(HttpResponse{404, "text/plain", "no WebSocket service at " + path, {}}, false, version);
            return;
        }
        if (std::optional<std::string> refusal = upgradeRefusal(request.method, request.headers)) {
            reply(HttpResponse{400, "text/plain", *refusal, {}}, false, version);
            return;
        }
        auto response = std::make_shared<http::response<http::empty_body>>(http::status::switching_protocols, 11);
        response->set(http::field::upgrade, "websocket");
        response->set(http::field::connection, "Upgrade");
        response->set(http::field::sec_websocket_accept, websocketAccept(request.headers["sec-websocket-key"]));
        stream_.expires_after(seconds(server_.settings.headerSeconds));
        upgrading_ = true;
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response, svc = service->second,
                           r = std::move(request)](ErrorCode ec, std::size_t) mutable {
                              if (ec || self->ended_) {
                                  self->end();
                                  return;
                              }
                              self->handOver(svc, r);
                          });
    }

    // The open (or refusing) count carries over to the WebSocket.
    void handOver(const std::shared_ptr<WsService>& service, const HttpRequest& request) {
        ended_ = true;
        stream_.expires_never();
        std::string leftover(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        auto ws = std::make_shared<WsConnection>(server_, stream_.release_socket(), strand_, id_, address_);
        server_.add(id_, ws);  // replaces this connection's entry
        ws->start(service, request, std::move(leftover), refuse_);
        // A stop that began before the entry was replaced did not see this WebSocket.
        if (server_.stopping) ws->stopByServer();
    }

    void reply(HttpResponse response, bool keepAlive, unsigned version) {
        if (ended_) return;
        auto message = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(response.status), version);
        message->set(http::field::content_type, response.contentType);
        for (auto& [name, value] : response.headers) message->set(name, value);
        message->body() = std::move(response.body);
        message->keep_alive(keepAlive);
        message->prepare_payload();
        stream_.expires_after(seconds(server_.settings.headerSeconds));
        http::async_write(stream_, *message,
                          [self = shared_from_this(), message, keepAlive](ErrorCode ec, std::size_t) {
                              if (ec || !keepAlive || self->ended_) {
                                  self->end();
                                  return;
                              }
                              self->read();
                          });
    }

    void end() {
        if (ended_) return;
        ended_ = true;
        ErrorCode ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
        server_.remove(id_);
        if (refuse_) {
            server_.refusing.fetch_sub(1);
        } else {
            server_.closed();
        }
    }

    Impl& server_;
    beast::tcp_stream stream_;
    IoStrand strand_;
    std::uint64_t id_;
    bool refuse_;
    bool ended_ = false;
    bool upgrading_ = false;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

// ---------------------------------------------------------------------------------------------------------

class AsioStrand final : public Strand {
public:
    AsioStrand(std::shared_ptr<Impl> server, IoStrand strand)
        : server_(std::move(server)), strand_(std::move(strand)) {}
    void post(std::function<void()> work) override {
        if (server_->onIoThread()) {
            work();
            return;
        }
        asio::post(strand_, std::move(work));
    }
    bool runningHere() const override { return strand_.running_in_this_thread() || server_->onIoThread(); }

private:
    std::shared_ptr<Impl> server_;  // keeps the io_context under the strand alive
    IoStrand strand_;
};

}  // namespace

void NetServer::Impl::accept() {
    IoStrand strand = asio::make_strand(ioc);
    acceptor.async_accept(strand, [this, strand](ErrorCode ec, tcp::socket socket) mutable {
        if (stopping) return;
        if (ec) {
            if (ec == asio::error::operation_aborted) return;
            if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
                ec == asio::error::no_memory) {
                // Out of file descriptors: wait for some to be given back instead of spinning (one line
                // for the whole pause).
                if (!acceptPaused) line("accept paused: " + ec.message());
                acceptPaused = true;
                acceptRetry.expires_after(std::chrono::milliseconds(100));
                acceptRetry.async_wait([this](ErrorCode e) {
                    if (!e && !stopping) accept();
                });
                return;
            }
            accept();
            return;
        }
        if (acceptPaused) line("accept resumed");
        acceptPaused = false;
        onAccepted(std::move(socket), std::move(strand));
        accept();
    });
}

void NetServer::Impl::onAccepted(tcp::socket socket, IoStrand strand) {
    ErrorCode ec;
    socket.set_option(tcp::no_delay(true), ec);
    const std::uint64_t id = nextId.fetch_add(1);
    bool refuse = false;
    if (open.load() >= settings.maxConnections) {
        refused.fetch_add(1);
        if (refusing.fetch_add(1) >= kMaxRefusing) {
            refusing.fetch_sub(1);
            socket.close(ec);
            return;
        }
        refuse = true;
    } else {
        open.fetch_add(1);
        accepted.fetch_add(1);
    }
    auto connection = std::make_shared<HttpConnection>(*this, std::move(socket), std::move(strand), id, refuse);
    add(id, connection);
    connection->start();
}

void NetServer::Impl::sweep() {
    sweepTimer.expires_after(kSweepEvery);
    sweepTimer.async_wait([this](ErrorCode ec) {
        if (ec || stopping) return;
        std::vector<std::shared_ptr<Connection>> all;
        {
            std::lock_guard lock(connectionsMutex);
            all.reserve(connections.size());
            for (auto& [id, weak] : connections)
                if (auto c = weak.lock()) all.push_back(std::move(c));
        }
        const Clock::time_point now = Clock::now();
        for (auto& c : all) c->sweep(now);
        sweep();
    });
}

NetServer::NetServer(NetSettings settings, Logger& log)
    : impl_(std::make_shared<Impl>(std::move(settings), log)) {}

NetServer::~NetServer() { stop(); }

void NetServer::setHttpHandler(std::shared_ptr<HttpHandler> handler) { impl_->http = std::move(handler); }

void NetServer::addWebSocket(std::string path, std::shared_ptr<WsService> service) {
    impl_->services[std::move(path)] = std::move(service);
}

std::shared_ptr<Strand> NetServer::makeStrand() {
    return std::make_shared<AsioStrand>(impl_, asio::make_strand(impl_->ioc));
}

std::optional<std::string> NetServer::start() {
    Impl& s = *impl_;
    if (s.started) return "already started";
    ErrorCode ec;
    auto address = asio::ip::make_address(s.settings.address, ec);
    if (ec) return "not an address: " + s.settings.address;
    tcp::endpoint endpoint(address, s.settings.port);
    s.acceptor.open(endpoint.protocol(), ec);
    if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        ErrorCode ignored;
        s.acceptor.close(ignored);
        return "cannot listen on " + s.settings.address + ":" + std::to_string(s.settings.port) + ": " +
               ec.message();
    }
    s.boundPort = s.acceptor.local_endpoint(ec).port();
    s.started = true;
    s.work.emplace(s.ioc.get_executor());
    asio::post(s.acceptor.get_executor(), [&s] {
        s.accept();
        s.sweep();
    });
    for (int i = 0; i < s.threadCount; ++i) s.threads.emplace_back([&s] { s.ioc.run(); });
    return std::nullopt;
}

std::uint16_t NetServer::port() const { return impl_->boundPort; }

void NetServer::stop() {
    Impl& s = *impl_;
    if (!s.started || s.stopped) return;
    s.stopped = true;
    s.stopping = true;
    asio::post(s.acceptor.get_executor(), [&s] {
        ErrorCode ignored;
        s.acceptor.close(ignored);
        s.acceptRetry.cancel();
        s.sweepTimer.cancel();
    });
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(s.connectionsMutex);
        for (auto& [id, weak] : s.connections)
            if (auto c = weak.lock()) all.push_back(std::move(c));
    }
    for (auto& c : all) c->stopByServer();
    all.clear();
    s.work.reset();
    {
        // Each connection sends its close frame and ends; one that cannot write in time is dropped.
        std::unique_lock lock(s.drainMutex);
        s.drained.wait_for(lock, std::chrono::seconds(2), [&s] { return s.open.load() == 0; });
    }
    s.ioc.stop();
    for (auto& t : s.threads) t.join();
    s.threads.clear();
    s.queuedOutput.clear();
    // The services hold strands, which hold this server: let them go now that nothing runs.
    s.services.clear();
    s.http.reset();
}

NetCounters NetServer::counters() const {
    const Impl& s = *impl_;
    return NetCounters{s.open.load(), s.accepted.load(), s.refused.load(), s.messagesIn.load(),
                       s.droppedForRate.load()};
}

}  // namespace gr::server::net
