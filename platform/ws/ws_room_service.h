// The room service over a WebSocket to ginrummy-server (path "/rooms"). The server applies the room rules and
// stamps every call with its sender; this client keeps the last state it was told (room, seats, master),
// runs the sender's own copy of a call as RoomService::sendCall describes, measures the ping and declares
// the connection lost after too many unanswered pings.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/lifetime.h"
#include "platform/log.h"
#include "platform/room_service.h"
#include "platform/scheduler.h"
#include "platform/ws/protocol_channel.h"

namespace gr::ws {

class WsRoomService final : public RoomService {
public:
    // How often the client pings the server (also its sign of life while the game idles).
    static constexpr double kPingInterval = 1.0;

    WsRoomService(Scheduler& scheduler, ServerAddress address, Logger* log = nullptr);
    ~WsRoomService() override;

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
    bool inRoom() const override { return state_ == RoomClientState::InRoom && room_.has_value(); }
    std::optional<RoomInfo> currentRoom() const override;
    int maxSeats() const override { return room_ ? room_->maxSeats : 0; }

    void setNickName(const std::string& nickName) override;
    bool setLocalProperties(const RoomProperties& properties) override;
    std::vector<RoomSeat> seats() const override;
    std::optional<RoomSeat> seat(int actorNumber) const override;
    int localActorNumber() const override { return room_ ? localActor_ : 0; }
    int masterActorNumber() const override { return room_ ? room_->masterActor : 0; }
    bool isMasterClient() const override { return room_ && room_->masterActor == localActor_; }
    bool setMasterClient(int actorNumber) override;
    bool setRoomOpen(bool open) override;
    bool setRoomVisible(bool visible) override;

    bool sendCall(const std::string& method, std::vector<RoomValue> args, RoomTarget target,
                  int targetActor = 0) override;
    void flush() override {}  // messages leave at once

    int ping() const override { return pingMs_; }
    void setBackgroundSurvivalTime(double seconds) override;
    void setResendLimits(int quickResends, int resendsBeforeDisconnect) override;

private:
    void onOpen();
    void onMessage(const protocol::ServerMessage& message);
    void onEnd(const LinkEnd& end);
    void onFailure(const protocol::Failure& failure);
    void onJoined(const protocol::RoomJoined& joined);
    void handleSeatLeft(const protocol::SeatLeft& left);
    void handleSeatUpdated(const protocol::SeatUpdated& update);
    void sendPing();
    // Ends the connection on this side and reports it on the next frame.
    void endLocally(RoomDisconnectCause cause, bool failed);
    void reportEnd(RoomDisconnectCause cause, bool failed);
    RoomSeat seatOf(const protocol::SeatInfo& info) const;
    bool ready() const;
    void log(const std::string& line) const {
        if (log_) log_->log(line);
    }

    Scheduler& scheduler_;
    Logger* log_;
    ProtocolChannel channel_;
    Lifetime lifetime_;
    RoomClientState state_ = RoomClientState::Disconnected;
    RoomConnectSettings settings_;
    bool welcomed_ = false;
    std::optional<protocol::DisconnectCause> serverCause_;
    bool versionRefused_ = false;
    std::string nickName_;
    RoomProperties localProperties_;
    std::optional<protocol::RoomSnapshot> room_;
    int localActor_ = 0;
    std::vector<RoomListing> lobbyRooms_;
    RoomClientState stateBeforeJoin_ = RoomClientState::Connected;
    double survivalSeconds_ = -1.0;
    int resendsBeforeDisconnect_ = 10;
    int unansweredPings_ = 0;
    std::uint64_t pingToken_ = 0;
    std::chrono::steady_clock::time_point pingSentAt_{};
    int pingMs_ = 0;
};

}  // namespace gr::ws
