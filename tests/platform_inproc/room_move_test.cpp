// The room client following a room to another node: scripted nodes answer frames as the server would, so
// every step of a move (leave quietly, hello again with the same ticket, the lobby, the repeated join) and
// its bounds can be checked one frame at a time.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>

#include "platform/service_client/room_client.h"
#include "protocol/codec.h"

namespace gr {
namespace {

using protocol::ClientMessage;
using protocol::ServerMessage;

// A node's answers to one frame, by what it is.
using Script = std::function<std::vector<ServerMessage>(const ClientMessage&)>;

// Declared ahead because the two types refer to each other: a transport keeps a reference to its
// network, and the network owns the transports.
struct Network;

// The server's end of one connection. What the client sends is decoded and kept in sent, and the
// script's answers wait encoded in inbox until pump() delivers them.
struct NodeTransport final : ServiceTransport {
    NodeTransport(Network& n, std::string a) : network(n), address(std::move(a)) {}
    void open(TransportSink& s) override { sink = &s; }
    // Defined below Network, since it looks up the node's script and needs the complete type.
    void send(std::string frame) override;
    void close() override { closed = true; }

    Network& network;
    std::string address;
    TransportSink* sink = nullptr;
    // Set from either side, by the client closing or by the node going away. From then on pump()
    // passes this transport over.
    bool closed = false;
    bool refused = false;  // the node cannot be reached
    bool openDelivered = false;
    std::deque<std::string> inbox;
    std::vector<ClientMessage> sent;
};

// What the client holds: the node's end stays with the network, so the client may drop its transport
// inside a call from it (as it does with the real ones).
struct Handle final : ServiceTransport {
    explicit Handle(NodeTransport& t) : end(t) {}
    // A client that drops its transport without closing it must not be called again, so
    // destruction marks the end as closed. The end itself lives on in the network, and pump() may
    // still be holding a pointer to it.
    ~Handle() override { end.closed = true; }
    void open(TransportSink& s) override { end.open(s); }
    void send(std::string frame) override { end.send(std::move(frame)); }
    void close() override { end.close(); }
    NodeTransport& end;
};

struct Network {
    std::map<std::string, Script> nodes;
    // Owned through unique_ptr so that each end keeps its address as the vector grows; opened and
    // the handles both point at them.
    std::vector<std::unique_ptr<NodeTransport>> ends;
    // In the order the client made its connections, which is how the tests tell the first node
    // from the one it moved to.
    std::vector<NodeTransport*> opened;
    // Read once, when a transport is made, so an address has to be added before the client tries
    // it.
    std::set<std::string> down;

    std::unique_ptr<ServiceTransport> make(const std::string& address) {
        if (address.find(':') == std::string::npos) return nullptr;  // as the real factory: not HOST:PORT
        ends.push_back(std::make_unique<NodeTransport>(*this, address));
        NodeTransport* t = ends.back().get();
        t->refused = down.contains(address);
        opened.push_back(t);
        return std::make_unique<Handle>(*t);
    }
    // Delivers what the live transports have to say until nothing is left (bounded: a client that moved
    // for ever would otherwise never let the test end).
    void pump() {
        int steps = 0;
        // Each pass delivers one event and then scans again from the first transport, because any
        // callback may change the list or close an entry. The loop ends on a pass that finds
        // nothing to deliver.
        for (bool more = true; more && steps < 1000; ++steps) {
            more = false;
            for (std::size_t i = 0; i < opened.size(); ++i) {
                NodeTransport* t = opened[i];
                // Without a sink the client has not opened the transport yet, so there is nobody
                // to tell.
                if (t->closed || !t->sink) continue;
                if (t->refused) {
                    // Marked before the callback, so that nothing more is delivered on this
                    // transport whatever the client does inside it.
                    t->closed = true;
                    t->sink->transportClosed(TransportEnd::CannotConnect);
                    more = true;
                    break;
                }
                if (!t->openDelivered) {
                    t->openDelivered = true;
                    t->sink->transportOpened();
                    more = true;
                    break;
                }
                if (t->inbox.empty()) continue;
                // Copied out and removed before delivery, because the client may send from inside
                // the callback and so add new answers to this same queue.
                const std::string frame = t->inbox.front();
                t->inbox.pop_front();
                t->sink->transportFrame(frame);
                more = true;
                break;  // the client may have opened or closed transports
            }
        }
    }
};

void NodeTransport::send(std::string frame) {
    auto decoded = protocol::decodeClientMessage(frame);
    // A failed ASSERT returns from this function only: the test is marked as failed and goes on,
    // and the frame gets no answer.
    ASSERT_TRUE(decoded);
    sent.push_back(decoded.value());
    // Answers are queued and not delivered here, so the client is never called back from inside
    // its own send. An address without a script throws from at(); a node that is down needs none,
    // since it never opens and so is sent nothing.
    for (const auto& answer : network.nodes.at(address)(decoded.value())) inbox.push_back(protocol::encode(answer));
}

// The client is actor 2 beside a host who is master. The rejoin test relies on that 2 when it
// checks the seat asked for.
protocol::RoomJoined joined(const std::string& name) {
    protocol::RoomJoined j;
    j.room.name = name;
    j.room.maxSeats = 2;
    j.room.masterActor = 1;
    j.room.seats = {{1, "host", "h", {}}, {2, "me", "u", {}}};
    j.localActor = 2;
    return j;
}

// A node that welcomes, keeps a lobby, and answers joins with `onJoin`.
Script node(std::function<std::vector<ServerMessage>(const ClientMessage&)> onJoin) {
    return [onJoin](const ClientMessage& m) -> std::vector<ServerMessage> {
        if (const auto* hello = std::get_if<protocol::Hello>(&m)) return {protocol::Welcome{hello->userId}};
        if (std::holds_alternative<protocol::JoinLobby>(m)) return {protocol::LobbyJoined{}, protocol::RoomList{}};
        if (std::holds_alternative<protocol::JoinRandomRoom>(m) || std::holds_alternative<protocol::JoinRoom>(m) ||
            std::holds_alternative<protocol::RejoinRoom>(m))
            return onJoin(m);
        // Everything else, such as the survival time, is taken without an answer.
        return {};
    };
}

// A rejoin counts as JoinRoom here, like everything that is not a random join.
protocol::Operation operationOf(const ClientMessage& m) {
    return std::holds_alternative<protocol::JoinRandomRoom>(m) ? protocol::Operation::JoinRandomRoom
                                                               : protocol::Operation::JoinRoom;
}

// The lobby of such a node works as usual, and only joins are sent away, always to the same
// address whatever was asked for.
Script sendsTo(const std::string& address) {
    return node([address](const ClientMessage& m) -> std::vector<ServerMessage> {
        return {protocol::RoomElsewhere{operationOf(m), address}};
    });
}

struct Rig {
    // A fresh connection always begins at home:1. Every further address comes out of a
    // RoomElsewhere answer and goes through the move transport.
    Rig() : client(scheduler, [this] { return network.make("home:1"); }) {
        client.setMoveTransport([this](const std::string& a) { return network.make(a); });
        client.onConnected.subscribe(life, [this] { events.push_back("connected"); });
        // Reads the current room while the event is being raised, so the client must have the room
        // in place before it tells anyone.
        client.onJoinedRoom.subscribe(life, [this] { events.push_back("joined " + client.currentRoom()->name); });
        client.onJoinRandomFailed.subscribe(life, [this](const RoomError& e) {
            events.push_back("random failed " + std::to_string(static_cast<int>(e.code)));
        });
        client.onJoinRoomFailed.subscribe(life, [this](const RoomError& e) {
            events.push_back("join failed " + std::to_string(static_cast<int>(e.code)));
        });
        client.onFailedToConnect.subscribe(life, [this](RoomDisconnectCause) { events.push_back("never connected"); });
        client.onConnectionFailed.subscribe(life, [this](RoomDisconnectCause c) {
            events.push_back(c == RoomDisconnectCause::ConnectionLost ? "lost" : "failed otherwise");
        });
    }
    // The script for home:1 has to be set before this is called, since the hello and the lobby
    // request are answered from it.
    void inLobby() {
        RoomConnectSettings settings{"v1", "u", "me", true};
        settings.sessionTicket = "ticket-1";
        ASSERT_TRUE(client.connect(settings));
        network.pump();
        ASSERT_TRUE(client.inLobby());
    }

    // Declared before the client and therefore destroyed after it: when the client goes, its
    // handle still writes to an end that the network owns.
    Network network;
    Scheduler scheduler;
    RoomClient client;
    Lifetime life;
    std::vector<std::string> events;
};

TEST(RoomMove, AJoinFollowsItsRoomToTheNodeThatHoldsItUnseenByTheGame) {
    struct Case {
        const char* what;
        std::function<bool(RoomClient&)> join;
    } cases[] = {
        {"random", [](RoomClient& c) { return c.joinRandomRoom({{"RT", std::string("knock")}}, 2); }},
        {"by name", [](RoomClient& c) { return c.joinRoom("7731"); }},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.network.nodes["home:1"] = sendsTo("room:2");
        rig.network.nodes["room:2"] = node([](const ClientMessage&) -> std::vector<ServerMessage> { return {joined("7731")}; });
        rig.inLobby();
        // Set while still on the first node, so the test can see that the setting is carried over
        // to the second.
        rig.client.setBackgroundSurvivalTime(30);
        ASSERT_TRUE(c.join(rig.client));
        rig.network.pump();

        // Connected appears once although two nodes said welcome. The move itself raises nothing
        // the game could notice.
        EXPECT_EQ(rig.events, (std::vector<std::string>{"connected", "joined 7731"})) << c.what;
        ASSERT_EQ(rig.network.opened.size(), 2u) << c.what;
        EXPECT_TRUE(rig.network.opened[0]->closed) << c.what << ": the first node is left";
        EXPECT_EQ(rig.client.state(), RoomClientState::InRoom) << c.what;
        // The room's node hears the same hello (ticket included), the connection's settings, the lobby the
        // join came from, and the same join.
        const auto& there = rig.network.opened[1]->sent;
        // Hello, survival time, lobby and join, in that order, with nothing sent twice.
        ASSERT_EQ(there.size(), 4u) << c.what;
        const auto& hello = std::get<protocol::Hello>(there[0]);
        EXPECT_EQ(hello.sessionTicket, "ticket-1");
        EXPECT_EQ(hello.userId, "u");
        EXPECT_TRUE(std::holds_alternative<protocol::SetSurvivalTime>(there[1])) << c.what;
        EXPECT_TRUE(std::holds_alternative<protocol::JoinLobby>(there[2])) << c.what;
        // Comparing whole messages shows that the join is repeated unchanged, with the same name
        // or the same properties and seat count.
        EXPECT_EQ(there.back(), rig.network.opened[0]->sent.back()) << c.what;
    }
}

TEST(RoomMove, MovesAreBoundedAndAJoinThatKeepsMovingFails) {
    Rig rig;
    rig.network.nodes["home:1"] = sendsTo("a:1");
    rig.network.nodes["a:1"] = sendsTo("b:1");
    // From here the path is home, a, b, a, b and so on. No node ever gives a final answer, so only
    // the client's own bound ends the join.
    rig.network.nodes["b:1"] = sendsTo("a:1");
    rig.inLobby();
    ASSERT_TRUE(rig.client.joinRandomRoom({}, 2));
    rig.network.pump();
    // One connection to the first node and one for each move allowed.
    EXPECT_EQ(rig.network.opened.size(), 1u + RoomClient::kMaxMoves);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"connected", "random failed 0"}));  // NoMatchFound
    // Still connected to the last node and free to try again.
    EXPECT_EQ(rig.client.state(), RoomClientState::InLobby);
    rig.events.clear();
    ASSERT_TRUE(rig.client.joinRoom("7731"));
    rig.network.pump();
    // The second join starts from the node the first one ended on, not from home, so it adds
    // kMaxMoves connections and no extra one.
    EXPECT_EQ(rig.network.opened.size(), 1u + 2 * RoomClient::kMaxMoves) << "each join has its own bound";
}

TEST(RoomMove, ARoomNodeThatCannotBeReachedIsALostConnectionAndABadAddressANotFound) {
    {
        Rig rig;
        rig.network.nodes["home:1"] = sendsTo("gone:9");
        rig.network.down.insert("gone:9");
        rig.inLobby();
        ASSERT_TRUE(rig.client.joinRoom("7731"));
        rig.network.pump();
        // Reported as lost and not as never connected: the game was told it was connected before
        // the move, so from its side an existing connection has ended.
        EXPECT_EQ(rig.events, (std::vector<std::string>{"connected", "lost"}));
        EXPECT_EQ(rig.client.state(), RoomClientState::Disconnected);
    }
    {
        Rig rig;
        // The address has no colon, so the factory returns null and no transport is made. The
        // client has to find that out before it gives up the connection it has.
        rig.network.nodes["home:1"] = sendsTo("no port here");
        rig.inLobby();
        ASSERT_TRUE(rig.client.joinRoom("7731"));
        rig.network.pump();
        EXPECT_EQ(rig.events, (std::vector<std::string>{"connected", "join failed 2"}));  // RoomNotFound
        EXPECT_FALSE(rig.network.opened[0]->closed) << "the client stays where it was";
    }
}

TEST(RoomMove, ARejoinAfterABrokenConnectionFollowsTheRoomToo) {
    Rig rig;
    rig.network.nodes["home:1"] = sendsTo("room:2");
    rig.network.nodes["room:2"] = node([](const ClientMessage&) -> std::vector<ServerMessage> {
        // The ticket follows the join and is what the client must show later to claim the same
        // seat.
        return {joined("7731"), protocol::SeatTicket{2, "seat-secret"}};
    });
    rig.client.onRejoinedRoom.subscribe(rig.life, [&] { rig.events.push_back("rejoined"); });
    // Asked for before connecting, so that it already holds when the seat is taken.
    rig.client.setKeepSeat(true);
    rig.inLobby();
    ASSERT_TRUE(rig.client.joinRoom("7731"));
    rig.network.pump();
    ASSERT_TRUE(rig.client.inRoom());

    // The room's node connection breaks; the rejoin starts from the first node again and is sent on.
    NodeTransport* roomNode = rig.network.opened.back();
    // The break is played by hand in the order pump() uses for a refused node: mark the end as
    // closed, then tell the client.
    roomNode->closed = true;
    roomNode->sink->transportClosed(TransportEnd::Lost);
    ASSERT_TRUE(rig.client.canRejoin());
    rig.events.clear();
    ASSERT_TRUE(rig.client.rejoinRoom());
    rig.network.pump();
    // Rejoining connects anew, so connected is seen again, but once only: the move from home to
    // the room's node stays hidden, and the end is reported as rejoined, not joined.
    EXPECT_EQ(rig.events, (std::vector<std::string>{"connected", "rejoined"}));
    ASSERT_EQ(rig.network.opened.size(), 4u);  // home, room, home again, room again
    const auto& rejoin = std::get<protocol::RejoinRoom>(rig.network.opened[3]->sent.back());
    // Room name, actor number and ticket all come from the first visit and must survive both the
    // broken connection and the move.
    EXPECT_EQ(rejoin, (protocol::RejoinRoom{"7731", 2, "seat-secret"}));
}

TEST(RoomMove, AnElsewhereAnswerOutsideAJoinIsIgnored) {
    Rig rig;
    rig.network.nodes["home:1"] = node([](const ClientMessage&) -> std::vector<ServerMessage> { return {}; });
    rig.inLobby();
    // Put straight into the inbox, as a server would send it unasked: no join is under way that it
    // could belong to.
    rig.network.opened[0]->inbox.push_back(
        protocol::encode(ServerMessage{protocol::RoomElsewhere{protocol::Operation::JoinRoom, "room:2"}}));
    rig.network.pump();
    // No second transport means the address was not even tried.
    EXPECT_EQ(rig.network.opened.size(), 1u);
    EXPECT_TRUE(rig.client.inLobby());
}

}  // namespace
}  // namespace gr
