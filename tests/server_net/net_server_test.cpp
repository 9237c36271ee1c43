// The listening port over real loopback sockets: plain HTTP to the handler, WebSocket upgrades to their
// service, and the per-connection limits, each refusal with its reason and nothing else harmed.
#include "server/net/net_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "raw_ws_client.h"

namespace gr::server::net {
namespace {

using testing::RawSocket;
using testing::RawWsClient;
using testing::Received;
using namespace std::chrono_literals;

using LockedLog = SharedRecordingLogger;

// Echoes every message back; "close:REASON" makes the service close with that reason; counts what it saw.
struct EchoService final : WsService {
    std::atomic<int> opened{0}, closedCount{0}, rateLimited{0}, messages{0};

    struct Session final : WsSession {
        EchoService& service;
        std::shared_ptr<Peer> peer;
        Session(EchoService& s, std::shared_ptr<Peer> p) : service(s), peer(std::move(p)) {}
        void onMessage(std::string_view payload) override {
            ++service.messages;
            if (payload.starts_with("close:")) {
                peer->close(4000, std::string(payload.substr(6)));
                return;
            }
            peer->send(payload);
        }
        void onRateLimited() override {
            ++service.rateLimited;
            peer->send("rate limited");
        }
        void onClosed() override { ++service.closedCount; }
    };

    std::unique_ptr<WsSession> open(std::shared_ptr<Peer> peer, const HttpRequest&) override {
        ++opened;
        return std::make_unique<Session>(*this, std::move(peer));
    }
};

// Answers from another thread, with what it was asked.
struct ThreadedHandler final : HttpHandler {
    void handle(HttpRequest request, HttpReply reply) override {
        std::thread([request = std::move(request), reply = std::move(reply)] {
            std::string agent = request.headers.contains("x-test") ? request.headers.at("x-test") : "";
            reply(HttpResponse{200, "text/plain", request.method + " " + request.target + " " + agent + " " +
                                                      std::to_string(request.body.size()),
                               {{"X-Answer", "yes"}}});
        }).detach();
    }
};

class NetServerTest : public ::testing::Test {
protected:
    void start(NetSettings settings = {}, int threads = 2) {
        settings.port = 0;
        settings.threads = threads;
        server_ = std::make_unique<NetServer>(settings, log_);
        server_->setHttpHandler(std::make_shared<ThreadedHandler>());
        server_->addWebSocket("/echo", echo_);
        ASSERT_FALSE(server_->start());
    }
    std::uint16_t port() const { return server_->port(); }
    RawWsClient ws() {
        auto client = RawWsClient::open(port(), "/echo");
        EXPECT_TRUE(client);
        return std::move(*client);
    }
    // Waits for what the server's threads update (counts, the service's sessions), within a bound.
    static bool eventually(const std::function<bool()>& holds) {
        for (int i = 0; i < 2500; ++i) {
            if (holds()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    bool openConnectionsBecome(std::size_t n) {
        return eventually([&] { return server_->counters().openConnections == n; });
    }

    LockedLog log_;
    std::shared_ptr<EchoService> echo_ = std::make_shared<EchoService>();
    std::unique_ptr<NetServer> server_;
};

TEST_F(NetServerTest, PlainRequestsReachTheHandlerAndKeepTheConnection) {
    start();
    auto socket = RawSocket::connect(port());
    ASSERT_TRUE(socket);
    for (int i = 0; i < 2; ++i) {
        socket->write("POST /backend/x?y=1 HTTP/1.1\r\nHost: a\r\nX-Test: seven\r\nContent-Length: 5\r\n\r\nhello");
        std::string answer = socket->readResponse(3s);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
        EXPECT_NE(answer.find("X-Answer: yes"), std::string::npos) << answer;
        EXPECT_NE(answer.find("POST /backend/x?y=1 seven 5"), std::string::npos) << answer;
    }
}

TEST_F(NetServerTest, BadRequestsGetTheirStatus) {
    NetSettings settings;
    settings.maxHttpBodyBytes = 100;
    settings.maxHttpHeaderBytes = 1024;
    start(settings);
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"body over the limit", "POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n" + std::string(101, 'b'), "413"},
        {"headers over the limit", "GET / HTTP/1.1\r\nX-Big: " + std::string(2000, 'h') + "\r\n\r\n", "431"},
        {"not HTTP", "\x16\x03\x01 hello\r\n\r\n", "400"},
        {"upgrade to no service", "GET /nowhere HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         "404"},
        {"upgrade without a key", "GET /echo HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Version: 13\r\n\r\n",
         "400"},
        {"upgrade of another version", "GET /echo HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                       "Sec-WebSocket-Version: 8\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         "400"},
    };
    for (const Case& c : cases) {
        auto socket = RawSocket::connect(port());
        ASSERT_TRUE(socket);
        socket->write(c.request);
        std::string answer = socket->readAll(2s);
        EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << c.name << ": " << answer;
    }
    EXPECT_EQ(echo_->opened, 0);
}

TEST_F(NetServerTest, MessagesGoBothWaysInOrder) {
    start();
    RawWsClient client = ws();
    std::string big(60000, 'x');
    for (std::string m : {std::string("one"), big, std::string("three")}) ASSERT_TRUE(client.sendBinary(m));
    EXPECT_EQ(client.nextMessageOrEnd().payload, "one");
    EXPECT_EQ(client.nextMessageOrEnd().payload, big);
    EXPECT_EQ(client.nextMessageOrEnd().payload, "three");
    // A ping is answered with its payload.
    client.send(WsOpcode::Ping, "are you there");
    Received pong = client.next();
    EXPECT_EQ(pong.kind, Received::Kind::Pong);
    EXPECT_EQ(pong.payload, "are you there");
}

// Frames of every size around the server's read buffers, sent in one write: each read ends inside some
// frame, and the one-thread server batches the answers; every message still comes back whole and in order.
TEST_F(NetServerTest, ManyFramesInOneWriteComeBackInOrder) {
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        server_.reset();
        start({}, threads);
        RawWsClient client = ws();
        std::vector<std::string> sent;
        std::string burst;
        for (int i = 0; burst.size() < 200 * 1024; ++i) {
            const std::size_t size = (static_cast<std::size_t>(i) * 131) % 1400 + 1;
            std::string m = std::to_string(i) + ":" + std::string(size, static_cast<char>('a' + i % 26));
            appendClientFrame(burst, WsOpcode::Binary, m, static_cast<std::uint32_t>(i) * 2654435761u);
            sent.push_back(std::move(m));
        }
        // A frame split over two writes at a read buffer's edge, then the close in the same write as the rest.
        std::string last;
        appendClientFrame(last, WsOpcode::Binary, std::string(700, 'z'), 99);
        appendClientFrame(last, WsOpcode::Close, closePayload(WsClose::Normal, "done"), 5);
        ASSERT_TRUE(client.sendRaw(burst + last.substr(0, 300)));
        ASSERT_TRUE(client.sendRaw(last.substr(300)));
        sent.push_back(std::string(700, 'z'));
        std::size_t inOrder = 0;
        for (; inOrder < sent.size(); ++inOrder) {
            Received r = client.nextMessageOrEnd();
            if (r.kind != Received::Kind::Message || r.payload != sent[inOrder]) break;
        }
        EXPECT_EQ(inOrder, sent.size());
        Received close = client.next();
        EXPECT_EQ(close.kind, Received::Kind::Close);
        EXPECT_EQ(close.code, WsClose::Normal);
        EXPECT_TRUE(client.endsWithin(3s));
    }
}

// A client that sends but never reads: once what waits for it passes the limit it is cut off, and a
// bystander on the same server is not held up.
TEST_F(NetServerTest, AReaderTooSlowIsCutOffAtTheQueueLimit) {
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        server_.reset();
        NetSettings settings;
        settings.maxQueuedBytes = 256 * 1024;
        settings.maxCallsPerSecond = 100000;
        start(settings, threads);
        RawWsClient slow = ws();
        int small = 4096;
        ::setsockopt(slow.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        RawWsClient bystander = ws();
        const std::string big(60000, 's');
        // Far more than the kernel's buffers and the limit together; the writes fail once the server cuts it.
        for (int i = 0; i < 1000 && slow.sendBinary(big); ++i) {
        }
        EXPECT_TRUE(eventually([&] {
            for (const std::string& line : log_.lines())
                if (line.find("closed: too slow to read what it was sent") != std::string::npos) return true;
            return false;
        }));
        EXPECT_TRUE(openConnectionsBecome(1));
        ASSERT_TRUE(bystander.sendBinary("still here"));
        EXPECT_EQ(bystander.nextMessageOrEnd().payload, "still here");
    }
}

struct BrokenFrame {
    const char* name;
    std::string bytes;
    std::uint16_t code;
    const char* reason;
};

TEST_F(NetServerTest, BrokenFramesCloseOnlyTheirConnectionWithAReason) {
    NetSettings settings;
    settings.maxMessageBytes = 1000;
    start(settings);
    std::string unmasked;
    appendServerFrame(unmasked, WsOpcode::Binary, "abc");
    std::string text;
    appendClientFrame(text, WsOpcode::Text, "hi", 1);
    std::string big;
    appendClientFrame(big, WsOpcode::Binary, std::string(1001, 'b'), 1);
    const std::vector<BrokenFrame> cases = {
        {"unmasked", unmasked, WsClose::ProtocolError, "unmasked client frame"},
        {"text", text, WsClose::UnsupportedData, "binary frames only"},
        {"oversize", big, WsClose::TooBig, "message over 1000 bytes"},
        {"garbage", std::string("\xFF\xFF\xFF\xFF garbage", 12), WsClose::ProtocolError, "reserved frame bits set"},
    };
    RawWsClient bystander = ws();
    for (const BrokenFrame& c : cases) {
        RawWsClient client = ws();
        client.sendRaw(c.bytes);
        Received closing = client.nextMessageOrEnd();
        ASSERT_EQ(closing.kind, Received::Kind::Close) << c.name;
        EXPECT_EQ(closing.code, c.code) << c.name;
        EXPECT_EQ(closing.reason, c.reason) << c.name;
        EXPECT_TRUE(client.endsWithin(2s)) << c.name;
    }
    // The connection beside them never noticed.
    bystander.sendBinary("still here");
    EXPECT_EQ(bystander.nextMessageOrEnd().payload, "still here");
    EXPECT_TRUE(openConnectionsBecome(1));
    // One line when each opened and one when each closed, with the reason.
    std::size_t closedLines = 0;
    for (const std::string& line : log_.lines())
        if (line.find("closed: ") != std::string::npos) ++closedLines;
    EXPECT_EQ(closedLines, cases.size());
}

TEST_F(NetServerTest, ServiceClosesWithItsReason) {
    start();
    RawWsClient client = ws();
    client.sendBinary("close:room is gone");
    Received closing = client.nextMessageOrEnd();
    ASSERT_EQ(closing.kind, Received::Kind::Close);
    EXPECT_EQ(closing.code, 4000);
    EXPECT_EQ(closing.reason, "room is gone");
    // The client answers the close; the server then ends the stream and the session has heard of it.
    client.send(WsOpcode::Close, closePayload(4000, ""));
    EXPECT_TRUE(client.endsWithin(2s));
    EXPECT_TRUE(openConnectionsBecome(0));
    EXPECT_EQ(echo_->closedCount, 1);
}

TEST_F(NetServerTest, CallsOverTheRateAreDroppedAndTheClientToldOnce) {
    NetSettings settings;
    settings.maxCallsPerSecond = 5;
    start(settings);
    RawWsClient client = ws();
    std::string burst;
    for (int i = 0; i < 12; ++i) appendClientFrame(burst, WsOpcode::Binary, "m" + std::to_string(i), 7);
    client.sendRaw(burst);  // one write, well inside one second
    std::vector<std::string> got;
    for (int i = 0; i < 6; ++i) got.push_back(client.nextMessageOrEnd().payload);
    EXPECT_EQ(got, (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4", "rate limited"}));
    EXPECT_EQ(client.nextMessageOrEnd(300ms).kind, Received::Kind::Timeout);
    EXPECT_EQ(echo_->rateLimited, 1);
    EXPECT_EQ(server_->counters().droppedForRate, 7u);
}

TEST_F(NetServerTest, ConnectionsOverTheLimitAreRefusedUntilOneCloses) {
    NetSettings settings;
    settings.maxConnections = 2;
    start(settings);
    std::optional<RawWsClient> first = ws();
    RawWsClient second = ws();
    ASSERT_TRUE(openConnectionsBecome(2));

    // A WebSocket over the limit is upgraded only to be told why it is closed.
    RawWsClient third = ws();
    Received refused = third.nextMessageOrEnd();
    ASSERT_EQ(refused.kind, Received::Kind::Close);
    EXPECT_EQ(refused.code, 1013);
    EXPECT_EQ(refused.reason, "too many connections");
    // Plain HTTP over the limit gets a 503.
    auto plain = RawSocket::connect(port());
    ASSERT_TRUE(plain);
    plain->write("GET /status HTTP/1.1\r\n\r\n");
    EXPECT_EQ(plain->readAll(2s).rfind("HTTP/1.1 503", 0), 0u);
    EXPECT_EQ(server_->counters().refusedConnections, 2u);
    // The client hears its 101 a moment before the server opens the session.
    EXPECT_TRUE(eventually([&] { return echo_->opened == 2; }));

    // The ones inside are untouched; once one leaves there is room again.
    second.sendBinary("fine");
    EXPECT_EQ(second.nextMessageOrEnd().payload, "fine");
    first.reset();
    ASSERT_TRUE(openConnectionsBecome(1));
    RawWsClient fourth = ws();
    fourth.sendBinary("in");
    EXPECT_EQ(fourth.nextMessageOrEnd().payload, "in");
}

TEST_F(NetServerTest, StopClosesEveryConnectionAndTellsItsSession) {
    start();
    RawWsClient a = ws();
    RawWsClient b = ws();
    ASSERT_TRUE(openConnectionsBecome(2));
    server_->stop();
    for (RawWsClient* c : {&a, &b}) {
        Received closing = c->nextMessageOrEnd();
        ASSERT_EQ(closing.kind, Received::Kind::Close);
        EXPECT_EQ(closing.code, WsClose::GoingAway);
        EXPECT_EQ(closing.reason, "server stopping");
    }
    EXPECT_EQ(echo_->closedCount, 2);
    EXPECT_EQ(server_->counters().openConnections, 0u);
}

}  // namespace
}  // namespace gr::server::net
