// The room service client over any transport: it speaks the protocol, keeps the client's view of the room
// (seats, master, flags), runs the sender's own copy of a call inside the send, pings, and turns the
// server's messages into RoomService events on the client's Scheduler. The in-process and WebSocket room
// services are this class with their own transport factory.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/lifetime.h"
#include "platform/room_service.h"
#include "platform/scheduler.h"
#include "platform/service_client/transport.h"
#include "protocol/messages.h"

namespace gr {

using TransportFactory = std::function<std::unique_ptr<ServiceTransport>()>;
// A transport to the room node at "HOST:PORT" (null when the address is not one): for following a room held
// by another node.
using MoveTransportFactory = std::function<std::unique_ptr<ServiceTransport>(const std::string& address)>;

struct RoomClientTiming {
    double pingInterval = 2.0;   // a ping (and sign of life) this often while connected
    int missedPingsAllowed = 5;  // unanswered pings before the connection counts as lost (resend limit)
};

class RoomClient final : public RoomService, private TransportSink {
public:
    // A new transport is made for every connect().
    RoomClient(Scheduler& scheduler, TransportFactory makeTransport, RoomClientTiming timing = {});
    ~RoomClient() override;

    // When another node holds the room a join asks for, the client connects there, says hello again and
    // repeats the join, at most kMaxMoves times per join; the application sees only the join's outcome.
    // Without this factory such a join fails as not found.
    void setMoveTransport(MoveTransportFactory makeMoved) { makeMoved_ = std::move(makeMoved); }
    static constexpr int kMaxMoves = 3;

    bool connect(const RoomConnectSettings& settings) override;
    void disconnect() override;
    RoomClientState state() const override { return state_; }
    bool isConnectedAndReady() const override;

    bool joinLobby() override;
    bool leaveLobby() override;
    bool inLobby() const override { return state_ == RoomClientState::InLobby; }
    std::vector<RoomListing> lobbyRooms() const override { return lobbyRooms_; }

    bool joinRandomRoom(const RoomProperties& expected, int maxSeats) override;
    bool createRoom(const std::string& name, const RoomOptions& options) override;
    bool joinRoom(const std::string& name) override;
    bool leaveRoom() override;
    bool inRoom() const override { return state_ == RoomClientState::InRoom; }
    std::optional<RoomInfo> currentRoom() const override;
    int maxSeats() const override;

    void setNickName(const std::string& nickName) override;
    bool setLocalProperties(const RoomProperties& properties) override;
    std::vector<RoomSeat> seats() const override;
    std::optional<RoomSeat> seat(int actorNumber) const override;
    int localActorNumber() const override { return inRoom() ? localActor_ : 0; }
    int masterActorNumber() const override { return inRoom() ? master_ : 0; }
    bool isMasterClient() const override { return inRoom() && master_ == localActor_; }
    bool setMasterClient(int actorNumber) override;
    bool setRoomOpen(bool open) override;
    bool setRoomVisible(bool visible) override;

    bool sendCall(const std::string& method, std::vector<RoomValue> args, RoomTarget target,
                  int targetActor = 0) override;
    void flush() override;

    int ping() const override { return pingMs_; }
    void setBackgroundSurvivalTime(double seconds) override;
    void setResendLimits(int quickResends, int resendsBeforeDisconnect) override;
    void setKeepSeat(bool on) override;
    bool canRejoin() const override;
    bool rejoinRoom() override;

private:
    void transportOpened() override;
    void transportFrame(std::string_view frame) override;
    void transportClosed(TransportEnd end) override;

    void send(const protocol::ClientMessage& message);
    void handle(const protocol::ServerMessage& message);
    void handleFailure(const protocol::Failure& failure);
    void enterRoom(const protocol::RoomJoined& joined);
    // Rejoin (room_client_rejoin.cpp): the hello's follow-up, and the rejoin messages; false for others.
    void helloRejoin();
    bool handleRejoin(const protocol::ServerMessage& message);
    // Following a room to its node (room_client_move.cpp).
    void roomElsewhere(const protocol::RoomElsewhere& elsewhere);
    void welcomedAfterMove();
    bool addSeat(const protocol::SeatInfo& info);
    void leaveRoomLocally();
    void endConnection(RoomDisconnectCause cause);
    void sendPing();
    // After a Welcome: the ping and what the server keeps per connection (survival, properties, KeepSeat).
    void startSession();
    bool canRequestRoom() const;
    RoomSeat toSeat(const protocol::SeatInfo& info) const;

    Scheduler& scheduler_;
    TransportFactory makeTransport_;
    RoomClientTiming timing_;
    std::unique_ptr<ServiceTransport> transport_;
    RoomConnectSettings settings_;
    RoomClientState state_ = RoomClientState::Disconnected;
    RoomClientState stateBeforeJoin_ = RoomClientState::Connected;
    bool welcomed_ = false;

    std::vector<RoomListing> lobbyRooms_;
    protocol::RoomSnapshot room_;
    int localActor_ = 0;
    int master_ = 0;
    RoomProperties localProperties_;  // carried into every room

    double survivalSeconds_ = 0;  // 0: the server's default
    int quickResends_ = 3;
    int missedPings_ = 0;
    std::uint64_t pingToken_ = 0;
    double pingSentAt_ = 0;
    int pingMs_ = 0;
    std::optional<protocol::DisconnectCause> serverCause_;

    struct SeatClaim {
        std::string room;
        int actor = 0;
        std::string secret;
    };
    bool keepSeat_ = false;
    std::optional<SeatClaim> claim_;  // the current room's ticket, kept across a broken connection
    bool rejoining_ = false;

    MoveTransportFactory makeMoved_;
    std::optional<protocol::ClientMessage> pendingJoin_;  // the join in flight, repeated after a move
    int moves_ = 0;                                       // of the join in flight
    bool moving_ = false;                                 // between leaving a node and its Welcome

    Lifetime lifetime_;  // last: scheduled work dies before the members it uses
};

}  // namespace gr
