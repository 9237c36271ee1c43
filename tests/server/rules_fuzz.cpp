// The server's whole path for client bytes: decode, then the room, chat and push rules, for four
// connections at once. Each step either sends raw bytes (the decoder's side) or a message built from a
// small vocabulary of names, seats and targets (the rules' side), and time moves on. Checks what must
// always hold: no crash, no room over its seat count, every message addressed to a live connection.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "protocol/codec.h"
#include "server/chat/chat_rules.h"
#include "server/push/push_rules.h"
#include "server/rooms/room_peer.h"
#include "server/rooms/service_kind.h"

using namespace gr;
using namespace gr::server;

namespace {

// A reading position over the fuzzer's input, which it does not own. Running out is not an error:
// next() gives 0 and take() gives what is left, so a message can be built from any remainder.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t next() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string take(std::size_t n) {
        // Cut to what is left before the pointer moves, so data and size stay in step and size
        // cannot wrap below zero.
        n = std::min(n, size);
        std::string s(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        return s;
    }
};

// Makes one of six kinds of value in a small range. The integer runs from -2 to 253, so negatives
// occur, and the float moves in quarters, which it holds exactly.
protocol::Value value(Bytes& in) {
    switch (in.next() % 6) {
        case 0: return static_cast<std::int32_t>(in.next()) - 2;
        case 1: return in.next() % 2 == 0;
        case 2: return static_cast<float>(in.next()) / 4.0f;
        case 3: return std::string(in.next() % 8, 'x');
        case 4: return protocol::Seat{in.next() % 5};
        default: return protocol::TextList(in.next() % 4, "a,d,");
    }
}

// Builds a well-formed message from few names, so that connections often meet in the same room,
// channel or device. The name, user and properties are read before the kind is chosen, even for
// kinds that don't use them.
protocol::ClientMessage message(Bytes& in) {
    static const char* names[] = {"r1", "r2", "r3", "5312"};
    static const char* users[] = {"PF-1", "PF-2", "PF-3"};
    const std::string name = names[in.next() % 4];
    const std::string user = users[in.next() % 3];
    protocol::Properties props;
    // The right side of an assignment is evaluated first, so the value's bytes come before the
    // key's byte. A key drawn twice overwrites its first value.
    for (int i = in.next() % 3; i > 0; --i) props["p" + std::to_string(in.next() % 4)] = value(in);
    switch (in.next() % 22) {
        case 0: return protocol::Hello{protocol::kProtocolRevision, in.next() % 4 ? "v1" : "v2", user, user};
        case 1: return protocol::JoinLobby{};
        case 2: return protocol::JoinRandomRoom{props, in.next() % 4};
        case 3: {
            protocol::RoomOptions o;
            // Gives 0 to 3, which stays within the seat limit of 3 set for the rooms.
            o.maxSeats = in.next() % 4;
            o.open = in.next() % 4 != 0;
            o.visible = in.next() % 4 != 0;
            o.cleanupCacheOnLeave = in.next() % 2;
            o.properties = props;
            return protocol::CreateRoom{name, o};
        }
        case 4: return protocol::JoinRoom{name};
        case 5: return protocol::LeaveRoom{};
        case 6: return protocol::SetPlayerProperties{props};
        case 7: return protocol::SetRoomFlags{protocol::FlagChange(in.next() % 3), protocol::FlagChange(in.next() % 3)};
        case 8: return protocol::SetMaster{in.next() % 5};
        case 9: {
            protocol::SendCall call{"m", protocol::TargetGroup(in.next() % 5), in.next() % 5, {}, in.next() % 2 == 0};
            for (int i = in.next() % 3; i > 0; --i) call.args.push_back(value(in));
            return call;
        }
        case 10: return protocol::SetSurvivalTime{static_cast<float>(in.next())};
        case 11: return protocol::SetNickName{user};
        case 12: return protocol::ChatAuthenticate{"1", user, {}};
        case 13: return protocol::ChatSubscribe{{name}};
        case 14: return protocol::ChatUnsubscribe{{name}};
        case 15: return protocol::ChatPublish{name, "m"};
        case 16: return protocol::ChatSendPrivate{user, "m|ACCEPTED"};
        case 17: return protocol::ChatSetStatus{in.next() % 3, false, {}};
        case 18: return protocol::ChatFollow{{user}};
        // Two lengths and three letters make six possible keys, so different connections often
        // register the same device.
        case 19: return protocol::PushRegister{std::string(16 + in.next() % 2, static_cast<char>('a' + in.next() % 3))};
        // These match the first three ids the generator hands out, push-0 to push-2, so posts can
        // hit registered devices.
        case 20: return protocol::PushPost{in.next(), {{"en", "x"}}, {{"data", "y"}}, {"push-" + std::to_string(in.next() % 3)}};
        default: return protocol::Ping{in.next()};
    }
}

// The first accepted message decides the service, which then stays for the life of the connection.
// Only room connections have a peer; chat and push know a connection by its id.
struct Connection {
    std::optional<ServiceKind> service;
    std::unique_ptr<RoomPeer> peer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Low limits are reached with short inputs: four connections are enough to try to overfill a
    // room of three seats.
    RoomLimits limits;
    limits.maxSeatsPerRoom = 3;
    limits.maxKeptCallsPerRoom = 4;
    RoomDirectory directory(limits);
    ChatRules chat;
    int ids = 0;
    PushRules push([&] { return "push-" + std::to_string(ids++); });
    std::map<ConnectionId, Connection> connections;
    // Holds every room a step has touched, so its seats are still counted after the directory has
    // let it go.
    std::set<std::shared_ptr<Room>> rooms;
    double now = 0;
    Bytes in{data, size};

    auto check = [&](const Outbox& out) {
        for (const auto& o : out)
            if (!connections.contains(o.to)) std::abort();  // a message to a connection that is gone
    };
    // Takes the connection out of all the rules and then out of the map; an id that is not there
    // is ignored. The erase comes before the check, so a message addressed to the connection just
    // closed aborts the run.
    auto close = [&](ConnectionId id) {
        auto it = connections.find(id);
        if (it == connections.end()) return;
        Outbox out;
        if (it->second.peer) runInline(*it->second.peer, it->second.peer->close(0), out);
        chat.close(id, out);
        push.close(id);
        connections.erase(it);
        check(out);
    };

    while (in.size > 0) {
        // One byte steers the step: the lowest two bits pick the connection, 0x04 picks raw bytes,
        // both bits of 0x18 close it, and the top three move time on. For example, 0x45 adds 1.0
        // to the time and sends raw bytes on connection 2.
        const std::uint8_t op = in.next();
        const ConnectionId id = 1 + op % 4;
        now += (op >> 5) * 0.5;
        if ((op & 0x18) == 0x18) {  // the connection closes
            close(id);
            continue;
        }
        // Opens the connection if it is new or was closed before, with no service yet. The
        // reference must not be used once close() has erased the entry.
        Connection& c = connections[id];
        // A built message is encoded first, so both kinds of input pass through the same decoder.
        std::string frame = (op & 0x04) ? in.take(in.next()) : protocol::encode(message(in));
        auto decoded = protocol::decodeClientMessage(frame);
        if (!decoded.ok()) {
            close(id);
            continue;
        }
        const auto& m = decoded.value();
        if (!c.service) {
            c.service = serviceOpenedBy(m);
            if (!c.service) {
                close(id);
                continue;
            }
            if (c.service == ServiceKind::Rooms) c.peer = std::make_unique<RoomPeer>(id, directory, now);
        }
        Outbox out;
        bool closing = false;
        switch (*c.service) {
            case ServiceKind::Rooms: {
                PeerStep step = c.peer->receive(m, now);
                // The flag and the room are read before the step is moved into runInline.
                closing = step.closeConnection;
                if (step.task) rooms.insert(step.task->room);
                runInline(*c.peer, std::move(step), out);
                break;
            }
            case ServiceKind::Chat: chat.receive(id, m, now, out); break;
            case ServiceKind::Push: push.receive(id, m, now, out); break;
        }
        // Checked before closing, because a last message to the connection being closed is still
        // allowed.
        check(out);
        if (closing) close(id);
        // Survival checks for everyone.
        std::vector<ConnectionId> expired;
        // The ids are collected and closed after the loop: close() erases from this map, which
        // would invalidate the iterator in use.
        for (auto& [cid, conn] : connections) {
            if (!conn.peer) continue;
            Outbox tickOut;
            PeerStep step = conn.peer->tick(now);
            if (step.closeConnection) expired.push_back(cid);
            runInline(*conn.peer, std::move(step), tickOut);
            check(tickOut);
        }
        for (ConnectionId cid : expired) close(cid);
        push.expire(now);
        for (const auto& room : rooms)
            if (static_cast<int>(room->seatCount()) > limits.maxSeatsPerRoom) std::abort();
    }
    return 0;
}
