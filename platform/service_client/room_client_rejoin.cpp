// Taking a kept seat back after a broken connection: the seat's ticket is kept from the room's SeatTicket,
// a rejoin connects again with the last settings and asks for that seat instead of the lobby, and the
// server's answer is a RoomJoined (raised as onRejoinedRoom) or a refusal (onRejoinFailed).
#include "platform/service_client/room_client.h"

namespace gr {

void RoomClient::setKeepSeat(bool on) {
    const bool changed = on != keepSeat_;
    keepSeat_ = on;
    if (changed && welcomed_) send(protocol::KeepSeat{on});
}

bool RoomClient::canRejoin() const { return state_ == RoomClientState::Disconnected && claim_.has_value(); }

bool RoomClient::rejoinRoom() {
    if (!canRejoin()) return false;
    rejoining_ = true;
    moves_ = 0;
    state_ = RoomClientState::Connecting;
    welcomed_ = false;
    serverCause_.reset();
    missedPings_ = 0;
    transport_ = makeTransport_();
    transport_->open(*this);
    return true;
}

void RoomClient::helloRejoin() {
    stateBeforeJoin_ = RoomClientState::Connected;
    state_ = RoomClientState::Joining;
    pendingJoin_ = protocol::RejoinRoom{claim_->room, claim_->actor, claim_->secret};
    send(*pendingJoin_);
}

bool RoomClient::handleRejoin(const protocol::ServerMessage& message) {
    if (const auto* ticket = std::get_if<protocol::SeatTicket>(&message)) {
        if (inRoom() && ticket->actor == localActor_) claim_ = SeatClaim{room_.name, ticket->actor, ticket->secret};
        return true;
    }
    if (const auto* away = std::get_if<protocol::SeatAway>(&message)) {
        if (inRoom() && away->actor != localActor_) onSeatAway.raise(away->actor);
        return true;
    }
    if (const auto* back = std::get_if<protocol::SeatReturned>(&message)) {
        if (inRoom() && back->actor != localActor_) onSeatReturned.raise(back->actor);
        return true;
    }
    const auto* failure = std::get_if<protocol::Failure>(&message);
    if (failure && rejoining_ && state_ == RoomClientState::Joining &&
        failure->operation == protocol::Operation::JoinRoom) {
        // The seat is gone for good: no later try can succeed.
        rejoining_ = false;
        claim_.reset();
        state_ = RoomClientState::Connected;
        onRejoinFailed.raise(RoomError{failure->code, failure->message});
        return true;
    }
    return false;
}

}  // namespace gr
