// When the push client connects again, on the virtual clock over a scripted transport: a lost connection is
// made again with a growing delay, reset by a registration; a refused session ticket is never offered again,
// and a new one is tried at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/service_client/push_client.h"
#include "protocol/codec.h"

namespace gr {
namespace {

// The connections the client opened, each with the ticket it registered with.
struct Server {
    struct Transport final : ServiceTransport {
        explicit Transport(Server& s) : server(s) {}
        void open(TransportSink& s) override {
            sink = &s;
            server.opened.push_back(this);
        }
        void send(std::string frame) override {
            auto m = protocol::decodeClientMessage(frame);
            if (!m) return;
            if (const auto* r = std::get_if<protocol::PushRegister>(&m.value())) ticket = r->sessionTicket;
        }
        void close() override { closed = true; }
        Server& server;
        TransportSink* sink = nullptr;
        std::string ticket;
        bool closed = false;
    };

    TransportFactory factory() {
        return [this] { return std::make_unique<Transport>(*this); };
    }
    Transport& last() { return *opened.back(); }
    void registers(const std::string& pushId) {
        last().sink->transportFrame(protocol::encode(protocol::ServerMessage{protocol::PushRegistered{pushId}}));
    }
    void refusesTheTicket() {
        using protocol::ServerMessage;
        TransportSink* sink = last().sink;
        sink->transportFrame(protocol::encode(ServerMessage{
            protocol::Failure{protocol::Operation::PushRegister, protocol::ErrorCode::NotAuthenticated, "expired"}}));
        sink->transportFrame(protocol::encode(
            ServerMessage{protocol::Disconnected{protocol::DisconnectCause::NotAuthenticated, "expired"}}));
        sink->transportClosed(TransportEnd::ClosedByPeer);
    }
    void loses() { last().sink->transportClosed(TransportEnd::Lost); }
    void cannotBeReached() { last().sink->transportClosed(TransportEnd::CannotConnect); }

    // Owned by the client: only the newest is looked at, while the client still holds it.
    std::vector<Transport*> opened;
};

struct PushReconnect : ::testing::Test {
    // Seconds until the next connection opens (at most `bound`); -1 when none does.
    double secondsToNextConnect(double bound) {
        const std::size_t before = server.opened.size();
        for (double t = 0; t <= bound; t += 0.5) {
            if (server.opened.size() > before) return t;
            clock.advance(0.5);
        }
        return -1;
    }

    Scheduler scheduler;
    VirtualClock clock{scheduler};
    Server server;
    std::unique_ptr<PushClient> client = std::make_unique<PushClient>(scheduler, server.factory());
};

TEST_F(PushReconnect, ALostConnectionIsMadeAgainLessOftenUntilARegistrationSucceeds) {
    client->initialize({"push", "device-key-0000000001", "ticket-1"});
    ASSERT_EQ(server.opened.size(), 1u);
    server.last().sink->transportOpened();
    server.registers("push-id-1");
    server.loses();
    EXPECT_NEAR(secondsToNextConnect(120), 5, 0.6);
    // The server stays away: 10, 20, 40 s, then a minute at most.
    for (double expected : {10.0, 20.0, 40.0, 60.0, 60.0}) {
        server.cannotBeReached();
        EXPECT_NEAR(secondsToNextConnect(120), expected, 0.6);
    }
    // Back: a registration, and the next loss is retried after 5 s again.
    server.last().sink->transportOpened();
    server.registers("push-id-1");
    server.loses();
    EXPECT_NEAR(secondsToNextConnect(120), 5, 0.6);
    EXPECT_EQ(server.last().ticket, "") << "not yet open";
    server.last().sink->transportOpened();
    EXPECT_EQ(server.last().ticket, "ticket-1");
}

TEST_F(PushReconnect, ARefusedTicketIsNotOfferedAgainAndANewOneIsTriedAtOnce) {
    client->initialize({"push", "device-key-0000000001", "stale-ticket"});
    server.last().sink->transportOpened();
    server.refusesTheTicket();
    EXPECT_TRUE(client->ticketRefused());
    EXPECT_FALSE(client->connected());
    EXPECT_EQ(secondsToNextConnect(600), -1);
    // The caller presents what it holds again (another setup event with the same session): still nothing.
    client->initialize({"push", "device-key-0000000001", "stale-ticket"});
    EXPECT_EQ(secondsToNextConnect(60), -1);

    client->initialize({"push", "device-key-0000000001", "fresh-ticket"});
    ASSERT_EQ(server.opened.size(), 2u) << "a new ticket connects at once";
    server.last().sink->transportOpened();
    EXPECT_EQ(server.last().ticket, "fresh-ticket");
    server.registers("push-id-1");
    EXPECT_FALSE(client->ticketRefused());
    EXPECT_EQ(client->pushSubscriptionId(), "push-id-1");
    // A plain loss after that is made again as usual.
    server.loses();
    EXPECT_NEAR(secondsToNextConnect(120), 5, 0.6);
}

}  // namespace
}  // namespace gr
