// Kept seats: a seat whose connection broke stays in its room, with its actor number, for its survival
// time; a new connection that shows the seat's secret takes it back, and past the time it leaves as it
// would have at once without the keeping.
#include <algorithm>
#include <random>

#include "server/rooms/rejoin_secret.h"
#include "server/rooms/room.h"
#include "server/rooms/room_directory.h"

namespace gr::server {

using protocol::ErrorCode;
using protocol::Operation;

std::string makeRejoinSecret() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    secret.reserve(32);
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = device();
        for (int n = 0; n < 8; ++n, word >>= 4) secret.push_back(kHex[word & 0xF]);
    }
    return secret;
}

bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::size_t Room::awaySeats() const {
    return static_cast<std::size_t>(
        std::count_if(seats_.begin(), seats_.end(), [](const SeatState& s) { return s.connection == 0; }));
}

void Room::issueTicket(SeatState& seat, Outbox& out) {
    seat.secret = makeRejoinSecret();
    post(out, seat.connection, protocol::SeatTicket{seat.info.actor, seat.secret});
}

void Room::keepSeat(SeatState& seat, const LeaveSeat& request, Outbox& out) {
    seat.connection = 0;
    seat.keptUntil = request.now + request.keepSeconds;
    directory_.keepUntil(id_, seat.keptUntil);
    // The others get a master before they hear of the absence, so the one that rules hears it as master.
    if (seat.info.actor == master_) passMasterFromAway(out);
    toAll(out, protocol::SeatAway{seat.info.actor, static_cast<float>(request.keepSeconds)});
}

void Room::passMasterFromAway(Outbox& out) {
    for (const auto& s : seats_) {
        if (s.connection == 0) continue;
        master_ = s.info.actor;
        toAll(out, protocol::MasterSwitched{master_, protocol::MasterCause::MasterLeft});
        return;
    }
    // Nobody is connected: the role stays with the kept seat until someone comes back.
}

RoomOutcome Room::reclaim(ConnectionId from, const ReclaimSeat& request, Outbox& out) {
    const RoomOutcome failed{RoomOutcome::Kind::JoinFailed, 0};
    auto it = std::find_if(seats_.begin(), seats_.end(),
                           [&](const SeatState& s) { return s.info.actor == request.actor; });
    // One answer for every refusal: a wrong guess learns nothing about which part was wrong.
    if (dead_ || seatOf(from) != nullptr || it == seats_.end() || it->connection != 0 ||
        request.now > it->keptUntil || !sameSecret(it->secret, request.secret)) {
        refuse(out, from, Operation::JoinRoom, ErrorCode::NoSuchSeat, "no seat kept for you in this room");
        return failed;
    }
    it->connection = from;
    it->keptUntil = 0;
    post(out, from, protocol::RoomJoined{snapshot(), it->info.actor, false});
    issueTicket(*it, out);
    toAll(out, protocol::SeatReturned{it->info.actor}, from);
    // A room whose every player had gone has its master back with the first to return.
    if (seatByActor(master_) == nullptr || seatByActor(master_)->connection == 0) {
        master_ = it->info.actor;
        toAll(out, protocol::MasterSwitched{master_, protocol::MasterCause::MasterLeft});
    }
    return {RoomOutcome::Kind::Joined, it->info.actor};
}

RoomOutcome Room::expire(const ExpireSeats& request, Outbox& out) {
    for (auto it = seats_.begin(); it != seats_.end();) {
        if (it->connection == 0 && request.now >= it->keptUntil) {
            removeSeat(it, protocol::LeaveCause::Disconnected, out);
            if (dead_) break;
            it = seats_.begin();  // the removal may have reordered nothing, but iterators are gone
        } else {
            ++it;
        }
    }
    return {};
}

}  // namespace gr::server
