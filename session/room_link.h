// What the session controller needs from the realtime room service, in its own terms: connecting with a
// version string, the lobby, random join by properties and seat count, rooms created and joined by name, the
// seats with their actor numbers and properties, the master seat and its hand-over, remote calls by method
// name with typed arguments, ping, flushing and the background survival time. A link is made over the
// platform's room client (RoomServiceLink) or scripted in tests; its callbacks arrive on the client thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace gr {

// One argument of a remote call, by the wire types of the game messages.
using CallArg = std::variant<std::int32_t, bool, float, std::string, std::vector<std::string>>;

struct RemoteCall {
    std::string method;
    std::vector<CallArg> args;
};

// Where a call goes. All is made by the session itself (its own copy at once, then Others).
enum class CallTarget { Others, Master, Seat, OthersKept };

using PropValue = std::variant<bool, std::int32_t, std::string>;
using PropMap = std::map<std::string, PropValue>;

struct RoomSeat {
    int actorNumber = 0;
    std::string nickName;
    PropMap properties;
    bool isLocal = false;
};

struct RoomOptions {
    int maxPlayers = 2;
    bool isVisible = true;
    bool isOpen = true;
    bool cleanupCacheOnLeave = true;
    PropMap customProperties;
    std::vector<std::string> lobbyProperties;
};

enum class DisconnectCause { ClientLeft, ConnectFailed, ConnectionLost, MaxConcurrentUsers };

class RoomLinkListener {
public:
    virtual ~RoomLinkListener() = default;
    virtual void OnConnectedToMaster() = 0;
    virtual void OnJoinedLobby() = 0;
    virtual void OnJoinedRoom() = 0;
    virtual void OnJoinRandomFailed() = 0;
    virtual void OnJoinRoomFailed() = 0;
    virtual void OnCreateRoomFailed() = 0;
    virtual void OnPlayerEnteredRoom(const RoomSeat& seat) = 0;
    virtual void OnPlayerLeftRoom(const RoomSeat& seat) = 0;
    virtual void OnLeftRoom() = 0;
    virtual void OnDisconnected(DisconnectCause cause) = 0;
    // A remote call from the seat with actor number sender (stamped by the room server).
    virtual void OnRemoteCall(int sender, const RemoteCall& call) = 0;
};

class RoomLink {
public:
    virtual ~RoomLink() = default;
    virtual void setListener(RoomLinkListener* listener) = 0;

    virtual void connect(const std::string& version) = 0;
    virtual bool isConnected() const = 0;
    // Connected and able to send (not between rooms or while leaving).
    virtual bool isConnectedAndReady() const = 0;
    virtual bool inLobby() const = 0;
    virtual bool inRoom() const = 0;
    virtual void joinRandomRoom(const PropMap& expected, int maxPlayers) = 0;
    virtual void createRoom(const std::string& name, const RoomOptions& options) = 0;
    virtual void joinRoom(const std::string& name) = 0;
    virtual void leaveRoom() = 0;
    virtual void leaveLobby() = 0;
    virtual void disconnect() = 0;

    virtual void setNickName(const std::string& name) = 0;
    virtual void setLocalProperties(const PropMap& properties) = 0;
    // The room's seats by ascending actor number, the local one included; empty outside a room.
    virtual std::vector<RoomSeat> seats() const = 0;
    virtual int localActorNumber() const = 0;
    virtual bool isMasterClient() const = 0;
    virtual std::optional<int> masterActorNumber() const = 0;
    virtual void setMasterClient(int actorNumber) = 0;
    virtual void setRoomOpen(bool open) = 0;
    virtual void setRoomVisible(bool visible) = 0;
    virtual int roomMaxPlayers() const = 0;

    virtual int ping() const = 0;
    virtual void flush() = 0;
    virtual void setBackgroundTimeout(double seconds) = 0;
    virtual void setResends(int quickResends, int maxResends) = 0;
    // The application went to the background (true) or came back: the connection survives for the
    // background time only.
    virtual void setPaused(bool paused) = 0;

    // Sends a call; targetActor names the seat for CallTarget::Seat. Dropped outside a room.
    virtual void send(const RemoteCall& call, CallTarget target, int targetActor = 0) = 0;
};

}  // namespace gr
