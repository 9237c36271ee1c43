// A seat taken back over real sockets: the server started on an ephemeral loopback port, a game client in
// the room, and a player whose TCP connection ends without a word and who comes back on a new connection
// with the seat's ticket.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client_pump.h"
#include "platform/room_service.h"
#include "platform/ws/ws_services.h"
#include "protocol/codec.h"
#include "raw_ws_client.h"
#include "server/net/server_app.h"

namespace gr::server::net {
namespace {

using testing::ClientPump;
using testing::RawWsClient;
using testing::Received;
using namespace std::chrono_literals;

// Reads server messages from a raw connection until one of type M arrives.
template <typename M>
std::optional<M> nextOf(RawWsClient& raw, std::vector<protocol::ServerMessage>* seen = nullptr) {
    for (int i = 0; i < 50; ++i) {
        Received r = raw.nextMessageOrEnd(3s);
        if (r.kind != Received::Kind::Message) return std::nullopt;
        auto decoded = protocol::decodeServerMessage(r.payload);
        if (!decoded) return std::nullopt;
        if (seen) seen->push_back(decoded.value());
        if (const auto* m = std::get_if<M>(&decoded.value())) return *m;
    }
    return std::nullopt;
}

void say(RawWsClient& raw, protocol::ClientMessage message) { raw.sendBinary(protocol::encode(message)); }

class RejoinEndToEnd : public ::testing::TestWithParam<int> {};

TEST_P(RejoinEndToEnd, ASeatWhoseConnectionDiedIsTakenBackOnANewOne) {
    ServerSettings settings = EmbeddedServer::roomsAloneSettings(0);
    settings.net.threads = GetParam();
    EmbeddedServer server(std::move(settings), nullptr);
    ASSERT_FALSE(server.start());

    Scheduler scheduler;
    Lifetime life;
    ClientPump pump;
    pump.add(scheduler);
    auto host = ws::makeRoomService(scheduler, ws::ServerAddress{"127.0.0.1", server.port()});
    std::vector<int> away, back, left;
    std::vector<RemoteCall> calls;
    host->onSeatAway.subscribe(life, [&](int actor) { away.push_back(actor); });
    host->onSeatReturned.subscribe(life, [&](int actor) { back.push_back(actor); });
    host->onSeatLeft.subscribe(life, [&](const RoomSeat& s, SeatLeaveCause) { left.push_back(s.actorNumber); });
    host->onCall.subscribe(life, [&](const RemoteCall& c) { calls.push_back(c); });
    host->setKeepSeat(true);
    ASSERT_TRUE(host->connect(RoomConnectSettings{"v4.1", "host", "Host", true}));
    ASSERT_TRUE(pump.until([&] { return host->inLobby(); }));
    RoomOptions two;
    two.maxSeats = 2;
    ASSERT_TRUE(host->createRoom("1207", two));
    ASSERT_TRUE(pump.until([&] { return host->inRoom(); }));

    // The guest joins, asking for its seat to be kept, and is given the seat's ticket.
    std::optional<protocol::SeatTicket> ticket;
    {
        auto guest = RawWsClient::open(server.port(), "/rooms");
        ASSERT_TRUE(guest);
        say(*guest, protocol::Hello{protocol::kProtocolRevision, "v4.1", "guest", "Guest"});
        say(*guest, protocol::SetSurvivalTime{60.001f});
        say(*guest, protocol::KeepSeat{true});
        say(*guest, protocol::JoinRoom{"1207"});
        auto joined = nextOf<protocol::RoomJoined>(*guest);
        ASSERT_TRUE(joined);
        EXPECT_EQ(joined->localActor, 2);
        ticket = nextOf<protocol::SeatTicket>(*guest);
        ASSERT_TRUE(ticket);
        EXPECT_EQ(ticket->actor, 2);
        EXPECT_EQ(ticket->secret.size(), 32u);
        ASSERT_TRUE(pump.until([&] { return host->seats().size() == 2; }));
    }  // its socket closes with no close frame: the connection died

    ASSERT_TRUE(pump.until([&] { return away == std::vector<int>{2}; })) << "the host hears the seat is away";
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(host->seats().size(), 2u) << "the seat is kept";

    auto again = RawWsClient::open(server.port(), "/rooms");
    ASSERT_TRUE(again);
    say(*again, protocol::Hello{protocol::kProtocolRevision, "v4.1", "guest", "Guest"});
    // A guessed secret is refused; the ticket's is not.
    say(*again, protocol::RejoinRoom{"1207", 2, std::string(32, '0')});
    auto refused = nextOf<protocol::Failure>(*again);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, protocol::ErrorCode::NoSuchSeat);
    say(*again, protocol::RejoinRoom{"1207", 2, ticket->secret});
    auto rejoined = nextOf<protocol::RoomJoined>(*again);
    ASSERT_TRUE(rejoined);
    EXPECT_EQ(rejoined->localActor, 2) << "the same actor number";
    EXPECT_EQ(rejoined->room.masterActor, 1);
    auto fresh = nextOf<protocol::SeatTicket>(*again);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->secret, ticket->secret) << "a used secret is not good twice";
    ASSERT_TRUE(pump.until([&] { return back == std::vector<int>{2}; }));

    // Calls flow both ways again.
    host->sendCall("onAckTurnOver", {std::int32_t{1}}, RoomTarget::Others);
    auto delivered = nextOf<protocol::CallDelivered>(*again);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->method, "onAckTurnOver");
    say(*again, protocol::SendCall{"dealACK", protocol::TargetGroup::Master, 0, {protocol::Seat{2}}, false});
    ASSERT_TRUE(pump.until([&] { return !calls.empty(); }));
    EXPECT_EQ(calls[0].method, "dealACK");
    EXPECT_EQ(calls[0].senderActor, 2);
    EXPECT_TRUE(left.empty());
}

INSTANTIATE_TEST_SUITE_P(Threads, RejoinEndToEnd, ::testing::Values(1, 4));

}  // namespace
}  // namespace gr::server::net
