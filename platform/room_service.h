// The realtime room service as the session sees it: connect with a version string, the lobby, rooms found at
// random by expected properties and seat count or created and joined by name, seats with actor numbers and
// properties, the master seat, remote calls to target groups, ping and the background survival time.
//
// Threading: every operation is called on the client's own thread, and every event below is raised on that
// thread, from the client's Scheduler (a network thread only posts to it). Operations never raise events
// from inside themselves except the sender's own copy of a call (see sendCall), so a caller is never
// re-entered by a reply.
//
// Implementation: RoomClient (platform/service_client) over a transport: the in-process hub's for tests, on
// the virtual clock (platform/inproc), or a WebSocket to ginrummy-server (platform/ws). Both servers apply
// the same rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "protocol/messages.h"
#include "protocol/value.h"

namespace gr {

using RoomValue = protocol::Value;           // int, bool, float, text, seat, text list
using RoomProperties = protocol::Properties;
using RoomSeatRef = protocol::Seat;           // a seat argument of a call, by actor number
using RoomTarget = protocol::TargetGroup;     // All, Others, Master, Seat, OthersKept
using RoomOptions = protocol::RoomOptions;    // max seats, visible, open, cached-call clean-up, properties
using RoomListing = protocol::RoomListing;
using RoomErrorCode = protocol::ErrorCode;
using SeatLeaveCause = protocol::LeaveCause;
using MasterSwitchCause = protocol::MasterCause;

enum class RoomClientState {
    Disconnected,
    Connecting,
    Connected,   // connected, not in the lobby nor in a room
    InLobby,
    Joining,     // a random join, create or join by name is on its way
    InRoom,
    Leaving,     // leaving the room (back to Connected, or InLobby with auto-join)
};

// Why the connection ended or never came about.
enum class RoomDisconnectCause {
    None,
    ClientRequest,     // disconnect() was called
    CannotConnect,     // the server could not be reached or refused the hello
    ConnectionLost,    // the connection broke, or stayed silent longer than the resend limit allows
    ServerTimeout,     // the server dropped us for silence beyond the survival time
    MaxUsersReached,   // the server holds as many connections as it may
    VersionMismatch,   // the server speaks another protocol revision
    ProtocolError,     // the server found our bytes malformed (a bug; logged)
    ReplacedElsewhere, // the same user id connected again
    ServerShutdown,
    NotAuthenticated,  // the server refused the session ticket (missing, unknown or expired)
};

struct RoomConnectSettings {
    std::string appVersion;     // the version string: players of different versions never meet
    std::string userId;         // believed only by a rooms-alone server
    std::string nickName;
    bool autoJoinLobby = true;  // join the default lobby right after connecting (and after leaving a room)
    // The backend's sign-in ticket; a server with a backend takes the user id from it.
    std::string sessionTicket{};
};

struct RoomError {
    RoomErrorCode code = RoomErrorCode::Other;
    std::string message;
};

// One seat of the current room as this client last heard of it.
struct RoomSeat {
    int actorNumber = 0;
    std::string nickName;
    std::string userId;
    RoomProperties properties;
    bool isLocal = false;
    bool isMaster = false;
};

// The current room.
struct RoomInfo {
    std::string name;
    int maxSeats = 0;
    bool open = true;
    bool visible = true;
    RoomProperties properties;
    std::vector<std::string> lobbyProperties;
};

// A remote call as received: the method name, its arguments and the sender's actor number as stamped by the
// server (or the local actor number for the sender's own copy).
struct RemoteCall {
    std::string method;
    std::vector<RoomValue> args;
    int senderActor = 0;
};

class RoomService {
public:
    RoomService() = default;
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;
    virtual ~RoomService() = default;

    // ---- Connection
    // Starts connecting; onConnected (then onJoinedLobby with autoJoinLobby) or onFailedToConnect follows.
    // False when not Disconnected.
    virtual bool connect(const RoomConnectSettings& settings) = 0;
    // Leaves any room and closes; onDisconnected(ClientRequest) follows. Nothing happens when Disconnected.
    virtual void disconnect() = 0;
    virtual RoomClientState state() const = 0;
    // Connected and not in the middle of joining or leaving: operations are accepted.
    virtual bool isConnectedAndReady() const = 0;

    // ---- Lobby
    virtual bool joinLobby() = 0;
    virtual bool leaveLobby() = 0;
    virtual bool inLobby() const = 0;
    // The lobby's open, visible rooms of our version, as last listed (refreshed on joining the lobby).
    virtual std::vector<RoomListing> lobbyRooms() const = 0;

    // ---- Rooms. Each returns false (and sends nothing) when the client is in no state to ask; otherwise one
    // of onJoinedRoom or the matching failure event follows.
    // A random open, visible room whose properties include every expected one and, when maxSeats > 0, whose
    // maximum seat count equals it. Failure: onJoinRandomFailed(NoMatchFound).
    virtual bool joinRandomRoom(const RoomProperties& expected, int maxSeats) = 0;
    // Failure: onCreateRoomFailed(NameTaken, InvalidRequest, LimitReached).
    virtual bool createRoom(const std::string& name, const RoomOptions& options) = 0;
    // Failure: onJoinRoomFailed(RoomNotFound, RoomFull, RoomClosed).
    virtual bool joinRoom(const std::string& name) = 0;
    // onLeftRoom follows.
    virtual bool leaveRoom() = 0;
    virtual bool inRoom() const = 0;
    virtual std::optional<RoomInfo> currentRoom() const = 0;
    // The current room's maximum seats; 0 outside a room.
    virtual int maxSeats() const = 0;

    // ---- Seats
    // Sets the local nick name; sent to the room (and kept for the next one).
    virtual void setNickName(const std::string& nickName) = 0;
    // Sets the local seat's properties: an existing name is overwritten, a missing one added. Outside a room
    // they are kept and carried into the next room. Every seat sees the change (onSeatPropertiesChanged).
    virtual bool setLocalProperties(const RoomProperties& properties) = 0;
    // The room's seats by actor number (empty outside a room).
    virtual std::vector<RoomSeat> seats() const = 0;
    virtual std::optional<RoomSeat> seat(int actorNumber) const = 0;
    // 0 outside a room.
    virtual int localActorNumber() const = 0;
    virtual int masterActorNumber() const = 0;
    virtual bool isMasterClient() const = 0;
    // Master only: hands the master role to that seat; onMasterSwitched follows on every seat.
    virtual bool setMasterClient(int actorNumber) = 0;
    // Master only: whether the room takes new seats (open) and whether it is listed and found at random
    // (visible). Refusals come back as onError.
    virtual bool setRoomOpen(bool open) = 0;
    virtual bool setRoomVisible(bool visible) = 0;

    // ---- Remote calls
    // Sends `method(args)` to the target group; `targetActor` only for RoomTarget::Seat. Reliable and in
    // order per sender. Dropped (false) outside a room. The sender's own copy runs here, inside the send,
    // through onCall: for All; for Master while this seat is the master (nothing is sent then); for Seat when
    // the target is this seat (nothing is sent). Others and OthersKept have no own copy. OthersKept calls are
    // kept by the room and replayed to every later joiner in the order sent, before anything sent after its
    // arrival, until their sender leaves (with the room's cached-call clean-up on).
    virtual bool sendCall(const std::string& method, std::vector<RoomValue> args, RoomTarget target,
                          int targetActor = 0) = 0;
    // Sends what is queued now instead of at the next frame.
    virtual void flush() = 0;

    // ---- Connection quality
    // The last measured round trip in milliseconds (0 before the first measure).
    virtual int ping() const = 0;
    // How long the server keeps this seat while the connection is silent (the application in the
    // background), in seconds. Takes effect at once when connected and is re-sent on every connect.
    virtual void setBackgroundSurvivalTime(double seconds) = 0;
    // Reliability knobs of the transport. Over a reliable stream resends are the stream's business: the quick
    // resends are kept for compatibility only, and resendsBeforeDisconnect is the number of unanswered
    // keep-alive pings after which the client declares the connection lost.
    virtual void setResendLimits(int quickResends, int resendsBeforeDisconnect) = 0;

    // ---- Rejoin after a broken connection
    // Asks the rooms joined from now on to keep this seat, with its actor number, for the survival time when
    // the connection breaks (rather than let it go at once), and to hand this client the seat's secret.
    virtual void setKeepSeat(bool /*on*/) {}
    // Disconnected after a broken connection in a room that keeps the seat: rejoinRoom() may try.
    virtual bool canRejoin() const { return false; }
    // Connects again with the last settings and takes the kept seat back: onConnected, then onRejoinedRoom
    // (the room and seats readable, as after onJoinedRoom) or onRejoinFailed (the seat is gone: too late,
    // or the room is no more); onFailedToConnect when the server cannot be reached (the seat stays
    // claimable). False (nothing sent) when there is no seat to take back or the client is not Disconnected.
    virtual bool rejoinRoom() { return false; }

    // ---- Events (raised on the client's Scheduler thread)
    Event<> onConnected;
    Event<RoomDisconnectCause> onFailedToConnect;      // never connected
    Event<RoomDisconnectCause> onConnectionFailed;     // connected, then lost (raised before onDisconnected)
    Event<> onMaxUsersReached;                         // the server is full (raised before onFailedToConnect)
    Event<RoomDisconnectCause> onDisconnected;         // after disconnect(), or the end of a connection that had connected
    Event<> onJoinedLobby;
    Event<> onLeftLobby;
    Event<> onRoomListUpdated;
    Event<> onJoinedRoom;                              // also after a create; the room and seats are readable
    Event<> onCreatedRoom;                             // after a create, right before onJoinedRoom
    Event<const RoomError&> onJoinRandomFailed;
    Event<const RoomError&> onJoinRoomFailed;
    Event<const RoomError&> onCreateRoomFailed;
    Event<> onLeftRoom;                                // after leaveRoom, or when the connection ends in a room
    Event<const RoomSeat&> onSeatEntered;
    Event<const RoomSeat&, SeatLeaveCause> onSeatLeft; // the seat as it was
    Event<int, MasterSwitchCause> onMasterSwitched;    // the new master's actor number
    Event<int, const RoomProperties&> onSeatPropertiesChanged;  // actor, the changed properties
    Event<int, const std::string&> onSeatNickNameChanged;
    Event<> onRoomFlagsChanged;                        // open / visible of the current room
    Event<const RemoteCall&> onCall;
    Event<const RoomError&> onError;                   // a refused operation (not master, limits, ...)
    Event<> onRejoinedRoom;                            // this client is back in its kept seat
    Event<const RoomError&> onRejoinFailed;            // the kept seat is gone (connected, outside a room)
    Event<int> onSeatAway;                             // another seat's connection broke; the room keeps it
    Event<int> onSeatReturned;                         // that seat is played from a new connection again
};

}  // namespace gr
