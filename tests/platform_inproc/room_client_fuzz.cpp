// The room client against a hostile server: any bytes, or messages in any order (a seat leaving twice, a
// call before the room, a master that is no seat), mixed with the game's own operations. The client must
// not crash, and its seat list must stay one entry per actor in actor order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/service_client/room_client.h"
#include "protocol/codec.h"

using namespace gr;

namespace {

// Plays fuzzer input as a script against one room client and aborts when its seat list is out of
// order. The remainder of an operation byte picks a step: a client operation, a transport event,
// an encoded or raw frame, or a few clock frames. Steps draw their parameters from the same
// cursor, so the input alone decides the run. The transport shares its current sink through a
// pointer that is null while nothing is open, and transport events are skipped then.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    // Gives 0 once the input is used up, so a message or a loop begun on the last byte still
    // completes.
    std::uint8_t next() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

struct Transport final : ServiceTransport {
    // Points to the variable in the fuzz function, through which the script reaches the client.
    TransportSink** sink;
    explicit Transport(TransportSink** s) : sink(s) {}
    void open(TransportSink& s) override { *sink = &s; }
    // Drops what the client sends; answers come from the input, whether or not they fit a request.
    void send(std::string) override {}
    void close() override { *sink = nullptr; }
};

protocol::SeatInfo seat(Bytes& in) {
    // Actors run from 0 to 4, so repeated numbers are common. Braces evaluate left to right: the
    // actor byte is read before the property byte.
    return {in.next() % 5, "n", "u", {{"p", static_cast<std::int32_t>(in.next())}}};
}

// Builds messages that encode properly but need not make sense in the client's state. Bytes 4, 8,
// 2 give SeatLeft for actor 8 % 5 = 3 with cause 2, whether or not that seat exists.
protocol::ServerMessage message(Bytes& in) {
    switch (in.next() % 17) {
        case 0: return protocol::Welcome{"u"};
        case 1: return protocol::LobbyJoined{};
        case 2: {
            protocol::RoomSnapshot room{"r", in.next() % 4, true, true, {}, {}, in.next() % 5, {}};
            // Up to three seats, unsorted and possibly with the same actor twice; the master and
            // own actor numbers need not be among them.
            for (int i = in.next() % 4; i > 0; --i) room.seats.push_back(seat(in));
            return protocol::RoomJoined{room, in.next() % 5, in.next() % 2 == 0};
        }
        case 3: return protocol::SeatEntered{seat(in)};
        case 4: return protocol::SeatLeft{in.next() % 5, protocol::LeaveCause(in.next() % 3)};
        case 5: return protocol::MasterSwitched{in.next() % 5, protocol::MasterCause(in.next() % 2)};
        case 6: return protocol::SeatUpdated{in.next() % 5, in.next() % 2 == 0, "nick", {{"k", true}}};
        case 7: return protocol::CallDelivered{in.next() % 5, "m", {protocol::Seat{in.next() % 5}}};
        case 8: return protocol::RoomLeft{};
        case 9: return protocol::Failure{protocol::Operation(in.next() % protocol::kOperationCount),
                                         protocol::ErrorCode(in.next() % protocol::kErrorCodeCount), "x"};
        case 10: return protocol::Pong{in.next()};
        case 11: return protocol::RoomFlagsChanged{in.next() % 2 == 0, in.next() % 2 == 0};
        case 12: return protocol::Disconnected{protocol::DisconnectCause(in.next() % 7), "bye"};
        case 13: return protocol::SeatTicket{in.next() % 5, "secret"};
        case 14: return protocol::SeatAway{in.next() % 5, 60.5f};
        case 15: return protocol::SeatReturned{in.next() % 5};
        default: return protocol::RoomList{{{"r", 1, 2, true, {}}}};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scheduler scheduler;
    VirtualClock clock(scheduler);
    // Declared before client, so it still exists if the client closes its transport while being
    // destroyed.
    TransportSink* sink = nullptr;
    RoomClient client(scheduler, [&] { return std::make_unique<Transport>(&sink); });
    Lifetime life;
    // Handlers that send from inside events, as the session does.
    client.onCall.subscribe(life, [&](const RemoteCall&) { client.sendCall("echo", {}, RoomTarget::Others); });
    client.onSeatLeft.subscribe(life, [&](const RoomSeat&, SeatLeaveCause) { client.isMasterClient(); });
    Bytes in{data, size};
    // Each pass takes at least one byte, so the loop ends.
    while (in.size > 0) {
        const std::uint8_t op = in.next();
        switch (op % 8) {
            case 0: client.connect({"v1", "u", "n", op % 2 == 0}); break;
            case 1:
                if (sink) sink->transportOpened();
                break;
            case 2:
            case 3:
                // Without a sink message() is not called, and its bytes are read as the next
                // operations instead.
                if (sink) sink->transportFrame(protocol::encode(message(in)));
                break;
            case 4: {
                std::string raw;
                // Up to 15 raw bytes, read even when there is no sink to take them.
                for (int i = in.next() % 16; i > 0; --i) raw.push_back(static_cast<char>(in.next()));
                if (sink) sink->transportFrame(raw);
                break;
            }
            case 5: client.sendCall("m", {std::int32_t{1}}, RoomTarget(in.next() % 5), in.next() % 5); break;
            case 6:
                switch (in.next() % 8) {
                    case 6: client.rejoinRoom(); break;
                    case 7: client.setKeepSeat(in.next() % 2 == 0); break;
                    case 0: client.joinRandomRoom({}, 2); break;
                    case 1: client.createRoom("r", {}); break;
                    case 2: client.leaveRoom(); break;
                    case 3: client.setMasterClient(in.next() % 5); break;
                    case 4: client.disconnect(); break;
                    default:
                        if (sink) sink->transportClosed(TransportEnd(in.next() % 3));
                        break;
                }
                break;
            // Moves time by 1 to 8 frames, which lets scheduled work of the client run between
            // events.
            default: clock.step(1 + in.next() % 8); break;
        }
        // Checked after every operation. Seats 1, 3, 4 pass; 1, 3, 3 abort at the second 3,
        // because 3 <= 3.
        int last = 0;
        for (const auto& s : client.seats()) {
            if (s.actorNumber <= last && last != 0) std::abort();
            last = s.actorNumber;
        }
    }
    return 0;
}
