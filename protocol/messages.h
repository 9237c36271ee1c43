// Every message between a client and the room, chat and push services. One message is one WebSocket frame
// (one MessagePack array, see codec.h). The server never trusts an identity inside a client message: seats
// and users are stamped by the server from the connection, so no client-to-server message carries a sender.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "protocol/value.h"

namespace gr::protocol {

// Bumped when a message changes shape; a server refuses clients of another protocol revision.
inline constexpr std::uint32_t kProtocolRevision = 2;

using TextMap = std::map<std::string, std::string, std::less<>>;

// Who receives a remote call. The sender's own copy (All; Master while the sender is the master; a single
// seat that is the sender) is run by the client library inside the send, so the server never echoes it.
enum class TargetGroup : std::uint8_t { All = 0, Others = 1, Master = 2, Seat = 3, OthersKept = 4 };

// The operation a Failure answers.
enum class Operation : std::uint8_t {
    Connect = 0,
    JoinLobby,
    JoinRandomRoom,
    CreateRoom,
    JoinRoom,
    LeaveRoom,
    SetNickName,
    SetPlayerProperties,
    SetRoomFlags,
    SetMaster,
    Call,
    SetSurvivalTime,
    ChatAuthenticate,
    ChatSubscribe,
    ChatPublish,
    ChatPrivateMessage,
    ChatSetStatus,
    ChatFollow,
    PushRegister,
    PushPost,
    Other,
};
inline constexpr std::uint8_t kOperationCount = static_cast<std::uint8_t>(Operation::Other) + 1;

enum class ErrorCode : std::uint8_t {
    NoMatchFound = 0,    // random join: no open, visible room with free seats matches
    NameTaken,           // create: a room of that name exists
    RoomNotFound,        // join by name: no such room
    RoomFull,
    RoomClosed,
    NotInLobby,          // create or join needs the lobby
    NotInRoom,           // the operation needs a seat in a room
    AlreadyInRoom,
    NotMaster,           // only the master may do this
    NoSuchSeat,
    NotConnected,        // the connection has not said hello / authenticated yet
    InvalidRequest,      // a well-formed message with values out of range
    LimitReached,        // a per-connection or per-room limit
    RateLimited,         // too many messages per second
    VersionMismatch,
    Other,
    NotAuthenticated,    // the session ticket is missing, unknown or expired (after Other: wire values stay)
};
inline constexpr std::uint8_t kErrorCodeCount = static_cast<std::uint8_t>(ErrorCode::NotAuthenticated) + 1;

// Why a seat left a room.
enum class LeaveCause : std::uint8_t {
    Left = 0,          // it asked to leave
    Disconnected,      // its connection closed
    TimedOut,          // its connection stayed silent longer than its survival time
};

// Why the master seat changed hands.
enum class MasterCause : std::uint8_t { Requested = 0, MasterLeft = 1 };

// Why the server ended a connection (sent just before it closes).
enum class DisconnectCause : std::uint8_t {
    ClientRequest = 0,
    TimedOut,            // silent longer than the survival time
    ServerFull,          // the server holds as many connections as it may
    ProtocolError,       // a malformed frame or a message out of order
    VersionMismatch,     // another protocol revision
    ReplacedElsewhere,   // the same user connected again
    ServerShutdown,
    NotAuthenticated,    // the session ticket is missing, unknown or expired
};

// ---- Shared records

struct RoomOptions {
    std::int32_t maxSeats = 0;  // 0: no limit beyond the server's own
    bool visible = true;
    bool open = true;
    bool cleanupCacheOnLeave = true;  // drop a leaving seat's kept calls
    Properties properties;
    std::vector<std::string> lobbyProperties;  // names of properties shown in the lobby listing
    friend bool operator==(const RoomOptions&, const RoomOptions&) = default;
};

struct SeatInfo {
    std::int32_t actor = 0;
    std::string nickName;
    std::string userId;
    Properties properties;
    friend bool operator==(const SeatInfo&, const SeatInfo&) = default;
};

struct RoomSnapshot {
    std::string name;
    std::int32_t maxSeats = 0;
    bool open = true;
    bool visible = true;
    Properties properties;
    std::vector<std::string> lobbyProperties;
    std::int32_t masterActor = 0;
    std::vector<SeatInfo> seats;  // by actor number
    friend bool operator==(const RoomSnapshot&, const RoomSnapshot&) = default;
};

struct RoomListing {
    std::string name;
    std::int32_t seatCount = 0;
    std::int32_t maxSeats = 0;
    bool open = true;
    Properties lobbyProperties;  // only the properties the room lists
    friend bool operator==(const RoomListing&, const RoomListing&) = default;
};

// ================= Client -> server

// ---- Rooms
// The first message of a room connection. `appVersion` is the game's version string: players of different
// version strings never meet. A server with a backend takes the user id from the session ticket (the
// player's account id) and ignores `userId`; a rooms-alone server believes `userId`.
struct Hello {
    std::uint32_t revision = kProtocolRevision;
    std::string appVersion;
    std::string userId;
    std::string nickName;
    std::string sessionTicket{};  // a secret: never logged, never sent back
    friend bool operator==(const Hello&, const Hello&) = default;
};
struct JoinLobby {
    friend bool operator==(const JoinLobby&, const JoinLobby&) = default;
};
struct LeaveLobby {
    friend bool operator==(const LeaveLobby&, const LeaveLobby&) = default;
};
struct JoinRandomRoom {
    Properties expected;        // every one must equal the room's property of that name
    std::int32_t maxSeats = 0;  // 0: any seat count
    friend bool operator==(const JoinRandomRoom&, const JoinRandomRoom&) = default;
};
struct CreateRoom {
    std::string name;
    RoomOptions options;
    friend bool operator==(const CreateRoom&, const CreateRoom&) = default;
};
struct JoinRoom {
    std::string name;
    friend bool operator==(const JoinRoom&, const JoinRoom&) = default;
};
struct LeaveRoom {
    friend bool operator==(const LeaveRoom&, const LeaveRoom&) = default;
};
struct SetNickName {
    std::string nickName;
    friend bool operator==(const SetNickName&, const SetNickName&) = default;
};
// Sets the listed properties of the own seat: an existing name is overwritten, a missing one added.
struct SetPlayerProperties {
    Properties properties;
    friend bool operator==(const SetPlayerProperties&, const SetPlayerProperties&) = default;
};
// Master only. A flag left at Keep stays as it is.
enum class FlagChange : std::uint8_t { Keep = 0, Off = 1, On = 2 };
struct SetRoomFlags {
    FlagChange open = FlagChange::Keep;
    FlagChange visible = FlagChange::Keep;
    friend bool operator==(const SetRoomFlags&, const SetRoomFlags&) = default;
};
// Master only: hands the master role to another seat.
struct SetMaster {
    std::int32_t actor = 0;
    friend bool operator==(const SetMaster&, const SetMaster&) = default;
};
// A remote call. `targetActor` only for TargetGroup::Seat. `selfCopyDone` says the client already ran its own
// copy (the client cannot know for sure that it is still the master; the server delivers a Master call back to
// its sender only when the sender did not run it).
struct SendCall {
    std::string method;
    TargetGroup target = TargetGroup::All;
    std::int32_t targetActor = 0;
    std::vector<Value> args;
    bool selfCopyDone = false;
    friend bool operator==(const SendCall&, const SendCall&) = default;
};
// Round-trip measure and sign of life. Any frame counts as a sign of life; clients ping while idle.
struct Ping {
    std::uint64_t token = 0;
    friend bool operator==(const Ping&, const Ping&) = default;
};
// How long the server keeps this connection's seat while the connection is silent (an app in the
// background). Bounded by the server.
struct SetSurvivalTime {
    float seconds = 0;
    friend bool operator==(const SetSurvivalTime&, const SetSurvivalTime&) = default;
};

// ---- Chat
// The first chat message of a connection. The user id comes from the session ticket as for Hello.
struct ChatAuthenticate {
    std::string appVersion;
    std::string userId;
    TextMap parameters;
    std::string sessionTicket{};
    friend bool operator==(const ChatAuthenticate&, const ChatAuthenticate&) = default;
};
struct ChatSubscribe {
    std::vector<std::string> channels;
    friend bool operator==(const ChatSubscribe&, const ChatSubscribe&) = default;
};
struct ChatUnsubscribe {
    std::vector<std::string> channels;
    friend bool operator==(const ChatUnsubscribe&, const ChatUnsubscribe&) = default;
};
struct ChatPublish {
    std::string channel;
    std::string message;
    friend bool operator==(const ChatPublish&, const ChatPublish&) = default;
};
struct ChatSendPrivate {
    std::string to;
    std::string message;
    friend bool operator==(const ChatSendPrivate&, const ChatSendPrivate&) = default;
};
struct ChatSetStatus {
    std::int32_t status = 0;
    bool hasMessage = false;
    std::string message;
    friend bool operator==(const ChatSetStatus&, const ChatSetStatus&) = default;
};
struct ChatFollow {
    std::vector<std::string> users;
    friend bool operator==(const ChatFollow&, const ChatFollow&) = default;
};
struct ChatUnfollow {
    std::vector<std::string> users;
    friend bool operator==(const ChatUnfollow&, const ChatUnfollow&) = default;
};

// ---- Push
// A device registers with its own secret key (made once on the device and kept there); the same key gets the
// same push id back, and with it the notifications queued while the device was away.
// With a backend only a signed-in player (a valid session ticket) may register a device.
struct PushRegister {
    std::string deviceKey;
    std::string sessionTicket{};
    friend bool operator==(const PushRegister&, const PushRegister&) = default;
};
struct PushPost {
    std::uint32_t requestId = 0;
    TextMap contents;  // language -> visible text
    TextMap data;      // additional data
    std::vector<std::string> pushIds;
    friend bool operator==(const PushPost&, const PushPost&) = default;
};

// ---- Rejoin
// Takes back a seat whose connection broke while the room still keeps it (within the seat's survival
// time). The secret is the one the server gave that seat in SeatTicket; the user id alone proves nothing.
struct RejoinRoom {
    std::string name;
    std::int32_t actor = 0;
    std::string secret;
    friend bool operator==(const RejoinRoom&, const RejoinRoom&) = default;
};
// Asks the rooms this connection joins from now on to keep its seat for its survival time when the
// connection breaks, and to give it a SeatTicket to come back with. Off by default: a broken connection's
// seat leaves at once.
struct KeepSeat {
    bool on = true;
    friend bool operator==(const KeepSeat&, const KeepSeat&) = default;
};

using ClientMessage =
    std::variant<Hello, JoinLobby, LeaveLobby, JoinRandomRoom, CreateRoom, JoinRoom, LeaveRoom, SetNickName,
                 SetPlayerProperties, SetRoomFlags, SetMaster, SendCall, Ping, SetSurvivalTime, ChatAuthenticate,
                 ChatSubscribe, ChatUnsubscribe, ChatPublish, ChatSendPrivate, ChatSetStatus, ChatFollow,
                 ChatUnfollow, PushRegister, PushPost, RejoinRoom, KeepSeat>;

// ================= Server -> client

// Any refused operation: a clear error to that client only.
struct Failure {
    Operation operation = Operation::Other;
    ErrorCode code = ErrorCode::Other;
    std::string message;
    friend bool operator==(const Failure&, const Failure&) = default;
};

// ---- Rooms
struct Welcome {
    std::string userId;
    friend bool operator==(const Welcome&, const Welcome&) = default;
};
struct LobbyJoined {
    friend bool operator==(const LobbyJoined&, const LobbyJoined&) = default;
};
struct LobbyLeft {
    friend bool operator==(const LobbyLeft&, const LobbyLeft&) = default;
};
// The open, visible rooms of the lobby (of the connection's version string).
struct RoomList {
    std::vector<RoomListing> rooms;
    friend bool operator==(const RoomList&, const RoomList&) = default;
};
struct RoomJoined {
    RoomSnapshot room;
    std::int32_t localActor = 0;
    bool created = false;
    friend bool operator==(const RoomJoined&, const RoomJoined&) = default;
};
struct RoomLeft {
    friend bool operator==(const RoomLeft&, const RoomLeft&) = default;
};
struct SeatEntered {
    SeatInfo seat;
    friend bool operator==(const SeatEntered&, const SeatEntered&) = default;
};
struct SeatLeft {
    std::int32_t actor = 0;
    LeaveCause cause = LeaveCause::Left;
    friend bool operator==(const SeatLeft&, const SeatLeft&) = default;
};
struct MasterSwitched {
    std::int32_t actor = 0;
    MasterCause cause = MasterCause::Requested;
    friend bool operator==(const MasterSwitched&, const MasterSwitched&) = default;
};
// A seat's nick name and/or properties changed (only the changed properties are listed).
struct SeatUpdated {
    std::int32_t actor = 0;
    bool hasNickName = false;
    std::string nickName;
    Properties properties;
    friend bool operator==(const SeatUpdated&, const SeatUpdated&) = default;
};
struct RoomFlagsChanged {
    bool open = true;
    bool visible = true;
    friend bool operator==(const RoomFlagsChanged&, const RoomFlagsChanged&) = default;
};
// A remote call, stamped by the server with the sender's actor number.
struct CallDelivered {
    std::int32_t sender = 0;
    std::string method;
    std::vector<Value> args;
    friend bool operator==(const CallDelivered&, const CallDelivered&) = default;
};
struct Pong {
    std::uint64_t token = 0;
    friend bool operator==(const Pong&, const Pong&) = default;
};
// The server ends the connection right after this.
struct Disconnected {
    DisconnectCause cause = DisconnectCause::ClientRequest;
    std::string message;
    friend bool operator==(const Disconnected&, const Disconnected&) = default;
};

// ---- Chat
struct ChatReady {
    std::string userId;
    friend bool operator==(const ChatReady&, const ChatReady&) = default;
};
struct ChatSubscribed {
    std::vector<std::string> channels;
    std::vector<bool> results;
    friend bool operator==(const ChatSubscribed&, const ChatSubscribed&) = default;
};
struct ChatUnsubscribed {
    std::vector<std::string> channels;
    friend bool operator==(const ChatUnsubscribed&, const ChatUnsubscribed&) = default;
};
// Messages of one channel; senders[i] (user ids, stamped by the server) sent messages[i].
struct ChatChannelMessages {
    std::string channel;
    std::vector<std::string> senders;
    std::vector<std::string> messages;
    friend bool operator==(const ChatChannelMessages&, const ChatChannelMessages&) = default;
};
// A private message; both the addressee and the sender get it. `channel` names the pair's private channel.
struct ChatPrivateMessage {
    std::string sender;
    std::string message;
    std::string channel;
    friend bool operator==(const ChatPrivateMessage&, const ChatPrivateMessage&) = default;
};
struct ChatStatusUpdate {
    std::string user;
    std::int32_t status = 0;
    bool gotMessage = false;
    std::string message;
    friend bool operator==(const ChatStatusUpdate&, const ChatStatusUpdate&) = default;
};

// ---- Push
struct PushRegistered {
    std::string pushId;
    friend bool operator==(const PushRegistered&, const PushRegistered&) = default;
};
struct PushPostResult {
    std::uint32_t requestId = 0;
    bool accepted = false;
    std::string error;
    friend bool operator==(const PushPostResult&, const PushPostResult&) = default;
};
struct PushNotification {
    TextMap contents;
    TextMap data;
    bool queued = false;  // it waited on the server while the device was away
    friend bool operator==(const PushNotification&, const PushNotification&) = default;
};

// ---- Rejoin
// To the seat only, right after its RoomJoined (and again after a rejoin, with a fresh secret): what proves
// later that a new connection owns this seat.
struct SeatTicket {
    std::int32_t actor = 0;
    std::string secret;
    friend bool operator==(const SeatTicket&, const SeatTicket&) = default;
};
// To the other seats: that seat's connection broke and the room keeps it for its survival time (then
// SeatLeft{Disconnected} follows unless it comes back).
struct SeatAway {
    std::int32_t actor = 0;
    float keptSeconds = 0;
    friend bool operator==(const SeatAway&, const SeatAway&) = default;
};
// To the other seats: the seat kept for its player is played from a new connection again.
struct SeatReturned {
    std::int32_t actor = 0;
    friend bool operator==(const SeatReturned&, const SeatReturned&) = default;
};

// ---- Several room nodes
// The room a join asks for (JoinRandomRoom, JoinRoom, RejoinRoom) is held by another node of the same game:
// the client connects to `address` ("HOST:PORT"), says hello again and repeats the join there. Nothing was
// reserved on this node; the connection stays usable.
struct RoomElsewhere {
    Operation operation = Operation::JoinRoom;
    std::string address;
    friend bool operator==(const RoomElsewhere&, const RoomElsewhere&) = default;
};

using ServerMessage =
    std::variant<Failure, Welcome, LobbyJoined, LobbyLeft, RoomList, RoomJoined, RoomLeft, SeatEntered, SeatLeft,
                 MasterSwitched, SeatUpdated, RoomFlagsChanged, CallDelivered, Pong, Disconnected, ChatReady,
                 ChatSubscribed, ChatUnsubscribed, ChatChannelMessages, ChatPrivateMessage, ChatStatusUpdate,
                 PushRegistered, PushPostResult, PushNotification, SeatTicket, SeatAway, SeatReturned,
                 RoomElsewhere>;

// Short names for logs and errors ("SendCall", "RoomJoined").
const char* messageName(const ClientMessage& message);
const char* messageName(const ServerMessage& message);

}  // namespace gr::protocol
