// The client's WebSocket on Beast. One io_context and one thread per link; the thread ends when the link is
// destroyed.
#include "platform/ws/ws_link.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <deque>
#include <thread>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace gr::ws {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

// One deadline, set before the TCP connect and lifted after the upgrade, so the two share five
// seconds; resolving the name comes earlier and is not counted.
constexpr auto kConnectTimeout = std::chrono::seconds(5);
// 4 << 20 is 4,194,304 bytes, the same limit ProtocolChannel gives the decoder; a longer message
// makes the read fail, which ends the link.
constexpr std::size_t kMaxMessage = 4 << 20;
constexpr auto kCloseGrace = std::chrono::milliseconds(500);

}  // namespace

// Splits at the last colon, so a bracketed IPv6 host keeps its own colons: "[::1]:5000" gives host
// ::1 and port 5000.
std::optional<ServerAddress> parseServerAddress(std::string_view text) {
    ServerAddress address;
    const std::size_t colon = text.rfind(':');
    std::string_view host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) return std::nullopt;
    address.host = std::string(host);
    if (colon == std::string_view::npos) return address;
    std::string_view port = text.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // Rejects an empty port, trailing characters as in 80x, zero, and values such as 70000 that
    // the cast below would cut off.
    if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) return std::nullopt;
    address.port = static_cast<std::uint16_t>(value);
    return address;
}

// State of one link. The connection state is worked on by the network thread, which is why the
// WsLink methods post to ioc instead of touching it; the atomics and finished, guarded by
// doneMutex, are what both threads use. Pending operations keep the Impl alive through self.
struct WsLink::Impl : std::enable_shared_from_this<WsLink::Impl> {
    Impl(Poster p, std::weak_ptr<LinkReceiver> r) : poster(std::move(p)), receiver(std::move(r)) {}

    // Hands fn to the client's thread. The posted call takes a weak receiver and its own share of
    // the dropped flag, so it keeps neither the receiver nor the Impl alive while it waits.
    template <typename Fn>
    void deliver(Fn fn) {
        if (silenced) return;
        poster.post([weak = receiver, gone = dropped, fn = std::move(fn)]() mutable {
            if (gone->load()) return;  // posted before the link was destroyed, run after
            if (auto r = weak.lock()) fn(*r);
        });
    }

    // Closes the socket and stops the stream's timers. Closing the socket alone is not enough: a close
    // handshake that was under way keeps its timeout timer waiting, and with it the network thread, for
    // as long as the timeout is.
    void drop() {
        ErrorCode ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
        ws.set_option(websocket::stream_base::timeout{websocket::stream_base::none(), websocket::stream_base::none(),
                                                      false});
        beast::get_lowest_layer(ws).expires_never();
    }

    void end(LinkEnd e) {
        if (ended) return;
        // Closing the socket aborts pending operations, whose handlers call end again; this flag
        // turns those calls into no-ops, so the receiver hears of one end.
        ended = true;
        drop();
        deliver([e = std::move(e)](LinkReceiver& r) { r.onLinkEnd(e); });
        std::lock_guard lock(doneMutex);
        finished = true;
        doneCv.notify_all();
    }

    void start(const ServerAddress& address, std::string path) {
        host = address.host;
        resolver.async_resolve(address.host, std::to_string(address.port),
                               [self = shared_from_this(), path = std::move(path),
                                port = address.port](ErrorCode ec, tcp::resolver::results_type results) mutable {
                                   if (ec) return self->end({false, 0, 0, "cannot resolve: " + ec.message()});
                                   self->connect(results, std::move(path), port);
                               });
    }

    void connect(const tcp::resolver::results_type& results, std::string path, std::uint16_t port) {
        beast::get_lowest_layer(ws).expires_after(kConnectTimeout);
        beast::get_lowest_layer(ws).async_connect(
            results, [self = shared_from_this(), path = std::move(path), port](ErrorCode ec,
                                                                             const tcp::endpoint&) mutable {
                if (ec) return self->end({false, 0, 0, "cannot connect: " + ec.message()});
                ErrorCode ignored;
                beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true), ignored);
                self->handshake(std::move(path), port);
            });
    }

    void handshake(std::string path, std::uint16_t port) {
        ws.binary(true);
        ws.read_message_max(kMaxMessage);
        ws.set_option(websocket::stream_base::decorator([](websocket::request_type& req) {
            req.set(beast::http::field::user_agent, "ginrummy");
        }));
        ws.async_handshake(response, host + ":" + std::to_string(port), path,
                           [self = shared_from_this()](ErrorCode ec) {
                               if (ec) {
                                   // An HTTP answer other than 101 is passed on as httpStatus with
                                   // its body as text: 503 with the body "full" gives "refused:
                                   // 503 full". After a 101 the handshake itself failed, so the
                                   // status is reported as 0.
                                   const int status = self->response.result_int();
                                   std::string why = status != 0 && status != 101
                                                         ? "refused: " + std::to_string(status) + " " +
                                                               self->response.body()
                                                         : "handshake failed: " + ec.message();
                                   return self->end({false, status == 101 ? 0 : status, 0, why});
                               }
                               // The connect deadline is still set on the stream; left in place it
                               // would cut off the open connection.
                               beast::get_lowest_layer(self->ws).expires_never();
                               // Beast's own keep-alive stays off: the protocol pings.
                               websocket::stream_base::timeout t =
                                   websocket::stream_base::timeout::suggested(beast::role_type::client);
                               // The opening handshake is done, so from here on this limits how
                               // long the closing handshake waits for the server.
                               t.handshake_timeout = std::chrono::seconds(5);
                               self->ws.set_option(t);
                               // write does nothing until this is set, so messages sent during the
                               // connect are still in outgoing; the write call below starts
                               // sending them.
                               self->opened = true;
                               self->deliver([](LinkReceiver& r) { r.onLinkOpen(); });
                               self->read();
                               self->write();
                           });
    }

    void read() {
        ws.async_read(buffer, [self = shared_from_this()](ErrorCode ec, std::size_t) {
            if (ec) {
                const websocket::close_reason& reason = self->ws.reason();
                // A close frame from the server brings its code and reason; without one the code
                // stays 0, marking a connection that just broke.
                if (ec == websocket::error::closed || reason.code != websocket::close_code::none) {
                    return self->end({true, 0, static_cast<std::uint16_t>(reason.code),
                                      std::string(reason.reason.c_str())});
                }
                return self->end({true, 0, 0, "connection lost: " + ec.message()});
            }
            std::string bytes = beast::buffers_to_string(self->buffer.data());
            self->buffer.consume(self->buffer.size());
            self->deliver([b = std::move(bytes)](LinkReceiver& r) mutable { r.onLinkMessage(std::move(b)); });
            self->read();
        });
    }

    // Sends the front of outgoing, then runs again from the write handler until the queue is
    // empty. Beast allows one write at a time, which the writing flag ensures. With A, B and the
    // empty marker queued, A and B are written and popped, and the marker left alone starts the
    // close.
    void write() {
        if (writing || outgoing.empty() || !opened || ended) return;
        if (closeQueued && outgoing.size() == 1 && outgoing.front().empty()) {
            // The close marker: everything before it has gone out.
            writing = true;
            ws.async_close(websocket::close_code::normal, [self = shared_from_this()](ErrorCode) {
                self->writing = false;
                // The read loop ends with the server's close answer (or the timeout) and reports it.
            });
            return;
        }
        writing = true;
        ws.async_write(asio::buffer(outgoing.front()), [self = shared_from_this()](ErrorCode ec, std::size_t) {
            self->writing = false;
            // The buffer points into the front string, so it can be popped only once the write is
            // over; push_back on a deque leaves it in place meanwhile.
            self->outgoing.pop_front();
            if (ec) return self->end({true, 0, 0, "connection lost: " + ec.message()});
            self->write();
        });
    }

    Poster poster;
    std::weak_ptr<LinkReceiver> receiver;
    std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
    asio::io_context ioc{1};
    // Keeps run() from returning while nothing is pending, as before open; the destructor resets
    // it to let the thread finish.
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    tcp::resolver resolver{ioc};
    websocket::stream<beast::tcp_stream> ws{ioc};
    beast::flat_buffer buffer;
    websocket::response_type response;
    std::deque<std::string> outgoing;
    std::string host;
    std::thread thread;
    bool opened = false;
    bool writing = false;
    bool ended = false;
    bool closeQueued = false;
    bool silenced = false;
    std::atomic<bool> closeAsked{false};
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool finished = false;
};

WsLink::WsLink(Poster poster, std::weak_ptr<LinkReceiver> receiver)
    : impl_(std::make_shared<Impl>(std::move(poster), std::move(receiver))) {
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

WsLink::~WsLink() {
    impl_->dropped->store(true);
    // A close asked for just before (a disconnect that leaves its room first) gets a moment to go out.
    {
        std::unique_lock lock(impl_->doneMutex);
        // Returns at once if no close was asked for or the link has already ended; otherwise end
        // wakes it, or 500 ms pass.
        impl_->doneCv.wait_for(lock, kCloseGrace, [this] { return impl_->finished || !impl_->closeAsked; });
    }
    // The flags are set before drop so that the aborted handlers report nothing; with the work
    // guard gone, run() returns once they have finished.
    asio::post(impl_->ioc, [impl = impl_] {
        impl->silenced = true;
        impl->ended = true;
        impl->resolver.cancel();
        impl->drop();
        impl->work.reset();
    });
    impl_->thread.join();
    // Handlers that never ran hold the Impl; dropping them here breaks the cycle.
    impl_->ioc.restart();
    impl_->ioc.poll();
}

void WsLink::open(const ServerAddress& address, std::string path) {
    asio::post(impl_->ioc, [impl = impl_, address, p = std::move(path)]() mutable { impl->start(address, std::move(p)); });
}

void WsLink::send(std::string message) {
    asio::post(impl_->ioc, [impl = impl_, m = std::move(message)]() mutable {
        // Refusing messages after closeQueued keeps the marker last in outgoing, as write relies
        // on.
        if (impl->ended || impl->closeQueued) return;
        impl->outgoing.push_back(std::move(m));
        impl->write();
    });
}

void WsLink::close() {
    // Set here and not in the posted call, so a destructor that follows at once already sees it
    // and waits.
    impl_->closeAsked = true;
    asio::post(impl_->ioc, [impl = impl_] {
        if (impl->ended || impl->closeQueued) return;
        // Before the upgrade there is no WebSocket to close with a handshake, so the link ends on
        // the spot and queued messages are not sent.
        if (!impl->opened) return impl->end({false, 0, 0, "closed before it opened"});
        impl->closeQueued = true;
        impl->outgoing.emplace_back();  // the close marker, sent after everything queued
        impl->write();
    });
}

}  // namespace gr::ws
