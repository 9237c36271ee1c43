// A link the server refuses (a push registration with a forged session ticket: Failure and Disconnected,
// NotAuthenticated, then a 1008 close) ends, tells its receiver once, and tears down within a bound
// however the client reacts to the refusal; a link closed and dropped against a peer that never answers the
// close goes after its short grace, not after the close handshake's timeout.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client_pump.h"
#include "platform/service_client/push_client.h"
#include "platform/ws/ws_link.h"
#include "platform/ws/ws_transport.h"
#include "protocol/codec.h"
#include "server/net/server_app.h"
#include "server/net/ws_handshake.h"
#include "sign_in.h"

namespace gr {
namespace {

using server::net::EmbeddedServer;
using server::net::testing::ClientPump;

struct Recorder final : ws::LinkReceiver {
    void onLinkOpen() override { ++opens; }
    void onLinkMessage(std::string bytes) override {
        messages.push_back(std::move(bytes));
        if (onMessage) onMessage();
    }
    void onLinkEnd(const ws::LinkEnd& e) override {
        ends.push_back(e);
        if (onEnd) onEnd();
    }
    int opens = 0;
    std::vector<std::string> messages;
    std::vector<ws::LinkEnd> ends;
    std::function<void()> onMessage, onEnd;
};

// Destroys the object on a thread of its own; false when that did not finish within the bound (the thread
// is then left behind, and the test fails rather than hangs).
template <class T>
bool destroyedWithin(std::unique_ptr<T> object, std::chrono::milliseconds bound) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([object = std::move(object), done]() mutable {
        object.reset();
        done->set_value();
    }).detach();
    return finished.wait_for(bound) == std::future_status::ready;
}

enum class Reaction {
    WaitForTheEnd,
    DestroyOnTheRefusal,
    CloseAndDestroyOnTheRefusal,  // what the chat client does on a refused authentication
    CloseOnTheRefusal,
    CloseOnTheEnd,
    CloseWithTheRegistration,    // before the server has checked the ticket
    DestroyWithTheRegistration,
    KeepSendingThroughTheRefusal,  // pings queued behind the registration meet the server's close
};

struct Case {
    const char* name;
    Reaction reaction;
};

class RefusedLink : public ::testing::TestWithParam<Case> {};

TEST_P(RefusedLink, EndsAndTearsDownWithinABound) {
    EmbeddedServer server(EmbeddedServer::loopbackSettings(0), nullptr);
    ASSERT_EQ(server.start(), std::nullopt);
    Scheduler scheduler;
    ClientPump pump;
    pump.add(scheduler);
    auto recorder = std::make_shared<Recorder>();
    auto link = std::make_unique<ws::WsLink>(scheduler.poster(), recorder);
    std::optional<bool> destroyedInTime;
    const Reaction reaction = GetParam().reaction;
    recorder->onMessage = [&] {
        if (recorder->messages.size() != 1) return;
        if (reaction == Reaction::CloseOnTheRefusal || reaction == Reaction::CloseAndDestroyOnTheRefusal)
            link->close();
        // Inside the receiver's call, as a client drops its transport; the calls already posted behind this
        // one (the Disconnected message, the end) must not come.
        if (reaction == Reaction::DestroyOnTheRefusal || reaction == Reaction::CloseAndDestroyOnTheRefusal)
            destroyedInTime = destroyedWithin(std::move(link), std::chrono::seconds(3));
    };
    recorder->onEnd = [&] {
        if (reaction == Reaction::CloseOnTheEnd) link->close();
    };
    link->open(ws::ServerAddress{"127.0.0.1", server.port()}, "/push");
    ASSERT_TRUE(pump.until([&] { return recorder->opens == 1; }));
    const protocol::ClientMessage registration{protocol::PushRegister{"device-key-of-refused-01", "forged-ticket"}};
    link->send(protocol::encode(registration));
    if (reaction == Reaction::KeepSendingThroughTheRefusal)
        for (std::uint64_t i = 0; i < 2000; ++i) link->send(protocol::encode(protocol::ClientMessage{protocol::Ping{i}}));
    if (reaction == Reaction::DestroyWithTheRegistration) {
        EXPECT_TRUE(destroyedWithin(std::move(link), std::chrono::seconds(3)));
        EXPECT_TRUE(pump.until([&] { return server.app().net().counters().openConnections == 0; }));
        EXPECT_TRUE(recorder->ends.empty());
        return;
    }
    if (reaction == Reaction::CloseWithTheRegistration) {
        link->close();
        ASSERT_TRUE(pump.until([&] { return !recorder->ends.empty(); }));
        EXPECT_TRUE(recorder->ends[0].wasOpen);
        EXPECT_TRUE(destroyedWithin(std::move(link), std::chrono::seconds(3)));
        EXPECT_TRUE(pump.until([&] { return server.app().net().counters().openConnections == 0; }));
        return;
    }
    ASSERT_TRUE(pump.until([&] { return !recorder->messages.empty(); }));
    auto first = protocol::decodeServerMessage(recorder->messages[0]);
    ASSERT_TRUE(first);
    const auto* failure = std::get_if<protocol::Failure>(&first.value());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->code, protocol::ErrorCode::NotAuthenticated);

    if (reaction == Reaction::DestroyOnTheRefusal || reaction == Reaction::CloseAndDestroyOnTheRefusal) {
        EXPECT_EQ(destroyedInTime, std::optional<bool>(true));
        pump.settle(std::chrono::milliseconds(100));
        EXPECT_EQ(recorder->messages.size(), 1u) << "a destroyed link calls its receiver no more";
        EXPECT_TRUE(recorder->ends.empty()) << "a destroyed link calls its receiver no more";
    } else {
        ASSERT_TRUE(pump.until([&] { return !recorder->ends.empty(); }));
        pump.settle(std::chrono::milliseconds(50));
        ASSERT_EQ(recorder->ends.size(), 1u);
        EXPECT_TRUE(recorder->ends[0].wasOpen);
        if (reaction != Reaction::CloseOnTheRefusal) {
            EXPECT_EQ(recorder->ends[0].closeCode, 1008);
        }
        EXPECT_TRUE(destroyedWithin(std::move(link), std::chrono::seconds(3)));
    }
    // The server lets go of the connection too.
    EXPECT_TRUE(pump.until([&] { return server.app().net().counters().openConnections == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Reactions, RefusedLink,
                         ::testing::Values(Case{"WaitForTheEnd", Reaction::WaitForTheEnd},
                                           Case{"DestroyOnTheRefusal", Reaction::DestroyOnTheRefusal},
                                           Case{"CloseAndDestroyOnTheRefusal", Reaction::CloseAndDestroyOnTheRefusal},
                                           Case{"CloseOnTheRefusal", Reaction::CloseOnTheRefusal},
                                           Case{"CloseOnTheEnd", Reaction::CloseOnTheEnd},
                                           Case{"CloseWithTheRegistration", Reaction::CloseWithTheRegistration},
                                           Case{"DestroyWithTheRegistration", Reaction::DestroyWithTheRegistration},
                                           Case{"KeepSendingThroughTheRefusal", Reaction::KeepSendingThroughTheRefusal}),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A peer that takes the upgrade and then never says another word: no close answer, no end of the stream.
class SilentPeer {
public:
    SilentPeer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 1) != 0) return;
        socklen_t length = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentPeer() {
        ::shutdown(fd_, SHUT_RDWR);
        if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
        if (client_ >= 0) ::close(client_);
    }
    std::uint16_t port() const { return port_; }

private:
    void serve() {
        client_ = ::accept(fd_, nullptr, nullptr);
        if (client_ < 0) return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string marker = "Sec-WebSocket-Key: ";
        const std::size_t at = request.find(marker);
        if (at == std::string::npos) return;
        const std::string key = request.substr(at + marker.size(), request.find("\r\n", at) - at - marker.size());
        const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Accept: " + server::net::websocketAccept(key) + "\r\n\r\n";
        ::send(client_, answer.data(), answer.size(), MSG_NOSIGNAL);
        while (::recv(client_, buffer, sizeof buffer, 0) > 0) {
        }
    }

    int fd_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// Closing and going at once (a client shutting down) against a peer that never answers the close: the
// link waits its short grace for the close to go out, and no timer of the close handshake keeps it longer.
TEST(SilentPeerLink, ClosedAndDestroyedIsGoneSoonAfterTheGrace) {
    SilentPeer peer;
    ASSERT_NE(peer.port(), 0);
    Scheduler scheduler;
    ClientPump pump;
    pump.add(scheduler);
    auto recorder = std::make_shared<Recorder>();
    auto link = std::make_unique<ws::WsLink>(scheduler.poster(), recorder);
    link->open(ws::ServerAddress{"127.0.0.1", peer.port()}, "/push");
    ASSERT_TRUE(pump.until([&] { return recorder->opens == 1; }));
    link->close();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(destroyedWithin(std::move(link), std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Frames of many seconds each, so the client's reconnect delays pass while the network gets real time.
void runFrames(Scheduler& scheduler, int frames, double seconds) {
    for (int i = 0; i < frames; ++i) {
        scheduler.update(seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A device whose ticket the server refuses stops knocking with it, registers once a fresh sign-in hands it
// a new ticket, and its links come down within a bound.
TEST(RefusedPushDevice, WaitsForANewTicketAndThenRegisters) {
    EmbeddedServer server(EmbeddedServer::loopbackSettings(0), nullptr);
    ASSERT_EQ(server.start(), std::nullopt);
    Scheduler scheduler;
    ClientPump pump;
    pump.add(scheduler);
    auto push = std::make_unique<PushClient>(
        scheduler, ws::wsTransportFactory(scheduler, ws::ServerAddress{"127.0.0.1", server.port()}, ws::kPushPath));
    auto accepted = [&] { return server.app().net().counters().acceptedConnections; };
    push->initialize(PushInitSettings{"push", "device-key-of-refused-01", "forged-ticket"});
    ASSERT_TRUE(pump.until([&] { return push->ticketRefused() && !push->connected(); }));
    runFrames(scheduler, 30, 10.0);  // five minutes of the client's time
    EXPECT_EQ(accepted(), 1u) << "asked again with a ticket it was told is no good";
    EXPECT_TRUE(push->pushSubscriptionId().empty());

    const auto fresh = server::net::testing::signIn(server.port(), "refused-device-owner");
    const auto beforeNewTicket = accepted();  // the sign-in's own HTTP connection counts too
    push->initialize(PushInitSettings{"push", "device-key-of-refused-01", fresh.ticket});
    ASSERT_TRUE(pump.until([&] { return !push->pushSubscriptionId().empty(); }));
    EXPECT_FALSE(push->ticketRefused());
    EXPECT_EQ(accepted(), beforeNewTicket + 1);

    ASSERT_TRUE(destroyedWithin(std::move(push), std::chrono::seconds(3)));
    EXPECT_TRUE(pump.until([&] { return server.app().net().counters().openConnections == 0; }));
}

}  // namespace
}  // namespace gr
